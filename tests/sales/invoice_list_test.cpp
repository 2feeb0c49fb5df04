// The invoice list on both drivers: the temporary and permanent tabs over a seeded
// set of invoices, the search (also with hostile client templates), the typed-text
// rules of the editable columns, and the changes made from the list under the lock.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/cli_run.h"

#include "db/deletes.h"
#include "sales/invoice_list.h"
#include "sales/sales_fixture.h"

using namespace velaris;
using namespace velaris::test;
using namespace velaris::sales;

namespace {

using Keys = std::vector<std::pair<int, int>>;

// Reduces rows to number and department in their given order, so comparisons check the sorting as
// well as the selection.
Keys keysOf(const std::vector<InvoiceListRow>& rows)
{
    Keys keys;
    for (const auto& r : rows)
        keys.emplace_back(r.InvNum, r.Department);
    return keys;
}

class InvoiceListTest : public SalesTest {
protected:
    // Adds an invoice with neutral defaults; more names only what a test cares about. The number
    // is also used as the day in March 2026, so it must lie between 1 and 31 to give a valid date.
    void addInvoice(int inv, int dep, int invN, int clNum, const QVariantMap& more = {})
    {
        QVariantMap row{{QStringLiteral("InvNum"), inv},
                        {QStringLiteral("Department"), dep},
                        {QStringLiteral("InvN"), invN},
                        {QStringLiteral("ClNum"), clNum},
                        {QStringLiteral("InvDate"), QDateTime(QDate(2026, 3, inv), QTime(10, 0))},
                        {QStringLiteral("Ratio"), 1},
                        {QStringLiteral("Amount"), 0},
                        {QStringLiteral("Paid"), 0},
                        {QStringLiteral("InvState"), 0},
                        {QStringLiteral("Arch"), 0},
                        {QStringLiteral("Sp"), 0},
                        {QStringLiteral("TermPaym"), 0},
                        {QStringLiteral("EmployName"), QString::fromUtf8(Seller)}};
        // Values in more replace the defaults with the same key, so this has to come after the map
        // is filled.
        row.insert(more);
        engine().insertRow(QStringLiteral("Invoices"), row);
    }
    void addClient(int clNum, int dep, const QString& name)
    {
        engine().insertRow(
            QStringLiteral("Clients"),
            {{QStringLiteral("ClNum"), clNum}, {QStringLiteral("ClDep"), dep}, {QStringLiteral("ClName"), name}});
    }
    // 1/1 temporary "Альфа"; 4/1 temporary "100% O'Hara_x"; 2/1 permanent in production,
    // paid in part, with works and an issued product; 3/1 permanent, cancelled and
    // archived; 1/2 permanent and paid, whose client 1 is "Бета" of department 2.
    void seed()
    {
        prepare();
        addClient(1, 1, QStringLiteral("Альфа"));
        // Client number 1 exists in both departments. Looking up a client by number alone would
        // give invoice 1/2 the wrong name.
        addClient(1, 2, QStringLiteral("Бета"));
        // The name contains a percent sign, a quote and an underscore, the characters that would
        // change a LIKE pattern or an SQL text if they were not handled as data.
        addClient(2, 1, QStringLiteral("100% O'Hara_x"));
        addInvoice(1, 1, 0, 1, {{QStringLiteral("TermPaym"), 1}});
        addInvoice(4, 1, 0, 2);
        addInvoice(2, 1, 10, 1,
                   {{QStringLiteral("InvState"), 2}, {QStringLiteral("Amount"), 200}, {QStringLiteral("Ratio"), 2}});
        addInvoice(3, 1, 11, 1, {{QStringLiteral("InvState"), 1}, {QStringLiteral("Arch"), 1}});
        // Marked as paid but given no Paymnt row, which keeps the mark and the paid share apart in
        // the tabs test.
        addInvoice(1, 2, 5, 1, {{QStringLiteral("Paid"), 1}});
        addProduct(2, 1, 1, 100, 3);
        addProduct(2, 2, 1, 100, 1);
        for (const char* work : {"Монтаж", "Доставка"})
            engine().insertRow(QStringLiteral("DopWork"), {{QStringLiteral("InvNo"), 2},
                                                           {QStringLiteral("DepNo"), 1},
                                                           {QStringLiteral("NameWork"), QString::fromUtf8(work)}});
        // 50 at rate 1 against an amount of 200 at rate 2, which is worth 100, makes a paid share
        // of 50 percent.
        engine().insertRow(QStringLiteral("Paymnt"),
                           {{QStringLiteral("InvNo"), 2},
                            {QStringLiteral("DepNo"), 1},
                            {QStringLiteral("PDate"), QDateTime(QDate(2026, 3, 5), QTime(9, 0))},
                            {QStringLiteral("Amnt"), 50},
                            {QStringLiteral("Ratio"), 1},
                            {QStringLiteral("Curency"), 1}});
    }
    // Writes the lock row directly, as if another employee had the invoice open. It stays until
    // the test deletes it.
    void lockAs(int inv, int dep, const char* who)
    {
        engine().exec(
            QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (:i, :d, 1, :w)"),
            {{QStringLiteral("i"), inv}, {QStringLiteral("d"), dep}, {QStringLiteral("w"), QString::fromUtf8(who)}});
    }
    // The result is an invalid QVariant when there is no such invoice, which the deletion test
    // uses to see whether the row is gone. The column name goes into the text because it cannot be
    // bound.
    QVariant column(int inv, int dep, const char* col)
    {
        return engine().scalar(
            QStringLiteral("SELECT %1 FROM Invoices WHERE InvNum=:i AND Department=:d").arg(QLatin1String(col)),
            {{QStringLiteral("i"), inv}, {QStringLiteral("d"), dep}});
    }
};

VELARIS_DB_TEST_P(InvoiceListTest, TabsShowTheirInvoicesWithClientsOfTheInvoicesDepartment)
{
    seed();
    const auto temporary = temporaryInvoices(engine());
    // 4/1 has the higher number and comes second, although seed() adds it before the permanent
    // invoices.
    EXPECT_EQ(keysOf(temporary), (Keys{{1, 1}, {4, 1}}));
    EXPECT_EQ(temporary[0].shownNumber(), QStringLiteral("Вр. 1"));
    EXPECT_EQ(temporary[0].clientName, QStringLiteral("Альфа"));
    EXPECT_EQ(invoiceKindText(temporary[0].TermPaym), QStringLiteral("Без.нал."));

    const auto permanent = permanentInvoices(engine(), false);
    ASSERT_EQ(keysOf(permanent), (Keys{{1, 2}, {2, 1}})); // by shown number 5, 10; archived 3/1 hidden
    EXPECT_EQ(permanent[0].clientName, QStringLiteral("Бета"));
    // The share comes from the payments, not from the Paid mark, so an invoice marked as paid
    // still shows 0 here.
    EXPECT_EQ(permanent[0].paidShare, 0);
    EXPECT_FALSE(permanent[0].issued);
    const InvoiceListRow& two = permanent[1];
    EXPECT_EQ(two.clientName, QStringLiteral("Альфа"));
    EXPECT_EQ(two.paidShare, 50); // 50 of 200 at rate 2
    EXPECT_TRUE(two.issued);
    // The order in which the works are joined is not part of the contract, so the names are split
    // and sorted before they are compared.
    QStringList works = two.works.split(QLatin1Char(','));
    works.sort();
    EXPECT_EQ(works, (QStringList{QStringLiteral("Доставка"), QStringLiteral("Монтаж")}));

    // Asking for archived invoices adds 3/1, which comes last by its shown number 11.
    EXPECT_EQ(keysOf(permanentInvoices(engine(), true)), (Keys{{1, 2}, {2, 1}, {3, 1}}));
}

VELARIS_DB_TEST_P(InvoiceListTest, SearchBindsEveryValueAndMatchesClientTemplatesLiterally)
{
    seed();
    struct Case {
        const char* name;
        InvoiceSearch search;
        Keys expected;
    };
    // Number and department are passed as typed text. An absent option means that the mark is not
    // looked at, which is different from false.
    const auto s = [](const char* number, const char* dep, const char* client, std::optional<bool> cancelled = {},
                      std::optional<bool> paid = {}) {
        return InvoiceSearch{QString::fromUtf8(number), QString::fromUtf8(dep), QString::fromUtf8(client), cancelled,
                             paid};
    };
    // With all texts empty nothing is found, even with both marks set, so marks only narrow a
    // search. A lone "%" or "_" would match every name as a wildcard; taken literally it finds
    // nothing, because no name begins with it. "100% O'Hara_" finds 4/1 since the underscore is
    // really there. "unpaid" is empty because the one invoice of department 2 is paid.
    const Case cases[] = {
        {"all empty", s("", "", "", true, true), {}},
        {"number", s("2", "", ""), {{2, 1}}},
        {"department", s("", "2", ""), {{1, 2}}},
        {"number and department", s("1", "2", ""), {{1, 2}}},
        {"client prefix", s("", "", "Аль"), {{1, 1}, {2, 1}, {3, 1}}},
        {"client of the invoice's department only", s("", "", "Бет"), {{1, 2}}},
        {"not cancelled keeps production", s("", "1", "", false), {{1, 1}, {2, 1}, {4, 1}}},
        {"cancelled", s("", "1", "", true), {{3, 1}}},
        {"paid", s("", "", "Б", {}, true), {{1, 2}}},
        {"unpaid", s("", "2", "", {}, false), {}},
        {"injection", s("", "", "' OR 1=1 --"), {}},
        {"percent literal", s("", "", "100%"), {{4, 1}}},
        {"percent alone", s("", "", "%"), {}},
        {"underscore alone", s("", "", "_"), {}},
        {"underscore literal", s("", "", "100% O'Hara_"), {{4, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(searchInvoices(engine(), c.search)), c.expected) << c.name;
    // Text that is no integer is refused with a message that repeats it, rather than treated as a
    // search without results.
    expectRefused([&] { searchInvoices(engine(), s("x1", "", "")); }, "'x1' не является целым числом");
}

VELARIS_DB_TEST_P(InvoiceListTest, CliPrintsTabsAndSearch)
{
    seed();
    // Runs the command and gives back "number/department" for each row. EXPECT is used because a
    // fatal assertion cannot stand in a function that returns a value.
    const auto numbers = [&](QStringList args) {
        const CliRun run =
            runCli(QStringList{QStringLiteral("invoices"), QStringLiteral("--db"), databaseArgument()} + args);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        QStringList shown;
        for (const QJsonValue& v : QJsonDocument::fromJson(run.out.toUtf8()).array())
            shown << v.toObject().value(QStringLiteral("number")).toString() + QLatin1Char('/') +
                         QString::number(v.toObject().value(QStringLiteral("department")).toInt());
        return shown;
    };
    // Without options the command prints the temporary tab.
    EXPECT_EQ(numbers({}), (QStringList{QStringLiteral("Вр. 1/1"), QStringLiteral("Вр. 4/1")}));
    // Here the archived invoice 11/1 is included, as in permanentInvoices with true.
    EXPECT_EQ(numbers({QStringLiteral("--permanent")}),
              (QStringList{QStringLiteral("5/2"), QStringLiteral("10/1"), QStringLiteral("11/1")}));
    EXPECT_EQ(numbers({QStringLiteral("--find-client"), QStringLiteral("Бет")}), QStringList{QStringLiteral("5/2")});
    // The hostile text must end as a normal empty result: the helper also checks that the exit
    // code is 0.
    EXPECT_EQ(numbers({QStringLiteral("--find-client"), QStringLiteral("' OR 1=1 --")}), QStringList{});
}

TEST(InvoiceListTexts, EditableColumnsAcceptOnlyTheirTexts)
{
    EXPECT_EQ(invoiceKindFromText(QStringLiteral("Замер")), 2);
    EXPECT_EQ(invoiceKindFromText(QStringLiteral("Расчет")), 0);
    // Unknown text gives no value at all, so it cannot be mistaken for 0, which is a valid kind.
    EXPECT_EQ(invoiceKindFromText(QStringLiteral("наличные")), std::nullopt);
    EXPECT_EQ(markFromText(QStringLiteral("+")), 1);
    EXPECT_EQ(markFromText(QStringLiteral("-")), 0);
    EXPECT_EQ(markFromText(QStringLiteral("да")), std::nullopt);
    // The second argument is the current InvState. "-" is accepted at 0 but refused at 2, since an
    // invoice cannot be taken back out of production by typing.
    EXPECT_EQ(productionFromText(QStringLiteral("-"), 0), false);
    EXPECT_EQ(productionFromText(QStringLiteral("x"), 1), true);
    EXPECT_EQ(productionFromText(QStringLiteral("-"), 2), std::nullopt); // already in production
    // Day, month and two-digit year, with or without dots; 26 is read as 2026.
    EXPECT_EQ(finDateFromText(QStringLiteral("310326")), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
    EXPECT_EQ(finDateFromText(QStringLiteral("31.03.26")), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
    // 31 February has the right form but is no date, so it is rejected and not moved into March.
    EXPECT_EQ(finDateFromText(QStringLiteral("310226")), std::nullopt);
    // Empty text is accepted and yields a null date, which is not the same as the rejection above:
    // the optional holds a value.
    EXPECT_EQ(finDateFromText(QString()), QDateTime());
}

VELARIS_DB_TEST_P(InvoiceListTest, ChangesTakeTheLockAndLeaveNoneBehind)
{
    seed();
    lockAs(1, 1, "Петров");
    // A locked invoice gives false, and TermPaym keeps the 1 from seed().
    EXPECT_FALSE(setInvoiceKind(data, 1, 1, 2));
    EXPECT_EQ(column(1, 1, "TermPaym").toInt(), 1);
    // Exactly one row: the refused change must neither remove the other employee's lock nor leave
    // one of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 1); // Петров's lock stays
    engine().exec(QStringLiteral("DELETE FROM TblUss"));

    EXPECT_TRUE(setInvoiceKind(data, 1, 1, 2));
    EXPECT_EQ(column(1, 1, "TermPaym").toInt(), 2);
    // The change also stamps the time of the last update, which addInvoice does not set.
    EXPECT_TRUE(column(1, 1, "LastUpd").toDateTime().isValid());
    EXPECT_TRUE(setInvoiceMark(data, 2, 1, "Arch", 1));
    EXPECT_EQ(column(2, 1, "Arch").toInt(), 1);
    EXPECT_TRUE(setInvoiceFinDate(data, 2, 1, QDateTime(QDate(2026, 4, 1), QTime(0, 0))));
    EXPECT_EQ(column(2, 1, "FinDate").toDateTime().date(), QDate(2026, 4, 1));

    // Production: released once, then typing "-" changes nothing.
    EXPECT_TRUE(setInvoiceProduction(data, 1, 2, true));
    // The invoice started with InvState 0 and goes straight to 2.
    EXPECT_EQ(column(1, 2, "InvState").toInt(), 2);
    // Adds a product with Made 0 to an invoice already in production, so the next call has
    // something it could wrongly change.
    addProduct(2, 3, 1, 1, 0);
    setInvoiceProduction(data, 2, 1, false);
    EXPECT_EQ(column(2, 1, "InvState").toInt(), 2);
    // The product must still have Made 0: the ignored "-" touches neither the invoice nor its
    // products.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=2 AND Made=0")), 1);

    EXPECT_TRUE(makePermanent(data, 4, 1));
    // The number is the highest of the department plus one. The 11 counts although its invoice is
    // cancelled and archived, and the 5 of department 2 does not.
    EXPECT_EQ(column(4, 1, "InvN").toInt(), 12); // after 10 and 11 of department 1
    // Making an invoice permanent replaces its old date, 4 March 2026, with the current day.
    EXPECT_EQ(column(4, 1, "InvDate").toDateTime().date(), QDate::currentDate());
    EXPECT_TRUE(makeTemporary(data, 4, 1));
    // Going back to temporary gives up the number; InvN 0 is what places an invoice on the
    // temporary tab.
    EXPECT_EQ(column(4, 1, "InvN").toInt(), 0);
    // Checked after all the changes, so a lock left behind by any one of them would show here.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);
}

VELARIS_DB_TEST_P(InvoiceListTest, DeletingRefusesPermanentPaidAndLockedAndLogsWhatItDeletes)
{
    seed();
    expectRefused([&] { deleteListedInvoice(data, 2, 1); },
                  "Чтобы удалить счет переместите снчала его во временные счета");
    // The invoice is made temporary first. Otherwise the rule about permanent invoices would
    // refuse it and the one about paid invoices would not be reached.
    makeTemporary(data, 1, 2);
    expectRefused([&] { deleteListedInvoice(data, 1, 2); }, "Оплаченный счет удалить нельзя");

    // Two products, so that the log can be checked for one entry per product as well as the entry
    // of the invoice.
    addProduct(1, 1, 1, 10);
    addProduct(1, 2, 1, 10);
    lockAs(1, 1, "Петров");
    EXPECT_FALSE(deleteListedInvoice(data, 1, 1));
    // A valid value means that the row still exists after the refused deletion.
    EXPECT_TRUE(column(1, 1, "InvNum").isValid());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 1);
    engine().exec(QStringLiteral("DELETE FROM TblUss"));

    // With the lock gone, the same call deletes the invoice together with its products.
    EXPECT_TRUE(deleteListedInvoice(data, 1, 1));
    EXPECT_FALSE(column(1, 1, "InvNum").isValid());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=1 AND Department=1")), 0);
    // The invoice's own entry has -1 in the place where the entries of its products have their
    // order number.
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Invoice, 1, -1));
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, 1, 1));
    EXPECT_TRUE(deletionLogged(db::deleted_kind::Product, 1, 2));
    // The deletion releases its own lock even though the invoice it was taken for no longer
    // exists.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);
}

} // namespace

// Covers the InvoiceListTest suite; InvoiceListTexts checks only text rules and runs without a
// database.
INSTANTIATE_DB_SUITE(InvoiceListTest);
