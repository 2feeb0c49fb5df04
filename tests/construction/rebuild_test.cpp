// Tests of the rebuild: joints with their codes, angles and connections, trimmed
// outlines, the stability of a second rebuild and the product-emptied question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "construction/contours.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

void expectPoint(TRealPoint p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.X, x, 1e-6) << what;
    EXPECT_NEAR(p.Y, y, 1e-6) << what;
}

// The joint between a and b, seen with a as the first element.
const TJoint* jointBetween(Window& w, const TElement& a, const TElement& b)
{
    for (const TJoint& j : w.izd.Joints)
        if ((j.ElemA == &a && j.ElemB == &b) || (j.ElemA == &b && j.ElemB == &a))
            return &j;
    return nullptr;
}

int nibbleOf(const TJoint& j, const TElement& e)
{
    const bool ofB = j.ElemA != &e;
    return j.Code.pos(ofB) | (j.Code.side(ofB) ? 0x08 : 0);
}

int profileJointCount(Window& w)
{
    int n = 0;
    for (const TJoint& j : w.izd.Joints)
        n += IsProfile(*j.ElemA) ? 1 : 0;
    return n;
}

} // namespace

TEST(JointCodes, SwappingKeepsOverlapsOverlaps)
{
    const struct {
        int code, swapped;
    } cases[] = {{0x21, 0x12}, {0x3B, 0xB3}, {0x13, 0x31}, {0x40, 0x40}, {0x48, 0xC0}, {0xC8, 0xC8}, {0xC0, 0x48}};
    for (const auto& c : cases) {
        EXPECT_EQ(JointCode(c.code).swapped(), JointCode(c.swapped)) << std::hex << c.code;
        EXPECT_EQ(JointCode(c.code).swapped().isOverlap(), JointCode(c.code).isOverlap()) << std::hex << c.code;
    }
}

TEST(Rebuild, MitredSquareFrameHasFourCornerJointsAndInnerCorners)
{
    Window w;
    const auto sides = w.frame(0, 0, 1000, 1000);
    Rebuild(w.izd);

    ASSERT_EQ(profileJointCount(w), 4);
    for (const TJoint& j : w.izd.Joints) {
        if (!IsProfile(*j.ElemA))
            continue;
        EXPECT_TRUE(j.Code.raw() == 0x21 || j.Code.raw() == 0x12) << std::hex << j.Code.raw();
        EXPECT_DOUBLE_EQ(j.Angle, 90);
        EXPECT_EQ(j.ConNo, conFrameMitre);
        EXPECT_TRUE(j.Biss);
        EXPECT_TRUE(j.HasConnection);
        EXPECT_FALSE(j.Changed);
    }
    const TElement& left = *sides[0];
    const TElement& top = *sides[1];
    expectPoint(left.Corner1, 0, 0, "left Corner1");
    expectPoint(left.Corner2, 0, 1000, "left Corner2");
    expectPoint(left.Corner3, 60, 940, "left Corner3");
    expectPoint(left.Corner4, 60, 60, "left Corner4");
    expectPoint(top.Corner1, 0, 1000, "top Corner1");
    expectPoint(top.Corner2, 1000, 1000, "top Corner2");
    expectPoint(top.Corner3, 940, 940, "top Corner3");
    expectPoint(top.Corner4, 60, 940, "top Corner4");
    EXPECT_TRUE(w.izd.ContoursClosed);
    EXPECT_TRUE(ContoursStatus(w.izd).isEmpty());
    EXPECT_DOUBLE_EQ(w.izd.ProductWidth, 1000);
    EXPECT_DOUBLE_EQ(w.izd.ProductHeight, 1000);
    EXPECT_NEAR(w.construction(1).Area, 1.0, 1e-9);
}

TEST(Rebuild, ImpostEndsOnFrameSidesWithoutTrimmingThem)
{
    Window w;
    const auto sides = w.frame(0, 0, 1300, 1400);
    TElement& imp = w.add("IMP", {650, 0}, {650, 1400});
    Rebuild(w.izd);

    const TElement& top = *sides[1];
    const TElement& bottom = *sides[3];
    const TJoint* low = jointBetween(w, imp, bottom);
    const TJoint* high = jointBetween(w, imp, top);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(nibbleOf(*low, imp), 1);
    EXPECT_EQ(nibbleOf(*high, imp), 2);
    // The frame's nibble is 3 with the side bit exactly as SideFlag gives it: the impost
    // lies to the right of the clockwise frame, so there is none.
    EXPECT_EQ(nibbleOf(*low, bottom), SideFlag(imp, bottom, {650, 0}, 1) ? 0x0B : 0x03);
    EXPECT_EQ(nibbleOf(*high, top), SideFlag(imp, top, {650, 1400}, 2) ? 0x0B : 0x03);
    EXPECT_EQ(nibbleOf(*low, bottom), 0x03);
    EXPECT_EQ(low->ConNo, conImpostFrame);
    EXPECT_DOUBLE_EQ(low->Angle, 90);

    // The frame keeps its mitred corners; the impost's working line (its left face)
    // stops on the frame's inner edge, its far edge likewise.
    expectPoint(bottom.Corner1, 1300, 0, "bottom Corner1");
    expectPoint(bottom.Corner2, 0, 0, "bottom Corner2");
    expectPoint(imp.Corner1, 610, 60, "impost Corner1");
    expectPoint(imp.Corner2, 610, 1340, "impost Corner2");
    expectPoint(imp.Corner4, 690, 60, "impost Corner4");
    expectPoint(imp.Corner3, 690, 1340, "impost Corner3");
    EXPECT_TRUE(w.izd.ContoursClosed);
}

TEST(Rebuild, DegenerateElementGoesBeforeAnyCrossing)
{
    Window w;
    w.frame(0, 0, 1000, 1000);
    w.add("IMP", {0, 0}, {0, 0});
    Rebuild(w.izd);
    for (const TElement& e : w.izd.Elements)
        EXPECT_NE(e.ElementType, etImpost);
    EXPECT_EQ(profileJointCount(w), 4);
    EXPECT_TRUE(w.izd.ContoursClosed);
}

TEST(Rebuild, SecondRebuildKeepsEveryConnectionAndLeavesChangedClear)
{
    Window w;
    const auto sides = w.frame(0, 0, 1300, 1400);
    w.add("IMP", {650, 0}, {650, 1400});
    Rebuild(w.izd);

    // The user picks the other mitre for one corner: it survives re-choosing.
    TJoint* corner = const_cast<TJoint*>(jointBetween(w, *sides[0], *sides[1]));
    ASSERT_NE(corner, nullptr);
    corner->ConNo = conFrameMitreAlt;
    corner->Changed = true;
    Rebuild(w.izd);
    EXPECT_EQ(jointBetween(w, *sides[0], *sides[1])->ConNo, conFrameMitreAlt);

    struct Seen {
        const TElement* a;
        const TElement* b;
        int code, conNo;
    };
    std::vector<Seen> before;
    for (const TJoint& j : w.izd.Joints)
        before.push_back({j.ElemA, j.ElemB, j.Code.raw(), j.ConNo});
    std::vector<int> fillNumbers;
    for (const TElement* f : w.fills())
        fillNumbers.push_back(f->ElNo);

    Rebuild(w.izd);
    ASSERT_EQ(w.izd.Joints.size(), before.size());
    for (const TJoint& j : w.izd.Joints) {
        EXPECT_FALSE(j.Changed);
        if (!IsProfile(*j.ElemA))
            continue;
        bool found = false;
        for (const Seen& s : before)
            found = found || (s.a == j.ElemA && s.b == j.ElemB && s.code == j.Code.raw() && s.conNo == j.ConNo);
        EXPECT_TRUE(found) << "joint " << j.ElemA->ElNo << "-" << j.ElemB->ElNo;
    }
    std::vector<int> after;
    for (const TElement* f : w.fills())
        after.push_back(f->ElNo);
    EXPECT_EQ(after, fillNumbers);
}

TEST(Rebuild, ConnectionFoundOnlyInTheOtherOrderExchangesTheElementsOnce)
{
    Window w;
    w.cat.addConnect(20, "RAMA2", "RAMA", 0, 0, 360, 0, true);
    const auto sides = w.frame(0, 0, 1000, 1000);
    sides[0]->Artikl = "RAMA2";
    w.izd.AssignProfileData(*sides[0]);
    Rebuild(w.izd);

    const TJoint* j = jointBetween(w, *sides[0], *sides[1]);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->ConNo, 20);
    EXPECT_EQ(j->ElemA, sides[0]);
    EXPECT_EQ(j->ElemB, sides[1]);
    EXPECT_EQ(j->Code.raw(), 0x12); // left ends at its P2 where the top starts

    Rebuild(w.izd);
    j = jointBetween(w, *sides[0], *sides[1]);
    EXPECT_EQ(j->ElemA, sides[0]);
    EXPECT_EQ(j->Code.raw(), 0x12);
    EXPECT_FALSE(j->Changed);
}

TEST(ChooseConnection, ExchangedOverlapStaysAnOverlap)
{
    Window w;
    w.cat.addConnect(30, "RAMA2", "RAMA", 5, 0, 360, 0, false);
    TElement& a = w.add("RAMA", {0, 0}, {0, 1000});
    TElement& b = w.add("RAMA2", {0, 100}, {0, 900});
    TJoint& j = w.izd.Joints.pushBack();
    j.ElemA = &a;
    j.ElemB = &b;
    j.Code = JointCode(0x48);
    j.Changed = true;
    ChooseConnection(w.izd, j);
    EXPECT_EQ(j.ConNo, 30);
    EXPECT_EQ(j.ElemA, &b);
    EXPECT_TRUE(IsOverlapCode(j.Code));
    EXPECT_EQ(j.Code.raw(), 0xC0); // the side bit now belongs to the second element
}

TEST(Rebuild, UnknownConnectionLeavesTheJointWithout)
{
    Window w;
    w.cat.connects.clear();
    w.frame(0, 0, 1000, 1000);
    Rebuild(w.izd);
    for (const TJoint& j : w.izd.Joints) {
        EXPECT_EQ(j.ConNo, 0);
        EXPECT_FALSE(j.HasConnection);
    }
}

// The working line of a sash side lying along an impost: measured from the impost's
// working line to the right of the sash's own direction, whichever way the impost runs.
TEST(TrimJoint, OverlapPlacesTheSashOnItsOwnSide)
{
    struct Case {
        const char* what;
        TRealPoint impostP1, impostP2, sashP1, sashP2;
        int code;
        double expectX;
    } cases[] = {
        // Impost axis x = 650, its working line (left face) x = 610; Size1 10.
        {"sash right of the impost, same way", {650, 0}, {650, 1000}, {650, 100}, {650, 900}, 0x48, 660},
        {"sash left of the impost, against it", {650, 0}, {650, 1000}, {650, 900}, {650, 100}, 0xC8, 640},
    };
    for (const Case& c : cases) {
        Window w;
        TElement& imp = w.add("IMP", c.impostP1, c.impostP2);
        TElement& sash = w.add("STV", c.sashP1, c.sashP2, 2);
        TJoint j;
        j.ElemA = &sash;
        j.ElemB = &imp;
        j.Code = JointCode(c.code);
        j.Size1 = 10;
        imp.Corner1 = {610, c.impostP1.Y};
        imp.Corner2 = {610, c.impostP2.Y};
        sash.Corner1 = c.sashP1;
        sash.Corner2 = c.sashP2;
        TrimJoint(j);
        EXPECT_NEAR(sash.Corner1.X, c.expectX, 1e-9) << c.what;
        EXPECT_NEAR(sash.Corner2.X, c.expectX, 1e-9) << c.what;
    }
}

// A semicircular sash head lying on a semicircular impost of radius 500 about (500, 500):
// the impost runs clockwise over the top with its outer edge 40 out (radius 540); the
// sash above it runs counter-clockwise against it. With Size1 10 the sash's construction
// line must lie 10 above the impost's axis, at radius 510 (by hand). Measuring from the
// construction radius instead would put it at 470, inside the impost.
TEST(TrimJoint, CounterClockwiseArcKeepsTheShiftOfTheWorkingLine)
{
    Window w;
    TElement& imp = w.add("IMP", {0, 500}, {1000, 500}, 1, 500, true);
    TElement& sash = w.add("STV", {1000, 500}, {0, 500}, 2, 500, false);
    for (TElement* e : {&imp, &sash}) {
        e->Corner1 = e->P1;
        e->Corner2 = e->P2;
        e->WorkR = e->R;
        e->WorkCentre = e->Centre;
    }
    expectPoint(imp.Centre, 500, 500, "impost centre");
    expectPoint(sash.Centre, 500, 500, "sash centre");
    ShiftWorkLine(imp, imp, -imp.SizeB);
    EXPECT_NEAR(imp.WorkR, 540, 1e-9);
    expectPoint(imp.Corner1, -40, 500, "impost outer edge start");

    TJoint j;
    j.ElemA = &sash;
    j.ElemB = &imp;
    j.Code = JointCode(0xC8);
    j.Size1 = 10;
    TrimJoint(j);
    EXPECT_NEAR(sash.WorkR, 510, 1e-9);
    expectPoint(sash.Corner1, 1010, 500, "sash start");
    expectPoint(sash.Corner2, -10, 500, "sash end");
}

TEST(Rebuild, EmptiedProductAsksForANewFrameAfterwardsButNotWhileLoadingOrSilent)
{
    Window w;
    Rebuild(w.izd);
    EXPECT_EQ(w.dialogs.emptiedCalls, 1);

    w.izd.Loading = true;
    Rebuild(w.izd);
    EXPECT_EQ(w.dialogs.emptiedCalls, 1);

    w.izd.Loading = false;
    TRebuildOptions silent;
    silent.Silent = true;
    Rebuild(w.izd, silent);
    EXPECT_EQ(w.dialogs.emptiedCalls, 1);

    w.frame(0, 0, 500, 500);
    Rebuild(w.izd);
    EXPECT_EQ(w.dialogs.emptiedCalls, 1);
}

TEST(Rebuild, ProductIsMovedToTheOrigin)
{
    Window w;
    w.frame(200, 300, 1000, 800);
    Rebuild(w.izd);
    EXPECT_DOUBLE_EQ(w.izd.MinX, 0);
    double minX = 1e9, minY = 1e9;
    for (const TElement& e : w.izd.Elements) {
        minX = std::min({minX, e.P1.X, e.P2.X});
        minY = std::min({minY, e.P1.Y, e.P2.Y});
    }
    EXPECT_DOUBLE_EQ(minX, 0);
    EXPECT_DOUBLE_EQ(minY, 0);
    EXPECT_DOUBLE_EQ(w.izd.ProductWidth, 1000);
    EXPECT_DOUBLE_EQ(w.izd.ProductHeight, 800);
}

TEST(Rebuild, SystemWithoutFillArticleStillDerivesTheProfilesThenReports)
{
    Window w;
    w.cat.sysProf.erase(std::remove_if(w.cat.sysProf.begin(), w.cat.sysProf.end(),
                                       [](const catalogue::SysProfRow& r) { return r.Artikl == "GLASS"; }),
                        w.cat.sysProf.end());
    const auto sides = w.frame(0, 0, 1000, 1000);
    try {
        Rebuild(w.izd);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "В описание системы незаданы элементы данного типа");
    }
    EXPECT_TRUE(w.fills().empty());
    EXPECT_FALSE(w.izd.ContoursClosed);
    expectPoint(sides[0]->Corner3, 60, 940, "far corners are still derived");
    for (const TJoint& j : w.izd.Joints)
        EXPECT_NE(j.ElemA, nullptr);
}

// A diagonal impost from corner to corner: at each of those corners two joints hold the
// frame side's P2 end, the corner joint and the impost's. The outline goes on along the
// frame whatever the order of the joints, so the area is the whole frame's and every
// contour is closed.
TEST(Rebuild, DiagonalImpostFromCornerToCornerKeepsTheFrameOutline)
{
    Window plain;
    plain.frame(0, 0, 1000, 1000);
    Rebuild(plain.izd);
    auto sides = [](Window& w) {
        std::vector<const TElement*> out;
        for (const TElement& e : w.izd.Elements)
            if (e.ElementType == etFrame)
                out.push_back(&e);
        return out;
    };
    for (bool impostFirst : {false, true}) {
        Window w;
        if (impostFirst)
            w.add("IMP", {0, 0}, {1000, 1000});
        w.frame(0, 0, 1000, 1000);
        if (!impostFirst)
            w.add("IMP", {0, 0}, {1000, 1000});
        Rebuild(w.izd);
        const char* what = impostFirst ? "impost listed first" : "impost listed last";
        EXPECT_TRUE(w.izd.ContoursClosed) << what;
        EXPECT_NEAR(w.construction(1).Area, 1.0, 1e-9) << what;
        EXPECT_EQ(w.fills().size(), 2u) << what;
        // The frame's corners are those of the frame alone: the impost trims only itself.
        const auto with = sides(w), without = sides(plain);
        ASSERT_EQ(with.size(), without.size());
        for (std::size_t i = 0; i < with.size(); ++i)
            for (auto corner : {&TElement::Corner1, &TElement::Corner2, &TElement::Corner3, &TElement::Corner4}) {
                EXPECT_NEAR((with[i]->*corner).X, (without[i]->*corner).X, 1e-9) << what << " side " << i;
                EXPECT_NEAR((with[i]->*corner).Y, (without[i]->*corner).Y, 1e-9) << what << " side " << i;
            }
    }
}
