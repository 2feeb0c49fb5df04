// The article catalogue on both drivers: the usage check and the rename through every
// article column with hostile codes, the checks and rounding of a stored article,
// deletion and the price recalculation.
#include "catalogue/article_service.h"

#include <gtest/gtest.h>

#include "catalogue/article_columns.h"
#include "catalogue_fixture.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// One row per place an article is named: table, its row naming `code`, the column.
struct Use {
    // Both names point at string literals, so copies of a Use stay valid after the vector from
    // usesOf is gone.
    const char* table;
    const char* column;
    QVariantMap row;
};

// A row of `table` naming the article, its other required columns 0.
QVariantMap withZeros(QVariantMap row, std::initializer_list<const char*> zeros)
{
    // insert replaces a value already present, so a column named both in the row and in this list
    // ends up 0. The row is taken by value, which leaves the caller's map alone.
    for (const char* column : zeros)
        row.insert(QLatin1String(column), 0);
    return row;
}

// Twelve places in eleven tables, as Connect names an article in two columns. Its two rows have
// different ConNo so that they can stand side by side, and "X" fills the columns that are not
// under test. An article column added to the schema needs an entry here, or the usage and rename
// tests will not cover it.
std::vector<Use> usesOf(const QString& code)
{
    return {
        {"Conspec", "Artikl",
         withZeros({{"ConNo", 1}, {"Artikl", code}},
                   {"MinSize", "MaxSize", "MinRadius", "MaxRadius", "Ratio", "MinAlpha", "MaxAlpha", "Size1"})},
        {"Vkladka", "Artikl", {{"VklNo", 1}, {"Artikl", code}}},
        {"VklSpec", "Artikl",
         withZeros({{"VklNo", 1}, {"Artikl", code}},
                   {"MinLen", "MaxLen", "Size1", "Ratio", "Stp", "Alp", "SideStp", "WidStp", "Stp1", "Alp1", "SideStp1",
                    "WidStp1", "ClrDpn", "MinAlp"})},
        {"Connect", "Artikl1", {{"ConNo", 1}, {"Artikl1", code}, {"Artikl2", "X"}}},
        {"Connect", "Artikl2", {{"ConNo", 2}, {"Artikl1", "X"}, {"Artikl2", code}}},
        {"OrdSpec",
         "Artikl",
         {{"InvNo", 1},
          {"DepNo", 1},
          {"OrdNo", 1},
          {"ElemNo", 1},
          {"ConsNo", 0},
          {"Artikl", code},
          {"Qty", 1},
          {"Len", 0},
          {"Width", 0},
          {"Radius", 0},
          {"GlassNo", 0},
          {"Alp1", 0},
          {"Alp2", 0},
          {"Dop", 0}}},
        {"SpcMvWh",
         "Artikl1",
         {{"MoveNo", 1}, {"WhsNo", 1}, {"InvNo", 0}, {"DepNo", 1}, {"OrdNo", 0}, {"Artikl", "X"}, {"Artikl1", code}}},
        {"Whs", "Artikl", {{"WhsNo", 1}, {"Artikl", code}, {"TotQty", 2}}},
        {"MinWhs", "Artikl", {{"Artikl", code}}},
        {"GrpChang", "Artikl", {{"GrpNo", 1}, {"ColorNo", 1}, {"Artikl", code}}},
        {"SysProf", "Artikl", {{"No1", 10}, {"SysNo", 1}, {"Artikl", code}, {"Prof", 1}}},
        {"OrdCnstr", "ArtRuch", {{"InvNo", 1}, {"DepNo", 1}, {"OrdNo", 1}, {"ConsNo", 1}, {"ArtRuch", code}}},
    };
}

// Each code breaks a different careless way of building SQL: the first is also a column name, the
// second closes a quoted identifier, the third closes a string literal and comments out the rest,
// and the last has Cyrillic letters and a space.
const QString HostileCodes[] = {QStringLiteral("Artikl1"), QStringLiteral("a\"b"), QStringLiteral("' OR 1=1 --"),
                                QStringLiteral("Профиль 1")};

class ArticleServiceTest : public test::CatalogueTest {
protected:
    // A profile system named like the article: its name is not an article.
    void addSystemNamed(const QString& code)
    {
        // Prof 0 marks the row as a system. No1 is 1 here and 10 in usesOf, so both SysProf rows
        // can be stored together.
        engine().insertRow(QStringLiteral("SysProf"), {{"No1", 1}, {"SysNo", 0}, {"Artikl", code}, {"Prof", 0}});
    }
    // Counts the rows of one table whose given column holds the code. The table and column names
    // are joined into the text, while the code is bound as a parameter, so its quotes cannot
    // change the query.
    int rowsNaming(const Use& use, const QString& code)
    {
        // The system row named like the article is counted apart.
        const QString systems =
            QLatin1String(use.table) == QStringLiteral("SysProf") ? QStringLiteral(" AND Prof<>0") : QString();
        return count(QStringLiteral("%1 WHERE %2=:C").arg(QLatin1String(use.table), QLatin1String(use.column)) +
                         systems,
                     {{"C", code}});
    }
};

VELARIS_DB_TEST_P(ArticleServiceTest, UsageCheckFindsEachColumnAndOnlyTheCodeItself)
{
    for (const QString& code : HostileCodes) {
        SCOPED_TRACE(code.toStdString());
        addSystemNamed(code);
        // Rows of another article in every place: a code read as SQL would match them.
        for (const Use& other : usesOf(QStringLiteral("OTHER")))
            engine().insertRow(QLatin1String(other.table), other.row);
        // The tables now hold rows of OTHER and a system with the article's name, and neither may
        // count as a use.
        EXPECT_FALSE(isArticleUsed(engine(), code));
        for (const Use& use : usesOf(code)) {
            SCOPED_TRACE(use.table);
            // Emptying the table first removes the OTHER row, which has the same key values as the
            // row inserted next. The code then stands in one article column of the whole database,
            // so the check has just one right answer.
            engine().exec(QStringLiteral("DELETE FROM ") + QLatin1String(use.table));
            engine().insertRow(QLatin1String(use.table), use.row);
            const auto found = findArticleUse(engine(), code);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->table, QLatin1String(use.table));
            EXPECT_EQ(found->column, QLatin1String(use.column));
            // Removed again before the next place is tried; otherwise the check could report this
            // one instead.
            engine().exec(QStringLiteral("DELETE FROM ") + QLatin1String(use.table));
            EXPECT_FALSE(isArticleUsed(engine(), code));
        }
        for (const char* table : {"SysProf", "Connect", "Conspec", "Vkladka", "VklSpec", "OrdSpec", "SpcMvWh", "Whs",
                                  "MinWhs", "GrpChang", "OrdCnstr"})
            engine().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
}

VELARIS_DB_TEST_P(ArticleServiceTest, UsageQueryThatFailsCountsAsUsed)
{
    engine().exec(QStringLiteral("DROP TABLE MinWhs"));
    // No table names this code, so true can only come from the query on the dropped table.
    // Counting an error as a use keeps an article from being reported free when one of its tables
    // could not be read.
    EXPECT_TRUE(isArticleUsed(engine(), QStringLiteral("NOWHERE")));
}

VELARIS_DB_TEST_P(ArticleServiceTest, RenameChangesEveryReferenceButNotASystemName)
{
    for (const QString& code : HostileCodes) {
        SCOPED_TRACE(code.toStdString());
        const QString target = QStringLiteral("NEW-1");
        addArticle(code, 2);
        addSystemNamed(code);
        // The last two, 13 and 22, are the control: they get a mark like the others, but the
        // rename must not touch it.
        for (int t : {4, 5, 19, 23, 25, 27, 29, 30, 31, 33, 36, 40, 13, 22})
            addSentMark(t);
        for (const Use& use : usesOf(code))
            engine().insertRow(QLatin1String(use.table), use.row);
        // Both fields of one connection.
        engine().insertRow(QStringLiteral("Connect"), {{"ConNo", 3}, {"Artikl1", code}, {"Artikl2", code}});

        const std::vector<int> changed = renameArticle(engine(), code, target);

        for (const Use& use : usesOf(code)) {
            EXPECT_EQ(rowsNaming(use, code), 0) << use.table << "." << use.column;
            // At least one rather than exactly one, because the connection with ConNo 3 adds a
            // second match to both Connect columns.
            EXPECT_GE(rowsNaming(use, target), 1) << use.table << "." << use.column;
        }
        EXPECT_EQ(count(QStringLiteral("Connect WHERE ConNo=3 AND Artikl1=:N AND Artikl2=:N"), {{"N", target}}), 1);
        EXPECT_EQ(count(QStringLiteral("TypeProf WHERE Artikl=:N"), {{"N", target}}), 1);
        // The system row keeps the old code: its Artikl is a name that merely reads the same.
        EXPECT_EQ(count(QStringLiteral("SysProf WHERE Prof=0 AND Artikl=:C"), {{"C", code}}), 1);
        for (int t : {4, 5, 19, 23, 25, 27, 29, 30, 31, 33, 36, 40})
            EXPECT_TRUE(markedChanged(t)) << t;
        // Tables that hold no row of the article keep their marks.
        EXPECT_FALSE(markedChanged(13));
        EXPECT_FALSE(markedChanged(22));
        // The eleven tables of usesOf and TypeProf itself make 12; Connect counts once although
        // two of its columns changed.
        EXPECT_EQ(changed.size(), 12u);
        // The next code starts from empty tables. A TypeProf row left with NEW-1 would make the
        // next rename fail on an existing target, and the other rows would be inserted again with
        // the same keys.
        for (const char* table : {"TypeProf", "SysProf", "Connect", "Conspec", "Vkladka", "VklSpec", "OrdSpec",
                                  "SpcMvWh", "Whs", "MinWhs", "GrpChang", "OrdCnstr", "ChnInf"})
            engine().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
}

VELARIS_DB_TEST_P(ArticleServiceTest, RenameRefusesAnExistingTargetAndRollsBackACollision)
{
    addArticle(QStringLiteral("OLD"), 2);
    addArticle(QStringLiteral("TAKEN"), 2);
    engine().insertRow(QStringLiteral("Connect"), {{"ConNo", 1}, {"Artikl1", "OLD"}, {"Artikl2", "OLD"}});
    try {
        renameArticle(engine(), QStringLiteral("OLD"), QStringLiteral("TAKEN"));
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "an existing target was accepted";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такой артикул уже существует"));
    }
    // The refused rename must not have moved any reference, not even one of the two fields.
    EXPECT_EQ(count(QStringLiteral("Connect WHERE Artikl1='OLD' AND Artikl2='OLD'")), 1);

    // A specification row of the target's code beside one of the old code: same key after the rename.
    for (const char* code : {"OLD", "GHOST"})
        engine().insertRow(QStringLiteral("OrdSpec"), {{"InvNo", 1},
                                                       {"DepNo", 1},
                                                       {"OrdNo", 1},
                                                       {"ElemNo", 1},
                                                       {"ConsNo", 0},
                                                       {"Artikl", code},
                                                       {"Qty", 1},
                                                       {"Len", 0},
                                                       {"Width", 0},
                                                       {"Radius", 0},
                                                       {"GlassNo", 0},
                                                       {"Alp1", 0},
                                                       {"Alp2", 0},
                                                       {"Dop", 0}});
    // GHOST has no article row, so the check for an existing target lets it through and the clash
    // only comes up when the specification rows are changed.
    EXPECT_THROW(renameArticle(engine(), QStringLiteral("OLD"), QStringLiteral("GHOST")), UserError);
    // The article, the connection and the specification row must all be back under the old code,
    // which holds only if the whole rename is one transaction.
    EXPECT_EQ(count(QStringLiteral("TypeProf WHERE Artikl='OLD'")), 1);
    EXPECT_EQ(count(QStringLiteral("Connect WHERE Artikl1='OLD' AND Artikl2='OLD'")), 1);
    EXPECT_EQ(count(QStringLiteral("OrdSpec WHERE Artikl='OLD'")), 1);
}

// Where a comparison ignores case, the renamed rows still match the old code. A rename that
// repeats until no old row is found would then run forever, and a check for an existing target
// would find the article itself.
VELARIS_DB_TEST_P(ArticleServiceTest, RenameDifferingOnlyInCaseTerminates)
{
    addArticle(QStringLiteral("abc"), 2);
    engine().insertRow(QStringLiteral("Connect"), {{"ConNo", 1}, {"Artikl1", "abc"}, {"Artikl2", "abc"}});
    renameArticle(engine(), QStringLiteral("abc"), QStringLiteral("ABC"));
    EXPECT_EQ(count(QStringLiteral("Connect WHERE Artikl1='ABC' AND Artikl2='ABC'")), 1);
    EXPECT_EQ(count(QStringLiteral("TypeProf WHERE Artikl='ABC'")), 1);
    // The old spelling must be gone, so the row was changed and not copied.
    EXPECT_EQ(count(QStringLiteral("TypeProf WHERE Artikl='abc'")), 0);
}

// Needs no database: checkArticle works on the map alone, refusing it with a UserError or rounding
// its prices in place.
TEST(ArticleChecks, RefusalsInOrderAndPricesRoundedHalfToEven)
{
    struct Case {
        QVariantMap article;
        QString message;
    };
    const QVariantMap good{{"Artikl", "P1"}, {"ElementType", 2}, {"Unit", 1}, {"Name", "Рама"}};
    // Returns a copy of the valid article with one field replaced, so each refusal below has a
    // single cause.
    auto with = [&](const char* field, const QVariant& value) {
        QVariantMap a = good;
        a[field] = value;
        return a;
    };
    const Case cases[] = {
        {with("Artikl", ""), "Артикул должен иметь значение"},
        {with("ElementType", QVariant()), "Вы забыли указать тип элемента"},
        {with("Unit", QVariant()), "Вы забыли указать единицы измерения"},
        {with("Name", " "), "Вы забыли указать название"},
        {with("Artikl", "50%"), "Артикул не должен содержать символы %,\",'"},
        {with("Artikl", "a\"b"), "Артикул не должен содержать символы %,\",'"},
        {with("Artikl", "a'b"), "Артикул не должен содержать символы %,\",'"},
    };
    for (const Case& c : cases) {
        // checkArticle changes the map it is given, and the cases are const, so it gets a copy.
        QVariantMap a = c.article;
        try {
            checkArticle(a);
            // Records the failure and goes on, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted, expected " << c.message.toStdString();
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
    }
    // Ties go to the even cent: 12.345 is 1234.5 cents and becomes 1234, 12.355 is 1235.5 and
    // becomes 1236, 0.125 is 12.5 and becomes 12. 7.0051 is 700.51 cents, no tie, and rounds up to
    // 701.
    const std::pair<double, double> prices[] = {{12.345, 12.34}, {12.355, 12.36}, {0.125, 0.12}, {7.0051, 7.01}};
    for (auto [given, stored] : prices) {
        QVariantMap a = with("Price", given);
        a["DealPrice"] = given;
        checkArticle(a);
        EXPECT_DOUBLE_EQ(a["Price"].toDouble(), stored) << given;
        EXPECT_DOUBLE_EQ(a["DealPrice"].toDouble(), stored) << given;
    }
}

VELARIS_DB_TEST_P(ArticleServiceTest, StoreInsertsRenamesAndRefusesDuplicates)
{
    // The map starts with the defaults of a new article, and the insert below replaces those it
    // names. Length1 is not among them, so the 6000 read back is a default.
    QVariantMap a = newArticle();
    a.insert({{"Artikl", "P1"}, {"ElementType", 2}, {"Unit", 1}, {"Name", "Рама"}, {"Price", 12.345}});
    storeArticle(engine(), a);
    EXPECT_DOUBLE_EQ(readArticle(engine(), "P1").value("Price").toDouble(), 12.34);
    EXPECT_EQ(readArticle(engine(), "P1").value("Length1").toInt(), 6000);
    try {
        // Without an old code the call means a new article, so storing P1 a second time is
        // refused.
        storeArticle(engine(), a);
        FAIL() << "a duplicate was stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такой артикул уже существует"));
    }
    // A stock row naming P1, to show that storing under a new code also carries the references
    // along.
    engine().insertRow(QStringLiteral("Whs"), {{"WhsNo", 1}, {"Artikl", "P1"}, {"TotQty", 1}});
    a["Artikl"] = "P2";
    a["Price"] = 12.355;
    // The third argument is the code the article had before. As it differs from the one in the
    // map, the article is renamed and its other fields are stored in the same call.
    storeArticle(engine(), a, QStringLiteral("P1"));
    EXPECT_TRUE(readArticle(engine(), "P1").isEmpty());
    EXPECT_DOUBLE_EQ(readArticle(engine(), "P2").value("Price").toDouble(), 12.36);
    EXPECT_EQ(count(QStringLiteral("Whs WHERE Artikl='P2'")), 1);
}

VELARIS_DB_TEST_P(ArticleServiceTest, DeleteRefusesAUsedArticleAndRemovesAHiddenOne)
{
    addArticle(QStringLiteral("USED"), 2);
    addArticle(QStringLiteral("HIDDEN"), 2);
    engine().exec(QStringLiteral("UPDATE TypeProf SET Hiden=1 WHERE Artikl='HIDDEN'"));
    // One reference in one table is enough to refuse the deletion.
    engine().insertRow(QStringLiteral("MinWhs"), {{"Artikl", "USED"}});
    EXPECT_THROW(deleteArticle(engine(), QStringLiteral("USED")), UserError);
    deleteArticle(engine(), QStringLiteral("HIDDEN"));
    // The row left is USED: the refused deletion kept it, and HIDDEN is really gone, not merely
    // hidden.
    EXPECT_EQ(count(QStringLiteral("TypeProf")), 1);
}

VELARIS_DB_TEST_P(ArticleServiceTest, RecalculationPricesByRatioRoundedAndSkipsNoRatio)
{
    // The last two arguments are the base price and the ratio: C becomes 10 · 1.5 = 15, and A and
    // B are ties that go to the even cent.
    addArticle(QStringLiteral("A"), 2, 1, 12.345, 1);
    addArticle(QStringLiteral("B"), 2, 1, 12.355, 1);
    addArticle(QStringLiteral("C"), 2, 1, 10, 1.5);
    addArticle(QStringLiteral("Z"), 2, 1, 10, 0);
    // Three of the four: Z has ratio 0 and is skipped, so its price stays 0.
    EXPECT_EQ(recalculatePrices(engine()), 3);
    const std::pair<const char*, double> expected[] = {{"A", 12.34}, {"B", 12.36}, {"C", 15}, {"Z", 0}};
    for (auto [artikl, price] : expected)
        EXPECT_DOUBLE_EQ(readArticle(engine(), artikl).value("Price").toDouble(), price) << artikl;
    // Only prices that change are counted, so a second run over the same articles reports 0.
    EXPECT_EQ(recalculatePrices(engine()), 0);
}

} // namespace

INSTANTIATE_DB_SUITE(ArticleServiceTest);
