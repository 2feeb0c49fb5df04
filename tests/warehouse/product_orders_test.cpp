// A component order for chosen products on both drivers: bar articles ordered in
// ⌈length ÷ bar length⌉ bars or in the bars the cutting plan of the products uses.
#include <gtest/gtest.h>

#include "production/cutting_job.h"
#include "production/production_rows.h"
#include "platform/user_error.h"
#include "warehouse/product_orders.h"
#include "warehouse_fixture.h"

using namespace velaris;
using namespace velaris::warehouse;

namespace {

class ProductOrdersTest : public test::WarehouseTest {
protected:
    void SetUp() override
    {
        test::WarehouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        // Product 7/1/1, two copies, each with three frame pieces of 3,5 m on bars of
        // 6 m, 12 screws and an accessory bag of 3 screws (packages of 10).
        production::test::addArticle(engine(), "KV70-R");
        article("SC", 9, 10, 0);
        invoice(7);
        product(7, 1, 2);
        production::test::addPiece(engine(), {7, 1, 1}, 1, "KV70-R", 3.5, 90, 90, 3);
        spec(7, 1, "SC", 12);
        spec(7, 1, "SC", 3, 1);
        product(7, 2, 1, 5); // already cut
        invoice(8, 1);
        product(8, 1, 1); // its invoice is not in production
    }
    // The order's lines as "article quantity".
    QStringList lines(const Order& order)
    {
        QStringList list;
        for (const WorkLine& l : orderLines(engine(), order))
            list << QStringLiteral("%1 %2").arg(l.Artikl).arg(l.Qty);
        return list;
    }
};

VELARIS_DB_TEST_P(ProductOrdersTest, BarsByLengthOrByTheCuttingPlan)
{
    const std::vector<NoteProduct> products = orderableProducts(engine());
    ASSERT_EQ(products, (std::vector<NoteProduct>{{7, 1, 1}}));

    // Six pieces of 3500: 21 m is 4 bars by length, but a bar of 6000 − 2 × 10 holds
    // only one piece of 3500 + 4, so the plan cuts 6 bars.
    const production::CuttingPlan plan =
        production::planProducts(engine(), {{7, 1, 1}}, production::readCuttingSettings(engine()));
    const PlannedBars planned = plan.newBarsByArticle();
    EXPECT_EQ(planned.value("KV70-R"), 6);
    const std::vector<ProductNeed> byLength = productNeeds(engine(), products);
    ASSERT_EQ(byLength.size(), 2u);
    EXPECT_EQ(byLength[0].Artikl, "KV70-R");
    EXPECT_TRUE(byLength[0].cutFromBars);
    EXPECT_NEAR(byLength[0].length, 21, 1e-9);
    EXPECT_EQ(byLength[0].bars, 4);
    EXPECT_EQ(productNeeds(engine(), products, planned)[0].bars, 6);
    EXPECT_NEAR(byLength[1].qty, 12 * 2 + 3, 1e-9); // the bag once

    const Order order = createOrder(engine(), 1);
    fillOrderForProducts(engine(), order, products);
    EXPECT_EQ(lines(order), (QStringList{"KV70-R 24", "SC 30"}));
    fillOrderForProducts(engine(), order, products, planned);
    EXPECT_EQ(lines(order), (QStringList{"KV70-R 36", "SC 30"}));

    Order done = order;
    done.Mad = order_state::Done;
    storeOrder(engine(), done);
    EXPECT_THROW(fillOrderForProducts(engine(), done, products), UserError);
    EXPECT_EQ(lines(order).size(), 2);
}

INSTANTIATE_DB_SUITE(ProductOrdersTest);

} // namespace
