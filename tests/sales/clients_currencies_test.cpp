// Clients and currencies on both drivers: numbering per department that never
// reuses a deleted client's number, the deletion and other-department rules, the
// search, and the currency gender, numbering, no deletion and the changed mark.
#include <gtest/gtest.h>

#include "db/deletes.h"
#include "platform/user_error.h"
#include "sales/clients.h"
#include "sales/currencies.h"
#include "sales/sales_fixture.h"

using namespace velaris;
using namespace velaris::test;

namespace {

// Exercises the client and currency books through store, remove, find and search, and queries the
// database where the book's own answer is not enough. A client book is opened for one department,
// while data.department is the one being worked in; when the two differ, the book can be read but
// refuses changes. Answers to the deletion question are queued with messages.script before the
// call that asks. Each database test runs prepare before it opens a book.
class ClientsTest : public SalesTest {
protected:
    sales::ClientRow client(const char* name)
    {
        // Only the name is set, so the number has to come from store.
        sales::ClientRow c;
        c.ClName = QString::fromUtf8(name);
        return c;
    }
};

VELARIS_DB_TEST_P(ClientsTest, NumbersPerDepartmentAndNeverAgainAfterADeletion)
{
    prepare();
    sales::ClientBook own(data, 1);
    EXPECT_EQ(own.store(client("ООО «Окна»")), 1);
    EXPECT_EQ(own.store(client("Двери")), 2);
    // The working department is switched to match the second book, which makes it writable. Its
    // first client gets 1 although that number is already taken in department 1.
    data.department = 2;
    sales::ClientBook second(data, 2);
    EXPECT_EQ(second.store(client("Окна Юг")), 1);
    data.department = 1;

    // Client 2 has the highest number, so counting on from the highest one left would give 2
    // again; the next store must give 3.
    messages.script({true});
    ASSERT_TRUE(own.remove(2));
    EXPECT_TRUE(deletionLogged(8, 2, 0));
    EXPECT_EQ(own.store(client("Рамы")), 3);

    // Another department's clients are shown but not changed.
    sales::ClientBook foreign(data, 2);
    EXPECT_FALSE(foreign.editable());
    // Number 1 exists in both departments, and the book finds the client of its own.
    sales::ClientRow changed = *foreign.find(1);
    changed.ClName = QStringLiteral("Чужой");
    // The refusal comes from store itself, so it holds even for a caller that ignores editable().
    expectRefused([&] { foreign.store(changed); }, "Нельзя изменить клиента другого отдела");
    EXPECT_EQ(foreign.find(1)->ClName, QStringLiteral("Окна Юг"));
}

VELARIS_DB_TEST_P(ClientsTest, ClientOfAnInvoiceIsNotDeletedAndNoKeepsIt)
{
    prepare();
    sales::ClientBook book(data, 1);
    const int used = book.store(client("Окна"));
    const int inv = newInvoice();
    setInvoice(inv, "ClNum", used);
    // An invoice naming the client blocks the deletion with an exception, whereas answering no to
    // the question below only makes remove return false.
    EXPECT_THROW(book.remove(used), UserError);
    const int other = book.store(client("Двери"));
    messages.script({false});
    EXPECT_FALSE(book.remove(other));
    EXPECT_TRUE(book.find(other).has_value());
    EXPECT_TRUE(messages.asked.last().endsWith(
        QStringLiteral("\nВы действительно уверены, что этот клиент не упоминается в других отделах?")));
}

VELARIS_DB_TEST_P(ClientsTest, SearchMatchesTheBeginningOfTheNameLiterally)
{
    prepare();
    sales::ClientBook book(data, 1);
    for (const char* name : {"Окна плюс", "Окна", "Двери окна", "100% окна"})
        book.store(client(name));
    struct Case {
        const char* pattern;
        std::vector<const char*> found;
    };
    // «Окна плюс» was stored first but is expected second, so the result is sorted by name. «Двери
    // окна» does not begin with the pattern and is left out. Taken as a LIKE wildcard, % would
    // match all four clients.
    const Case cases[] = {{"Окна", {"Окна", "Окна плюс"}}, {"", {}}, {"%", {}}, {"100%", {"100% окна"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<QString> names;
        for (const sales::ClientRow& r : book.search(QString::fromUtf8(c.pattern)))
            names.push_back(r.ClName);
        std::vector<QString> expected;
        for (const char* n : c.found)
            expected.push_back(QString::fromUtf8(n));
        EXPECT_EQ(names, expected);
    }
}

TEST(Currencies, GenderIsReadByItsFirstLetter)
{
    const std::pair<const char*, int> cases[] = {{"жен.", 2}, {"Ж", 2}, {"сред.", 3}, {"С", 3},
                                                 {"муж.", 1}, {"x", 1}, {"", 1}};
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(sales::curRodFromText(QString::fromUtf8(typed)), stored) << typed;
        EXPECT_EQ(sales::curRodFromText(sales::curRodText(stored)), stored);
    }
    EXPECT_EQ(sales::curRodText(2), QStringLiteral("жен."));
    // The two fallbacks differ: a stored 7 is shown as neuter, which would read back as 3, while
    // unknown text such as "x" reads as 1.
    EXPECT_EQ(sales::curRodText(7), QStringLiteral("сред."));
}

VELARIS_DB_TEST_P(ClientsTest, CurrenciesAreNumberedNeverDeletedAndMarkedChanged)
{
    prepare();
    // This row is here to be removed: it must survive the store and disappear only when the book
    // is destroyed at the end of the inner block.
    engine().exec(QStringLiteral("INSERT INTO ChnInf (ToDep, Typ, InvNo, DepNo, OrdNo) VALUES (2, 9, 6, 1, 0)"));
    {
        sales::CurrencyBook book(data.engine());
        sales::CurrencyRow euro;
        euro.CurName = QStringLiteral("Евро");
        euro.CurShortName = QStringLiteral("€");
        euro.CurRod = sales::curRodFromText(QStringLiteral("сред."));
        EXPECT_EQ(book.store(euro), 3); // after the two seeded currencies
        EXPECT_THROW(book.remove(3), UserError);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=6")), 1);
    }
    // Closing after a change makes the exchange send the whole table again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=6")), 0);
    // The count helper just reads one number here: CurRod is 3, the code for «сред.», in the row
    // of currency 3.
    EXPECT_EQ(count(QStringLiteral("SELECT CurRod FROM Curency WHERE Curency=3")), 3);

    // The book refuses deletions, so the table is emptied directly; with no rows left, numbering
    // starts at 1.
    engine().exec(QStringLiteral("DELETE FROM Curency"));
    sales::CurrencyBook empty(data.engine());
    EXPECT_EQ(empty.store({}), 1);
}

} // namespace

INSTANTIATE_DB_SUITE(ClientsTest);
