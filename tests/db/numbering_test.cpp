// Numbering of new invoices on both drivers: empty and filled departments, the
// letterhead, a taken number, and two workstations numbering at the same time.
#include "db/numbering.h"

#include <QDate>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Checks how newInvoice() chooses a number, what it writes and when it refuses. Rows added by the
// helpers set the scene, then the function runs on the fixture's connection or, in the race, on
// one connection per thread. It can end in three ways: the number used, 0 with a message when the
// number is taken, or a UserError when a number does not fit its column. Invoice numbers run
// separately in each department, so the tests keep a second department filled to catch a mix-up.
class NumberingTest : public test::DbTest {
protected:
    // Writes the row without newInvoice(), so a test can leave gaps or start at the limit of the
    // column. The parameter shown goes to InvN, the number that nextShownNumber() continues, which
    // is separate from the key InvNum.
    void addInvoice(int number, int department, int shown = 0)
    {
        engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN) VALUES (:n, :d, :s)"),
                      {{QStringLiteral("n"), number}, {QStringLiteral("d"), department}, {QStringLiteral("s"), shown}});
    }
    // OtherDep 1 offers the letterhead to all departments, and 0 keeps it for DefDep.
    void addLetterhead(int number, int defDep, int otherDep)
    {
        engine().exec(QStringLiteral("INSERT INTO Blankfr (BlankNo, DefDep, OtherDep) VALUES (:n, :d, :o)"),
                      {{QStringLiteral("n"), number}, {QStringLiteral("d"), defDep}, {QStringLiteral("o"), otherDep}});
    }
    RecordingMessages messages;
};

const QString Anna = QStringLiteral("Иванова А.А.");

VELARIS_DB_TEST_P(NumberingTest, FirstInvoiceOfADepartmentIsOneWithTheNewInvoiceValues)
{
    createSchema();
    addInvoice(40, 2); // another department's numbers do not count
    ASSERT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Measuring), 1);

    QSqlQuery q = engine().query(QStringLiteral(
        "SELECT InvDate, Curency, Amount, Paid, ValidDays, DiscountPcnt, DiscountAbs, EmployName, Ratio, "
        "DopDiscount, ItemDiscount, TermPaym, InvState, BlankNo, ClNum, EmployNo, InvN, Sp, Arch "
        "FROM Invoices WHERE InvNum=1 AND Department=1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime().date(), QDate::currentDate());
    // These are columns 1 to 6 of the query, from Curency to DiscountAbs: currency 2, 10 days of
    // validity and zeros for the amounts and discounts.
    const std::vector<double> expected{2, 0, 0, 10, 0, 0};
    for (int i = 0; i < int(expected.size()); ++i)
        EXPECT_EQ(q.value(1 + i).toDouble(), expected[i]) << "column " << 1 + i;
    EXPECT_EQ(Engine::readString(q.value(7)), Anna);
    EXPECT_EQ(q.value(8).toDouble(), 1.0);
    EXPECT_EQ(q.value(11).toInt(), payment_kind::Measuring);
    // These are the columns left over after 0 to 6 and the separately checked 7, 8 and 11.
    // Changing the SELECT list means renumbering them all.
    for (int i : {9, 10, 12, 13, 14, 15, 16, 17, 18})
        EXPECT_EQ(q.value(i).toInt(), 0) << "column " << i;
    EXPECT_TRUE(messages.shown.isEmpty());
}

VELARIS_DB_TEST_P(NumberingTest, NextInvoiceFollowsTheLargestOfTheDepartment)
{
    createSchema();
    addInvoice(3, 1);
    addInvoice(17, 1);
    addInvoice(99, 2);
    // The next number is the largest plus one: 17 gives 18, and the gap between 3 and 17 is not
    // filled. Department 2 goes on from its own 99.
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement), 18);
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement), 19);
    EXPECT_EQ(newInvoice(engine(), messages, 2, Anna, payment_kind::NonCash), 100);
    // A wanted number is taken as it is.
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement, 5), 5);
}

VELARIS_DB_TEST_P(NumberingTest, TakenNumberIsRefusedAndWritesNothing)
{
    createSchema();
    addInvoice(8, 1);
    // A taken number is an ordinary outcome, reported by a message and the result 0 and not by an
    // exception.
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement, 8), 0);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Такой счет уже существует!")});
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(), 1);
    EXPECT_FALSE(engine().inTransaction());
    // The connection is still usable afterwards, also inside an enclosing transaction.
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement), 9);
    // PostgreSQL rejects further statements in a transaction once one has failed. The refusal
    // inside this outer transaction must therefore leave it usable, so that number 10 can still be
    // written and committed.
    Transaction outer(engine());
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement, 9), 0);
    EXPECT_EQ(newInvoice(engine(), messages, 1, Anna, payment_kind::Settlement), 10);
    EXPECT_NO_THROW(outer.commit());
    // The three rows are 8, 9 and 10; the two refusals added none.
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(), 3);
}

VELARIS_DB_TEST_P(NumberingTest, LetterheadOfTheDepartmentElseOneForAll)
{
    createSchema();
    EXPECT_EQ(defaultLetterhead(engine(), 2), 0);
    addLetterhead(4, 3, 1); // for all departments
    addLetterhead(2, 3, 0); // another department's only
    EXPECT_EQ(defaultLetterhead(engine(), 2), 4);
    // Two letterheads of the department's own now compete. The smaller number 6 wins over 9,
    // although it was added later, and both come before the general 4.
    addLetterhead(9, 2, 0);
    addLetterhead(6, 2, 0);
    EXPECT_EQ(defaultLetterhead(engine(), 2), 6);

    // The invoice must carry the same letterhead that defaultLetterhead() returned just before.
    const int number = newInvoice(engine(), messages, 2, Anna, payment_kind::Settlement);
    EXPECT_EQ(engine()
                  .scalar(QStringLiteral("SELECT BlankNo FROM Invoices WHERE InvNum=:n AND Department=2"),
                          {{QStringLiteral("n"), number}})
                  .toInt(),
              6);
}

VELARIS_DB_TEST_P(NumberingTest, TwoWorkstationsNeverGetTheSameNumber)
{
    createSchema();
    constexpr int PerStation = 15;
    std::vector<int> numbers[2];
    int failures[2] = {0, 0};
    // Each station opens its connection in its own thread, as Qt requires, and counts failures
    // instead of asserting, so that a failed call does not end the loop early.
    auto station = [&](int i) {
        Engine engine(target());
        engine.open();
        RecordingMessages shown;
        for (int n = 0; n < PerStation; ++n) {
            const int number = newInvoice(engine, shown, 1, Anna, payment_kind::Settlement);
            if (number == 0)
                ++failures[i];
            else
                numbers[i].push_back(number);
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    std::set<int> all(numbers[0].begin(), numbers[0].end());
    all.insert(numbers[1].begin(), numbers[1].end());
    // With 30 different numbers, a smallest of 1 and a largest of 30, the numbering has neither
    // duplicates nor gaps.
    EXPECT_EQ(all.size(), size_t(2 * PerStation));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * PerStation);
}

VELARIS_DB_TEST_P(NumberingTest, NextShownNumber)
{
    createSchema();
    EXPECT_EQ(nextShownNumber(engine(), 1), 1);
    addInvoice(1, 1, 0);
    // InvNum is 2 but the shown number is 41, so the answer 42 proves that InvN is counted and not
    // the key.
    addInvoice(2, 1, 41);
    addInvoice(3, 2, 70);
    EXPECT_EQ(nextShownNumber(engine(), 1), 42);
    EXPECT_EQ(nextShownNumber(engine(), 2), 71);
}

// Numbers beyond the columns are refused before a row is written: SQLite would keep
// them, the server would refuse them.
VELARIS_DB_TEST_P(NumberingTest, NumbersOutsideTheirColumnsAreRefused)
{
    createSchema();
    // The largest 32-bit number is already taken, so asking for the next one gives 2147483648,
    // which only a wider type can hold for the message.
    addInvoice(2147483647, 1);
    const int before = engine().rowCount(QStringLiteral("Invoices"));
    // The value 0 in wanted asks for automatic numbering, so the first case fails on the computed
    // number and the second on the one passed in.
    const struct {
        int department, wanted;
        const char* message;
    } cases[] = {
        {1, 0, "Номер счета должен быть от 0 до 2147483647: 2147483648"},
        {1, -5, "Номер счета должен быть от 0 до 2147483647: -5"},
        {40000, 0, "Номер отдела должен быть от 1 до 32767: 40000"},
        {0, 7, "Номер отдела должен быть от 1 до 32767: 0"},
    };
    for (const auto& c : cases) {
        try {
            newInvoice(engine(), messages, c.department, Anna, payment_kind::Settlement, c.wanted);
            // Reached only when no exception was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(engine().rowCount(QStringLiteral("Invoices")), before);
    EXPECT_FALSE(engine().inTransaction());
}

} // namespace

INSTANTIATE_DB_SUITE(NumberingTest);
