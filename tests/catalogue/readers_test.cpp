// The reads of the reference tables against the demo catalogue (data/demo/catalogue.sql)
// on both drivers: each statement's columns land in the right fields of its row type.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/demo_catalogue.h"
#include "catalogue/readers.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Loads the demo catalogue into a new schema for each test and compares what the readers return
// with known rows of it. Besides column values, the tests cover filters, row order and empty
// results. Expected numbers therefore depend on the demo data and have to change together with it.
// Lists whose order does not matter are sorted before comparison.
class ReadersTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // The demo rows can only be loaded once the tables exist.
        createSchema();
        loadDemoCatalogue(engine());
    }
};

// Gathers one key per row and sorts them, so a comparison does not depend on the order in which
// the database returned the rows. Duplicates are kept.
template <class Rows, class Key>
std::vector<Key> keys(const Rows& rows, Key (*key)(const typename Rows::value_type&))
{
    std::vector<Key> out;
    for (const auto& r : rows)
        out.push_back(key(r));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

VELARIS_DB_TEST_P(ReadersTest, ProfilesSystemsAndConnections)
{
    const std::optional<TypeProfRow> impost = readTypeProf(engine(), "KV70-I");
    ASSERT_TRUE(impost);
    EXPECT_EQ(impost->Name, "Импост Кварта 70");
    EXPECT_EQ(impost->ElementType, etImpost);
    EXPECT_EQ(impost->Width, 82);
    EXPECT_EQ(impost->SizeB, 41);
    EXPECT_EQ(impost->Density, 1.9);
    EXPECT_EQ(impost->Price, 5.1);
    EXPECT_EQ(impost->DealPrice, 3.7);
    EXPECT_EQ(impost->Unit, 2);
    EXPECT_EQ(impost->Optim, 1);
    EXPECT_EQ(readTypeProf(engine(), "KV70-S")->SizeF, 13);
    // An unknown article gives an empty optional, not an error.
    EXPECT_FALSE(readTypeProf(engine(), "NO-SUCH"));

    QStringList frames = readSystemArticles(engine(), 1, etFrame);
    frames.sort();
    EXPECT_EQ(frames, (QStringList{"KV70-R", "KV70-R-OAK"}));
    const std::vector<TypeProfRow> bars = readSystemGlazingBars(engine(), 1);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].Artikl, "RS-18");
    EXPECT_EQ(bars[0].Width, 18);
    EXPECT_EQ(readElementKinds(engine()).size(), 6u); // kinds 1–4, 10 and 13

    std::vector<QString> defaults;
    for (const SysProfRow& r : readDefaultProfiles(engine(), 1))
        defaults.push_back(r.Artikl);
    // These are compared without sorting, so the order of the default profiles is part of what is
    // checked.
    EXPECT_EQ(defaults, (std::vector<QString>{"KV70-R", "KV70-S", "KV70-I", "KV70-F", "SP-4-16-4", "MN-01", "RS-18"}));
    const std::vector<SysProfRow> systems = readProfileSystems(engine());
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0].No1, 1);
    EXPECT_EQ(systems[0].SysNo, 0);
    EXPECT_EQ(systems[0].Artikl, "Кварта 70");

    const std::vector<ConnectRow> outside = readConnections(engine(), "KV70-I", "KV70-R", 90, 1);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].ConNo, 103);
    EXPECT_EQ(outside[0].Name, "Импост-рама");
    EXPECT_EQ(outside[0].Size1, 64);
    EXPECT_FALSE(outside[0].Biss);
    EXPECT_EQ(outside[0].OutSide, 1);
    EXPECT_TRUE(readConnections(engine(), "KV70-R", "KV70-R", 90, 0).front().Biss);
    EXPECT_TRUE(readConnections(engine(), "KV70-R", "KV70-I", 90, 0).empty());

    const std::vector<WithArticle<ConspecRow>> impostFrame = readConspec(engine(), 3);
    ASSERT_EQ(impostFrame.size(), 3u);
    EXPECT_EQ(impostFrame[1].row.Artikl, "KV70-I"); // by article
    EXPECT_EQ(impostFrame[1].row.Size1, 2);
    EXPECT_EQ(impostFrame[1].row.Ratio, 0.001);
    // The joined article may be absent, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(impostFrame[1].article);
    EXPECT_EQ(impostFrame[1].article->Width, 82);
    EXPECT_EQ(impostFrame[2].row.Qty, 2);                     // two screws
    EXPECT_EQ(readConspec(engine(), 1).back().row.Svarka, 1); // KV70-R after DC-01
}

VELARIS_DB_TEST_P(ReadersTest, InsertsAndFittings)
{
    const std::vector<VkladkaRow> steel = readVkladka(engine(), "KV70-R");
    ASSERT_EQ(steel.size(), 1u);
    EXPECT_EQ(steel[0].VklNo, 1);
    EXPECT_EQ(steel[0].Name, "Рама арм.");
    EXPECT_EQ(steel[0].MaxLen, 6000);
    InsertChoiceQuery choice{"KV70-R", 0, 1000, 90, 1, 10, 1, 1};
    EXPECT_EQ(readInsertChoices(engine(), choice).size(), 1u);
    // Only the length differs from the query that found one insert: 7000 is over the MaxLen of
    // 6000 seen above.
    choice.Len = 7000; // longer than any insert type allows
    EXPECT_TRUE(readInsertChoices(engine(), choice).empty());
    const std::vector<WithArticle<VklSpecRow>> glass = readVklSpec(engine(), 10);
    ASSERT_EQ(glass.size(), 2u);
    EXPECT_EQ(glass[0].row.Artikl, "GB-01");
    EXPECT_EQ(glass[0].row.Qty, 2);
    EXPECT_EQ(glass[1].article->ElementType, etFill);
    EXPECT_EQ(readVklSpec(engine(), 1).back().row.Size1, 130); // ST-R after GS-F and SC-4X16

    // The unary plus turns the lambda into a function pointer; without it the compiler could not
    // deduce the template arguments of keys.
    auto furnNo = +[](const SystemFurnType& t) { return t.type.FurnNo; };
    EXPECT_EQ(keys(readSystemFurnTypes(engine(), 1, 4, 70), furnNo), (std::vector<int>{1, 2})); // tilt-only: 60 kg
    // Raising the weight from 70 to 90 drops type 1 as well. Type 3, with MaxP 60, is already left
    // out at 70.
    EXPECT_EQ(keys(readSystemFurnTypes(engine(), 1, 4, 90), furnNo), std::vector<int>{2});
    EXPECT_TRUE(readSystemFurnTypes(engine(), 1, 3, 50).empty());
    // One result combines the type, its settings in the system and the name of the color, so a
    // field is checked from each part.
    const SystemFurnType turn = readSystemFurnTypes(engine(), 1, 4, 70).front();
    EXPECT_EQ(turn.type.Ruchka, 4);
    EXPECT_EQ(turn.system.ArtRuch, "H-01");
    EXPECT_EQ(turn.ColorName, "Белый");
    EXPECT_EQ(readFurnType(engine(), 3)->MaxP, 60);

    const std::vector<FurndetRow> sides = readFurndet(engine(), 2);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].Os, 1);
    EXPECT_EQ(sides[0].MaxAl, 10);
    EXPECT_EQ(sides[1].MaxAl, 90);
    EXPECT_EQ(sides[3].MaxLength, 2400);

    const std::vector<WithArticle<FurnSpcRow>> set = readFurnSpc(engine(), 1);
    ASSERT_EQ(set.size(), 9u);
    EXPECT_EQ(set.back().row.SpecNo, 108);
    // SpecNo 108 closes the list with a child row, since its ChldNo is not 0.
    EXPECT_EQ(set.back().row.ChldNo, 1);
    EXPECT_EQ(set[5].row.Color, 16777215);
    EXPECT_EQ(set[4].row.Qty, 2);
    EXPECT_EQ(set[0].row.MaxRuch, 2400);
    auto artikl = +[](const WithArticle<FurnSpcRow>& r) { return r.row.Artikl; };
    // The kind belongs to the joined article and not to the specification row, so this checks the
    // join together with the color filter.
    EXPECT_EQ(keys(readFurnSpcOfKind(engine(), 1, 16777215, etHandle), artikl), (std::vector<QString>{"H-01", "H-02"}));
    EXPECT_EQ(readFurnSpcOfKind(engine(), 1, 16777215, etHinge).front().article->Name, "Петли поворотные");
    EXPECT_EQ(readFurnSpcForHeight(engine(), 1, 1000).size(), 9u);
    // Height 3000 lies above the upper limit, which is 2400 in the first row, and no row of the
    // set is left.
    EXPECT_TRUE(readFurnSpcForHeight(engine(), 1, 3000).empty());
    const std::vector<FurnStmtRow> lock = readFurnStmt(engine(), 108);
    ASSERT_EQ(lock.size(), 2u);
    EXPECT_EQ(lock[1].SideNo, 2);
    // The second condition of the row is for side 2, which has to be at least 1000 long.
    EXPECT_EQ(lock[1].MinLength, 1000);
    // This reader collects conditions for a whole type, where the one above takes a single SpecNo.
    EXPECT_EQ(readFurnStmtOfType(engine(), 2).size(), 2u);
}

INSTANTIATE_DB_SUITE(ReadersTest);
