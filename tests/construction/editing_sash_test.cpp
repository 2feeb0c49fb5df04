// Tests of the operations on sashes, nets, glazing bars, joints, inserts and element
// properties.
#include <gtest/gtest.h>

#include <set>

#include "construction/editing_fixture.h"

using namespace velaris;
using namespace velaris::testing;

namespace {

// A window 1000 × 1000 divided at 500, with a tilt-and-turn sash in the left opening.
void twoOpeningsWithSash(EditorFixture& f)
{
    // Leaves two undo steps behind, the division and the fitting; the frame itself adds none.
    // Tests that compare positions start from there.
    f.ed.NewFrame(1000, 1000);
    ASSERT_TRUE(f.divideFillAt(0, 500));
    // Fill 0 is the opening 0…500. The other one stays a plain fill of the frame, which tests use
    // as the counterpart.
    f.select({f.fillsLeftToRight()[0]});
    TFittingsValues v;
    v.FurnNo = 7;
    v.HRuch = 400;
    f.dialogs.fittingsAnswers.push_back(v);
    // The sash is made by the same call that asks for its fittings. A failed ASSERT ends only this
    // helper and not the test that called it.
    ASSERT_TRUE(f.ed.ChangeFittings());
}

// Counts the construction records that carry the number; 0 means that the product has none for it.
int constructionOf(EditorFixture& f, int consNo)
{
    int n = 0;
    for (const TConstruction& c : f.izd().Constructions)
        n += c.ConsNo == consNo ? 1 : 0;
    return n;
}

} // namespace

TEST(Fittings, SashCreatedInAFillGetsItsOwnConstruction)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    const auto sashes = f.ofKind(etSash);
    ASSERT_EQ(sashes.size(), 4u);
    // All four bars must share this number and it must differ from that of the frame, which is how
    // sash and frame are told apart later.
    const int consNo = sashes.front()->ConstNo;
    const int frameNo = f.ofKind(etFrame).front()->ConstNo;
    EXPECT_NE(consNo, frameNo);
    for (const TElement* s : sashes)
        EXPECT_EQ(s->ConstNo, consNo);
    // Makes sure that the loop below meets at least one record; without it the checks inside could
    // be skipped unnoticed.
    ASSERT_GE(constructionOf(f, consNo), 1);
    for (const TConstruction& c : f.izd().Constructions)
        if (c.ConsNo == consNo) {
            EXPECT_EQ(c.FurnNo, 7);
            EXPECT_EQ(c.HRuch, 400);
        }
    // The fill of the left opening now belongs to the sash.
    const auto fills = f.fillsLeftToRight();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->ConstNo, consNo);
    EXPECT_EQ(fills[1]->ConstNo, frameNo);
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ed.Undo.NextName(), "Изменение фурнитуры");
    ASSERT_EQ(f.dialogs.fittingsRequests.size(), 1u);
    // The one request lists four sides for the rectangular sash.
    EXPECT_EQ(f.dialogs.fittingsRequests[0].Sides.size(), 4u);
}

// No answer is queued, so the dialog returns nothing, as on Cancel. The sash created for the
// question must then vanish together with its undo step.
TEST(Fittings, CancelledDialogTakesTheNewSashAway)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // The total is compared as well, so that leftovers of another kind than sash bars would show.
    const int elements = f.izd().Elements.count();
    f.select({f.ofKind(etFill).front()});
    EXPECT_FALSE(f.ed.ChangeFittings());
    EXPECT_TRUE(f.ofKind(etSash).empty());
    EXPECT_EQ(f.izd().Elements.count(), elements);
    // The new frame pushes no step, so an undo that is possible here could only come from the
    // cancelled edit.
    EXPECT_FALSE(f.ed.CanUndo());
}

TEST(Fittings, SelectionAcrossConstructionsIsRefused)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    const int position = f.ed.Undo.Position;
    // A sash bar and a frame bar have different construction numbers, so the selection does not
    // name one sash.
    f.select({f.ofKind(etSash).front(), f.ofKind(etFrame).front()});
    EXPECT_FALSE(f.ed.ChangeFittings());
    EXPECT_EQ(f.messages.shown.value(0), "Для задание параметров фурнитуры необходимо указать одну створку");
    // An empty selection takes the same way out; the position checked at the end covers both
    // refusals.
    f.ed.ClearSelection();
    EXPECT_FALSE(f.ed.ChangeFittings());
    EXPECT_EQ(f.ed.Undo.Position, position);
}

// The structure stays the same here and only a value of the construction record changes, from 400
// to 650. That still has to be a step of its own.
TEST(Fittings, ChangingOnlyTheHandleKeepsItsStep)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    const int position = f.ed.Undo.Position;
    // One bar is enough to name the sash; the change goes to the records with its construction
    // number.
    f.select({f.ofKind(etSash).front()});
    TFittingsValues v;
    v.FurnNo = 7;
    v.HRuch = 650;
    f.dialogs.fittingsAnswers.push_back(v);
    ASSERT_TRUE(f.ed.ChangeFittings());
    EXPECT_EQ(f.ed.Undo.Position, position + 1);
    for (const TConstruction& c : f.izd().Constructions)
        if (c.ConsNo == f.ofKind(etSash).front()->ConstNo) {
            EXPECT_EQ(c.HRuch, 650);
        }
}

TEST(Fittings, NoFittingRemovesTheSash)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    f.select({f.ofKind(etSash).front()});
    // An entry left at its defaults names no fitting. This is an accepted answer, unlike an empty
    // queue, and takes the sash away.
    f.dialogs.fittingsAnswers.push_back(TFittingsValues{});
    ASSERT_TRUE(f.ed.ChangeFittings());
    EXPECT_TRUE(f.ofKind(etSash).empty());
    const auto fills = f.fillsLeftToRight();
    ASSERT_EQ(fills.size(), 2u);
    // With the sash gone its fill must return to the construction of the frame, or it would point
    // to one that no longer has bars.
    EXPECT_EQ(fills[0]->ConstNo, f.ofKind(etFrame).front()->ConstNo);
}

// One bar of the left sash lies on the impost, so the sash cannot outlive it. Both go and the two
// openings merge into one fill.
TEST(RemoveDivision, ImpostGoesWithTheSashesOnIt)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    f.select({f.ofKind(etImpost).front()});
    ASSERT_TRUE(f.ed.RemoveDivision());
    EXPECT_TRUE(f.ofKind(etImpost).empty());
    EXPECT_TRUE(f.ofKind(etSash).empty());
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// Dividing with a sash bar selected splits the whole sash: each half gets four bars, 8 in all, and
// the cut needs an impost that both halves can close against.
TEST(Divide, SashContourIsSplitWithAnImpostUnderTheCut)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    TFittingsValues v;
    v.FurnNo = 7;
    f.dialogs.fittingsAnswers.push_back(v);
    ASSERT_TRUE(f.ed.ChangeFittings());
    const int frameNo = f.ofKind(etFrame).front()->ConstNo;
    f.select({f.ofKind(etSash).front()});
    // No line is queued, so the dialog accepts the one it is offered.
    ASSERT_TRUE(f.ed.Divide(true));
    EXPECT_EQ(f.ofKind(etSash).size(), 8u);
    const auto imposts = f.ofKind(etImpost);
    ASSERT_EQ(imposts.size(), 1u);
    EXPECT_EQ(imposts[0]->ConstNo, frameNo) << "the impost belongs to the frame under the sashes";
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}

// Selects all four frame bars; the net takes the opening they enclose and the construction number
// of the frame.
TEST(MosquitoNet, NetOverTheOpeningOfTheSelectedBars)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    for (TElement* e : f.ofKind(etFrame))
        e->Selected = true;
    ASSERT_TRUE(f.ed.AddMosquitoNet());
    const auto nets = f.ofKind(etMosquitoNet);
    ASSERT_EQ(nets.size(), 1u);
    EXPECT_EQ(nets[0]->GlassNo, 0) << "a rectangle keeps no outline";
    // The net is as wide as the frame, measured between the construction lines of the bars.
    EXPECT_NEAR(nets[0]->P2.X - nets[0]->P1.X, 1000, 1e-6);
    EXPECT_EQ(nets[0]->ConstNo, f.ofKind(etFrame).front()->ConstNo);
    // Counts the joints with the net as first element, one for each side of the rectangle.
    int joints = 0;
    for (const TJoint& j : f.izd().Joints)
        joints += j.ElemA == nets[0] ? 1 : 0;
    EXPECT_EQ(joints, 4);
    EXPECT_EQ(f.ed.Undo.NextName(), "создание сетки");
    EXPECT_TRUE(f.ed.Selection().empty());
}

// A net starts from bars. A selected fill is refused before any step is pushed, and the new frame
// has left none either.
TEST(MosquitoNet, FillsAndSashesAreNoStartForANet)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    EXPECT_FALSE(f.ed.AddMosquitoNet());
    EXPECT_FALSE(f.ed.CanUndo());
}

TEST(GlazingBars, LayoutOfTheSelectedFills)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // Makes certain that nothing is selected, so that the first call meets the missing glass and
    // nothing else.
    f.ed.ClearSelection();
    EXPECT_FALSE(f.ed.EditGlazingBars());
    EXPECT_EQ(f.messages.shown.value(0), "Для задания раскладки выделите стеклопакет");

    TElement* fill = f.ofKind(etFill).front();
    f.select({fill});
    TGlazingBarEntry e;
    e.action = TGlazingBarEntry::Apply;
    e.Artikl = "SHPR";
    e.BarWidth = 26;
    // The two directions are given in different ways on purpose: a count across the width and a
    // step over the height.
    e.CountW = 3;
    e.StepH = 250;
    e.Align = baHCentre | baTop;
    f.dialogs.bars.push_back(e);
    ASSERT_TRUE(f.ed.EditGlazingBars());
    ASSERT_EQ(f.izd().GlazingBars.count(), 1);
    const TGlazingBar& g = f.izd().GlazingBars.front();
    EXPECT_EQ(g.Fill, fill);
    // A count is stored in the second value of its axis and a step in the first, with 0 in the
    // other: count 3 gives X1 = 0 and X2 = 3, step 250 gives Y1 = 250 and Y2 = 0.
    EXPECT_EQ(g.X2, 3);
    EXPECT_EQ(g.X1, 0);
    EXPECT_EQ(g.Y1, 250);
    EXPECT_EQ(g.Y2, 0);
    EXPECT_EQ(g.Align, baHCentre | baTop);
    EXPECT_EQ(f.ed.Undo.NextName(), "изм.расладки");

    // Removal needs only the action; the fill is still selected from the call before.
    TGlazingBarEntry remove;
    remove.action = TGlazingBarEntry::Remove;
    f.dialogs.bars.push_back(remove);
    ASSERT_TRUE(f.ed.EditGlazingBars());
    EXPECT_TRUE(f.izd().GlazingBars.empty());
}

TEST(GlazingBars, CountsMustBeWholeNumbersInRange)
{
    // Here -1 marks a field that is not given. Either a count or a step has to be given, not both:
    // {2, -1} and {-1, 120} pass, {2, 120} does not. A count must also be whole, above zero and
    // not huge, and a step must be above zero.
    const struct {
        double countW, stepW;
        bool ok;
    } cases[] = {{2, -1, true},    {2.5, -1, false}, {0, -1, false},  {-3, -1, false},
                 {1e9, -1, false}, {-1, 0, false},   {-1, 120, true}, {2, 120, false}};
    for (const auto& c : cases) {
        EditorFixture f;
        f.ed.NewFrame(1000, 1000);
        f.select({f.ofKind(etFill).front()});
        TGlazingBarEntry e;
        e.action = TGlazingBarEntry::Apply;
        e.Artikl = "SHPR";
        e.CountW = c.countW;
        e.StepW = c.stepW;
        // The height is valid in every case, so that the outcome depends on the width alone.
        e.CountH = 2;
        e.Align = baHCentre | baVCentre;
        f.dialogs.bars.push_back(e);
        EXPECT_EQ(f.ed.EditGlazingBars(), c.ok) << c.countW << " / " << c.stepW;
        EXPECT_EQ(f.izd().GlazingBars.count(), c.ok ? 1 : 0);
        // A refused entry must leave neither a layout nor a step; an accepted one leaves both.
        EXPECT_EQ(f.ed.CanUndo(), c.ok);
    }
}

// Everything but the article is filled in correctly, so the message can only come from the missing
// article.
TEST(GlazingBars, NewLayoutNeedsEveryField)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    TGlazingBarEntry e;
    e.action = TGlazingBarEntry::Apply;
    e.CountW = 2;
    e.CountH = 2;
    e.Align = baHCentre | baVCentre; // no article
    f.dialogs.bars.push_back(e);
    EXPECT_FALSE(f.ed.EditGlazingBars());
    EXPECT_EQ(f.messages.shown.value(0), "Вы задали не все необходимые поля");
    EXPECT_TRUE(f.izd().GlazingBars.empty());
}

TEST(Joint, OtherConnectionIsKeptThroughTheRebuild)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    // The two bars meet in the corner (0, 1000); the joint is found from the selected pair and is
    // not selected itself.
    f.select({f.bar(etFrame, {0, 0}, {0, 1000}), f.bar(etFrame, {0, 1000}, {1000, 1000})});
    f.dialogs.connections.push_back(1); // the second mitre
    ASSERT_TRUE(f.ed.ChangeJoint());
    ASSERT_EQ(f.dialogs.connectionRequests.size(), 1u);
    // This refers into the vector of recorded requests. The next ChangeJoint that asks adds to
    // that vector, so the reference must not be used after it.
    const TConnectionRequest& r = f.dialogs.connectionRequests[0];
    EXPECT_EQ(r.AngleText, "90°");
    EXPECT_EQ(r.Names.size(), 2);
    EXPECT_EQ(r.Current, 0);
    // The seam runs diagonally across the bar: 60 · √2 is about 84.85, rounded to 85.
    EXPECT_EQ(r.SeamLength, 85) << "the mitre across a 60 mm bar";
    // Looked up again after the rebuild that ends the change, to show that the chosen connection
    // was not replaced by the default one.
    const TJoint* j = f.izd().FindJointOf(*f.bar(etFrame, {0, 0}, {0, 1000}), *f.bar(etFrame, {0, 1000}, {1000, 1000}));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->ConNo, fixtures::conFrameMitreAlt);
    EXPECT_EQ(f.ed.Undo.NextName(), "изм. соединений");

    // Choosing the current connection again changes nothing.
    f.dialogs.connections.push_back(r.Current);
    const int position = f.ed.Undo.Position;
    // The corner at (0, 0) has not been changed and still has connection 0, so the answer 0 names
    // what is already there.
    f.select({f.bar(etFrame, {0, 0}, {0, 1000}), f.bar(etFrame, {1000, 0}, {0, 0})});
    f.dialogs.connections.push_back(0);
    EXPECT_FALSE(f.ed.ChangeJoint());
    EXPECT_EQ(f.ed.Undo.Position, position);
}

TEST(Insert, ChosenInsertIsFixed)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    TElement* top = f.bar(etFrame, {0, 1000}, {1000, 1000});
    f.select({top});
    f.dialogs.inserts.push_back(12);
    ASSERT_TRUE(f.ed.ChangeInsert());
    ASSERT_EQ(f.dialogs.insertRequests.size(), 1u);
    EXPECT_EQ(f.dialogs.insertRequests[0].Artikl, "RAMA");
    // The value -1 reports that the bar has no insert yet. The length is that of the construction
    // line.
    EXPECT_EQ(f.dialogs.insertRequests[0].VklNo, -1);
    EXPECT_EQ(f.dialogs.insertRequests[0].Len, 1000);
    ASSERT_EQ(f.izd().Inserts.count(), 1);
    EXPECT_EQ(f.izd().Inserts.front().Elem, top);
    EXPECT_EQ(f.izd().Inserts.front().VklNo, 12);
    // The mark tells an insert chosen by hand from others.
    EXPECT_TRUE(f.izd().Inserts.front().Fixed);

    // Cancel leaves it and pushes nothing.
    const int position = f.ed.Undo.Position;
    // The bar is still selected but the queue is empty, which counts as Cancel.
    EXPECT_FALSE(f.ed.ChangeInsert());
    EXPECT_EQ(f.ed.Undo.Position, position);
    // The second request already carries the 12 chosen before: the dialog opens with the current
    // insert.
    EXPECT_EQ(f.dialogs.insertRequests.back().VklNo, 12);
}

TEST(ElementProperties, ArticleAndCoordinatesAreApplied)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    TElement* impost = f.ofKind(etImpost).front();
    f.select({impost});
    TElementPropertiesEntry e;
    // Only the two X values are set. Fields left empty keep their value, so the impost stays
    // upright and moves from 500 to 400.
    e.P1X = 400;
    e.P2X = 400;
    f.dialogs.properties.push_back(e);
    // Without an argument the entry comes from the dialog, which is first given the current
    // values.
    ASSERT_TRUE(f.ed.ApplyElementProperties());
    EXPECT_EQ(f.dialogs.propertyRequests.at(0).Artikl, "IMP");
    // Read through the old pointer: the element is changed in place.
    EXPECT_DOUBLE_EQ(impost->P1.X, 400);
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
    EXPECT_EQ(f.ed.Undo.NextName(), "изм.элеметов");
}

TEST(ElementProperties, NegativeRadiusIsRefusedAndAPointBarRemoved)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    TElement* impost = f.ofKind(etImpost).front();
    f.select({impost});
    TElementPropertiesEntry bad;
    bad.R = -300;
    // The entry is passed in directly, so no dialog takes part.
    EXPECT_FALSE(f.ed.ApplyElementProperties(bad));
    EXPECT_EQ(impost->R, 0);
    // Position 0 is the step of the division; the refused entry has added nothing.
    EXPECT_EQ(f.ed.Undo.Position, 0);

    // Puts P2 onto P1. A bar of length 0 is no divider, so the edit removes it and the two fills
    // become one.
    TElementPropertiesEntry point;
    point.P2X = impost->P1.X;
    point.P2Y = impost->P1.Y;
    ASSERT_TRUE(f.ed.ApplyElementProperties(point));
    EXPECT_TRUE(f.ofKind(etImpost).empty());
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);
}

// Adding a sash bar to the selected frame bar narrows the division to that sash, so the line has
// to end at the impost.
TEST(Divide, FrameBarWithASashBarDividesTheSash)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    TElement* frameBar = f.bar(etFrame, {0, 0}, {0, 1000});
    ASSERT_NE(frameBar, nullptr);
    f.select({frameBar, f.ofKind(etSash).front()});
    // The dialog records the line before it cancels, which lets the test look at the proposal
    // without changing the product.
    f.dialogs.cancelDivide = true; // look at the offered line only
    EXPECT_FALSE(f.ed.Divide(false));
    // The line runs across the sash in the left opening, not across the whole frame.
    EXPECT_NEAR(f.dialogs.offeredLine.first.X, 0, 1e-6);
    EXPECT_NEAR(f.dialogs.offeredLine.second.X, 500, 1e-6);
    // Half the height of 1000, as the line is horizontal.
    EXPECT_NEAR(f.dialogs.offeredLine.first.Y, 500, 1e-6);
}

TEST(Divide, TwoSashesOfDifferentConstructionsDivideNothing)
{
    EditorFixture f;
    twoOpeningsWithSash(f);
    // The right opening gets a sash too, so that there are two sash constructions to choose from.
    f.select({f.fillsLeftToRight()[1]});
    TFittingsValues v;
    v.FurnNo = 7;
    f.dialogs.fittingsAnswers.push_back(v);
    ASSERT_TRUE(f.ed.ChangeFittings());
    std::vector<TElement*> sashes = f.ofKind(etSash);
    auto other = std::find_if(sashes.begin(), sashes.end(),
                              [&](const TElement* s) { return s->ConstNo != sashes.front()->ConstNo; });
    // Must hold before the iterator is used in the selection below.
    ASSERT_NE(other, sashes.end());
    f.select({sashes.front(), *other});
    // A value that no proposal in this product can have; it survives only if the dialog is never
    // called.
    f.dialogs.offeredLine = {{-1, -1}, {-1, -1}};
    const int elements = f.izd().Elements.count();
    EXPECT_FALSE(f.ed.Divide(true));
    EXPECT_EQ(f.dialogs.offeredLine.first.X, -1) << "no line was offered";
    EXPECT_EQ(f.izd().Elements.count(), elements);
}

// Only a frame bar is selected, but the cut also crosses the sash. Each of the two frames must end
// up with a complete sash of its own, so both kinds go from 4 bars to 8.
TEST(Divide, FrameSplitAcrossASashSplitsTheSashFirst)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.select({f.ofKind(etFill).front()});
    TFittingsValues v;
    v.FurnNo = 7;
    f.dialogs.fittingsAnswers.push_back(v);
    ASSERT_TRUE(f.ed.ChangeFittings());
    f.select({f.bar(etFrame, {0, 0}, {0, 1000})});
    ASSERT_TRUE(f.ed.Divide(true));
    EXPECT_EQ(f.ofKind(etFrame).size(), 8u);
    EXPECT_EQ(f.ofKind(etSash).size(), 8u);
    // A set counts each construction number once, however many records carry it.
    std::set<int> constructions;
    for (const TConstruction& c : f.izd().Constructions)
        constructions.insert(c.ConsNo);
    EXPECT_EQ(constructions.size(), 4u) << "two frames, two sashes";
    EXPECT_EQ(f.ofKind(etFill).size(), 2u);
    EXPECT_TRUE(f.izd().ContoursClosed);
}
