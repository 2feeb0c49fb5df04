// Construction numbers at the start of a calculation: the constructions of the demo
// two-sash window keep their numbers through calculate, store, load and recalculate on
// both drivers, and corners at the same height within the geometry tolerance number
// from left to right.
#include <gtest/gtest.h>

#include <map>

#include "calc/product_calculation.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "platform/messages.h"
#include "support/db_fixture.h"
#include "support/demo_fixture.h"

using namespace velaris;

namespace {

class ConstructionNumbersTest : public velaris::test::DbTest {};

// For every construction number: its fitting set and the leftmost X of its profiles.
std::map<int, std::pair<int, double>> numbering(const TIzdData& izd)
{
    std::map<int, std::pair<int, double>> out;
    for (const TConstruction& c : izd.Constructions)
        out[c.ConsNo] = {c.FurnNo, 1e9};
    for (const TElement& e : izd.Elements)
        if (IsProfile(e) && out.count(e.ConstNo))
            out[e.ConstNo].second = std::min({out[e.ConstNo].second, e.P1.X, e.P2.X});
    return out;
}

} // namespace

VELARIS_DB_TEST_P(ConstructionNumbersTest, TwoSashWindowKeepsItsNumbersThroughStoreAndLoad)
{
    createSchema();
    test::DemoProducts demo(engine());
    TIzdData* window = demo.named("Двухстворчатое окно с импостом");
    ASSERT_NE(window, nullptr);
    calc::CalcReporter reporter;
    TProductKey key{0, 1, 0};
    ASSERT_TRUE(calc::CalculateProduct(engine(), *window, key, {true, false, false}, reporter).ok);
    ASSERT_GT(key.OrdNo, 0);
    // The frame first, then the sashes from left to right: the turn sash on the left
    // (fitting set 1), the tilt-and-turn sash on the right (set 2).
    const auto first = numbering(*window);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first.at(1).first, 0);
    EXPECT_EQ(first.at(2).first, 1);
    EXPECT_EQ(first.at(3).first, 2);
    EXPECT_LT(first.at(2).second, first.at(3).second);

    for (int round = 0; round < 2; ++round) {
        HeadlessDialogs dialogs;
        TIzdData loaded(&demo.catalogue, &dialogs);
        RecordingMessages quiet;
        LoadProduct(engine(), TProductKey{key.InvNo, key.DepNo, key.OrdNo}, loaded, &quiet, true);
        ASSERT_TRUE(calc::CalculateProduct(engine(), loaded, key, {true, false, false}, reporter).ok);
        EXPECT_EQ(numbering(loaded), first) << "round " << round;
    }
}

TEST(ConstructionNumbers, SashesAtOneHeightNumberFromLeftDespiteRoundingNoise)
{
    // Two sashes whose top corners are 1344 high, the left one's computed a hair lower
    // (offsets leave such noise): the left sash is still the first.
    for (const double noise : {0.0, 2e-13, -2e-13, 0.04}) {
        TIzdData izd;
        for (int c = 1; c <= 2; ++c)
            izd.Constructions.pushBack().ConsNo = c;
        auto sash = [&](int consNo, double x0, double topY) {
            TElement& e = izd.Elements.pushBack();
            e.ElementType = etSash;
            e.ConstNo = consNo;
            e.Corner1 = {x0, 56};
            e.Corner2 = {x0, topY};
            e.Corner3 = {x0 + 77, topY - 77};
            e.Corner4 = {x0 + 77, 133};
            return &e;
        };
        const TElement* right = sash(1, 683, 1344);
        const TElement* left = sash(2, 56, 1344 - noise);
        NumberConstructions(izd);
        EXPECT_EQ(left->ConstNo, 1) << noise;
        EXPECT_EQ(right->ConstNo, 2) << noise;
    }
}

INSTANTIATE_DB_SUITE(ConstructionNumbersTest);
