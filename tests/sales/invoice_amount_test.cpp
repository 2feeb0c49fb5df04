// The money of an invoice on both drivers: the invoice amount on hand-worked cases,
// the product price with its grouping and the currency's precision, re-pricing on a
// change of currency or rate, and a failed price write.
#include <gtest/gtest.h>
#include <vector>

#include "calc/pricing.h"
#include "platform/rounding.h"
#include "sales/sales_fixture.h"

using namespace velaris;
using namespace velaris::test;

namespace {

struct Item {
    double qty, price;
};
struct Accessory {
    const char* artikl;
    double qty, len, price;
};
struct Work {
    const char* name;
    int percent;
    double abs;
    int discount;
};
struct AmountCase {
    const char* name;
    int prec;
    double ratio;
    std::vector<Item> products;
    std::vector<Accessory> accessories;
    std::vector<Work> works;
    int itemDiscount, dopDiscount;
    double discountPcnt, discountAbs;
    double P, A, W, Amount;
};

const AmountCase AmountCases[] = {
    {"percentage work of 10 % with its discount of 50 %",
     2,
     1,
     {{1, 1000}},
     {{"PCS", 2, 0, 100}},
     {{"Монтаж", 10, 0, 50}},
     0,
     0,
     0,
     0,
     1000,
     200,
     60,
     1260},
    // 2 × 0.33335 m summed to 0.6667 before rounding gives 6.67; rounded one by one
    // it would be 6.66. The same article at another price is a group of its own.
    {"accessories grouped by article and price",
     2,
     1,
     {},
     {{"LEN", 1, 0.33335, 10}, {"LEN", 1, 0.33335, 10}, {"LEN", 1, 0.3333, 10.01}},
     {},
     0,
     0,
     0,
     0,
     0,
     10.01,
     0,
     10.01},
    // 299.97 − 10 % = 269.97; 50 − 20 % = 40; work 100 − 5 % = 95; 404.97 − 10 % =
    // 364.47; − 4.47 = 360.
    {"item discounts, then the invoice discounts",
     2,
     1,
     {{3, 99.99}},
     {{"PCS", 1, 0, 50}},
     {{"Доставка", 0, 100, 5}},
     10,
     20,
     10,
     4.47,
     299.97,
     50,
     95,
     360},
    // Rate 30.5: 1.99 → 60.695 → 61 a piece; the work 12.5 rounds half to even.
    {"precision 0", 0, 30.5, {{2, 274}}, {{"PCS", 3, 0, 1.99}}, {{"Замер", 0, 12.5, 0}}, 0, 0, 0, 0, 548, 183, 12, 743},
    // Tens: 275 → 280; 1.99 × 30.5 = 6.0695 tens → 6 a piece → 180; 10 % of 460 → 50.
    {"precision -1",
     -1,
     30.5,
     {{1, 275}},
     {{"PCS", 3, 0, 1.99}},
     {{"Монтаж", 10, 0, 0}},
     0,
     0,
     0,
     0,
     280,
     180,
     50,
     510},
    // 3 000 000 012.5 cents, past 2³¹, half to even.
    {"amounts past 2^31 minor units",
     2,
     1,
     {{1, 30000000.125}, {2, 25000000.5}},
     {},
     {},
     0,
     0,
     0,
     0,
     80000001.12,
     0,
     0,
     80000001.12},
};

class InvoiceAmountTest : public SalesTest {};

VELARIS_DB_TEST_P(InvoiceAmountTest, HandWorkedAmounts)
{
    prepare();
    addCurrency(3, 0);
    addCurrency(4, -1);
    addCurrency(5, 2);
    for (const AmountCase& c : AmountCases) {
        SCOPED_TRACE(c.name);
        const int inv = newInvoice();
        setInvoice(inv, "Curency", c.prec == 0 ? 3 : (c.prec == -1 ? 4 : 5));
        setInvoice(inv, "Ratio", c.ratio);
        setInvoice(inv, "ItemDiscount", c.itemDiscount);
        setInvoice(inv, "DopDiscount", c.dopDiscount);
        setInvoice(inv, "DiscountPcnt", c.discountPcnt);
        setInvoice(inv, "DiscountAbs", c.discountAbs);
        int ord = 0;
        for (const Item& p : c.products)
            addProduct(inv, ++ord, p.qty, p.price);
        int elem = 0;
        for (const Accessory& a : c.accessories)
            addSpec(inv, ord, a.artikl, a.qty, a.len, 0, a.price, 1, ++elem);
        for (const Work& w : c.works)
            engine().exec(QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork, PriceInPer, PriceAbs, "
                                         "DiscountOnWork) VALUES (:i, 1, :n, :per, :abs, :d)"),
                          {{QStringLiteral("i"), inv},
                           {QStringLiteral("n"), QString::fromUtf8(w.name)},
                           {QStringLiteral("per"), w.percent},
                           {QStringLiteral("abs"), w.abs},
                           {QStringLiteral("d"), w.discount}});
        auto session = open(inv);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->currency().Prec, c.prec);
        const calc::InvoiceTotals t = session->recomputeAmount();
        EXPECT_NEAR(t.P, c.P, 1e-6);
        EXPECT_NEAR(t.A, c.A, 1e-6);
        EXPECT_NEAR(t.W, c.W, 1e-6);
        EXPECT_NEAR(t.Amount, c.Amount, 1e-6);
        EXPECT_NEAR(storedAmount(inv), c.Amount, 1e-6);
    }
}

// Product 1: 3 pieces at 1.99 and two rows of 1.2 m at 2.5, which form one group.
VELARIS_DB_TEST_P(InvoiceAmountTest, ProductPriceFollowsCurrencyAndRate)
{
    prepare();
    addCurrency(3, 0);
    addCurrency(4, -1);
    const int inv = newInvoice();
    addProduct(inv, 1, 2, 0);
    addSpec(inv, 1, "PCS", 3, 0, 0, 1.99);
    addSpec(inv, 1, "LEN", 1, 1.2, 0, 2.5, 0, 1);
    addSpec(inv, 1, "LEN", 1, 1.2, 0, 2.5, 0, 2);
    addSpec(inv, 1, "PCS", 1, 0, 0, 1000, 1, 3); // an accessory is not part of the product price
    auto session = open(inv);
    ASSERT_TRUE(session);

    struct Step {
        int currency;
        double ratio;
        double price;
    };
    // 0 decimals at 30.5: 61 × 3 = 183; 76 × 2.4 = 182.4 → 182. Tens: 6 × 3 → 180;
    // 8 × 2.4 = 19.2 → 190. Base currency: 5.97 + 6.00.
    const Step steps[] = {{3, 30.5, 365}, {4, 30.5, 370}, {2, 1, 11.97}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.currency);
        session->setCurrency(s.currency);
        if (s.currency != 2)
            session->setRatio(s.ratio);
        EXPECT_NEAR(productPrice(inv, 1), s.price, 1e-9);
        EXPECT_NEAR(storedAmount(inv), RoundTo(2 * s.price, session->currency().Prec) + session->totals().A, 1e-9);
        // The single product price agrees with the batch re-pricing.
        EXPECT_NEAR(calc::ProductPrice(engine(), inv, 1, session->currency().Prec, session->row().Ratio, 1), s.price,
                    1e-9);
    }
    EXPECT_EQ(session->row().Ratio, 1); // the base currency's rate is always 1
    EXPECT_FALSE(session->rateEditable());
}

VELARIS_DB_TEST_P(InvoiceAmountTest, FailedPriceWriteKeepsTheStoredPrice)
{
    prepare();
    addCurrency(3, 0);
    const int inv = newInvoice();
    addProduct(inv, 1, 1, 7);
    addSpec(inv, 1, "PCS", 1, 0, 0, 1.99);
    auto session = open(inv);
    ASSERT_TRUE(session);
    if (isLocal()) {
        engine().exec(QStringLiteral("CREATE TRIGGER no_price BEFORE UPDATE OF Price ON InvSpec "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        engine().exec(QStringLiteral("CREATE FUNCTION no_price() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        engine().exec(QStringLiteral("CREATE TRIGGER no_price BEFORE UPDATE OF Price ON InvSpec "
                                     "FOR EACH ROW EXECUTE FUNCTION no_price()"));
    }
    EXPECT_THROW(session->reprice(), db::DbError);
    EXPECT_THROW(calc::ProductPrice(engine(), inv, 1, 0, 30, 1), db::DbError);
    EXPECT_EQ(productPrice(inv, 1), 7);
}

} // namespace

INSTANTIATE_DB_SUITE(InvoiceAmountTest);

TEST(ProductPrice, AnExactHalfCentGoesToTheEvenCent)
{
    // 3.324 m at 1.25 is 415.5 cents exactly, though 3.324 × 1.25 in binary lies below it.
    EXPECT_DOUBLE_EQ(calc::priceGroup(3.324, 1.25, 1, 2), 4.16);
    EXPECT_DOUBLE_EQ(calc::priceGroup(3.328, 1.25, 1, 2), 4.16); // 416.0
    EXPECT_DOUBLE_EQ(calc::priceGroup(1, 25, 1, -1), 20);        // 2.5 tens → 2
    EXPECT_DOUBLE_EQ(calc::priceGroup(1, 35, 1, -1), 40);        // 3.5 tens → 4
}
