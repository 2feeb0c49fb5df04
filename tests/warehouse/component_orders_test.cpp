// Component orders on both drivers: the working values of a line (rate, days left,
// need), packages, "Пересчитать" and "Заполнить", the default start date, the
// order's own lines and other orders, deletion, and the minimum quantities.
#include <gtest/gtest.h>

#include "db/settings.h"
#include "platform/user_error.h"
#include "warehouse/component_orders.h"
#include "warehouse_fixture.h"

using namespace velaris;
using namespace velaris::warehouse;

namespace {

// Orders are built with createOrder() and storeOrderLine(), worked on by workGrid(),
// recalculateOrder() or fillOrder(), and then read back through orderLines(), so the checks see
// what was stored rather than what was passed in. The database tests start from a fresh schema and
// seed groups, articles, invoices and stock with the fixture helpers or plain SQL. Rates and needs
// depend on dates, so receipts and calculation inputs are both placed relative to one `today`. The
// start date rule is a pure function and is tested without a database.
WorkLine wl(const QString& artikl, int pck, double qty)
{
    WorkLine l;
    l.Artikl = artikl;
    l.Pck = pck;
    l.Qty = qty;
    return l;
}

class ComponentOrdersTest : public test::WarehouseTest {
protected:
    void SetUp() override
    {
        test::WarehouseTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function only, so it has
        // to be asked about here before the schema is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    // A posted receipt of `qty` dated `daysAgo` days before today.
    void receiptDaysAgo(const QString& artikl, double qty, int daysAgo)
    {
        // postedNote() takes no date, so the note is posted first and its MovDate is then moved
        // back by its MoveNo.
        const int moveNo = postedNote(true, artikl, qty);
        engine().exec("UPDATE MoveWhs SET MovDate=:d WHERE MoveNo=:n",
                      {{"d", db::sqlTimestamp(today.addDays(-daysAgo).startOfDay())}, {"n", moveNo}});
    }
    // The current moment is passed as midnight, which makes the span a whole number of days: with
    // a start 10 days ago, a demand of 22 gives a rate of exactly 22 / 10.
    OrderInputs inputs(int startDaysAgo, int delivery = 0)
    {
        return {today.addDays(-startDaysAgo), delivery, today.startOfDay()};
    }
    // The pointer refers into `lines`, so it is valid only as long as that vector; nullptr when
    // the article has no line.
    const WorkLine* line(const std::vector<WorkLine>& lines, const QString& artikl)
    {
        for (const WorkLine& l : lines)
            if (l.Artikl == artikl)
                return &l;
        return nullptr;
    }
    // Read once per test object, so that receiptDaysAgo() and inputs() count from the same day
    // even when midnight passes during a test.
    const QDate today = QDate::currentDate();
};

} // namespace

// S 5, reserve 2, on order elsewhere 4 rounded to a package of 6 (A = 9); demand 22
// over 10 days (r = 2,2); norm 5 + delivery 3 days: need = 2,2 × 8 − 9 = 8,6,
// ordered in sixes as 12.
VELARIS_DB_TEST_P(ComponentOrdersTest, WorkingValuesOfALine)
{
    // The group's Zapas of 5 becomes the norm of article A, which is put into group 1 below.
    engine().exec("INSERT INTO GroupPr (GroupNo, GroupName, GroupPost, Zapas) VALUES (1, 'Профили', 0, 5)");
    article("A", 7, 6, 0, 1);
    article("N"); // never received
    receiptDaysAgo("A", 5, 30);
    invoice(1, 3); // done: demand, no reserve
    product(1, 1, 1, 3);
    spec(1, 1, "A", 20);
    invoice(2, 2); // in production: demand and reserve
    product(2, 1, 1);
    spec(2, 1, "A", 2);

    const Order other = createOrder(engine(), 1);
    storeOrderLine(engine(), other, {}, 0, wl("A", 6, 4));
    Order running = createOrder(engine(), 1);
    storeOrderLine(engine(), running, {}, 0, wl("A", 6, 30));
    // A running order no longer counts as on order: its 30 would raise the available 9 to 39. Its
    // line is stored before the state changes.
    running.Mad = order_state::Running;
    storeOrder(engine(), running);
    const Order order = createOrder(engine(), 1);
    EXPECT_EQ(order.WhOrdNo, 3);
    storeOrderLine(engine(), order, {}, 0, wl("A", 6, 100)); // its own lines are not "on order"
    storeOrderLine(engine(), order, {}, 0, wl("N", 1, 0));

    const auto lines = workGrid(engine(), order, inputs(10, 3));
    const WorkLine* a = line(lines, "A");
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->rate, 2.2, 1e-9);
    // The days left are the available quantity over the rate, here 9 / 2,2, or about 4,1 days.
    EXPECT_NEAR(a->daysLeft, 9 / 2.2, 1e-9);
    EXPECT_EQ(a->norm, 5);
    EXPECT_NEAR(a->need, 8.6, 1e-9);
    // A start date before the first receipt counts from the receipt.
    EXPECT_NEAR(line(workGrid(engine(), order, inputs(60, 3)), "A")->rate, 22.0 / 30, 1e-9);

    const WorkLine* n = line(lines, "N");
    ASSERT_TRUE(n);
    // N has neither receipts nor demand, so its rate is zero; the days left must then come out as
    // 0 and not as a division by zero.
    EXPECT_EQ(n->rate, 0);
    EXPECT_EQ(n->daysLeft, 0);
    EXPECT_EQ(n->need, 0);

    // Recalculating overwrites the quantity typed into the order's own line: the 100 of A gives
    // way to the need of 8,6 rounded up to two packages.
    recalculateOrder(engine(), order, inputs(10, 3));
    const auto stored = orderLines(engine(), order);
    EXPECT_EQ(line(stored, "A")->Qty, 12);
    EXPECT_EQ(line(stored, "N")->Qty, 0);
    EXPECT_EQ(line(orderLines(engine(), other), "A")->Qty, 6); // other orders untouched
}

VELARIS_DB_TEST_P(ComponentOrdersTest, PackagesAndRounding)
{
    // A chosen package is kept when it is one of the article's two; otherwise the first one that
    // is set replaces it, and 1 when neither is. So 10 stays with packages 6 and 10, while 5
    // becomes 8 when only the second package is set.
    EXPECT_EQ(fitPackage(4, 6, 0), 6);
    EXPECT_EQ(fitPackage(6, 6, 0), 6);
    EXPECT_EQ(fitPackage(10, 6, 10), 10);
    EXPECT_EQ(fitPackage(7, 0, 0), 1);
    EXPECT_EQ(fitPackage(5, 0, 8), 8);
    // A package of zero means "not set" and is left out of the choices; with none set, 1 is
    // offered.
    EXPECT_EQ(packageChoices(6, 0), QList<int>({6}));
    EXPECT_EQ(packageChoices(0, 0), QList<int>({1}));
    // Needs are rounded up to whole packages: 13 in sixes is 3 packages, 18. A remainder as small
    // as 0,0000000001 is floating point noise and must not add a package, a negative need orders
    // nothing, and package 0 leaves the need unrounded.
    const struct {
        double need;
        int pck;
        double qty;
    } cases[] = {{13, 6, 18}, {12.0000000001, 6, 12}, {12, 6, 12}, {-3, 6, 0}, {0.2, 1, 1}, {7.25, 0, 7.25}};
    for (const auto& c : cases)
        EXPECT_EQ(orderQuantity(c.need, c.pck), c.qty) << c.need << " / " << c.pck;

    article("A", 7, 6, 0);
    const Order order = createOrder(engine(), 1);
    // The package is corrected before the quantity is rounded: 13 in sixes gives 18, while
    // rounding by the rejected 4 would give 16.
    storeOrderLine(engine(), order, {}, 0, wl("A", 4, 13)); // package 4 is not the article's
    const auto lines = orderLines(engine(), order);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Pck, 6);
    EXPECT_EQ(lines[0].Qty, 18);
}

VELARIS_DB_TEST_P(ComponentOrdersTest, FillListsTheSupplierArticlesOrTheWholeCatalogue)
{
    engine().exec("INSERT INTO Clients (ClNum, ClDep, ClName, ClTyp) VALUES (7, 1, 'Профиль-Снаб', 1)");
    engine().exec("INSERT INTO Clients (ClNum, ClDep, ClName, ClTyp) VALUES (8, 1, 'Покупатель', 0)");
    // An article's supplier is found through its group's GroupPost, so supplier 7 gets P1 and P2
    // of group 1, but not G1 of group 2.
    engine().exec("INSERT INTO GroupPr (GroupNo, GroupName, GroupPost, Zapas) VALUES (1, 'Профили', 7, 0)");
    engine().exec("INSERT INTO GroupPr (GroupNo, GroupName, GroupPost, Zapas) VALUES (2, 'Стекло', 9, 0)");
    article("P1", 7, 6, 0, 1);
    article("P2", 7, 0, 0, 1);
    article("G1", 7, 1, 1, 2);
    article("X");
    ASSERT_EQ(suppliers(engine(), 1).size(), 1u);
    EXPECT_EQ(suppliers(engine(), 1)[0].name, QStringLiteral("Профиль-Снаб"));

    Order order = createOrder(engine(), 1);
    storeOrderLine(engine(), order, {}, 0, wl("X", 1, 5)); // replaced by the fill
    order.Pst = 7;
    storeOrder(engine(), order);
    fillOrder(engine(), order, inputs(10));
    auto lines = orderLines(engine(), order);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Artikl, "P1");
    EXPECT_EQ(lines[0].Pck, 6);
    EXPECT_EQ(lines[1].Artikl, "P2");
    // P2 has no package of its own, so the filled line falls back to 1.
    EXPECT_EQ(lines[1].Pck, 1);

    // Without a supplier the fill takes the whole catalogue: P1, P2, G1 and also X, which was
    // given no group.
    order.Pst = 0;
    storeOrder(engine(), order);
    fillOrder(engine(), order, inputs(10));
    EXPECT_EQ(orderLines(engine(), order).size(), 4u);
    const auto list = listOrders(engine(), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].supplierName, QString());
    EXPECT_EQ(orderStateText(list[0].order.Mad), QStringLiteral("Готовится"));
    EXPECT_EQ(orderStateText(9), QStringLiteral("Отменен"));
}

VELARIS_DB_TEST_P(ComponentOrdersTest, DeletingAnOrderLeavesNothingForTheNextOfItsNumber)
{
    article("A");
    const Order order = createOrder(engine(), 1);
    storeOrderLine(engine(), order, {}, 0, wl("A", 1, 5));
    // Documents and parameters of a component order are kept under Typ 3 and the order's number.
    // Invoices share the table under Typ 1, so a deletion by number alone would take an invoice's
    // document too.
    engine().exec("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo, DocNo, DocDepNo) VALUES (3, :n, 1, 1, 1, 1)",
                  {{"n", order.WhOrdNo}});
    engine().exec("INSERT INTO InvParam (Typ, InvNo, DepNo, DNo, ParItm) VALUES (3, :n, 1, 1, 'P')",
                  {{"n", order.WhOrdNo}});
    engine().exec("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo, DocNo, DocDepNo) VALUES (1, :n, 1, 1, 1, 1)",
                  {{"n", order.WhOrdNo}}); // an invoice's document of the same number stays
    deleteOrder(engine(), order.WhOrdNo, 1);
    EXPECT_FALSE(findOrder(engine(), order.WhOrdNo, 1));
    EXPECT_EQ(rows("InvParam"), 0);
    EXPECT_EQ(rows("InvDocs"), 1);
    // The freed number is given out again, so a row left under it would turn up in the new order.
    const Order again = createOrder(engine(), 1);
    EXPECT_EQ(again.WhOrdNo, order.WhOrdNo);
    EXPECT_TRUE(orderLines(engine(), again).empty());
}

TEST(ComponentOrderDates, StartDateIsTwoCalendarMonthsBack)
{
    // Going back two calendar months keeps the day of the month and shortens it where that month
    // has no such day: 30 April gives 28 February, or 29 in the leap year 2028. 28 February still
    // gives 28 December, not the month's last day.
    const struct {
        QDate today, start;
    } cases[] = {
        {{2027, 1, 15}, {2026, 11, 15}}, {{2027, 2, 28}, {2026, 12, 28}}, {{2027, 3, 31}, {2027, 1, 31}},
        {{2027, 4, 30}, {2027, 2, 28}},  {{2028, 4, 30}, {2028, 2, 29}},  {{2027, 12, 31}, {2027, 10, 31}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultStartDate(c.today), c.start) << c.today.toString(Qt::ISODate).toStdString();
}

VELARIS_DB_TEST_P(ComponentOrdersTest, MinimumQuantities)
{
    article("A");
    article("B");
    const struct {
        const char* artikl;
        double qty;
        const char* refusal;
    } refused[] = {{"", 1, "Вы забыли указать артикул"}, {"A", 0, "Вы забыли указать количество"}};
    for (const auto& c : refused) {
        try {
            storeMinimum(engine(), {}, c.artikl, c.qty);
            // A non-fatal failure, so that the other case still runs.
            ADD_FAILURE() << c.refusal;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
        }
    }
    storeMinimum(engine(), {}, "A", 3);
    try {
        // An empty old article means a new row, so a second A is refused instead of replacing the
        // stored 3.
        storeMinimum(engine(), {}, "A", 4);
        FAIL() << "a second row of A";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такой артикул уже существует"));
    }
    // Filling adds the missing B with a minimum of 0 and leaves the 3 already entered for A alone.
    fillMinimums(engine());
    const auto rows = minimumQuantities(engine());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].MinQty, 3);
    EXPECT_EQ(rows[1].Artikl, "B");
    EXPECT_EQ(rows[1].MinQty, 0);
}

INSTANTIATE_DB_SUITE(ComponentOrdersTest);
