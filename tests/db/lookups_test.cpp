// Profile-system look-ups on both drivers: the default article and the system path.
#include "db/lookups.h"

#include <gtest/gtest.h>

#include "db/engine.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Builds small system trees in SysProf and checks what the look-ups read from them. A row's SysNo
// names its parent by No1, and 0 means the top. Rows with Prof 0 are groups whose Artikl holds the
// group's name, while rows with Prof 1 are articles belonging to the system in SysNo. The element
// type of an article comes from TypeProf, so the default-article test fills both tables.
class LookupsTest : public test::DbTest {
protected:
    // The defaults make a plain row, neither a default nor a fitting, so a test spells out only
    // what matters to it.
    void addRow(int no1, int sysNo, const QString& artikl, int prof, int dflt = 0, int furnNo = 0)
    {
        engine().exec(QStringLiteral("INSERT INTO SysProf (No1, SysNo, Artikl, Prof, Dflt, FurnNo) "
                                     "VALUES (:no, :sys, :art, :prof, :dflt, :furn)"),
                      {{QStringLiteral("no"), no1},
                       {QStringLiteral("sys"), sysNo},
                       {QStringLiteral("art"), artikl},
                       {QStringLiteral("prof"), prof},
                       {QStringLiteral("dflt"), dflt},
                       {QStringLiteral("furn"), furnNo}});
    }
    void addArticle(const QString& artikl, int elementType)
    {
        engine().exec(QStringLiteral("INSERT INTO TypeProf (Artikl, ElementType) VALUES (:a, :t)"),
                      {{QStringLiteral("a"), artikl}, {QStringLiteral("t"), elementType}});
    }
};

// Each row added for system 10 fails a different condition, so leaving out one condition of the
// look-up changes a result.
VELARIS_DB_TEST_P(LookupsTest, DefaultArticleOfAnElementType)
{
    createSchema();
    addArticle(QStringLiteral("RAMA-60"), 2);
    addArticle(QStringLiteral("RAMA-70"), 2);
    addArticle(QStringLiteral("IMPOST-60"), 3);
    // HANDLE gets the same element type as the frames and its row is marked as default, so FurnNo
    // 5 alone rules it out. Its row also comes before that of RAMA-70, so taking the first default
    // would return the wrong article.
    addArticle(QStringLiteral("HANDLE"), 2);
    addRow(10, 0, QStringLiteral("Система 60"), 0);
    addRow(11, 10, QStringLiteral("RAMA-60"), 1, 0);   // not the default
    addRow(12, 10, QStringLiteral("HANDLE"), 1, 1, 5); // a fitting row
    addRow(13, 10, QStringLiteral("RAMA-70"), 1, 1);   // the default frame
    addRow(14, 10, QStringLiteral("IMPOST-60"), 1, 1); // another element type
    addRow(15, 20, QStringLiteral("RAMA-60"), 1, 1);   // another system

    EXPECT_EQ(defaultArticle(engine(), 10, 2), std::optional<QString>(QStringLiteral("RAMA-70")));
    EXPECT_EQ(defaultArticle(engine(), 10, 3), std::optional<QString>(QStringLiteral("IMPOST-60")));
    // No article has type 4, and the answer is an empty optional, not an empty string.
    EXPECT_EQ(defaultArticle(engine(), 10, 4), std::nullopt);
    EXPECT_EQ(defaultArticle(engine(), 20, 2), std::optional<QString>(QStringLiteral("RAMA-60")));
}

VELARIS_DB_TEST_P(LookupsTest, PathRunsFromTheTopGroupToTheSystem)
{
    createSchema();
    addRow(1, 0, QStringLiteral("ПВХ"), 0);
    addRow(2, 1, QStringLiteral("Rehau"), 0);
    addRow(3, 2, QStringLiteral("Euro 70"), 0);
    addRow(4, 3, QStringLiteral("RAMA-70"), 1); // a profile row of system 3, not a group
    // The walk climbs 3, 2, 1 and stops at parent 0, and the names are then given from the top
    // down behind the fixed root "Система".
    EXPECT_EQ(systemPath(engine(), 3), (QStringList{QStringLiteral("Система"), QStringLiteral("ПВХ"),
                                                    QStringLiteral("Rehau"), QStringLiteral("Euro 70")}));
    EXPECT_EQ(topGroupName(engine(), 3), QStringLiteral("ПВХ"));
    EXPECT_EQ(topGroupName(engine(), 1), QStringLiteral("ПВХ"));
    // Row 4 exists but has Prof 1, so the walk ends at once and only the root is left. The unknown
    // number 99 and the number 0 below likewise yield no group.
    EXPECT_EQ(systemPath(engine(), 4), QStringList{QStringLiteral("Система")});
    EXPECT_EQ(topGroupName(engine(), 99), QString());
    EXPECT_EQ(systemPath(engine(), 0), QStringList{QStringLiteral("Система")});
}

VELARIS_DB_TEST_P(LookupsTest, CycleInTheParentChainEndsTheWalk)
{
    createSchema();
    addRow(5, 7, QStringLiteral("A"), 0);
    addRow(6, 5, QStringLiteral("B"), 0);
    addRow(7, 6, QStringLiteral("C"), 0);
    addRow(8, 8, QStringLiteral("Сам себе"), 0);
    // The parents run 6 to 5 to 7 and back to 6. The walk collects B, A, C, stops on meeting 6
    // again, and the reversed list reads C, A, B.
    EXPECT_EQ(systemPath(engine(), 6),
              (QStringList{QStringLiteral("Система"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    // The shortest cycle, a row that is its own parent, must still list its name once.
    EXPECT_EQ(systemPath(engine(), 8), (QStringList{QStringLiteral("Система"), QStringLiteral("Сам себе")}));
}

} // namespace

INSTANTIATE_DB_SUITE(LookupsTest);
