// The mosquito net of the demo balcony door in its specification: the net by area and
// its frame profile along four sides, from the net's box on the frame, on both drivers.
#include <gtest/gtest.h>

#include <algorithm>

#include "calc/product_calculation.h"
#include "construction/geometry.h"
#include "support/db_fixture.h"
#include "support/demo_fixture.h"

using namespace velaris;

namespace {

class DemoNetTest : public velaris::test::DbTest {};

TElement* netOf(TIzdData& izd)
{
    for (TElement& e : izd.Elements)
        if (e.ElementType == etMosquitoNet)
            return &e;
    return nullptr;
}

} // namespace

VELARIS_DB_TEST_P(DemoNetTest, BalconyDoorNetByAreaAndItsFrameAlongFourSides)
{
    createSchema();
    test::DemoProducts demo(engine());
    TIzdData* door = demo.named("Балконная дверь с сеткой");
    ASSERT_NE(door, nullptr);
    TElement* net = netOf(*door);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->GlassNo, 0); // a rectangular net: its box is its outline

    // The net lies on the frame opening; its box runs along the frame's construction
    // line, the outer edge: 800 × 2200.
    EXPECT_EQ(net->P1.X, 0);
    EXPECT_EQ(net->P1.Y, 0);
    EXPECT_EQ(net->P2.X, 800);
    EXPECT_EQ(net->P2.Y, 2200);
    // A net's corners are its box, Corner1 the lower left and Corner3 the upper right.
    EXPECT_TRUE(SamePoint(net->Corner1, {0, 0}));
    EXPECT_TRUE(SamePoint(net->Corner2, {0, 2200}));
    EXPECT_TRUE(SamePoint(net->Corner3, {800, 2200}));
    EXPECT_TRUE(SamePoint(net->Corner4, {800, 0}));

    calc::CalcReporter reporter;
    TProductKey key{0, 1, 0};
    const calc::ProductCalcResult r = calc::CalculateProduct(engine(), *door, key, {true, false, true}, reporter);
    ASSERT_TRUE(r.ok) << r.failText.toStdString();

    // Net type 13 of the demo catalogue, Size1 0 and Ratio 0.001 on both rows:
    // MN-01 (an area article) on the corners as a rectangle: t = C1→C2 = 2200 → 2.2,
    //   u = C2→C3 = 800 → 0.8; the larger is Len: Len 2.2, Width 0.8, Sqr 1.76 m², one piece.
    // MN-FR (cut from bars, by the metre) by the length rule on the four sides: C1→C2 at 90°
    //   and again at 270°: 2 × 2.2; C2→C3 at 0° and at 180°: 2 × 0.8.
    // Every line carries the net's element number and the frame's construction 1.
    struct Want {
        const char* art;
        double qty, len, width, sqr;
    };
    const Want want[] = {{"MN-01", 1, 2.2, 0.8, 1.76}, {"MN-FR", 2, 2.2, 0, 0}, {"MN-FR", 2, 0.8, 0, 0}};
    std::vector<calc::TSpecLine> got;
    for (const calc::TSpecLine& l : r.lines)
        if (l.Artikl.startsWith("MN-"))
            got.push_back(l);
    ASSERT_EQ(got.size(), std::size(want));
    for (const Want& w : want) {
        const auto it = std::find_if(got.begin(), got.end(),
                                     [&](const calc::TSpecLine& l) { return l.Artikl == w.art && l.Len == w.len; });
        ASSERT_NE(it, got.end()) << w.art << " " << w.len;
        EXPECT_EQ(it->ElemNo, net->ElNo) << w.art;
        EXPECT_EQ(it->ConsNo, 1) << w.art;
        EXPECT_EQ(it->Qty, w.qty) << w.art;
        EXPECT_EQ(it->Width, w.width) << w.art;
        EXPECT_DOUBLE_EQ(it->Sqr, w.sqr) << w.art;
        EXPECT_EQ(it->Alp1, 0) << w.art;
        EXPECT_EQ(it->Alp2, 0) << w.art;
    }
}

INSTANTIATE_DB_SUITE(DemoNetTest);
