// Tests of contours and fills: openings traced between profiles, fill reuse, glass
// outlines and corners, the contours-closed flag, the sash walk and opening axes.
#include <gtest/gtest.h>

#include <QtMath>
#include <algorithm>
#include <set>

#include "construction/contours.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

void expectPoint(TRealPoint p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.X, x, 1e-6) << what;
    EXPECT_NEAR(p.Y, y, 1e-6) << what;
}

// Fills ordered by the lower-left corner of their light box.
std::vector<TElement*> fillsByPosition(Window& w)
{
    auto fills = w.fills();
    std::sort(fills.begin(), fills.end(), [](const TElement* a, const TElement* b) {
        return a->P1.Y != b->P1.Y ? a->P1.Y < b->P1.Y : a->P1.X < b->P1.X;
    });
    return fills;
}

std::vector<const TGlassPoint*> outline(Window& w, int glassNo)
{
    std::vector<const TGlassPoint*> run;
    for (const TGlassPoint& g : w.izd.GlassPoints)
        if (g.GlassNo == glassNo)
            run.push_back(&g);
    return run;
}

} // namespace

TEST(Fills, FrameWithImpostGivesTwoRectanglesMeetingOnTheImpostLine)
{
    Window w;
    w.frame(0, 0, 1300, 1400);
    w.add("IMP", {650, 0}, {650, 1400});
    Rebuild(w.izd);

    const auto fills = fillsByPosition(w);
    ASSERT_EQ(fills.size(), 2u);
    const TElement& left = *fills[0];
    const TElement& right = *fills[1];
    EXPECT_EQ(left.GlassNo, 0);
    EXPECT_EQ(right.GlassNo, 0);
    EXPECT_EQ(left.Artikl, "GLASS");
    EXPECT_EQ(left.ConstNo, 1);
    expectPoint(left.P1, 0, 0, "left light min");
    expectPoint(left.P2, 650, 1400, "left light max");
    expectPoint(right.P1, 650, 0, "right light min");
    expectPoint(right.P2, 1300, 1400, "right light max");
    // Glass 40 into the frame and 20 beyond the impost axis.
    // Size1 puts the glass edge that far from the profile's construction line into the
    // opening: 40 inside the frame's outer edge, 20 either side of the impost axis.
    expectPoint(left.Corner1, 40, 40, "left glass min");
    expectPoint(left.Corner3, 630, 1360, "left glass max");
    expectPoint(right.Corner1, 670, 40, "right glass min");
    expectPoint(right.Corner3, 1260, 1360, "right glass max");
    expectPoint(left.Corner2, 40, 1360, "left Corner2");
    expectPoint(left.Corner4, 630, 40, "left Corner4");

    int fillJoints = 0;
    for (const TJoint& j : w.izd.Joints)
        if (j.ElemA->ElementType == etFill) {
            ++fillJoints;
            EXPECT_TRUE(j.Code == FillAlong || j.Code == FillAgainst);
            EXPECT_TRUE(j.Seen);
            EXPECT_NE(j.ConNo, 0);
        }
    EXPECT_EQ(fillJoints, 8);
    EXPECT_TRUE(w.izd.ContoursClosed);
}

TEST(Fills, ArchedHeadGivesOneFillWithAGlassOutline)
{
    Window w;
    w.construction(1);
    TElement& left = w.add("RAMA", {0, 0}, {0, 500});
    TElement& arc = w.add("RAMA", {0, 500}, {1000, 500}, 1, 500, true);
    w.add("RAMA", {1000, 500}, {1000, 0});
    w.add("RAMA", {1000, 0}, {0, 0});
    Rebuild(w.izd);

    const auto fills = w.fills();
    ASSERT_EQ(fills.size(), 1u);
    const TElement& fill = *fills[0];
    ASSERT_NE(fill.GlassNo, 0);
    const auto run = outline(w, fill.GlassNo);
    ASSERT_EQ(run.size(), 4u);
    const TGlassPoint* head = nullptr;
    for (const TGlassPoint* g : run)
        if (g->R != 0)
            head = g;
    ASSERT_NE(head, nullptr);
    EXPECT_DOUBLE_EQ(head->R, 500);
    expectPoint(head->CenPoint, arc.Centre.X, arc.Centre.Y, "arc vertex centre");
    expectPoint(head->CenPoint, 500, 500, "arc vertex centre");
    EXPECT_EQ(head->Clockw, arc.ArcClockw);
    expectPoint(head->P, 0, 500, "arc vertex");
    // The glass follows the arc 40 inside it: radius 460, meeting the jamb's glass line
    // x = 40 at the height of the centre.
    EXPECT_NEAR(head->R1, 460, 1e-9);
    expectPoint(head->CornPoint, 40, 500, "glass corner at the springing");
    // Light box takes the arc's top, the glass box the glass arc's top.
    expectPoint(fill.P1, 0, 0, "light min");
    expectPoint(fill.P2, 1000, 1000, "light max");
    expectPoint(fill.Corner1, 40, 40, "glass min");
    expectPoint(fill.Corner3, 960, 960, "glass max");
    // The frame's arc piece is 60 deep with its outer edge on the construction line.
    EXPECT_NEAR(arc.WorkR, 500, 1e-9);
    EXPECT_TRUE(w.izd.ContoursClosed);
    EXPECT_EQ(left.ConstNo, fill.ConstNo);

    // A second rebuild keeps the fill and its glass number.
    const int elNo = fill.ElNo, glassNo = fill.GlassNo;
    Rebuild(w.izd);
    ASSERT_EQ(w.fills().size(), 1u);
    EXPECT_EQ(w.fills()[0]->ElNo, elNo);
    EXPECT_EQ(w.fills()[0]->GlassNo, glassNo);
    EXPECT_EQ(outline(w, glassNo).size(), 4u);
}

TEST(Fills, OpenSideLeavesTheContoursOpenAndMakesNoFill)
{
    Window w;
    const auto sides = w.frame(0, 0, 1000, 1000);
    w.izd.RemoveElement(*sides[0]);
    Rebuild(w.izd);
    EXPECT_TRUE(w.fills().empty());
    EXPECT_FALSE(w.izd.ContoursClosed);
    EXPECT_EQ(ContoursStatus(w.izd), "Есть незамкнутые контуры");
    // The unjoined ends still get far corners, one width inside.
    const TElement& top = *sides[1];
    expectPoint(top.Corner4, 0, 940, "top Corner4 at its open end");
}

TEST(Fills, TMeetingGivesEachOpeningItsOwnFill)
{
    // A horizontal impost across the frame and a vertical one from the bottom up to it.
    Window w;
    w.frame(0, 0, 1300, 1400);
    w.add("IMP", {0, 700}, {1300, 700});
    w.add("IMP", {650, 0}, {650, 700});
    Rebuild(w.izd);

    const auto fills = fillsByPosition(w);
    ASSERT_EQ(fills.size(), 3u);
    expectPoint(fills[0]->P1, 0, 0, "lower left");
    expectPoint(fills[0]->P2, 650, 700, "lower left");
    expectPoint(fills[1]->P1, 650, 0, "lower right");
    expectPoint(fills[1]->P2, 1300, 700, "lower right");
    expectPoint(fills[2]->P1, 0, 700, "upper");
    expectPoint(fills[2]->P2, 1300, 1400, "upper");
    for (const TElement* f : fills)
        EXPECT_EQ(f->GlassNo, 0);
    EXPECT_TRUE(w.izd.ContoursClosed);
}

TEST(Fills, ThreeProfilesAtOneCornerTakeTheTightestTurn)
{
    // A diagonal impost from the lower-left to the upper-right corner: three profiles meet
    // at each of those corners; the two triangles get a fill each.
    Window w;
    w.frame(0, 0, 1000, 1000);
    w.add("IMP", {0, 0}, {1000, 1000});
    Rebuild(w.izd);

    const auto fills = w.fills();
    ASSERT_EQ(fills.size(), 2u);
    for (const TElement* f : fills) {
        ASSERT_NE(f->GlassNo, 0);
        EXPECT_EQ(outline(w, f->GlassNo).size(), 3u);
    }
    EXPECT_NE(fills[0]->GlassNo, fills[1]->GlassNo);
    // (The frame's area walk follows the first joint at each P2 and may run onto the
    // diagonal, so the contours flag is not asserted here.)
}

TEST(Fills, MovingAnImpostKeepsBothFillsDeletingItMergesThem)
{
    Window w;
    w.frame(0, 0, 1300, 1400);
    TElement& imp = w.add("IMP", {650, 0}, {650, 1400});
    Rebuild(w.izd);
    std::vector<int> numbers;
    for (TElement* f : w.fills()) {
        // As the element dialog does: a new article and its joints to choose again.
        f->Artikl = "GLASS2";
        w.izd.AssignProfileData(*f);
        for (TJoint* j : w.jointsOf(*f))
            j->Changed = true;
        numbers.push_back(f->ElNo);
    }
    std::sort(numbers.begin(), numbers.end());

    imp.P1.X = imp.P2.X = 500;
    Rebuild(w.izd);
    auto fills = fillsByPosition(w);
    ASSERT_EQ(fills.size(), 2u);
    std::vector<int> after{fills[0]->ElNo, fills[1]->ElNo};
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, numbers);
    for (const TElement* f : fills)
        EXPECT_EQ(f->Artikl, "GLASS2");
    expectPoint(fills[0]->P2, 500, 1400, "left fill follows the impost");
    for (const TJoint& j : w.izd.Joints)
        if (j.ElemA->ElementType == etFill) {
            EXPECT_EQ(j.ConNo, conGlass2Frame + (j.ElemB->ElementType == etImpost ? 1 : 0));
        }

    w.izd.RemoveElement(imp);
    Rebuild(w.izd);
    fills = w.fills();
    ASSERT_EQ(fills.size(), 1u);
    // A new fill takes the fill article the product uses most, and the two old fills
    // still stand when it is made.
    EXPECT_EQ(fills[0]->Artikl, "GLASS2");
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), fills[0]->ElNo), 0);
    expectPoint(fills[0]->P1, 0, 0, "merged");
    expectPoint(fills[0]->P2, 1300, 1400, "merged");
}

TEST(Fills, SashTakesTheOpeningOfTheFrameItLiesOn)
{
    Window w;
    w.frame(0, 0, 1000, 1000);
    const auto sash = w.sash(0, 0, 1000, 1000, 2);
    Rebuild(w.izd);

    const auto fills = w.fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->ConstNo, 2);
    // The sash lies 40 inside the frame's outer edge; the glass 45 further in.
    expectPoint(sash[0]->Corner1, 40, 40, "sash left Corner1");
    expectPoint(sash[0]->Corner2, 40, 960, "sash left Corner2");
    expectPoint(fills[0]->Corner1, 85, 85, "glass min");
    int overlaps = 0;
    for (const TJoint& j : w.izd.Joints)
        if (j.ElemA->ElementType == etSash && j.ElemB->ElementType == etFrame) {
            ++overlaps;
            EXPECT_EQ(j.Code.raw(), 0x48);
            EXPECT_EQ(j.ConNo, conSashFrame);
        }
    EXPECT_EQ(overlaps, 4);
    EXPECT_TRUE(w.izd.ContoursClosed);
    EXPECT_NEAR(w.construction(2).Area, 0.92 * 0.92, 1e-9);
}

TEST(SashWalk, TiltAndTurnFittingGivesTwoConstructionRecords)
{
    Window w;
    addTiltAndTurn(w.cat);
    w.frame(0, 0, 1000, 1000);
    w.sash(0, 0, 1000, 1000, 2);
    w.construction(2).FurnNo = 7;
    Rebuild(w.izd);

    auto sides = WalkSash(w.izd, 2, nullptr);
    ASSERT_TRUE(sides.has_value());
    ASSERT_EQ(sides->size(), 4u);
    for (const TSashSide& s : *sides) {
        // The fittings line lies 10 inside the sash's outer edge, 40 inside the frame's.
        EXPECT_EQ(s.Len, 900);
        EXPECT_EQ(s.Angle, 90);
        EXPECT_EQ(s.Radius, 0);
        EXPECT_FALSE(s.OnMullion);
    }
    EXPECT_TRUE((*sides)[0].Start);
    // Side 1 is the bottom bar, from the lower right corner of its fittings line.
    EXPECT_EQ((*sides)[0].StartX, 950);
    EXPECT_EQ((*sides)[0].StartY, 50);

    AssignAxes(w.izd, w.construction(2), &*sides);
    std::vector<TConstruction*> records;
    for (TConstruction& c : w.izd.Constructions)
        if (c.ConsNo == 2)
            records.push_back(&c);
    ASSERT_EQ(records.size(), 2u);
    std::vector<int> kinds{records[0]->OpenKind & 0x0F, records[1]->OpenKind & 0x0F};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
    EXPECT_EQ(records[0]->OpenKind & 0xF0, records[1]->OpenKind & 0xF0);
    EXPECT_EQ(records[0]->OpenKind & 0xF0, 0x30);
    for (TConstruction* c : records) {
        EXPECT_EQ(c->FurnNo, 7);
        EXPECT_EQ(c->HandleElem, (*sides)[2].Elem); // the top
        EXPECT_NE(c->AxisElem, nullptr);
        EXPECT_LE(c->MaxAl, M_PI / 2 + 1e-12);
    }
    EXPECT_TRUE((*sides)[0].Axis); // tilting about the bottom
    EXPECT_TRUE((*sides)[1].Axis); // turning about the left
    EXPECT_FALSE((*sides)[2].Axis);
    EXPECT_FALSE((*sides)[3].Axis);

    // Assigning again does not pile up records; the marks land on the sash.
    AssignAxes(w.izd, w.construction(2), &*sides);
    int count = 0;
    for (const TConstruction& c : w.izd.Constructions)
        count += c.ConsNo == 2 ? 1 : 0;
    EXPECT_EQ(count, 2);
    PlaceMarks(w.izd);
    const TConstruction& turn =
        *std::find_if(records.begin(), records.end(), [](TConstruction* c) { return (c->OpenKind & 0x0F) == 2; })[0];
    // The turn axis is the left side; across the sash lies the right side's outer edge.
    EXPECT_EQ(turn.AxisElem, (*sides)[1].Elem);
    expectPoint(turn.AxisOpposite, 960, 500, "axis opposite");
}

TEST(SashWalk, BrokenContourKeepsTheStoredFittingAndReportsIt)
{
    Window w;
    addTiltAndTurn(w.cat);
    w.frame(0, 0, 1000, 1000);
    const auto sash = w.sash(0, 0, 1000, 1000, 2);
    TConstruction& c = w.construction(2);
    c.FurnNo = 7;
    c.NeedsAxes = true; // as loaded
    w.izd.RemoveElement(*sash[1]);
    Rebuild(w.izd);

    RecordingMessages messages;
    AssignPendingAxes(w.izd, &messages);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0], "Контур створки не замкнут!");
    EXPECT_TRUE(w.izd.ConstructionErrors);
    EXPECT_FALSE(w.izd.ContoursClosed);
    EXPECT_EQ(w.construction(2).FurnNo, 7);
    EXPECT_EQ(w.construction(2).AxisElem, nullptr);
    EXPECT_EQ(w.construction(2).OpenKind, 0);
    EXPECT_FALSE(w.construction(2).NeedsAxes);
}

TEST(SashWalk, ContourThatNeverComesBackEndsAndFails)
{
    // Joints built by hand: 1 → 2 → 3 → 2 → 3 ... never back to 1.
    Window w;
    TElement& e1 = w.add("STV", {0, 0}, {100, 0}, 5);
    TElement& e2 = w.add("STV", {100, 0}, {100, 100}, 5);
    TElement& e3 = w.add("STV", {100, 100}, {0, 100}, 5);
    for (TElement* e : {&e1, &e2, &e3}) {
        e->Corner1 = e->P1;
        e->Corner2 = e->P2;
    }
    auto joint = [&](TElement& a, TElement& b, int code) {
        TJoint& j = w.izd.Joints.pushBack();
        j.ElemA = &a;
        j.ElemB = &b;
        j.Code = JointCode(code);
        j.Seen = true;
        j.Angle = 90;
    };
    joint(e1, e3, 0x11);
    joint(e1, e2, 0x12);
    joint(e2, e3, 0x12);
    joint(e3, e2, 0x12);
    RecordingMessages messages;
    EXPECT_FALSE(WalkSash(w.izd, 5, &messages).has_value());
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_FALSE(w.izd.ContoursClosed);
}

TEST(SashWalk, FittingTypeMissingFromTheCatalogueLeavesNoAxes)
{
    Window w;
    w.frame(0, 0, 1000, 1000);
    w.sash(0, 0, 1000, 1000, 2);
    w.construction(2).FurnNo = 99;
    Rebuild(w.izd);
    auto sides = WalkSash(w.izd, 2, nullptr);
    ASSERT_TRUE(sides.has_value());
    AssignAxes(w.izd, w.construction(2), &*sides);
    EXPECT_EQ(w.construction(2).FurnNo, 99);
    EXPECT_EQ(w.construction(2).AxisElem, nullptr);
    EXPECT_EQ(w.construction(2).HandleElem, nullptr);
}

TEST(Fills, GridOfSashesGivesOneFillPerSash)
{
    Window w;
    grid(w, 3000, 2400, 3, 4, true);
    Rebuild(w.izd);
    const auto fills = w.fills();
    ASSERT_EQ(fills.size(), 12u);
    std::set<int> constructions;
    for (const TElement* f : fills) {
        EXPECT_EQ(f->GlassNo, 0);
        EXPECT_GE(f->ConstNo, 2);
        constructions.insert(f->ConstNo);
    }
    EXPECT_EQ(constructions.size(), 12u);
    EXPECT_TRUE(w.izd.ContoursClosed);
    for (int consNo = 2; consNo <= 13; ++consNo) {
        const auto sides = WalkSash(w.izd, consNo, nullptr);
        ASSERT_TRUE(sides.has_value()) << consNo;
        EXPECT_EQ(sides->size(), 4u);
    }
    // Stable under a second rebuild.
    std::vector<int> numbers;
    for (const TElement* f : fills)
        numbers.push_back(f->ElNo);
    const std::size_t joints = w.izd.Joints.size();
    Rebuild(w.izd);
    std::vector<int> again;
    for (const TElement* f : w.fills())
        again.push_back(f->ElNo);
    EXPECT_EQ(again, numbers);
    EXPECT_EQ(w.izd.Joints.size(), joints);
    for (const TJoint& j : w.izd.Joints)
        EXPECT_FALSE(j.Changed);
}

TEST(SashWalk, SashSidesOnAMullion)
{
    // Two sashes side by side on a mullion; the left sash's side runs against it.
    Window w;
    addTiltAndTurn(w.cat);
    w.frame(0, 0, 1400, 1400);
    TElement& mullion = w.add("SHT", {700, 0}, {700, 1400});
    w.sash(0, 0, 700, 1400, 2);
    w.sash(700, 0, 700, 1400, 3);
    w.construction(2).FurnNo = 7;
    Rebuild(w.izd);
    EXPECT_EQ(w.fills().size(), 2u);
    EXPECT_TRUE(w.izd.ContoursClosed);
    EXPECT_EQ(mullion.ConstNo, 2); // it lies on the sash whose side carries both side bits

    auto left = WalkSash(w.izd, 2, nullptr);
    auto right = WalkSash(w.izd, 3, nullptr);
    ASSERT_TRUE(left && right);
    auto onMullion = [](const std::vector<TSashSide>& sides) {
        return std::find_if(sides.begin(), sides.end(), [](const TSashSide& s) { return s.OnMullion; });
    };
    ASSERT_NE(onMullion(*left), left->end());
    ASSERT_NE(onMullion(*right), right->end());
    EXPECT_TRUE(onMullion(*left)->MullionAxis);
    EXPECT_FALSE(onMullion(*right)->MullionAxis);
    EXPECT_EQ(std::count_if(left->begin(), left->end(), [](const TSashSide& s) { return s.OnMullion; }), 1);

    AssignAxes(w.izd, w.construction(2), &*left);
    for (const TConstruction& c : w.izd.Constructions)
        if (c.ConsNo == 2) {
            EXPECT_EQ(c.OpenKind & 0x0F, 4);
        }

    // Stable: the mullion now belongs to the sash and the joints stay.
    const std::size_t joints = w.izd.Joints.size();
    Rebuild(w.izd);
    EXPECT_EQ(w.izd.Joints.size(), joints);
    EXPECT_EQ(mullion.ConstNo, 2);
    EXPECT_EQ(w.fills().size(), 2u);
}

TEST(Fills, ChordUnderAnArchMeetsTheArcTwice)
{
    // A semicircular head about (500, 500) and an impost chord whose two ends lie on it.
    Window w;
    w.construction(1);
    w.add("RAMA", {0, 0}, {0, 500});
    TElement& arc = w.add("RAMA", {0, 500}, {1000, 500}, 1, 500, true);
    w.add("RAMA", {1000, 500}, {1000, 0});
    w.add("RAMA", {1000, 0}, {0, 0});
    TElement& chord = w.add("IMP", {100, 800}, {900, 800});
    Rebuild(w.izd);

    std::vector<int> positions;
    for (const TJoint& j : w.izd.Joints)
        if ((j.ElemA == &chord && j.ElemB == &arc) || (j.ElemA == &arc && j.ElemB == &chord))
            positions.push_back(j.Code.pos(j.ElemA != &chord));
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<int>{1, 2}));
    EXPECT_EQ(w.fills().size(), 2u);
    EXPECT_TRUE(w.izd.ContoursClosed);

    const std::size_t joints = w.izd.Joints.size();
    Rebuild(w.izd);
    EXPECT_EQ(w.izd.Joints.size(), joints);
    for (const TJoint& j : w.izd.Joints)
        EXPECT_FALSE(j.Changed);
}

TEST(Nets, NetFollowsTheCornersOfItsOpening)
{
    Window w;
    w.cat.addProfile("NET", etMosquitoNet, 0);
    const auto sides = w.frame(0, 0, 1000, 1000);
    Rebuild(w.izd);

    // As the net command does: trace the opening with fill-type joints and bind them.
    auto opening = TraceOpening(w.izd, *sides[0], sides[0]->P1, 0, true);
    ASSERT_TRUE(opening.has_value());
    ASSERT_EQ(opening->Joints.size(), 4u);
    TElement& net = w.add("NET", {0, 0}, {0, 0});
    net.P2 = {1, 1}; // not degenerate until its box is derived
    for (TJoint* j : opening->Joints) {
        j->ElemA = &net;
        ChooseConnection(w.izd, *j);
        j->Seen = true;
    }

    // Moving the frame moves the net with it; the net joints stay.
    for (TElement* s : sides) {
        s->P1.X *= 1.2;
        s->P2.X *= 1.2;
    }
    Rebuild(w.izd);
    int netJoints = 0;
    for (const TJoint& j : w.izd.Joints)
        netJoints += j.ElemA == &net ? 1 : 0;
    EXPECT_EQ(netJoints, 4);
    expectPoint(net.P1, 0, 0, "net min");
    expectPoint(net.P2, 1200, 1000, "net max");
    EXPECT_EQ(w.fills().size(), 1u);
}

// A loaded product's net joints come from their rows marked changed, with the stored
// connection number and nothing else: the rebuild chooses their connections again,
// like a fill's, and a second rebuild keeps them.
TEST(Nets, LoadedNetJointsGetTheirConnections)
{
    Window w;
    w.cat.addProfile("NET", etMosquitoNet, 0);
    constexpr int conNetFrame = 77;
    for (int outS : {0, 1})
        w.cat.addConnect(conNetFrame, "NET", "RAMA", 15, 0, 360, outS, false);
    const auto sides = w.frame(0, 0, 1000, 1000);
    Rebuild(w.izd);
    auto opening = TraceOpening(w.izd, *sides[0], sides[0]->P1, 0, true);
    ASSERT_TRUE(opening.has_value());
    TElement& net = w.add("NET", {0, 0}, {1, 1});
    for (TJoint* j : opening->Joints) {
        j->ElemA = &net;
        j->Seen = true;
        // As read from its row.
        j->ConNo = conNetFrame;
        j->Size1 = 0;
        j->HasConnection = false;
        j->Changed = true;
    }
    for (int pass = 1; pass <= 2; ++pass) {
        Rebuild(w.izd);
        int netJoints = 0;
        for (const TJoint& j : w.izd.Joints) {
            if (j.ElemA != &net)
                continue;
            ++netJoints;
            EXPECT_TRUE(j.HasConnection) << "rebuild " << pass;
            EXPECT_EQ(j.ConNo, conNetFrame) << "rebuild " << pass;
            EXPECT_DOUBLE_EQ(j.Size1, 15) << "rebuild " << pass;
            EXPECT_FALSE(j.Changed) << "rebuild " << pass;
        }
        EXPECT_EQ(netJoints, 4) << "rebuild " << pass;
    }
}

TEST(SashWalk, ArchedSashHeadHasItsFittingsRadiusAndLength)
{
    Window w;
    archedSashInArchedFrame(w);
    Rebuild(w.izd);
    ASSERT_EQ(w.fills().size(), 1u);
    EXPECT_EQ(w.fills()[0]->ConstNo, 2);
    EXPECT_TRUE(w.izd.ContoursClosed);

    const auto sides = WalkSash(w.izd, 2, nullptr);
    ASSERT_TRUE(sides.has_value());
    ASSERT_EQ(sides->size(), 4u);
    const auto head = std::find_if(sides->begin(), sides->end(), [](const TSashSide& s) { return s.Radius != 0; });
    ASSERT_NE(head, sides->end());
    // The sash's outer edge lies 40 inside the frame's (radius 460); its fittings line
    // another 10 in: radius 450, a half circle from (50, 500) to (950, 500).
    EXPECT_NEAR(head->Elem->WorkR, 460, 1e-9);
    EXPECT_EQ(head->Radius, 450);
    EXPECT_EQ(head->Len, 1414);
    EXPECT_TRUE(head->Clockw);
}

TEST(Fills, RoundWindowIsOneFullCircle)
{
    Window w;
    w.construction(1);
    TElement& circle = w.add("RAMA", {0, 500}, {0, 500}, 1, 500, true);
    Rebuild(w.izd);
    expectPoint(circle.Centre, 500, 500, "centre");
    const auto fills = w.fills();
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_NE(fills[0]->GlassNo, 0);
    expectPoint(fills[0]->P1, 0, 0, "light min");
    expectPoint(fills[0]->P2, 1000, 1000, "light max");
    expectPoint(fills[0]->Corner1, 40, 40, "glass min");
    expectPoint(fills[0]->Corner3, 960, 960, "glass max");
    EXPECT_TRUE(w.izd.ContoursClosed);
    EXPECT_NEAR(w.construction(1).Area, M_PI * 0.25, 1e-9);
}

TEST(Fills, ImpostInsideASashDividesItsOpening)
{
    Window w;
    w.frame(0, 0, 1000, 1400);
    w.sash(0, 0, 1000, 1400, 2);
    TElement& imp = w.add("IMP", {0, 700}, {1000, 700}, 2);
    w.cat.addConnect(40, "IMP", "STV", 0, 0, 360, 0, false);
    Rebuild(w.izd);
    const auto fills = fillsByPosition(w);
    ASSERT_EQ(fills.size(), 2u);
    for (const TElement* f : fills)
        EXPECT_EQ(f->ConstNo, 2);
    expectPoint(fills[0]->P2, 1000, 700, "lower opening");
    expectPoint(fills[1]->P1, 0, 700, "upper opening");
    // The impost ends on the sash's outer edge moved by the connection's Size1 (0).
    EXPECT_NEAR(imp.Corner1.X, 40, 1e-9);
    EXPECT_NEAR(imp.Corner2.X, 960, 1e-9);
    EXPECT_TRUE(w.izd.ContoursClosed);
}

TEST(Fills, FillWhoseGlassOutlineIsMissingGoes)
{
    Window w;
    TElement& fill = w.add("GLASS", {0, 0}, {100, 100});
    fill.GlassNo = 7;
    EXPECT_FALSE(GlassCorners(w.izd, fill));
    EXPECT_TRUE(w.fills().empty());
    EXPECT_FALSE(w.izd.ContoursClosed);
}
