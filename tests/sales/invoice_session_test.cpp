// The life of an invoice on both drivers: opening with the lock, the holder row,
// renumbering, the production and paid marks, payments, refused inputs and deletion.
#include <QDate>
#include <gtest/gtest.h>

#include "calc/pricing.h"
#include "db/deletes.h"
#include "platform/user_error.h"
#include "sales/sales_fixture.h"

using namespace velaris;
using namespace velaris::test;
using velaris::sales::InvoiceSession;

namespace {

// Tests plant and check rows through engine(), while the session works through `data`, which
// prepare() connects to a second engine on the same database. A count or stored amount therefore
// shows what the session wrote to the tables, not what it holds in memory. prepare() must run
// first: before it there is no schema and no logged-on employee.
class InvoiceSessionTest : public SalesTest {
protected:
    // The table name is pasted into the text because SQL cannot bind an identifier; callers pass
    // only literals. It works for tables keyed by InvNo, DepNo and OrdNo, so not for InvSpec,
    // which uses InvNum and Department.
    int specRows(int inv, int ord, const char* table)
    {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE InvNo=:i AND DepNo=1 AND OrdNo=:o").arg(QLatin1String(table)),
            {{QStringLiteral("i"), inv}, {QStringLiteral("o"), ord}});
    }
    // A product with one row in each construction and specification table.
    void addFullProduct(int inv, int ord)
    {
        // The price carries the original number: product 3 costs 300, so it can still be
        // recognised after it has been renumbered.
        addProduct(inv, ord, 1, 100 * ord);
        const QVariantMap p{{QStringLiteral("i"), inv}, {QStringLiteral("o"), ord}};
        engine().exec(
            QStringLiteral("INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo) VALUES (:i, 1, :o, 1, 1)"), p);
        engine().exec(QStringLiteral("INSERT INTO OrdCons (InvNo, DepNo, OrdNo, Elem1, Elem2, Code, X1, Y1) "
                                     "VALUES (:i, 1, :o, 1, 2, 17, 0, 0)"),
                      p);
        engine().exec(QStringLiteral("INSERT INTO Ords (InvNo, DepNo, OrdNo, ElNo) VALUES (:i, 1, :o, 1)"), p);
        engine().exec(QStringLiteral("INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo) VALUES (:i, 1, :o, 1)"), p);
        // The quantity equals the product number for the same reason: a row with Qty 3 came from
        // product 3 whatever its OrdNo says now.
        addSpec(inv, ord, "PCS", ord, 0, 0, 1);
    }
    // The tables addFullProduct fills with exactly one row per product, so after a renumbering
    // each must hold 1 row for a number in use and 0 for a freed one.
    static constexpr const char* ProductTables[] = {"OrdGl", "OrdCons", "Ords", "OrdCnstr", "OrdSpec"};
};

VELARIS_DB_TEST_P(InvoiceSessionTest, OpeningTakesTheLockAndRefusesWhatItCannotOpen)
{
    prepare();
    const int inv = newInvoice();
    EXPECT_EQ(open(0), nullptr);
    EXPECT_EQ(open(99), nullptr);
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Счет не найден!")));
    // A refused opening must leave no lock row behind, otherwise the number would stay blocked for
    // others.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);

    // Plants the lock of another employee by hand. Typ 1 is the same kind the session writes for
    // itself further down, and EmployName supplies the name in the refusal.
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (:i, 1, 1, 'Петров')"),
                  {{QStringLiteral("i"), inv}});
    EXPECT_EQ(open(inv), nullptr);
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Этот счет редактирует Петров!")));
    engine().exec(QStringLiteral("DELETE FROM TblUss"));

    auto session = open(inv);
    ASSERT_TRUE(session);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM TblUss WHERE InvNo=:i AND Typ=1"), {{QStringLiteral("i"), inv}}), 1);
    EXPECT_EQ(session->caption(), QStringLiteral("Счет №Вр. %1 Отдел №1").arg(inv));
    session->setClient(0);
    messages.script({false}); // keep the unused invoice when closing
    // close() returns true when the invoice is still there afterwards. With the answer Yes it
    // would be deleted and the result would be false, as the deletion test shows.
    EXPECT_TRUE(session->close());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);
}

VELARIS_DB_TEST_P(InvoiceSessionTest, ReadOnlyByPaidOwnerRightsAndMade)
{
    prepare();
    // One row for each path through the read-only rule. In the three read-only rows the other
    // causes are switched off: the paid invoice belongs to the seller and has nothing released,
    // and the released one is unpaid and the seller's own. A failure thus points at one cause.
    struct Case {
        const char* name;
        int paid;
        const char* owner;
        bool otherRight;
        int made;
        bool keepsStock;
        bool readOnly;
    };
    const Case cases[] = {
        {"own open invoice", 0, Seller, false, 0, false, false},
        {"paid", 1, Seller, true, 0, true, true},
        {"another's without the right", 0, "Петров", false, 0, true, true},
        {"another's with the right", 0, "Петров", true, 0, false, false},
        {"released where the stock is not kept", 0, Seller, true, 1, false, true},
        {"released where the stock is kept", 0, Seller, true, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int inv = newInvoice();
        setInvoice(inv, "Paid", c.paid);
        setInvoice(inv, "EmployName", QString::fromUtf8(c.owner));
        // The released state is taken from the Made mark of the product, not from a column of the
        // invoice.
        addProduct(inv, 1, 1, 10, c.made);
        // `data` is shared by the whole loop, so the right and the warehouse department are set in
        // every turn; otherwise a case would inherit them from the one before.
        data.rights.otherInvoices = c.otherRight;
        // The stock is kept here when the warehouse department equals the user's own. Adding 1
        // makes the two differ whatever the department number is.
        data.warehouseDepartment = c.keepsStock ? data.department : data.department + 1;
        auto session = open(inv);
        // Read-only is not a refusal to open: the session exists and only its changes throw.
        ASSERT_TRUE(session);
        EXPECT_EQ(session->readOnly(), c.readOnly);
        if (c.readOnly) {
            EXPECT_THROW(session->setDiscountPcnt(5), UserError);
            EXPECT_THROW(session->newProduct(), UserError);
            EXPECT_THROW(session->storeWork({QStringLiteral("Монтаж"), 0, 10, 0}), UserError);
        }
    }
}

VELARIS_DB_TEST_P(InvoiceSessionTest, HolderRowAppearsAndMovesToTheFirstProduct)
{
    prepare();
    const int inv = newInvoice();
    auto session = open(inv);
    ASSERT_TRUE(session);
    // Asks for product 5 while the invoice has none. storeAccessory takes the row by reference and
    // writes the place it really used back into it, so OrdNo is read after the call.
    sales::AccessoryRow a = session->newAccessory(5); // a product that does not exist
    a.Artikl = QStringLiteral("PCS");
    a.Price = session->articlePrice(a.Artikl);
    session->storeAccessory(a);
    EXPECT_EQ(a.OrdNo, 0);
    EXPECT_TRUE(session->products().empty());
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=:i AND OrdNo=0"), {{QStringLiteral("i"), inv}}),
        1);
    // One PCS at its price of 50 from prepare(). The quantity is not set here, so it is the one
    // newAccessory fills in.
    EXPECT_EQ(session->totals().A, 50);
    EXPECT_EQ(session->totals().productQty, 0); // the holder row is no product

    // The first real product gets number 1, and the holder row 0 disappears in the same step. Its
    // accessory must move along, or it would be left without a product.
    EXPECT_EQ(session->newProduct(), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=:i AND OrdNo=0"), {{QStringLiteral("i"), inv}}),
        0);
    EXPECT_EQ(specRows(inv, 1, "OrdSpec"), 1);
    // The vanished holder row is logged like a deleted product, with OrdNo 0.
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, inv, 0));

    // With products, an accessory of a missing product goes to the first one.
    sales::AccessoryRow b = session->newAccessory(9);
    b.Artikl = QStringLiteral("LEN");
    b.Len = 2;
    b.Qty = 3;
    session->storeAccessory(b);
    EXPECT_EQ(b.OrdNo, 1);
    // LEN is counted by length: 2 long × 3 pieces = 6.
    EXPECT_EQ(b.TotQty, 6);

    // Deleting the last accessory of a holder row deletes the holder row.
    const int other = newInvoice();
    auto second = open(other);
    sales::AccessoryRow c = second->newAccessory(0);
    c.Artikl = QStringLiteral("PCS");
    second->storeAccessory(c);
    // deletionLogged wants exactly one matching row, so the log is emptied first and only what
    // deleteAccessory writes can satisfy it.
    engine().exec(QStringLiteral("DELETE FROM DelDocs"));
    second->deleteAccessory(c);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=:i"), {{QStringLiteral("i"), other}}), 0);
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, other, 0));
}

VELARIS_DB_TEST_P(InvoiceSessionTest, AccessoryUnitRulesAndDuplicates)
{
    prepare();
    const int inv = newInvoice();
    addProduct(inv, 1, 1, 0);
    auto session = open(inv);
    // The quantity is 2 throughout. `sqr` is the area of one piece and `totQty` the amount in the
    // article's own unit.
    struct Case {
        const char* artikl;
        double len, width;
        const char* refusal; // nullptr: stored
        double sqr, totQty;
    };
    // The unit decides which sizes are required and which are ignored. AREA needs both: 2 × 1.5 =
    // 3, times 2 pieces = 6. LEN needs only the length: 2.5 × 2 = 5, and the width 9 has no
    // effect. PCS counts pieces, so 7 and 9 change nothing and the total is 2.
    const Case cases[] = {
        {"", 0, 0, "Введите артикул", 0, 0},
        {"AREA", 2, 0, "Введите ширину", 0, 0},
        {"AREA", 0, 1.5, "Введите длину", 0, 0},
        {"LEN", 0, 0, "Введите длину", 0, 0},
        {"AREA", 2, 1.5, nullptr, 3, 6},
        {"LEN", 2.5, 9, nullptr, 0, 5},
        {"PCS", 7, 9, nullptr, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artikl);
        // A new row for each case, since storeAccessory fills in fields and the values of one case
        // must not reach the next.
        sales::AccessoryRow a = session->newAccessory(1);
        a.Artikl = QString::fromUtf8(c.artikl);
        a.Qty = 2;
        a.Len = c.len;
        a.Width = c.width;
        if (c.refusal) {
            expectRefused([&] { session->storeAccessory(a); }, c.refusal);
        } else {
            session->storeAccessory(a);
            EXPECT_DOUBLE_EQ(a.Sqr, c.sqr);
            EXPECT_DOUBLE_EQ(a.TotQty, c.totQty);
        }
    }
    // Repeats the stored PCS case in article, quantity and sizes, so it is refused as a duplicate.
    sales::AccessoryRow same = session->newAccessory(1);
    same.Artikl = QStringLiteral("PCS");
    same.Qty = 2;
    same.Len = 7;
    same.Width = 9;
    EXPECT_THROW(session->storeAccessory(same), UserError);
    // Three cases were accepted; neither the four refused ones nor the duplicate left a row.
    EXPECT_EQ(session->accessories().size(), 3u);
}

VELARIS_DB_TEST_P(InvoiceSessionTest, DeletingProductTwoRenumbersProductThreeEverywhere)
{
    prepare();
    const int inv = newInvoice();
    for (int ord = 1; ord <= 3; ++ord)
        addFullProduct(inv, ord);
    // Sets all stamps back to 2020, so that a later year on product 2 can only come from the
    // renumbering.
    engine().exec(QStringLiteral("UPDATE InvSpec SET DateUpd=:t"),
                  {{QStringLiteral("t"), db::sqlTimestamp(QDateTime(QDate(2020, 1, 1), QTime(0, 0)))}});
    auto session = open(inv);
    ASSERT_TRUE(session);

    // Pretends that the editor of product 2 is open; deleting under it would leave the window on a
    // product that is gone.
    windows.open.insert({inv, 1, 2});
    EXPECT_THROW(session->deleteProduct(2), UserError); // its editor is open
    windows.open.clear();

    ASSERT_TRUE(session->deleteProduct(2));
    // Number 1 is untouched, number 2 is the former 3, and number 3 is free. These counts would be
    // the same if product 3 had been deleted instead, which is why the price and quantity are
    // checked next.
    for (const char* table : ProductTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(specRows(inv, 1, table), 1);
        EXPECT_EQ(specRows(inv, 2, table), 1);
        EXPECT_EQ(specRows(inv, 3, table), 0);
    }
    // The former product 3 (price 300, 3 pieces of spec) is now number 2.
    EXPECT_EQ(productPrice(inv, 2), 300);
    // count() returns any single number as an int; here it reads a quantity.
    EXPECT_EQ(count(QStringLiteral("SELECT Qty FROM OrdSpec WHERE InvNo=:i AND OrdNo=2"), {{QStringLiteral("i"), inv}}),
              3);
    const QDateTime stamp = db::fromSqlTimestamp(engine().scalar(
        QStringLiteral("SELECT DateUpd FROM InvSpec WHERE InvNum=:i AND OrdNo=2"), {{QStringLiteral("i"), inv}}));
    EXPECT_GT(stamp.date().year(), 2020);
    // Both numbers are logged: 2 because that product was deleted, and 3 because no product has
    // that number after the move.
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, inv, 2));
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, inv, 3));
    // 100 of product 1 plus 300 of the former product 3, so the deletion also refreshed the stored
    // amount.
    EXPECT_EQ(storedAmount(inv), 400);

    // While another editor of the invoice is open the numbers stay as they are.
    addFullProduct(inv, 5);
    // Numbers are now 1, 2 and 5, so there is a gap to close. The open editor belongs to product
    // 1, whose number would not change, and it still blocks the whole renumbering.
    windows.open.insert({inv, 1, 1});
    EXPECT_THROW(session->renumberProducts(), UserError);
    EXPECT_EQ(specRows(inv, 5, "OrdSpec"), 1);
}

VELARIS_DB_TEST_P(InvoiceSessionTest, ProductionGivesTheDaysContractNumbers)
{
    prepare();
    // The contract number is the day, a dash and a counter: on 5 March 2026 the first invoice gets
    // 05/03/26-1 and the second 05/03/26-2.
    const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yy"));
    // Two invoices, because one alone would not show that the counter runs on through the day
    // rather than within an invoice.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const int inv = newInvoice();
        addProduct(inv, 1, 1, 10);
        addProduct(inv, 2, 1, 10);
        auto session = open(inv);
        // One answer for the one question: a temporary invoice must become permanent before it is
        // released.
        messages.script({true}); // make it permanent
        EXPECT_EQ(session->setInProduction(true), sales::Production::Released);
        EXPECT_EQ(session->row().ContNo, day + QStringLiteral("-") + QString::number(n));
        EXPECT_EQ(session->row().InvState, 2);
        EXPECT_EQ(session->row().InvN, n);
        // The release marks all products of the invoice, here both.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=:i AND Made=1"),
                        {{QStringLiteral("i"), inv}}),
                  2);
        EXPECT_TRUE(messages.shown.contains(QStringLiteral("Изделия переданы в производство")));
    }
    // Only where the stock is kept can production be cancelled.
    const int inv = 1;
    // The invoice has been released, so moving the stock to another department makes it read-only
    // when it is opened again.
    data.warehouseDepartment = data.department + 1;
    // Number 1 is the invoice of the first turn of the loop, which relies on newInvoice counting
    // from 1 in a fresh database.
    auto session = open(inv);
    EXPECT_TRUE(session->readOnly());
    // Refused comes back as a result, not as a UserError, and the mark stays set.
    EXPECT_EQ(session->setInProduction(false), sales::Production::Refused);
    EXPECT_TRUE(session->productionChecked());
    // Must come before the reopening. In `session = open(inv)` the new session is built before the
    // old one is destroyed, so without the reset two sessions would hold the invoice at once.
    session.reset();
    data.warehouseDepartment = data.department;
    session = open(inv);
    // Changed, unlike Released, tells that the mark was taken back; InvState returns from 2 to 0.
    EXPECT_EQ(session->setInProduction(false), sales::Production::Changed);
    EXPECT_EQ(session->row().InvState, 0);
    EXPECT_FALSE(session->productionChecked());
}

VELARIS_DB_TEST_P(InvoiceSessionTest, PaidMarkNeedsTheRightToBeCleared)
{
    prepare();
    const int inv = newInvoice();
    auto session = open(inv);
    // setPaid returns the state of the mark after the call, not success. The session turns
    // read-only at once, without reopening.
    EXPECT_TRUE(session->setPaid(true));
    EXPECT_TRUE(session->readOnly());

    data.rights.paidInvoices = false;
    // Without the right the answer is true, meaning the mark still stands, and the user is not
    // even asked.
    EXPECT_TRUE(session->setPaid(false));
    EXPECT_TRUE(messages.asked.isEmpty());

    data.rights.paidInvoices = true;
    // No for the first attempt, Yes for the second; the answers are used up in this order.
    messages.script({false, true});
    EXPECT_TRUE(session->setPaid(false)); // No keeps the mark
    EXPECT_FALSE(session->setPaid(false));
    EXPECT_EQ(messages.asked.count(QStringLiteral("Вы действительно хотите удалить пометку об оплате?")), 2);
    EXPECT_FALSE(session->readOnly());
}

VELARIS_DB_TEST_P(InvoiceSessionTest, PaymentsTakeTheInvoiceRateAndRefuseRateZero)
{
    prepare();
    addCurrency(3, 0);
    const int inv = newInvoice();
    addProduct(inv, 1, 1, 0);
    // The product itself is priced 0, so the 100 that recomputeAmount arrives at comes from this
    // specification row: 1 piece at 100.
    addSpec(inv, 1, "PCS", 1, 0, 0, 100);
    auto session = open(inv);
    session->setCurrency(3);
    session->setRatio(30);
    session->recomputeAmount();

    sales::PaymentRow own = session->newPayment();
    EXPECT_EQ(own.Curency, 3);
    EXPECT_EQ(own.Ratio, 30); // a payment in the invoice's currency counts at its rate
    // 1500 at rate 30 is 50 in the base currency, half of the invoice's 100, hence the 50,0 % in
    // the text.
    own.Amnt = 1500;
    // A payment to a temporary invoice brings up the offer to make it permanent. No declines the
    // offer only; the payment is stored.
    messages.script({false});
    session->storePayment(own);
    EXPECT_TRUE(messages.asked.contains(QStringLiteral("Переместить этот счет в постоянные?")));
    EXPECT_EQ(session->paidBase(), 50);
    EXPECT_EQ(session->paymentsText(), QStringLiteral("Итого:   50,00 $     50,0 %"));

    sales::PaymentRow bad = session->newPayment();
    // Two payments created within the same second would carry the same PDate; the added second
    // keeps them apart.
    bad.PDate = bad.PDate.addSecs(1);
    bad.Ratio = 0;
    expectRefused([&] { session->storePayment(bad); }, "Курс должен быть больше нуля");
    // Copies the refused row with its shifted PDate and its rate of 0; both the currency and the
    // rate are then replaced.
    sales::PaymentRow dollars = bad;
    dollars.Curency = 2;
    dollars.Ratio = 7; // the base currency is always at rate 1
    dollars.Amnt = 10;
    // The invoice is still temporary after the first No, so an answer is scripted again.
    messages.script({false});
    session->storePayment(dollars);
    // 50 + 10 = 60. Had the rate 7 been used, the second payment would have added less than 2.
    EXPECT_EQ(session->paidBase(), 60);
    EXPECT_EQ(session->payments().size(), 2u);
}

VELARIS_DB_TEST_P(InvoiceSessionTest, RefusedInputsLeaveTheInvoiceAsItWas)
{
    prepare();
    addCurrency(3, 2);
    const int inv = newInvoice();
    addProduct(inv, 1, 1, 0);
    // One piece at 100 makes the amount 100, which the limits below are measured against.
    addSpec(inv, 1, "PCS", 1, 0, 0, 100);
    auto session = open(inv);
    session->setCurrency(3);
    session->recomputeAmount();
    expectRefused([&] { session->setDiscountPcnt(120); }, "Скидка должна быть от 0 до 100 %");
    expectRefused([&] { session->setItemDiscount(-5); }, "Скидка должна быть от 0 до 100 %");
    expectRefused([&] { session->setDopDiscount(101); }, "Скидка должна быть от 0 до 100 %");
    // One hundredth above the amount of 100, so the limit is tested at its edge.
    expectRefused([&] { session->setDiscountAbs(100.01); }, "Скидка не может быть больше суммы счета");
    expectRefused([&] { session->setRatio(0); }, "Курс должен быть больше нуля");
    expectRefused([&] { session->setRatio(-2); }, "Курс должен быть больше нуля");
    expectRefused([&] { session->setProductQty(1, 0); }, "Введите количество");
    expectRefused([&] { session->storeWork({}); }, "Введите название работы");
    session->storeWork({QStringLiteral("Монтаж"), 10, 0, 0});
    // The name alone makes it a duplicate; the different figures do not help.
    expectRefused([&] { session->storeWork({QStringLiteral("Монтаж"), 0, 5, 0}); }, "Такая работа уже есть в списке");
    // 100 for the product and 10 for the one accepted work. None of the refused discounts has
    // reduced it.
    EXPECT_EQ(storedAmount(inv), 110);
    EXPECT_EQ(session->row().Ratio, 1);
    // A discount equal to the amount is allowed, and the limit follows the current amount: 110
    // passes now, while 100.01 was too much before the work was added.
    session->setDiscountAbs(110);
    EXPECT_EQ(storedAmount(inv), 0);
}

VELARIS_DB_TEST_P(InvoiceSessionTest, DeletingATemporaryInvoiceLogsItAndItsProducts)
{
    prepare();
    const int inv = newInvoice();
    addFullProduct(inv, 1);
    addFullProduct(inv, 2);
    auto session = open(inv);
    // An open editor stops deleteProduct, but deleteInvoice closes the editors itself and goes on.
    windows.open.insert({inv, 1, 1});
    messages.script({true});
    ASSERT_TRUE(session->deleteInvoice());
    EXPECT_EQ(windows.closedCalls, 1);
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, inv, 1));
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, inv, 2));
    // OrdNo -1 marks the entry of the invoice as a whole, because 0 already stands for the holder
    // row.
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Invoice, inv, -1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:i"), {{QStringLiteral("i"), inv}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrdSpec WHERE InvNo=:i"), {{QStringLiteral("i"), inv}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);

    // Closing offers an unused temporary invoice for deletion; a paid one cannot go.
    const int unused = newInvoice();
    messages.script({true});
    // false tells that the invoice was deleted on closing. The session is a temporary and ends
    // with this statement.
    EXPECT_FALSE(open(unused)->close());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:i"), {{QStringLiteral("i"), unused}}),
              0);
    const int paid = newInvoice();
    setInvoice(paid, "Paid", 1);
    EXPECT_FALSE(open(paid)->deleteInvoice());
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Нельзя удалить оплаченный счет")));
}

VELARIS_DB_TEST_P(InvoiceSessionTest, ChangesOfTheInvoiceRowNeverWriteBackAnOldAmount)
{
    prepare();
    const int inv = newInvoice();
    // The session reads the invoice row now, with amount 0. What follows checks that this older
    // copy is not written back over a newer amount.
    auto session = open(inv);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->row().Amount, 0);
    // Meanwhile a calculation stores a product and the amount (another connection).
    addProduct(inv, 1, 1, 500);
    // Stores the 500 through the test's own connection, so the session is not told about it.
    calc::InvoiceAmount(engine(), inv, 1, 2);
    ASSERT_EQ(storedAmount(inv), 500);
    // Four different setters, because each changes the invoice row and any one of them could bring
    // back the 0.
    session->setNote(QStringLiteral("Позвонить после 18:00"));
    session->setValidDays(5);
    session->setContractNumber(QStringLiteral("Д-17"));
    session->setNonCash(true);
    EXPECT_EQ(storedAmount(inv), 500);
    // The session's own copy has caught up too, so a total shown from row() agrees with the table.
    EXPECT_EQ(session->row().Amount, 500);
    EXPECT_EQ(session->caption(), QStringLiteral("Контракт Д-17 Счет №Вр. %1 Отдел №1").arg(inv));
}

VELARIS_DB_TEST_P(InvoiceSessionTest, AttachedDocumentsAndTheirPrivateTemplates)
{
    prepare();
    // Three templates: 5 is common (Def 1), 6 is private (Def 0), and 7 is common but hidden. Only
    // 5 passes the filter of templates().
    engine().exec(QStringLiteral("INSERT INTO Docs (DocNo, DepNo, DocTyp, Name, DocText, Def, Hiden) VALUES "
                                 "(5, 1, 1, 'Договор', :t, 1, 0), (6, 1, 1, 'Свой договор', :t, 0, 0), "
                                 "(7, 1, 1, 'Скрытый', :t, 1, 1)"),
                  {{QStringLiteral("t"), QByteArray("<p>Договор</p>")}});
    const int inv = newInvoice();
    auto session = open(inv);
    ASSERT_EQ(session->templates().size(), 1u); // common and shown only
    // The result is the number of the attachment within the invoice, not the DocNo. Template 6 can
    // be attached although templates() does not offer it.
    EXPECT_EQ(session->attachTemplate(5, 1), 1);
    EXPECT_EQ(session->attachTemplate(6, 1), 2);
    const auto rows = session->attachments();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Договор"));

    // Takes the attachment numbers returned above: 2 is the private document and 1 the common one.
    session->deleteAttachment(2);
    session->deleteAttachment(1);
    EXPECT_TRUE(session->attachments().empty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Docs WHERE DocNo=6")), 0); // private: gone with it
    // A common template outlives its attachment, since other invoices may use it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Docs WHERE DocNo=5")), 1);
}

} // namespace

INSTANTIATE_DB_SUITE(InvoiceSessionTest);
