// A gallery of the layouts firms draw every day, each made through the editing
// operations, stored and opened again: wherever three or more bars meet, every bar
// that ends there is joined to the bar that runs through, square, with a connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "construction/editing_fixture.h"
#include "construction/geometry.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "construction/rebuild.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::testing;

namespace {

// The fill whose light box holds the point.
TElement* fillAt(EditorFixture& f, double x, double y)
{
    for (TElement* e : f.ofKind(etFill))
        if (e->P1.X < x && x < e->P2.X && e->P1.Y < y && y < e->P2.Y)
            return e;
    return nullptr;
}

// Divides the opening around (x, y) by a bar through x (vertical) or y (horizontal).
void divideAt(EditorFixture& f, double x, double y, bool vertical, double at)
{
    TElement* fill = fillAt(f, x, y);
    ASSERT_NE(fill, nullptr) << x << ", " << y;
    f.select({fill});
    if (vertical)
        f.dialogs.lines.push_back({{at, fill->P1.Y}, {at, fill->P2.Y}});
    else
        f.dialogs.lines.push_back({{fill->P1.X, at}, {fill->P2.X, at}});
    ASSERT_TRUE(f.ed.Divide(vertical));
}

struct Layout {
    const char* name;
    double width, height;
    std::function<void(EditorFixture&)> draw;
    int fills;
    // The cut length of every impost as worked by hand, in any order.
    std::vector<double> impostLengths;
};

// Frame 60 wide, impost 80 wide on its axis: a bar from frame to frame is the opening
// less 2 × 60, a bar ending on an impost loses 40 there.
const Layout Gallery[] = {
    {"cross 2 × 2",
     1200,
     1200,
     [](EditorFixture& f) {
         divideAt(f, 600, 600, false, 600);
         divideAt(f, 600, 900, true, 600);
         divideAt(f, 600, 300, true, 600);
     },
     4,
     {1080, 500, 500}},
    {"three columns each divided",
     1800,
     1200,
     [](EditorFixture& f) {
         divideAt(f, 900, 600, true, 600);
         divideAt(f, 1200, 600, true, 1200);
         for (double x : {300, 900, 1500})
             divideAt(f, x, 600, false, 600);
     },
     6,
     {1080, 1080, 500, 520, 500}},
    {"four columns each divided",
     2400,
     1200,
     [](EditorFixture& f) {
         divideAt(f, 1200, 600, true, 600);
         divideAt(f, 1200, 600, true, 1200);
         divideAt(f, 1800, 600, true, 1800);
         for (double x : {300, 900, 1500, 2100})
             divideAt(f, x, 600, false, 700);
     },
     8,
     {1080, 1080, 1080, 500, 520, 520, 500}},
    {"3 × 3",
     1800,
     1800,
     [](EditorFixture& f) {
         divideAt(f, 900, 900, false, 600);
         divideAt(f, 900, 1200, false, 1200);
         for (double y : {300, 900, 1500}) {
             divideAt(f, 300, y, true, 600);
             divideAt(f, 1200, y, true, 1200);
         }
     },
     9,
     {1680, 1680, 500, 500, 520, 520, 500, 500}},
    {"transom with mullions above and below at different points",
     1500,
     1500,
     [](EditorFixture& f) {
         divideAt(f, 750, 750, false, 900);
         divideAt(f, 750, 1200, true, 500);
         divideAt(f, 750, 400, true, 1000);
     },
     4,
     {1380, 500, 800}},
    {"door with a transom light",
     900,
     2400,
     [](EditorFixture& f) {
         divideAt(f, 450, 1200, false, 2000);
         divideAt(f, 450, 2200, true, 450);
     },
     3,
     {780, 300}},
};

// The impost's outline is a rectangle of its width about its construction line.
void expectSquare(const TElement& e, const std::string& what)
{
    const bool vertical = SameValue(e.P1.X, e.P2.X);
    const double axis = vertical ? e.P1.X : e.P1.Y;
    for (const TRealPoint& c : {e.Corner1, e.Corner2, e.Corner3, e.Corner4}) {
        const double across = vertical ? c.X : c.Y;
        EXPECT_NEAR(std::fabs(across - axis), e.Width / 2, 1e-6) << what;
    }
    auto along = [vertical](TRealPoint p) { return vertical ? p.Y : p.X; };
    EXPECT_NEAR(along(e.Corner1), along(e.Corner4), 1e-6) << what << ": the end at P1 is square";
    EXPECT_NEAR(along(e.Corner2), along(e.Corner3), 1e-6) << what << ": the end at P2 is square";
}

// Every ending bar joined square to a through bar with a connection, every impost of
// its cut length as worked by hand.
void expectBuiltRight(TIzdData& izd, const Layout& layout)
{
    EXPECT_TRUE(izd.ContoursClosed);
    int fills = 0;
    std::vector<double> lengths;
    for (const TElement& e : izd.Elements) {
        fills += e.ElementType == etFill ? 1 : 0;
        if (e.ElementType != etImpost)
            continue;
        const std::string what = "impost " + std::to_string(e.ElNo);
        expectSquare(e, what);
        lengths.push_back(std::round(PieceLength(e) * 10) / 10);
        // Each end is one T-joint on a bar that runs on through the point.
        for (const JointCode end : {JointAtP1, JointAtP2}) {
            int joints = 0;
            for (const TJoint* j = izd.FindJoint(e, end); j != nullptr; j = izd.FindJoint(e, end, j)) {
                ++joints;
                EXPECT_EQ(j->Code.pos(j->ElemA == &e), epInside) << what << " ends on a through bar";
            }
            EXPECT_EQ(joints, 1) << what << " end " << end.raw();
        }
    }
    EXPECT_EQ(fills, layout.fills);
    for (const TJoint& j : izd.Joints) {
        if (IsProfile(*j.ElemA) && IsProfile(*j.ElemB)) {
            EXPECT_TRUE(j.HasConnection && j.ConNo != 0)
                << j.ElemA->Artikl.toStdString() << "–" << j.ElemB->Artikl.toStdString() << " code 0x" << std::hex
                << j.Code.raw();
        }
    }
    std::vector<double> expected = layout.impostLengths;
    std::sort(lengths.begin(), lengths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lengths, expected);
}

using GalleryTest = velaris::test::DbTest;

} // namespace

VELARIS_DB_TEST_P(GalleryTest, EveryEndingBarIsJoinedToTheBarThatRunsThroughBeforeAndAfterStoring)
{
    createSchema();
    for (const Layout& layout : Gallery) {
        SCOPED_TRACE(layout.name);
        EditorFixture f;
        ASSERT_TRUE(f.ed.NewFrame(layout.width, layout.height));
        layout.draw(f);
        expectBuiltRight(f.izd(), layout);

        TProductKey key{7, 1, 0};
        StoreProduct(engine(), key, f.izd());
        HeadlessDialogs dialogs;
        TIzdData back(&f.cat, &dialogs);
        RecordingMessages messages;
        LoadProduct(engine(), key, back, &messages, true);
        EXPECT_TRUE(messages.shown.isEmpty());
        expectBuiltRight(back, layout);
    }
}

INSTANTIATE_DB_SUITE(GalleryTest);
