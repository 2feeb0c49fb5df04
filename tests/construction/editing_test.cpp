// Tests of the editing operations that change the structure of a product: new frames,
// divisions, removals, splitting and joining profiles, scaling, and the new-frame
// question after an edit that leaves nothing.
#include <gtest/gtest.h>

#include "construction/editing_fixture.h"
#include "construction/rebuild.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::testing;

namespace {

// Left edge of the given bars, taken over both ends because a bar may run in either direction. An
// empty list gives the start value 1e9.
double minX(const std::vector<TElement*>& es)
{
    double m = 1e9;
    for (const TElement* e : es)
        m = std::min({m, e->P1.X, e->P2.X});
    return m;
}

} // namespace

TEST(NewFrame, FourClockwiseFrameBarsInANewConstruction)
{
    EditorFixture f;
    // Sizes are kept to one decimal, so 1200.54 becomes 1200.5.
    ASSERT_TRUE(f.ed.NewFrame(1200.54, 1400));
    const auto bars = f.ofKind(etFrame);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1200.5);
    EXPECT_DOUBLE_EQ(f.izd().ProductHeight, 1400);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);
    EXPECT_EQ(f.izd().Constructions.count(), 1);
    for (const TElement* e : bars)
        EXPECT_EQ(e->ConstNo, f.izd().Constructions.front().ConsNo);
    EXPECT_TRUE(f.ed.Modified);
    EXPECT_FALSE(f.ed.CanUndo()) << "a new frame pushes no undo step";
}

TEST(NewFrame, RefusesSizesThatAreNotAboveZero)
{
    // The last case shows that rounding comes before the check: 0.04 is above zero but becomes 0.0
    // and is refused.
    const struct {
        double w, h;
    } cases[] = {{0, 1000}, {1000, 0}, {-800, 1000}, {1000, -5}, {0.04, 1000}};
    for (const auto& c : cases) {
        EditorFixture f;
        EXPECT_FALSE(f.ed.NewFrame(c.w, c.h)) << c.w << " x " << c.h;
        EXPECT_TRUE(f.izd().Elements.empty());
        EXPECT_FALSE(f.ed.Modified);
    }
}

TEST(NewFrame, SecondFrameStandsTwentyMillimetresLeftOfTheFirst)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // The old bars are remembered by address, which works because elements keep it while others
    // are added and all are shifted.
    std::vector<TElement*> first = f.ofKind(etFrame);
    ASSERT_TRUE(f.ed.NewFrame(800, 600));
    std::vector<TElement*> second;
    // Whatever frame bar is not among the remembered ones belongs to the second frame.
    for (TElement* e : f.ofKind(etFrame))
        if (std::find(first.begin(), first.end(), e) == first.end())
            second.push_back(e);
    ASSERT_EQ(second.size(), 4u);
    // The product box went back to the origin: the new frame starts there, the old one
    // 800 + 20 further right.
    EXPECT_NEAR(minX(second), 0, 1e-9);
    EXPECT_NEAR(minX(first), 820, 1e-9);
    EXPECT_EQ(f.izd().Constructions.count(), 2);
}

TEST(NewFrame, CancelledDialogClearsModifiedAndClosesTheWindow)
{
    EditorFixture f;
    // Set by hand so that the test can see the cancelled question clear it.
    f.ed.Modified = true;
    // Without sizes the editor asks the dialog, whose empty queue answers as Cancel.
    EXPECT_FALSE(f.ed.NewFrame());
    EXPECT_FALSE(f.ed.Modified);
    EXPECT_TRUE(f.ed.CloseRequested);
}

TEST(Divide, VerticalDivisionOfAFillLandsOnTheRoundedMiddle)
{
    // The middle is rounded to one decimal: 1200.3 / 2 = 600.15 becomes 600.2, while 500.5 already
    // fits.
    const struct {
        double width, x;
    } cases[] = {{1001, 500.5}, {1000, 500}, {1200.3, 600.2}};
    for (const auto& c : cases) {
        EditorFixture f;
        f.ed.NewFrame(c.width, 1000);
        f.select({f.ofKind(etFill).front()});
        // No line is queued, so the scripted dialog accepts the proposal and the impost shows the
        // editor's own rounding.
        ASSERT_TRUE(f.ed.Divide(true)) << c.width;
        const auto imposts = f.ofKind(etImpost);
        ASSERT_EQ(imposts.size(), 1u);
        EXPECT_DOUBLE_EQ(imposts[0]->P1.X, c.x) << c.width;
        EXPECT_DOUBLE_EQ(imposts[0]->P2.X, c.x) << c.width;
        EXPECT_EQ(f.ofKind(etFill).size(), 2u);
        EXPECT_EQ(f.ed.Undo.NextName(), "деление");
        EXPECT_TRUE(f.ed.Selection().empty());
    }
}

TEST(Divide, HorizontalLineIsTrimmedToTheOpening)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // The first cut makes the openings unequal, so a line taken from the whole frame could not
    // pass for the right one.
    ASSERT_TRUE(f.divideFillAt(0, 400));
    f.select({f.fillsLeftToRight()[1]});
    ASSERT_TRUE(f.ed.Divide(false));
    // The right opening runs from the impost axis at 400 to the frame at 1000.
    EXPECT_NEAR(f.dialogs.offeredLine.first.X, 400, 1e-9);
    EXPECT_NEAR(f.dialogs.offeredLine.second.X, 1000, 1e-9);
    EXPECT_NEAR(f.dialogs.offeredLine.first.Y, 500, 1e-9);
    // The left fill is untouched and the right one is halved.
    EXPECT_EQ(f.ofKind(etFill).size(), 3u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

TEST(Divide, BoxOfAFillJustOverAThousandRoundsDown)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // Stretch the right side by 0.04 mm: less than the 0.1 mm the dialog keeps.
    for (TElement& e : f.izd().Elements)
        for (TRealPoint* p : {&e.P1, &e.P2})
            if (p->X == 1000)
                p->X = 1000.04;
    // The fill takes its box from the bars, so the stretched width reaches the division only after
    // a rebuild.
    f.ed.RebuildModel();
    f.select({f.ofKind(etFill).front()});
    ASSERT_TRUE(f.ed.Divide(true));
    // Half of 1000.04 is 500.02, which becomes 500.0 with one decimal.
    EXPECT_DOUBLE_EQ(f.ofKind(etImpost).front()->P1.X, 500.0);
}

TEST(Divide, SelectionMixes)
{
    {
        // A fill with its surrounding frame bars divides the fill.
        EditorFixture f;
        f.ed.NewFrame(1000, 1000);
        const auto bars = f.ofKind(etFrame);
        // Next to a fill, the frame bars only describe its surroundings. If they counted on their
        // own, the frame would be split.
        f.select({bars[0], f.ofKind(etFill).front(), bars[1]});
        ASSERT_TRUE(f.ed.Divide(true));
        EXPECT_EQ(f.ofKind(etImpost).size(), 1u);
        // Still one construction: the fill was divided and not the frame.
        EXPECT_EQ(f.izd().Constructions.count(), 1);
    }
    {
        // A frame bar and an impost divide nothing.
        EditorFixture f;
        f.ed.NewFrame(1000, 1000);
        f.divideFillAt(0, 500);
        f.select({f.ofKind(etFrame).front(), f.ofKind(etImpost).front()});
        const int before = f.izd().Elements.count();
        EXPECT_FALSE(f.ed.Divide(true));
        EXPECT_EQ(f.izd().Elements.count(), before);
        EXPECT_EQ(f.ed.Undo.NextName(), "деление") << "only the first division is on the stack";
        // Position 0 belongs to the division made while setting up; the refused one added no step.
        EXPECT_EQ(f.ed.Undo.Position, 0);
    }
    {
        // Nothing selected.
        EditorFixture f;
        f.ed.NewFrame(1000, 1000);
        EXPECT_FALSE(f.ed.Divide(true));
        EXPECT_FALSE(f.ed.CanUndo());
    }
}

// With only a frame bar selected, the whole contour is split at half of the width of 1000. Each
// part gets its own bar on the cut and its own construction.
TEST(Divide, FrameBarSplitsTheFrameIntoTwoCoupledFrames)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 800);
    f.select({f.ofKind(etFrame).front()});
    ASSERT_TRUE(f.ed.Divide(true));
    EXPECT_EQ(f.ofKind(etFrame).size(), 8u) << "two contours of four bars, sharing the cut";
    EXPECT_EQ(f.izd().Constructions.count(), 2);
    EXPECT_TRUE(f.izd().ContoursClosed);
    const auto fills = f.fillsLeftToRight();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NE(fills[0]->ConstNo, fills[1]->ConstNo);
    // Two bars lie on the cut at 500; bar() returns the first that matches.
    EXPECT_NE(f.bar(etFrame, {500, 0}, {500, 800}), nullptr);
}

// Taking one bar out leaves the contour open. A contour split has no closed outline to work on
// then, so it is refused.
TEST(Divide, OpenContourBlocksDividingAFrame)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFrame)[0]});
    ASSERT_TRUE(f.ed.DeleteElements());
    EXPECT_FALSE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ed.Status(), "Есть незамкнутые контуры");
    f.select({f.ofKind(etFrame)[0]});
    EXPECT_FALSE(f.ed.Divide(true));
    // Only the deletion is on the stack.
    EXPECT_EQ(f.ed.Undo.Position, 0);
}

// Drives the split into a failure after its first change, to prove that what was already cut is
// put back.
TEST(Divide, ContourSplitFailingHalfWayRestoresTheProduct)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    // A horizontal impost at half height, which the vertical cut at 500 has to cross.
    f.dialogs.lines.push_back({{0, 500}, {1000, 500}});
    ASSERT_TRUE(f.ed.Divide(false));
    // Without its construction record the frame cannot be split; by then the impost
    // crossed by the line has already been cut in two.
    f.izd().Constructions.clear();
    // Taken after the records are cleared, so the comparison covers only what the failed division
    // does.
    const int elements = f.izd().Elements.count();
    const int position = f.ed.Undo.Position;
    f.select({f.ofKind(etFrame).front()});
    EXPECT_FALSE(f.ed.Divide(true));
    EXPECT_EQ(f.messages.shown.value(0), "Не могу разделить этот элемент!");
    EXPECT_EQ(f.izd().Elements.count(), elements);
    // The impost is whole again and not left in two pieces.
    EXPECT_EQ(f.ofKind(etImpost).size(), 1u);
    EXPECT_EQ(f.ed.Undo.Position, position);
}

TEST(Delete, RemovesSelectedElementsUnderOneStep)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    f.select({f.ofKind(etImpost).front()});
    ASSERT_TRUE(f.ed.DeleteElements());
    EXPECT_TRUE(f.ofKind(etImpost).empty());
    // The rebuild after the deletion closes the opening with a single fill.
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);
    EXPECT_EQ(f.ed.Undo.NextName(), "удаление");
}

// Deleting everything leads to the question for a new frame. It must come after the deletion's
// step is finished, or the new frame would get mixed up with it.
TEST(Delete, NewFrameIsAskedOnceTheEditIsOver)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    bool stepDone = false;
    // Runs inside the dialog, before the answer is returned, and so catches the state of the undo
    // stack at the moment of the question.
    f.dialogs.onNewFrame = [&] { stepDone = !f.ed.Undo.Pending && f.ed.Undo.NextName() == "удаление"; };
    f.dialogs.frames.push_back({600, 700});
    for (TElement& e : f.izd().Elements)
        e.Selected = true;
    ASSERT_TRUE(f.ed.DeleteElements());
    EXPECT_EQ(f.dialogs.newFrameCalls, 1);
    EXPECT_TRUE(stepDone) << "the question came while the deletion was still running";
    EXPECT_EQ(f.ofKind(etFrame).size(), 4u);
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 600);
    // The deletion can be taken back to the first frame.
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1000);
}

// The same deletion as above in a silent editor: the product stays empty and nobody is asked.
TEST(Delete, SilentEditorNeverAsksForANewFrame)
{
    EditorFixture f(true);
    f.ed.NewFrame(1000, 1000);
    for (TElement& e : f.izd().Elements)
        e.Selected = true;
    ASSERT_TRUE(f.ed.DeleteElements());
    EXPECT_EQ(f.dialogs.newFrameCalls, 0);
    EXPECT_TRUE(f.izd().Elements.empty());
}

TEST(RemoveDivision, RemovesAnImpostUnlessOthersAbutIt)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    f.select({f.fillsLeftToRight()[1]});
    // The horizontal impost starts on the upright one at 500, which makes the upright one a
    // support that cannot be taken out.
    f.dialogs.lines.push_back({{500, 400}, {1000, 400}});
    ASSERT_TRUE(f.ed.Divide(false));
    const int position = f.ed.Undo.Position;

    f.select({f.bar(etImpost, {500, 0}, {500, 1000})});
    EXPECT_FALSE(f.ed.RemoveDivision());
    EXPECT_EQ(f.messages.shown.value(0), "К данной стойке крепятся другие элементы!");
    EXPECT_EQ(f.ed.Undo.Position, position);

    // Nothing rests on this impost, so it can go. The upright one and the fills on its two sides
    // remain.
    f.select({f.bar(etImpost, {500, 400}, {1000, 400})});
    ASSERT_TRUE(f.ed.RemoveDivision());
    EXPECT_EQ(f.ofKind(etImpost).size(), 1u);
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
}

// The reverse of splitting a frame, started from a bar on the shared cut.
TEST(RemoveDivision, UncouplingTwoFramesLeavesOneClosedFrame)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 800);
    f.select({f.ofKind(etFrame).front()});
    ASSERT_TRUE(f.ed.Divide(true));
    f.select({f.bar(etFrame, {500, 0}, {500, 800})});
    ASSERT_TRUE(f.ed.RemoveDivision());
    // From 8 bars the two on the cut disappear, and the halves of the top and bottom bars become
    // one bar each: 8 - 2 - 2 = 4.
    EXPECT_EQ(f.ofKind(etFrame).size(), 4u);
    EXPECT_EQ(f.izd().Constructions.count(), 1);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);
    EXPECT_EQ(f.ed.Undo.NextName(), "удаление") << "the uncoupling can be undone";
}

TEST(SplitJoin, SplittingAndJoiningABarKeepsItsJoints)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    TElement* top = f.bar(etFrame, {0, 1000}, {1000, 1000});
    ASSERT_NE(top, nullptr);
    f.select({top});
    // The answer differs from the proposed middle at 500, so the pieces show that the entered
    // point is used.
    f.dialogs.points.push_back({300, 1000});
    ASSERT_TRUE(f.ed.SplitProfile());
    EXPECT_NEAR(f.dialogs.offeredPoint.X, 500, 1e-9);
    TElement* left = f.bar(etFrame, {0, 1000}, {300, 1000});
    TElement* right = f.bar(etFrame, {300, 1000}, {1000, 1000});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(f.izd().ContoursClosed);
    // Four bars with one of them in two pieces; the joint between the pieces keeps the contour
    // closed.
    EXPECT_EQ(f.ofKind(etFrame).size(), 5u);

    f.select({left, right});
    ASSERT_TRUE(f.ed.JoinProfiles());
    EXPECT_EQ(f.ofKind(etFrame).size(), 4u);
    EXPECT_NE(f.bar(etFrame, {0, 1000}, {1000, 1000}), nullptr);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ed.Undo.NextName(), "изменений");
}

// The point lies 10 below the bar, whose Y is 1000. It is refused and not moved onto the bar.
TEST(SplitJoin, PointOffTheBarSplitsNothing)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.bar(etFrame, {0, 1000}, {1000, 1000})});
    f.dialogs.points.push_back({300, 990});
    EXPECT_FALSE(f.ed.SplitProfile());
    EXPECT_FALSE(f.ed.CanUndo());
    EXPECT_EQ(f.ofKind(etFrame).size(), 4u);
}

TEST(SplitJoin, BarsAtAnAngleOrOfOtherArticlesStayApart)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // Corner bars meet at 90°.
    f.select({f.bar(etFrame, {0, 0}, {0, 1000}), f.bar(etFrame, {0, 1000}, {1000, 1000})});
    EXPECT_FALSE(f.ed.JoinProfiles());
    // Collinear bars of two articles.
    f.select({f.bar(etFrame, {0, 1000}, {1000, 1000})});
    f.dialogs.points.push_back({400, 1000});
    ASSERT_TRUE(f.ed.SplitProfile());
    TElement* a = f.bar(etFrame, {0, 1000}, {400, 1000});
    TElement* b = f.bar(etFrame, {400, 1000}, {1000, 1000});
    // Written straight into the element, past the editor, so that the two pieces differ in nothing
    // but the article.
    b->Artikl = "RAMA2";
    f.select({a, b});
    EXPECT_FALSE(f.ed.JoinProfiles());
    // A bar bent by 1° at the shared end.
    b->Artikl = "RAMA";
    // Raises the far end by 600 · tan 1°, about 10.5, and leaves the shared end at (400, 1000).
    // The bars still touch and only the angle can stop the join.
    b->P2.Y = 1000 + 600 * std::tan(M_PI / 180);
    f.select({a, b});
    EXPECT_FALSE(f.ed.JoinProfiles());
}

TEST(SplitJoin, ArcPiecesKeepTheirSideOfTheCircle)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    TElement* top = f.bar(etFrame, {0, 1000}, {1000, 1000});
    // A half circle over the opening, slightly more than 180° by a smaller radius would
    // not fit; a radius of 600 gives an arc of about 113°.
    TElementPropertiesEntry arc;
    arc.R = 600;
    f.select({top});
    ASSERT_TRUE(f.ed.ApplyElementProperties(arc));
    ASSERT_NE(top->R, 0);
    // A copy, because the splitting works on the same element and computes its centre again.
    const TRealPoint centre = top->Centre;

    // Split the arc well off its middle: the longer piece spans most of the arc.
    f.select({top});
    // Starts at the angle of P1 and goes 0.2 rad, about 11°, along the arc. The pieces are then
    // about 11° and 101°.
    const double a = std::atan2(top->P1.Y - centre.Y, top->P1.X - centre.X) - 0.2;
    const TRealPoint at{centre.X + 600 * std::cos(a), centre.Y + 600 * std::sin(a)};
    f.dialogs.points.push_back(at);
    ASSERT_TRUE(f.ed.SplitProfile());
    int arcs = 0;
    // The straight bars of the frame have R = 0 and are passed over.
    for (TElement* e : f.ofKind(etFrame))
        if (e->R != 0) {
            ++arcs;
            EXPECT_FALSE(e->More180);
            EXPECT_NEAR(e->Centre.X, centre.X, 1e-6);
            EXPECT_NEAR(e->Centre.Y, centre.Y, 1e-6);
        }
    EXPECT_EQ(arcs, 2);
}

// Calls SplitElement directly on an arc put into an empty product, without the dialog or a
// rebuild.
TEST(SplitJoin, SplittingAnArcOfMoreThanAHalfCircleFlagsOnlyTheLongPiece)
{
    TElement arc;
    arc.ElementType = etFrame;
    arc.P1 = {0, 0};
    arc.P2 = {100, 0};
    arc.R = 100;
    arc.More180 = true;
    arc.ArcClockw = true;
    // Chord and radius are both 100, so the short arc would span 60° and this one spans 300°. The
    // centre is at (50, about 86.6).
    MakeArcCentre(arc);
    // The long way round from P1 to P2, clockwise: over the top of a circle whose centre
    // lies above the chord.
    ASSERT_GT(arc.Centre.Y, 0);
    EditorFixture f;
    // The list holds its own copy. The local arc keeps the undivided values to compare with.
    TElement& e = f.izd().Elements.pushBack(arc);
    e.ElNo = 1;
    e.Artikl = "RAMA";
    const TRealPoint top{arc.Centre.X, arc.Centre.Y + 100};
    ASSERT_TRUE(PointOnElement(e, top));
    // The given element keeps the part from P1 to the point and the new one takes the rest. Seen
    // from the centre, P1 lies at 240° and the point at 180°, so the pieces span 60° and 240°.
    TElement& second = f.ed.SplitElement(e, {arc.Centre.X - 100, arc.Centre.Y});
    // P1 → left point is a quarter-odd piece, left point → P2 the long rest over the top.
    EXPECT_FALSE(e.More180);
    EXPECT_TRUE(second.More180);
    EXPECT_NEAR(e.Centre.X, arc.Centre.X, 1e-6);
    EXPECT_NEAR(e.Centre.Y, arc.Centre.Y, 1e-6);
    EXPECT_NEAR(second.Centre.X, arc.Centre.X, 1e-6);
    EXPECT_NEAR(second.Centre.Y, arc.Centre.Y, 1e-6);
    // The top of the circle lay on the undivided arc and must now lie on the long piece; with a
    // wrong flag that piece would run the other way round.
    EXPECT_TRUE(PointOnElement(second, top));
}

// Different factors would turn a circle into an ellipse, which a single radius cannot describe.
// With an arc in the product the height therefore follows the width factor.
TEST(Scale, ArcsScaleBothAxesByTheWidthFactor)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    TElementPropertiesEntry arc;
    arc.R = 600;
    f.select({f.bar(etFrame, {0, 1000}, {1000, 1000})});
    ASSERT_TRUE(f.ed.ApplyElementProperties(arc));
    // Read after the arc is set, because the curved top changes the size of the product.
    const double w = f.izd().ProductWidth, h = f.izd().ProductHeight;
    ASSERT_TRUE(f.ed.ScaleToSize(2 * w, 1.5 * h));
    EXPECT_NEAR(f.izd().ProductWidth, 2 * w, 1e-6);
    // The height was asked to grow by 1.5 but grows by 2, like the width.
    EXPECT_NEAR(f.izd().ProductHeight, 2 * h, 1e-6);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ed.Undo.NextName(), "масштабирование");
}

TEST(Scale, StraightProductScalesEachAxis)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 400);
    ASSERT_TRUE(f.ed.ScaleToSize(2000, 1500));
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 2000);
    EXPECT_DOUBLE_EQ(f.izd().ProductHeight, 1500);
    // The impost follows the width factor 2000 / 1000: 400 becomes 800.
    EXPECT_NEAR(f.ofKind(etImpost).front()->P1.X, 800, 1e-9);
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
}

TEST(Scale, ZeroSizeOrEmptyProductDoesNothing)
{
    EditorFixture f;
    // Without any elements the width is 0 and no factor can be formed from it.
    EXPECT_FALSE(f.ed.ScaleToSize(1000, 1000)) << "a product of width 0";
    f.ed.NewFrame(1000, 1000);
    const int position = f.ed.Undo.Position;
    EXPECT_FALSE(f.ed.ScaleToSize(0, 1000));
    EXPECT_FALSE(f.ed.ScaleToSize(1000, 0));
    EXPECT_FALSE(f.ed.ScaleToSize(-1000, 1000));
    // None of the three refusals may leave a step.
    EXPECT_EQ(f.ed.Undo.Position, position);
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1000);
}

// The joined ends leave a chord of 100 at radius 100, which fits both a 60° and a 300° arc. The
// flag has to come from the pieces, since the end points cannot decide it.
TEST(SplitJoin, JoiningTwoArcPiecesKeepsTheLongArc)
{
    EditorFixture f;
    TElement arc;
    arc.ElementType = etFrame;
    arc.Artikl = "RAMA";
    arc.ElNo = 1;
    arc.P1 = {0, 0};
    arc.P2 = {100, 0};
    arc.R = 100;
    arc.More180 = true;
    MakeArcCentre(arc);
    const TRealPoint centre = arc.Centre;
    TElement& e = f.izd().Elements.pushBack(arc);
    f.izd().AssignProfileData(e);
    // The top of the circle halves the arc, so neither piece is above 180° and neither carries the
    // flag.
    TElement& second = f.ed.SplitElement(e, {centre.X, centre.Y + 100});
    ASSERT_FALSE(e.More180);
    ASSERT_FALSE(second.More180);

    // Two pieces of 150° each join into the 300° arc they came from, not its 60° rest.
    f.select({&e, &second});
    ASSERT_TRUE(f.ed.JoinProfiles());
    ASSERT_EQ(f.ofKind(etFrame).size(), 1u);
    const TElement& joined = *f.ofKind(etFrame).front();
    EXPECT_TRUE(joined.More180);
    EXPECT_NEAR(Distance(joined.P1, joined.P2), 100, 1e-9);
    // Above the chord the centre belongs to the 300° arc; for the short one it would lie below.
    EXPECT_GT(joined.Centre.Y, std::min(joined.P1.Y, joined.P2.Y)) << "the centre stays on the long side";
}

// Moves a corner through its joint, with no bar selected. Both bar ends meeting there must go
// along, or the contour would open.
TEST(Move, SelectedCornerJointTakesBothBarEnds)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    TElement* top = f.bar(etFrame, {0, 1000}, {1000, 1000});
    TElement* right = f.bar(etFrame, {1000, 1000}, {1000, 0});
    TJoint* corner = f.izd().FindJointOf(*top, *right);
    ASSERT_NE(corner, nullptr);
    f.ed.ClearSelection();
    // select() takes elements only, so the joint is marked directly.
    corner->Selected = true;
    f.dialogs.moves.push_back({0, 200});
    // A pointer movement of -200 is upwards on the screen and agrees with the scripted shift of
    // +200 in the model.
    ASSERT_TRUE(f.ed.DragSelection(0, 0, 0, -200));
    EXPECT_TRUE(SamePoint(top->P2, {1000, 1200}));
    EXPECT_TRUE(SamePoint(right->P1, {1000, 1200}));
    EXPECT_TRUE(f.izd().ContoursClosed);
    // The raised corner alone makes the product 1200 high; the other end of the top bar stays at
    // 1000.
    EXPECT_DOUBLE_EQ(f.izd().ProductHeight, 1200);
}

// Without a window there are two outcomes: operations with a proposal go on with it, and those
// that need a choice are refused.
TEST(Silent, WindowlessEditorOpensNoDialog)
{
    EditorFixture f(true);
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    f.dialogs.cancelDivide = true; // would refuse, were it asked
    ASSERT_TRUE(f.ed.Divide(true));
    EXPECT_EQ(f.ofKind(etImpost).size(), 1u) << "the proposed line was taken";
    f.select({f.bar(etFrame, {0, 0}, {0, 1000}), f.bar(etFrame, {0, 1000}, {1000, 1000})});
    // The queued answer would let the change succeed if the dialog were asked, so the refusal
    // shows that it was not.
    f.dialogs.connections.push_back(1);
    EXPECT_FALSE(f.ed.ChangeJoint());
    EXPECT_TRUE(f.dialogs.connectionRequests.empty());
    f.select({f.ofKind(etImpost).front()});
    EXPECT_TRUE(f.ed.DragSelection(0, 0, 100, 0)) << "a drag takes its proposed shift";
    // The shift was taken without a request being recorded.
    EXPECT_TRUE(f.dialogs.moveRequests.empty());
}
