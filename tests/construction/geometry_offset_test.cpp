// Offsets of points and working lines, intersections of moved lines and circles, and the
// meeting point of two working lines.
#include "construction/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "construction/geometry_elements.h"
#include "platform/user_error.h"

using namespace velaris;
using velaris::fixtures::Arc;
using velaris::fixtures::Straight;

namespace {

void ExpectPoint(std::optional<TRealPoint> actual, TRealPoint expected, double tol = 1e-6)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->X, expected.X, tol);
    EXPECT_NEAR(actual->Y, expected.Y, tol);
}

void ExpectPoint(TRealPoint actual, TRealPoint expected, double tol = 1e-6)
{
    ExpectPoint(std::optional<TRealPoint>(actual), expected, tol);
}

void ExpectUserError(auto action, const char* text)
{
    try {
        action();
        ADD_FAILURE() << "no error raised";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QString::fromUtf8(text));
    }
}

const char* const BadElement = "Элемент задан неправильно";
const char* const ArcsDoNotMatch = "Профили с разным радиусом или разными точками центра не могут быть соединены";

// A window 1000 wide with jambs 1000 high under an arched head of radius 800, drawn
// clockwise: the head's centre lies 1000 − √(800² − 500²) above the sill.
const double HeadCentreY = 1000 - std::sqrt(800.0 * 800 - 500.0 * 500);

} // namespace

TEST(GeometryOffset, OffsetPointOnStraightLines)
{
    struct Case {
        TRealPoint a, b, p;
        double d;
        TRealPoint moved;
    };
    const Case cases[] = {
        {{0, 0}, {1000, 0}, {500, 0}, 60, {500, -60}}, // running right: right is down
        {{0, 0}, {1000, 0}, {500, 0}, -60, {500, 60}},
        {{1000, 0}, {0, 0}, {500, 0}, 60, {500, 60}}, // running left: right is up
        {{0, 0}, {0, 1000}, {0, 300}, 60, {60, 300}}, // up: right is +X
        {{0, 1000}, {0, 0}, {0, 300}, 60, {-60, 300}},
        {{0, 0}, {100, 100}, {50, 50}, std::sqrt(2.0), {51, 49}},
        {{0, 0}, {100, 100}, {0, 100}, std::sqrt(2.0), {51, 49}}, // projected first
        {{0, 0}, {1000, 0.04}, {500, 3}, 10, {500, -9.96}},       // horizontal within eps
        // horizontal within eps but rising or falling by float noise: the side must hold
        {{0, 0}, {1000, 1e-12}, {500, 0}, 60, {500, -60}},
        {{0, 1e-12}, {1000, 0}, {500, 0}, 60, {500, -60}},
        {{1000, 0}, {0, -1e-12}, {500, 0}, 60, {500, 60}},
        {{1000, 0}, {0, 1e-12}, {500, 0}, 60, {500, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.X << ";" << c.a.Y << " -> " << c.b.X << ";" << c.b.Y);
        ExpectPoint(OffsetPoint(Straight(c.a, c.b), c.p, c.d), c.moved, 1e-9);
    }
}

TEST(GeometryOffset, OffsetPointOnArcs)
{
    const TElement cw = Arc({-100, 0}, {100, 0}, 100, true);   // over the top about the origin
    const TElement ccw = Arc({100, 0}, {-100, 0}, 100, false); // the same half, other way
    ExpectPoint(OffsetPoint(cw, {0, 100}, 10), {0, 90});       // clockwise: right is inwards
    ExpectPoint(OffsetPoint(cw, {0, 100}, -10), {0, 110});
    ExpectPoint(OffsetPoint(ccw, {0, 100}, 10), {0, 110}); // counter-clockwise: outwards
    ExpectPoint(OffsetPoint(cw, {60, 80}, 50), {30, 40});
}

TEST(GeometryOffset, OffsetPointFailsOnADegenerateLine)
{
    const TElement point = Straight({5, 5}, {5, 5});
    ExpectUserError([&] { OffsetPoint(point, {0, 0}, 10); }, BadElement);
    // a point at an arc's centre has no direction to move in
    const TElement arc = Arc({-100, 0}, {100, 0}, 100, true);
    ExpectUserError([&] { OffsetPoint(arc, {0, 0}, 10); }, BadElement);
}

TEST(GeometryOffset, OffsetLineAndShiftWorkLine)
{
    TElement bottom = Straight({0, 0}, {1000, 0});
    ShiftWorkLine(bottom, bottom, -60); // to the left of a line running right: up
    ExpectPoint(bottom.Corner1, {0, 60});
    ExpectPoint(bottom.Corner2, {1000, 60});

    // A left-running target measured against a right-running reference: the side is
    // turned so that it is the target's own.
    const TElement target = Straight({1000, 10}, {0, 10});
    const auto [t1, t2] = OffsetLine(target, Straight({0, 0}, {1000, 0}), 5);
    ExpectPoint(t1, {1000, 5});
    ExpectPoint(t2, {0, 5});

    TElement cw = Arc({-100, 0}, {100, 0}, 100, true);
    ShiftWorkLine(cw, cw, 10);
    EXPECT_DOUBLE_EQ(cw.WorkR, 90);
    ExpectPoint(cw.Corner1, {-90, 0});
    ExpectPoint(cw.Corner2, {90, 0});
    TElement ccw = Arc({100, 0}, {-100, 0}, 100, false);
    ShiftWorkLine(ccw, ccw, 10);
    EXPECT_DOUBLE_EQ(ccw.WorkR, 110);
    ExpectPoint(ccw.Corner1, {110, 0});
}

// A line placed along a reference is moved to the right of its own direction, measured
// from the reference's working line, whichever way the reference runs. Impost working line
// (its left face) at x = 610, running up; the sash side is placed 30 to its own left.
TEST(GeometryOffset, ShiftWorkLineAlongAnotherElement)
{
    TElement impost = Straight({650, 0}, {650, 1000});
    ShiftWorkLine(impost, impost, -40);
    ExpectPoint(impost.Corner1, {610, 0});
    struct Case {
        const char* what;
        TRealPoint p1, p2;
        double d, expectX;
    } cases[] = {
        {"sash right of the impost, running with it", {650, 100}, {650, 900}, 50, 660},
        // Right of a line running down is -X: 30 to its left is east of the impost's line,
        // at 640 (not 580, which is the impost's own left).
        {"sash left of the impost, running against it", {650, 900}, {650, 100}, -30, 640},
    };
    for (const Case& c : cases) {
        TElement sash = Straight(c.p1, c.p2);
        ShiftWorkLine(sash, impost, c.d);
        EXPECT_NEAR(sash.Corner1.X, c.expectX, 1e-9) << c.what;
        EXPECT_NEAR(sash.Corner2.X, c.expectX, 1e-9) << c.what;
        EXPECT_NEAR(sash.Corner1.Y, c.p1.Y, 1e-9) << c.what;
        EXPECT_NEAR(sash.Corner2.Y, c.p2.Y, 1e-9) << c.what;
    }
}

// A semicircular sash head on a semicircular impost of radius 500 about (500, 500): the
// impost runs clockwise over the top, its working line 40 out (radius 540); the sash runs
// counter-clockwise against it, placed 30 to its own right (inwards) from that line: at
// radius 510, not 470 (which is measured from the construction radius, inside the impost).
TEST(GeometryOffset, ShiftWorkLineAlongAShiftedArc)
{
    TElement impost = Arc({0, 500}, {1000, 500}, 500, true);
    ShiftWorkLine(impost, impost, -40);
    EXPECT_NEAR(impost.WorkR, 540, 1e-9);
    ExpectPoint(impost.Corner1, {-40, 500});
    ExpectPoint(impost.Corner2, {1040, 500});

    TElement sash = Arc({1000, 500}, {0, 500}, 500, false);
    ExpectPoint(sash.Centre, {500, 500});
    ShiftWorkLine(sash, impost, -30);
    EXPECT_NEAR(sash.WorkR, 510, 1e-9);
    ExpectPoint(sash.Corner1, {1010, 500});
    ExpectPoint(sash.Corner2, {-10, 500});

    // A clockwise line on it is measured from the same working radius.
    TElement inner = Arc({0, 500}, {1000, 500}, 500, true);
    ShiftWorkLine(inner, impost, 30);
    EXPECT_NEAR(inner.WorkR, 510, 1e-9);
    ExpectPoint(inner.Corner1, {-10, 500});
}

TEST(GeometryOffset, OffsetLineRefusesArcsOfAnotherCircle)
{
    const TElement arc = Arc({-100, 0}, {100, 0}, 100, true);
    TElement otherRadius = Arc({-100, 0}, {100, 0}, 120, true);
    TElement otherCentre = arc;
    otherCentre.WorkCentre = {0, 1};
    const TElement line = Straight({0, 0}, {100, 0});
    ExpectUserError([&] { OffsetLine(arc, line, 5); }, ArcsDoNotMatch);
    ExpectUserError([&] { OffsetLine(line, arc, 5); }, ArcsDoNotMatch);
    ExpectUserError([&] { OffsetLine(arc, otherRadius, 5); }, ArcsDoNotMatch);
    ExpectUserError([&] { OffsetLine(arc, otherCentre, 5); }, ArcsDoNotMatch);
    TElement shifted = arc;
    ExpectUserError([&] { ShiftWorkLine(shifted, line, 5); }, ArcsDoNotMatch);
    ExpectPoint(shifted.Corner1, arc.Corner1); // nothing changed
}

TEST(GeometryIntersect, IntersectLines)
{
    struct Case {
        TRealPoint a1, a2;
        double da;
        TRealPoint b1, b2;
        double db;
        bool found;
        TRealPoint p;
    };
    const Case cases[] = {
        {{0, 0}, {1000, 0}, 0, {500, -100}, {500, 900}, 0, true, {500, 0}},
        {{0, 0}, {1000, 0}, 60, {500, -100}, {500, 900}, 30, true, {530, -60}},
        {{0, 0}, {100, 100}, 0, {0, 100}, {100, 0}, 0, true, {50, 50}},
        {{0, 0}, {1000, 0}, 0, {0, 100}, {1000, 100}, 0, false, {}}, // parallel
        {{0, 0}, {1, 0}, 0, {0, 0}, {0, 0.04}, 0, false, {}},        // |det| ≤ 0.05
        {{0, 0}, {1000, 0}, 0, {0, 1}, {1000, -1}, 0, false, {}},    // within 2 mm in Y
        {{0, 0}, {1000, 0}, 0, {0, 3}, {1000, -3}, 0, true, {500, 0}},
        // vertical a: nearness is measured in X
        {{0, 0}, {0, 1000}, 0, {1, 0}, {-1, 1000}, 0, false, {}},
        {{0, 0}, {0, 1000}, 0, {3, 0}, {-3, 1000}, 0, true, {0, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b1.X << ";" << c.b1.Y << " -> " << c.b2.X << ";" << c.b2.Y);
        const auto p = IntersectLines(c.a1, c.a2, c.da, c.b1, c.b2, c.db);
        EXPECT_EQ(p.has_value(), c.found);
        if (c.found)
            ExpectPoint(p, c.p);
    }
}

TEST(GeometryIntersect, IntersectCircles)
{
    const TPointPair two = IntersectCircles({0, 0}, 5, {8, 0}, 5);
    ASSERT_EQ(two.Count, 2);
    ExpectPoint(two.Points[0], {4, 3}); // left of the centre line first
    ExpectPoint(two.Points[1], {4, -3});

    const TPointPair touch = IntersectCircles({0, 0}, 5, {10, 0}, 5);
    ASSERT_EQ(touch.Count, 1);
    ExpectPoint(touch.Points[0], {5, 0});
    // a hair apart by rounding: the guard keeps the tangency
    const TPointPair nearly = IntersectCircles({0, 0}, 5, {10 + 1e-12, 0}, 5);
    ASSERT_EQ(nearly.Count, 1);
    ExpectPoint(nearly.Points[0], {5, 0});

    EXPECT_EQ(IntersectCircles({0, 0}, 5, {11, 0}, 5).Count, 0);
    EXPECT_EQ(IntersectCircles({0, 0}, 5, {0, 0}, 5).Count, 0);
    EXPECT_EQ(IntersectCircles({0, 0}, 10, {1, 0}, 2).Count, 0); // one inside the other
}

TEST(GeometryIntersect, IntersectLineCircle)
{
    const TPointPair two = IntersectLineCircle({0, 0}, 5, {-10, 3}, {10, 3}, 0);
    ASSERT_EQ(two.Count, 2);
    ExpectPoint(two.Points[0], {4, 3}); // ahead along the line first
    ExpectPoint(two.Points[1], {-4, 3});

    const TPointPair moved = IntersectLineCircle({0, 0}, 5, {-10, 0}, {10, 0}, -3); // left = up
    ASSERT_EQ(moved.Count, 2);
    ExpectPoint(moved.Points[0], {4, 3});

    const TPointPair touch = IntersectLineCircle({0, 0}, 5, {-10, 5}, {10, 5}, 0);
    ASSERT_EQ(touch.Count, 1);
    ExpectPoint(touch.Points[0], {0, 5});

    EXPECT_EQ(IntersectLineCircle({0, 0}, 5, {-10, 6}, {10, 6}, 0).Count, 0);
    EXPECT_EQ(IntersectLineCircle({0, 0}, 5, {1, 1}, {1, 1}, 0).Count, 0);
}

TEST(GeometryMeet, StraightCornersAndCollinearFallback)
{
    const TElement jamb = Straight({0, 0}, {0, 1000});
    const TElement sill = Straight({1000, 0}, {0, 0});
    ExpectPoint(MeetPoint(jamb, sill, JointCode(0x21), 60, 60), {60, 60}); // inner corner of the frame
    ExpectPoint(MeetPoint(jamb, sill, JointCode(0x21), 0, 0), {0, 0});

    const TElement left = Straight({0, 0}, {500, 0});
    const TElement right = Straight({500, 0}, {1000, 0});
    ExpectPoint(MeetPoint(left, right, JointCode(0x12), 10, 10), {500, -10}); // collinear, joined end to end
    ExpectPoint(MeetPoint(right, left, JointCode(0x21), 10, 10), {500, -10});
    EXPECT_FALSE(MeetPoint(left, Straight({600, 0}, {1000, 0}), JointCode(0x12), 10, 10));
}

TEST(GeometryMeet, JambMeetsArchedHeadAtBothSprings)
{
    const TElement head = Arc({0, 1000}, {1000, 1000}, 800, true);
    ASSERT_NEAR(head.Centre.Y, HeadCentreY, 1e-9);
    const TElement leftJamb = Straight({0, 0}, {0, 1000});
    const TElement rightJamb = Straight({1000, 1000}, {1000, 0});

    // By compass: the jamb's inner edge x = 60 meets the head's inner edge (radius 740)
    // √(740² − 440²) above the centre — near the spring, not on the far side of the circle.
    const double innerY = HeadCentreY + std::sqrt(740.0 * 740 - 440.0 * 440);
    ExpectPoint(MeetPoint(leftJamb, head, JointCode(0x12), 60, 60), {60, innerY});
    ExpectPoint(MeetPoint(head, leftJamb, JointCode(0x21), 60, 60), {60, innerY});
    ExpectPoint(MeetPoint(head, rightJamb, JointCode(0x12), 60, 60), {940, innerY});
    ExpectPoint(MeetPoint(rightJamb, head, JointCode(0x21), 60, 60), {940, innerY});
    ExpectPoint(MeetPoint(leftJamb, head, JointCode(0x12), 0, 0), {0, 1000});
}

TEST(GeometryMeet, PointedArchApex)
{
    // Two arcs of radius 1000 over a span of 1000, each centred on the other's spring.
    const TElement leftArc = Arc({0, 1000}, {500, 1000 + std::sqrt(750000.0)}, 1000, true);
    const TElement rightArc = Arc({500, 1000 + std::sqrt(750000.0)}, {1000, 1000}, 1000, true);
    ASSERT_NEAR(leftArc.Centre.X, 1000, 1e-9);
    ASSERT_NEAR(rightArc.Centre.X, 0, 1e-9);
    // inner edges (radius 940) meet on the axis, √(940² − 500²) above the springs
    ExpectPoint(MeetPoint(leftArc, rightArc, JointCode(0x12), 60, 60),
                {500, 1000 + std::sqrt(940.0 * 940 - 500.0 * 500)});
}

TEST(GeometryMeet, ArcsOfOneCircleAndMisses)
{
    const TElement upper = Arc({-100, 0}, {100, 0}, 100, true);
    const TElement lower = Arc({100, 0}, {-100, 0}, 100, true);
    ExpectPoint(MeetPoint(upper, lower, JointCode(0x12), 10, 10), {90, 0});
    ExpectPoint(MeetPoint(upper, lower, JointCode(0x21), 10, 10), {-90, 0});

    const TElement far = Straight({500, -50}, {500, 50});
    EXPECT_FALSE(MeetPoint(upper, far, JointCode(0x33), 0, 0));
    EXPECT_FALSE(MeetPoint(far, upper, JointCode(0x33), 0, 0));
    // a crossing names no end: the two candidates are chosen by their order
    const TElement across = Straight({-200, 50}, {200, 50});
    ExpectPoint(MeetPoint(upper, across, JointCode(0x33), 0, 0), {-std::sqrt(7500.0), 50});
}
