// Tests of the undo stack: ten steps deep, deep copies, no redo, withdrawn steps, and
// the state of the editor after an undo.
#include <gtest/gtest.h>

#include "construction/editing_fixture.h"
#include "construction/rebuild.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::testing;

TEST(UndoStack, OnlyTheLastTenOfTwelveStepsCanBeUndone)
{
    EditorFixture f;
    f.ed.NewFrame(1200, 1000);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(f.ed.ScaleToSize(1200 + 10 * (i + 1), 1000)) << i;
    EXPECT_EQ(f.ed.Undo.count(), TOrdUndoData::MaxSteps);
    int undone = 0;
    while (f.ed.UndoStep())
        ++undone;
    EXPECT_EQ(undone, 10);
    // Back to the state before the third scaling.
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1220);
    EXPECT_FALSE(f.ed.CanUndo());
}

TEST(UndoStack, NewStepAfterAnUndoDiscardsTheUndoneBranch)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.ed.ScaleToSize(1100, 1000);
    f.ed.ScaleToSize(1200, 1000);
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1100);
    f.ed.ScaleToSize(1500, 1000);
    EXPECT_EQ(f.ed.Undo.count(), 2);
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1100);
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, 1000);
    EXPECT_FALSE(f.ed.UndoStep());
}

TEST(UndoStack, SnapshotsAreDeepCopies)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    TElement* impost = f.ofKind(etImpost).front();
    impost->P1.X = impost->P2.X = 300;
    f.ed.RebuildModel();
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_TRUE(f.ofKind(etImpost).empty()) << "the snapshot was taken before the division";
    for (const TJoint& j : f.izd().Joints) {
        EXPECT_TRUE(f.izd().Elements.contains(j.ElemA));
        EXPECT_TRUE(f.izd().Elements.contains(j.ElemB));
    }
}

namespace {

// The records of two products in list order: kinds, lines, and joints by the positions
// of their elements in their own product.
void expectSameConstruction(const TIzdData& a, const TIzdData& b)
{
    ASSERT_EQ(a.Elements.count(), b.Elements.count());
    ASSERT_EQ(a.Joints.count(), b.Joints.count());
    ASSERT_EQ(a.Constructions.count(), b.Constructions.count());
    for (std::size_t i = 0; i < a.Elements.size(); ++i) {
        EXPECT_EQ(a.Elements[i].ElementType, b.Elements[i].ElementType) << i;
        EXPECT_EQ(a.Elements[i].Artikl, b.Elements[i].Artikl) << i;
        EXPECT_TRUE(SamePoint(a.Elements[i].P1, b.Elements[i].P1) && SamePoint(a.Elements[i].P2, b.Elements[i].P2))
            << i;
    }
    for (std::size_t i = 0; i < a.Joints.size(); ++i) {
        EXPECT_EQ(a.Elements.indexOf(a.Joints[i].ElemA), b.Elements.indexOf(b.Joints[i].ElemA)) << i;
        EXPECT_EQ(a.Elements.indexOf(a.Joints[i].ElemB), b.Elements.indexOf(b.Joints[i].ElemB)) << i;
        EXPECT_EQ(a.Joints[i].Code, b.Joints[i].Code) << i;
    }
    for (std::size_t i = 0; i < a.Constructions.size(); ++i) {
        EXPECT_EQ(a.Elements.indexOf(a.Constructions[i].AxisElem), b.Elements.indexOf(b.Constructions[i].AxisElem))
            << i;
        EXPECT_EQ(a.Constructions[i].ConsNo, b.Constructions[i].ConsNo) << i;
    }
}

} // namespace

// A new step takes over the storage of a step it drops; the product it keeps must be
// its own, whether the storage held more records or fewer.
TEST(UndoStack, AStepInTheStorageOfADroppedOneKeepsItsOwnProduct)
{
    EditorFixture f;
    f.ed.NewFrame(1200, 1000);
    const TIzdData plain = f.izd();
    ASSERT_TRUE(f.divideFillAt(0, 400));
    ASSERT_TRUE(f.divideFillAt(1, 800));
    const TIzdData divided = f.izd();
    ASSERT_TRUE(f.ed.UndoStep());
    ASSERT_TRUE(f.ed.UndoStep());
    expectSameConstruction(f.izd(), plain);

    // Both divisions are dropped; the scaling step is stored where the larger one was.
    ASSERT_TRUE(f.ed.ScaleToSize(1300, 1000));
    EXPECT_EQ(f.ed.Undo.count(), 1);
    ASSERT_TRUE(f.ed.UndoStep());
    expectSameConstruction(f.izd(), plain);
    for (const TJoint& j : f.izd().Joints) {
        EXPECT_TRUE(f.izd().Elements.contains(j.ElemA));
        EXPECT_TRUE(f.izd().Elements.contains(j.ElemB));
    }

    // The oldest of ten steps, the plain product, lends its smaller storage to the
    // divided product of the eleventh.
    ASSERT_TRUE(f.divideFillAt(0, 400));
    ASSERT_TRUE(f.divideFillAt(1, 800));
    expectSameConstruction(f.izd(), divided);
    for (int i = 0; i < TOrdUndoData::MaxSteps - 2; ++i)
        ASSERT_TRUE(f.ed.ScaleToSize(1300 + 10 * i, 1000)) << i;
    ASSERT_EQ(f.ed.Undo.count(), TOrdUndoData::MaxSteps);
    const TIzdData before = f.izd();
    ASSERT_TRUE(f.ed.ScaleToSize(2000, 1000));
    ASSERT_TRUE(f.ed.UndoStep());
    expectSameConstruction(f.izd(), before);
    EXPECT_DOUBLE_EQ(f.izd().ProductWidth, before.ProductWidth);
}

TEST(UndoStack, CancelOnlyWithdrawsAPendingStep)
{
    TOrdUndoData undo;
    TIzdData model;
    undo.PushUndo(model, "a");
    undo.Pending = false;
    undo.CancelUndo();
    EXPECT_EQ(undo.Position, 0) << "a finished step is not withdrawn";
    undo.PushUndo(model, "b");
    undo.CancelUndo();
    EXPECT_EQ(undo.Position, 0);
    EXPECT_EQ(undo.NextName(), "a");
    undo.CancelUndo();
    EXPECT_EQ(undo.Position, 0) << "a second cancel does nothing";
}

TEST(UndoStack, RefusedOperationsLeaveTheStackAsItWas)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.divideFillAt(0, 500);
    f.select({f.fillsLeftToRight()[1]});
    f.dialogs.lines.push_back({{500, 400}, {1000, 400}});
    ASSERT_TRUE(f.ed.Divide(false));
    f.divideFillAt(0, 300);
    const int position = f.ed.Undo.Position;
    const QString name = f.ed.Undo.NextName();

    // A move that makes the impost at 300 cross the one at the right.
    f.select({f.bar(etImpost, {300, 0}, {300, 1000})});
    f.dialogs.moves.push_back({400, 0});
    EXPECT_FALSE(f.ed.DragSelection(0, 0, 400, 0));
    EXPECT_EQ(f.messages.shown.value(0), "Перемещение невыполнимо!");
    // A division cancelled in its dialog, a join of bars that do not meet.
    f.select({f.fillsLeftToRight()[0]});
    f.dialogs.cancelDivide = true;
    EXPECT_FALSE(f.ed.Divide(true));
    f.select({f.bar(etImpost, {300, 0}, {300, 1000}), f.bar(etImpost, {500, 0}, {500, 1000})});
    EXPECT_FALSE(f.ed.JoinProfiles());
    EXPECT_NE(f.bar(etImpost, {300, 0}, {300, 1000}), nullptr) << "every point put back";

    EXPECT_EQ(f.ed.Undo.Position, position);
    EXPECT_EQ(f.ed.Undo.NextName(), name);
    EXPECT_FALSE(f.ed.Undo.Pending);
}

TEST(UndoStack, UndoRebuildsFlagsStatusAndModified)
{
    EditorFixture f;
    f.ed.NewFrame(1000, 1000);
    f.ed.MarkSaved();
    f.select({f.ofKind(etFrame).front()});
    ASSERT_TRUE(f.ed.DeleteElements());
    EXPECT_FALSE(f.izd().ContoursClosed);
    EXPECT_TRUE(f.ed.Modified);
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_TRUE(f.izd().ContoursClosed);
    EXPECT_EQ(f.ed.Status(), "");
    EXPECT_FALSE(f.ed.Modified) << "back to the stored state";
    EXPECT_EQ(f.ofKind(etFill).size(), 1u);

    // Stored after a change: undoing it leaves a product that differs from the stored one.
    f.ed.ScaleToSize(2000, 1000);
    f.ed.MarkSaved();
    ASSERT_TRUE(f.ed.UndoStep());
    EXPECT_TRUE(f.ed.Modified);
}

TEST(UndoStack, ErrorInsideTheRebuildPutsTheSnapshotBack)
{
    EditorFixture f;
    ASSERT_TRUE(f.ed.NewFrame(1000, 1000));
    const int elements = f.izd().Elements.count();
    f.select({f.ofKind(etFill).front()});
    f.cat.fail = true;
    EXPECT_THROW(f.ed.Divide(true), UserError);
    EXPECT_EQ(f.izd().Elements.count(), elements) << "no impost half made";
    EXPECT_TRUE(f.ofKind(etImpost).empty());
    EXPECT_FALSE(f.ed.CanUndo());
    EXPECT_FALSE(f.ed.Undo.Pending);
    f.cat.fail = false;
    f.ed.RebuildModel();
    EXPECT_TRUE(f.izd().ContoursClosed);
}

TEST(UndoStack, WindowIsToldOfEveryChangeOfTheStack)
{
    EditorFixture f;
    int calls = 0;
    f.ed.UndoChanged = [&] { ++calls; };
    f.ed.NewFrame(1000, 1000);
    EXPECT_EQ(calls, 0);
    f.ed.ScaleToSize(1200, 1000);
    EXPECT_EQ(calls, 1);
    const int afterPush = calls;
    EXPECT_FALSE(f.ed.Divide(true)); // nothing selected: no step at all
    EXPECT_EQ(calls, afterPush);
    f.select({f.ofKind(etFill).front()});
    f.dialogs.cancelDivide = true;
    EXPECT_FALSE(f.ed.Divide(true));
    f.ed.UndoStep();
    EXPECT_EQ(calls, afterPush + 1);
}
