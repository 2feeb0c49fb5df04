// Tests of moving a selection, the drag proposal, equalising openings and aligning
// imposts.
#include <gtest/gtest.h>

#include "construction/editing_fixture.h"
#include "construction/rebuild.h"

using namespace velaris;
using namespace velaris::testing;

namespace {

// A frame 0…width × 0…1000 with vertical imposts at the given X.
void framedWithImposts(EditorFixture& f, double width, std::initializer_list<double> xs)
{
    // The new frame pushes no undo step, so the imposts cut below own the first entries of the
    // undo stack: after one of them Undo.Position is 0, after two it is 1.
    f.ed.NewFrame(width, 1000);
    // The X values have to ascend. After i cuts the fill with index i is the rightmost one and
    // takes the next cut: for {600, 1300} in 2100, fill 0 (0…2100) is cut at 600, then fill 1
    // (600…2100) at 1300.
    std::size_t i = 0;
    // A failed ASSERT leaves only this helper; the calling test runs on with fewer imposts than it
    // asked for.
    for (double x : xs)
        ASSERT_TRUE(f.divideFillAt(i++, x));
}

// P1 is the left corner of the box. The box reaches to the axes of the imposts, so the widths of
// neighbouring fills add up to the product width, as 400 + 600 = 1000.
double boxWidth(const TElement& fill) { return fill.P2.X - fill.P1.X; }

} // namespace

TEST(Drag, ProposesWholeTensRoundedHalfToEven)
{
    // The pointer distance is divided by the scale, then rounded to tens with halves going to the
    // even ten: 74 at scale 2 is 37 and gives 40, 25 gives 20, 35 gives 40. Y changes sign because
    // the pointer counts downwards and the model upwards: 15 rounds to 20 and becomes -20, -45
    // rounds to -40 and becomes 40.
    const struct {
        double scale, x, y, dx, dy;
    } cases[] = {
        {1, 37, -4, 40, 0}, {2, 74, -8, 40, 0}, {1, 25, 15, 20, -20}, {1, 35, -45, 40, 40}, {1, -37, 0, -40, 0}};
    for (const auto& c : cases) {
        // Each case gets its own editor, since the move requests pile up in the dialogs and
        // exactly one is expected below.
        EditorFixture f;
        framedWithImposts(f, 1000, {500});
        // The scale is set only after the frame is built, so it can affect nothing but the
        // conversion of the drag.
        f.ed.Scale = c.scale;
        f.select({f.ofKind(etImpost).front()});
        f.dialogs.moves.push_back({0, 0}); // the user clears the shift: nothing moves
        EXPECT_FALSE(f.ed.DragSelection(0, 0, c.x, c.y));
        ASSERT_EQ(f.dialogs.moveRequests.size(), 1u);
        EXPECT_DOUBLE_EQ(f.dialogs.moveRequests[0].Dx, c.dx) << c.x;
        EXPECT_DOUBLE_EQ(f.dialogs.moveRequests[0].Dy, c.dy) << c.y;
        // Both ends of the vertical impost share the X 500, which is why the request can state one
        // common position within the width of 1000.
        EXPECT_TRUE(f.dialogs.moveRequests[0].CommonX);
        EXPECT_DOUBLE_EQ(f.dialogs.moveRequests[0].Left, 500);
        EXPECT_DOUBLE_EQ(f.dialogs.moveRequests[0].Width, 1000);
        EXPECT_EQ(f.ed.Undo.Position, 0) << "a zero move withdraws its step";
    }
}

// Drags an impost from 500 to 400 by the scripted dialog answer and checks that both fills were
// resized in place.
TEST(Move, MovingAnImpostKeepsBothFills)
{
    EditorFixture f;
    framedWithImposts(f, 1000, {500});
    // These pointers are compared with the ones read after the move, so the test depends on
    // elements keeping their address through the rebuild.
    std::vector<TElement*> fills = f.fillsLeftToRight();
    f.select({f.ofKind(etImpost).front()});
    f.dialogs.moves.push_back({-100, 0});
    ASSERT_TRUE(f.ed.DragSelection(0, 0, -100, 0));
    // NextName is the name of the step that the next undo would take back.
    EXPECT_EQ(f.ed.Undo.NextName(), "перемещения");
    ASSERT_NE(f.bar(etImpost, {400, 0}, {400, 1000}), nullptr);
    const auto after = f.fillsLeftToRight();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], fills[0]) << "the fills are kept, not made anew";
    EXPECT_EQ(after[1], fills[1]);
    EXPECT_NEAR(boxWidth(*after[0]), 400, 1e-9);
    EXPECT_NEAR(boxWidth(*after[1]), 600, 1e-9);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// Builds a T: an upright impost at 500 and a horizontal one that starts on it and runs to the
// frame at 1000.
TEST(Move, AbuttingImpostsFollowTheMovedOne)
{
    EditorFixture f;
    framedWithImposts(f, 1000, {500});
    f.select({f.fillsLeftToRight()[1]});
    f.dialogs.lines.push_back({{500, 400}, {1000, 400}});
    ASSERT_TRUE(f.ed.Divide(false));
    f.select({f.bar(etImpost, {500, 0}, {500, 1000})});
    // MoveSelection is the move without the drag's rounding and dialog; the test rebuilds the
    // model itself before it counts fills and looks at the contours.
    ASSERT_TRUE(f.ed.MoveSelection(100, 0));
    f.ed.RebuildModel();
    EXPECT_NE(f.bar(etImpost, {600, 0}, {600, 1000}), nullptr);
    // Only the end on the moved axis shifts, from 500 to 600; the end on the frame stays at 1000.
    EXPECT_NE(f.bar(etImpost, {600, 400}, {1000, 400}), nullptr) << "the abutting impost's end follows";
    EXPECT_EQ(f.ofKind(etFill).size(), 3u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// Moves the right bar by 200. The top and bottom bars must stretch from 1000 to 1200 for the
// contour to stay closed.
TEST(Move, FrameBarCarriesTheCornersOfItsNeighbours)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.bar(etFrame, {1000, 1000}, {1000, 0})});
    f.dialogs.moves.push_back({200, 0});
    ASSERT_TRUE(f.ed.DragSelection(0, 0, 200, 0));
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1200);
    EXPECT_NE(f.bar(etFrame, {0, 1000}, {1200, 1000}), nullptr);
    EXPECT_NE(f.bar(etFrame, {1200, 0}, {0, 0}), nullptr);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// A refused move must leave no trace, even in elements that were only dragged along, so the end
// points of all elements are compared and not just those of the selected impost.
TEST(Move, CrossingAnotherImpostPutsEveryPointBack)
{
    EditorFixture f;
    framedWithImposts(f, 1000, {500});
    f.select({f.fillsLeftToRight()[1]});
    f.dialogs.lines.push_back({{500, 400}, {1000, 400}});
    ASSERT_TRUE(f.ed.Divide(false));
    // Cuts the left opening 0…500 at 300. It still has index 0, because both fills of the divided
    // right half start at 500.
    f.divideFillAt(0, 300);
    // The points are copied by value in list order; the comparison below pairs them by index and
    // so also needs the order of the elements to be unchanged.
    std::vector<std::pair<TRealPoint, TRealPoint>> before;
    for (const TElement& e : f.izd().Elements)
        before.push_back({e.P1, e.P2});

    // 300 + 400 = 700 would carry this impost past the one at 500.
    f.select({f.bar(etImpost, {300, 0}, {300, 1000})});
    EXPECT_FALSE(f.ed.MoveSelection(400, 0));
    EXPECT_EQ(f.messages.shown.value(0), "Перемещение невыполнимо!");
    std::size_t i = 0;
    for (const TElement& e : f.izd().Elements) {
        EXPECT_TRUE(SamePoint(e.P1, before[i].first) && SamePoint(e.P2, before[i].second)) << e.ElNo;
        ++i;
    }
}

// With false the openings are measured between axes: 2100 / 3 = 700, so the imposts go from 600 to
// 700 and from 1300 to 1400.
TEST(Equalise, ThreeOpeningsBecomeEquallyWide)
{
    EditorFixture f;
    framedWithImposts(f, 2100, {600, 1300});
    auto fills = f.fillsLeftToRight();
    ASSERT_EQ(fills.size(), 3u);
    f.select({fills[0], fills[1], fills[2]});
    ASSERT_TRUE(f.ed.Equalise(false));
    // This step name ends differently from the one a drag leaves, so the two must not be merged
    // into one constant.
    EXPECT_EQ(f.ed.Undo.NextName(), "перемещение");
    EXPECT_NE(f.bar(etImpost, {700, 0}, {700, 1000}), nullptr);
    EXPECT_NE(f.bar(etImpost, {1400, 0}, {1400, 1000}), nullptr);
    // The fills are read again after the operation, since their order and number are part of what
    // is checked.
    fills = f.fillsLeftToRight();
    ASSERT_EQ(fills.size(), 3u);
    for (const TElement* fill : fills)
        EXPECT_NEAR(boxWidth(*fill), 700, 1e-6);
}

TEST(Equalise, LightOpeningsBecomeEquallyWide)
{
    EditorFixture f;
    framedWithImposts(f, 2100, {600, 1300});
    auto fills = f.fillsLeftToRight();
    // select() only sets a flag on each element, so this order never reaches the editor; it has to
    // find the sequence of the openings from their geometry.
    f.select({fills[2], fills[0], fills[1]});
    ASSERT_TRUE(f.ed.Equalise(true));
    // Light openings: frame inner edge at 60 and 2040, imposts 80 wide on their axes.
    std::vector<double> x;
    for (const TElement* e : f.ofKind(etImpost))
        x.push_back(e->P1.X);
    // The elements come in list order, while the formulas below need the left impost first.
    std::sort(x.begin(), x.end());
    ASSERT_EQ(x.size(), 2u);
    // Each light width runs from profile edge to profile edge, 40 either side of an impost axis.
    // In total 2040 - 60 - 2 · 80 = 1820 is shared by three, about 606.67 each, which puts the
    // axes near 706.67 and 1393.33.
    const double a = x[0] - 40 - 60, b = x[1] - 40 - (x[0] + 40), c = 2040 - (x[1] + 40);
    EXPECT_NEAR(a, b, 1e-6);
    EXPECT_NEAR(b, c, 1e-6);
}

TEST(Equalise, FillsThatFormNoChainAreRefused)
{
    EditorFixture f;
    framedWithImposts(f, 2100, {600, 1300});
    auto fills = f.fillsLeftToRight();
    const int position = f.ed.Undo.Position;
    // The opening 600…1300 between these two is not selected, so no single impost separates them.
    f.select({fills[0], fills[2]});
    EXPECT_FALSE(f.ed.Equalise(false));
    EXPECT_EQ(f.messages.shown.value(0), "Не могу уравнять данные конструкции");
    // The refusal must neither add a step nor drop one of the two left by the divisions.
    EXPECT_EQ(f.ed.Undo.Position, position);
    EXPECT_NE(f.bar(etImpost, {600, 0}, {600, 1000}), nullptr);
}

// Covers the way out by exception: the error passes through Equalise to the caller, but the
// product and the undo stack must be as before.
TEST(Equalise, FailureAfterTheMovesPutsThemBack)
{
    EditorFixture f;
    framedWithImposts(f, 2100, {600, 1300});
    auto fills = f.fillsLeftToRight();
    const int position = f.ed.Undo.Position;
    f.select({fills[0], fills[1], fills[2]});
    // Both dividers have moved when the closing rebuild fails.
    f.cat.fail = true;
    // The catalogue throws on the first connection look-up. Equalise has to undo its moves and its
    // step before it lets the error go on.
    EXPECT_THROW(f.ed.Equalise(false), UserError);
    f.cat.fail = false;
    // The step begun for the equalising is gone, so the next undo would still take back the second
    // division.
    EXPECT_EQ(f.ed.Undo.Position, position);
    EXPECT_NE(f.bar(etImpost, {600, 0}, {600, 1000}), nullptr);
    EXPECT_NE(f.bar(etImpost, {1300, 0}, {1300, 1000}), nullptr);
    EXPECT_EQ(f.ofKind(etFill).size(), 3u);
}

TEST(AlignImposts, ParallelImpostsMoveOntoTheReferenceEdge)
{
    EditorFixture f;
    framedWithImposts(f, 1000, {500});
    TElement* left = f.bar(etFrame, {0, 0}, {0, 1000});
    TElement* top = f.bar(etFrame, {0, 1000}, {1000, 1000});
    // The pointer is read again after the alignment, which moves this impost without replacing it.
    TElement* impost = f.ofKind(etImpost).front();
    f.select({left, impost});
    ASSERT_TRUE(f.ed.Equalise(false)) << "no fill selected: imposts are aligned";
    // Compares points on the profile edges and not the axes; the axis of the impost therefore does
    // not land on the axis of the frame bar.
    EXPECT_NEAR(impost->Corner4.X, left->Corner4.X, 1e-6);
    EXPECT_TRUE(f.ed.Selection().empty());

    // Two reference bars: nothing happens.
    f.select({left, top, impost});
    // Taken after the first alignment, so the check below covers only the refused second call.
    const int position = f.ed.Undo.Position;
    EXPECT_FALSE(f.ed.Equalise(false));
    EXPECT_EQ(f.ed.Undo.Position, position);
}

TEST(Move, SashesOnAMovedImpostGoWithIt)
{
    EditorFixture f;
    framedWithImposts(f, 1000, {500});
    // Putting a sash into an opening keeps the number and order of the fills, so the index still
    // names the next opening.
    for (std::size_t i = 0; i < 2; ++i) {
        f.select({f.fillsLeftToRight()[i]});
        TFittingsValues v;
        v.FurnNo = 7;
        f.dialogs.fittingsAnswers.push_back(v);
        // ChangeFittings on a selected fill creates the sash and then takes one queued answer, so
        // an answer is queued in every round.
        ASSERT_TRUE(f.ed.ChangeFittings());
    }
    // Two sashes of four bars each.
    ASSERT_EQ(f.ofKind(etSash).size(), 8u);
    f.select({f.ofKind(etImpost).front()});
    f.dialogs.moves.push_back({-100, 0});
    ASSERT_TRUE(f.ed.DragSelection(0, 0, -100, 0));
    EXPECT_NE(f.bar(etImpost, {400, 0}, {400, 1000}), nullptr);
    EXPECT_EQ(f.ofKind(etSash).size(), 8u);
    // Counts the sash bars standing upright at X 400: the right bar of the left sash and the left
    // bar of the right one.
    int onImpost = 0;
    for (const TElement* s : f.ofKind(etSash))
        onImpost += SameValue(s->P1.X, 400) && SameValue(s->P2.X, 400) ? 1 : 0;
    EXPECT_EQ(onImpost, 2) << "the sash bars on both sides of the impost";
    EXPECT_NE(f.bar(etSash, {0, 1000}, {400, 1000}), nullptr) << "the left sash's top bar got shorter";
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// The fills lie inside two different sashes, yet the impost between them must be recognised as the
// divider: 1300 / 2 = 650.
TEST(Equalise, SashOpeningsAreEqualisedByTheImpostBetweenThem)
{
    EditorFixture f;
    framedWithImposts(f, 1300, {500});
    for (std::size_t i = 0; i < 2; ++i) {
        f.select({f.fillsLeftToRight()[i]});
        TFittingsValues v;
        v.FurnNo = 7;
        f.dialogs.fittingsAnswers.push_back(v);
        ASSERT_TRUE(f.ed.ChangeFittings());
    }
    const auto fills = f.fillsLeftToRight();
    f.select({fills[0], fills[1]});
    ASSERT_TRUE(f.ed.Equalise(false));
    EXPECT_NE(f.bar(etImpost, {650, 0}, {650, 1000}), nullptr);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ofKind(etSash).size(), 8u);
}

// In a grid the uprights are cut into one segment per row. Moving one segment must not drag or
// tilt the segments that touch its ends.
TEST(Move, ImpostSegmentInAGridOfSashesLeavesItsNeighbours)
{
    EditorFixture f;
    fixtures::Window w;
    // Four columns of 3000 / 4 = 750 and five rows of 2400 / 5 = 480, so the segment at X 1500
    // from 960 to 1440 is the middle one.
    fixtures::grid(w, 3000, 2400, 4, 5, true);
    Rebuild(w.izd);
    f.ed.Model = w.izd;
    // The assigned model came from another owner; its catalogue and dialogs must be the ones of
    // this fixture before the rebuild uses them.
    f.ed.Model.catalogue = &f.cat;
    f.ed.Model.dialogs = &f.dialogs;
    f.ed.RebuildModel();
    // Counted after the rebuild in the editor, so that the later comparison shows only the effect
    // of the move.
    const int sashes = static_cast<int>(f.ofKind(etSash).size());
    f.select({f.bar(etImpost, {1500, 960}, {1500, 1440})});
    ASSERT_TRUE(f.ed.MoveSelection(10, 0));
    f.ed.RebuildModel();
    EXPECT_NE(f.bar(etImpost, {1510, 960}, {1510, 1440}), nullptr);
    EXPECT_NE(f.bar(etImpost, {1500, 1440}, {1500, 1920}), nullptr) << "the segment above stays upright";
    EXPECT_NE(f.bar(etImpost, {1500, 480}, {1500, 960}), nullptr);
    EXPECT_EQ(static_cast<int>(f.ofKind(etSash).size()), sashes);
    EXPECT_TRUE(f.izd().ContoursClosed);
}
