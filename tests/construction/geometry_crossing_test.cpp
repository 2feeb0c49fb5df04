// How two elements meet: position codes, side flags, crossings and overlaps, joint angles
// and the length of a profile piece.
#include "construction/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "construction/model.h"
#include "construction/geometry_elements.h"

using namespace velaris;
using velaris::fixtures::Arc;
using velaris::fixtures::Straight;

namespace {

void ExpectNear(TRealPoint actual, TRealPoint expected, double tol = 1e-6)
{
    EXPECT_NEAR(actual.X, expected.X, tol);
    EXPECT_NEAR(actual.Y, expected.Y, tol);
}

// One expected meeting; Point2 only matters for overlaps.
struct Meet {
    int code;
    TRealPoint p1, p2 = {};
};

void ExpectCrossing(const TElement& a, const TElement& b, std::initializer_list<Meet> expected)
{
    const TCrossing c = ElementCrossing(a, b);
    ASSERT_EQ(c.Count, int(expected.size()));
    int i = 0;
    for (const Meet& m : expected) {
        const TMeeting& got = c.Meetings[i++];
        EXPECT_EQ(got.Code.raw(), m.code) << "meeting " << i << " code 0x" << std::hex << got.Code.raw();
        ExpectNear(got.Point1, m.p1);
        if ((m.code & 0x77) == 0x40)
            ExpectNear(got.Point2, m.p2);
    }
}

const double HeadCentreY = 1000 - std::sqrt(800.0 * 800 - 500.0 * 500);

} // namespace

TEST(GeometryCrossing, PositionOn)
{
    const TElement e = Straight({0, 0}, {100, 0});
    EXPECT_EQ(PositionOn(e, {0.04, -0.05}), 1);
    EXPECT_EQ(PositionOn(e, {100, 0.03}), 2);
    EXPECT_EQ(PositionOn(e, {50, 0}), 3);
    EXPECT_EQ(PositionOn(Straight({7, 7}, {7, 7}), {7, 7}), 1); // P1 is tested first
}

TEST(GeometryCrossing, StraightPointCodes)
{
    const TElement impost = Straight({0, 500}, {1000, 500}, etImpost);
    const TElement jamb = Straight({0, 0}, {0, 1000});
    struct Case {
        const char* what;
        TElement b;
        Meet meet;
    };
    const Case cases[] = {
        // T-joints on a horizontal element running right: its left is above
        {"from the left", Straight({500, 1000}, {500, 500}, etImpost), {0x2B, {500, 500}}},
        {"from the right", Straight({500, 0}, {500, 500}, etImpost), {0x23, {500, 500}}},
        {"starting on the left", Straight({500, 500}, {500, 1000}, etImpost), {0x1B, {500, 500}}},
        {"crossing", Straight({500, 0}, {500, 1000}, etImpost), {0x33, {500, 500}}},
        {"corner", Straight({1000, 500}, {1000, 0}), {0x12, {1000, 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectCrossing(impost, c.b, {c.meet});
    }
    // on a vertical element running up its left is −X
    ExpectCrossing(jamb, Straight({-300, 400}, {0, 400}), {{0x2B, {0, 400}}});
    ExpectCrossing(jamb, Straight({0, 400}, {300, 400}), {{0x13, {0, 400}}});
    // B's nibble gets the flag when A ends inside B
    ExpectCrossing(Straight({500, 1000}, {500, 500}), impost, {{0xB2, {500, 500}}});
}

TEST(GeometryCrossing, StraightMisses)
{
    const TElement impost = Straight({0, 500}, {1000, 500}, etImpost);
    ExpectCrossing(impost, Straight({500, 600}, {500, 1000}), {}); // would meet beyond B
    ExpectCrossing(impost, Straight({1100, 0}, {1100, 1000}), {}); // beyond A
    ExpectCrossing(impost, Straight({0, 600}, {1000, 600}), {});   // parallel
    TElement fill = Straight({500, 0}, {500, 1000}, etFill);
    ExpectCrossing(impost, fill, {});
    fill.ElementType = etMosquitoNet;
    ExpectCrossing(fill, impost, {});
}

TEST(GeometryCrossing, CollinearOverlapsWithinTwoMillimetres)
{
    const TElement a = Straight({0, 0}, {1000, 0});
    const TElement up = Straight({0, 0}, {0, 1000});
    struct Case {
        const char* what;
        TElement a, b;
        std::vector<Meet> meets;
    };
    const std::vector<Case> cases = {
        {"same way 1.9 apart", a, Straight({400, 1.9}, {1400, 1.9}), {{0x48, {400, 1.9}, {1000, 0}}}},
        {"opposite 1.9 apart", a, Straight({1400, 1.9}, {400, 1.9}), {{0x40, {1000, 0}, {400, 1.9}}}},
        {"2.1 apart", a, Straight({400, 2.1}, {1400, 2.1}), {}},
        {"B inside A", a, Straight({200, 0}, {300, 0}), {{0x48, {200, 0}, {300, 0}}}},
        {"A inside B", a, Straight({-100, 0}, {1100, 0}), {{0x48, {0, 0}, {1000, 0}}}},
        {"touching ends", a, Straight({1000, 0}, {2000, 0}), {{0x12, {1000, 0}}}},
        {"apart on one line", a, Straight({1100, 0}, {2000, 0}), {}},
        // vertical elements are measured across in X with the same 2 mm
        {"vertical same way 1.9 apart", up, Straight({1.9, 400}, {1.9, 1400}), {{0x48, {1.9, 400}, {0, 1000}}}},
        {"vertical opposite 1.9 apart", up, Straight({-1.9, 1400}, {-1.9, 400}), {{0x40, {0, 1000}, {-1.9, 400}}}},
        {"vertical 2.1 apart", up, Straight({2.1, 400}, {2.1, 1400}), {}},
        {"vertical with noise in X", up, Straight({1e-13, 200}, {-1e-13, 800}), {{0x48, {0, 200}, {0, 800}}}},
        {"leaning 2 mm off vertical", up, Straight({1, 200}, {-1, 800}), {{0x48, {1, 200}, {-1, 800}}}},
        {"leaning further", up, Straight({2.2, 200}, {-2.2, 800}), {{0x33, {0, 500}}}},
        {"leaning off horizontal", a, Straight({800, -1}, {200, 1}), {{0x40, {800, -1}, {200, 1}}}},
        // coupled frames: the right jamb of one runs down along the left jamb of the next
        {"coupled jambs",
         Straight({1000, 1000}, {1000, 0}),
         Straight({1000, 0}, {1000, 1000}),
         {{0x40, {1000, 0}, {1000, 1000}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCrossing got = ElementCrossing(c.a, c.b);
        ASSERT_EQ(got.Count, int(c.meets.size()));
        for (size_t i = 0; i < c.meets.size(); ++i) {
            EXPECT_EQ(got.Meetings[i].Code.raw(), c.meets[i].code);
            ExpectNear(got.Meetings[i].Point1, c.meets[i].p1);
            if ((c.meets[i].code & 0x77) == 0x40)
                ExpectNear(got.Meetings[i].Point2, c.meets[i].p2);
        }
    }
}

TEST(GeometryCrossing, ArcAndLine)
{
    const TElement head = Arc({0, 1000}, {1000, 1000}, 800, true);
    const double apexY = HeadCentreY + 800;
    // jambs at the springs, a mullion up to the apex from below (inside a clockwise frame:
    // right of the arc, no side flag)
    ExpectCrossing(Straight({0, 0}, {0, 1000}), head, {{0x12, {0, 1000}}});
    ExpectCrossing(head, Straight({1000, 1000}, {1000, 0}), {{0x12, {1000, 1000}}});
    ExpectCrossing(head, Straight({500, 0}, {500, apexY}, etImpost), {{0x23, {500, apexY}}});
    ExpectCrossing(head, Straight({500, 2000}, {500, apexY}, etImpost), {{0x2B, {500, apexY}}});

    // a line through a half circle crosses it twice; the first meeting lies ahead on the line
    const TElement upper = Arc({-100, 0}, {100, 0}, 100, true);
    const double x = std::sqrt(7500.0);
    ExpectCrossing(upper, Straight({-200, 50}, {200, 50}), {{0x33, {x, 50}}, {0x33, {-x, 50}}});
    ExpectCrossing(upper, Straight({-200, -50}, {200, -50}), {}); // only the lower half is met
    // a round frame of one element starting and ending at its lowest point
    const TElement round = Arc({0, -100}, {0, -100}, 100, true);
    ExpectCrossing(round, Straight({-200, 50}, {200, 50}), {{0x33, {x, 50}}, {0x33, {-x, 50}}});
    ExpectCrossing(Straight({-200, -50}, {200, -50}), round, {{0x33, {x, -50}}, {0x33, {-x, -50}}});
    ExpectCrossing(upper, Straight({-200, 150}, {200, 150}), {});
}

TEST(GeometryCrossing, ArchedImpostTakesTheSameSideAsAStraightOne)
{
    // An arched transom springing from the jambs of a rectangular frame at 600 lies inside
    // the frame, to the right of both jambs, like a straight transom at the same height.
    const TElement leftJamb = Straight({0, 0}, {0, 1000});
    const TElement rightJamb = Straight({1000, 1000}, {1000, 0});
    const TElement arched = Arc({0, 600}, {1000, 600}, 800, true);
    const TElement straight = Straight({0, 600}, {1000, 600}, etImpost);
    ExpectCrossing(leftJamb, straight, {{0x13, {0, 600}}});
    ExpectCrossing(leftJamb, arched, {{0x13, {0, 600}}});
    ExpectCrossing(rightJamb, straight, {{0x23, {1000, 600}}});
    ExpectCrossing(rightJamb, arched, {{0x23, {1000, 600}}});
    // bulging downwards it still lies inside; from outside the frame it lies left
    ExpectCrossing(leftJamb, Arc({0, 600}, {1000, 600}, 800, false), {{0x13, {0, 600}}});
    ExpectCrossing(leftJamb, Arc({-1000, 600}, {0, 600}, 800, true), {{0x2B, {0, 600}}});
    // an arc leaving along the line bends towards its centre
    const TElement tangent = Arc({0, 600}, {-100, 700}, 100, false); // centre (-100, 600)
    EXPECT_TRUE(SideFlag(tangent, leftJamb, {0, 600}, 1));
    // an arc ending on an arc carries no side flag
    EXPECT_FALSE(SideFlag(tangent, Arc({0, 0}, {0, 1200}, 600, false), {0, 600}, 1));
}

TEST(GeometryCrossing, ArcsOfTwoCircles)
{
    const double apexY = 1000 + std::sqrt(750000.0);
    const TElement leftArc = Arc({0, 1000}, {500, apexY}, 1000, true);
    const TElement rightArc = Arc({500, apexY}, {1000, 1000}, 1000, true);
    ExpectCrossing(leftArc, rightArc, {{0x12, {500, apexY}}}); // the circles' lower point is off both arcs

    // two arcs crossing each other between their ends, twice
    const TElement upper = Arc({-100, 0}, {100, 0}, 100, true);
    const TElement bowl = Arc({-100, 100}, {100, 100}, 100, false); // lower half about (0, 100)
    const double x = std::sqrt(7500.0);
    const TCrossing c = ElementCrossing(upper, bowl);
    ASSERT_EQ(c.Count, 2);
    for (const TMeeting& m : c.Meetings) {
        EXPECT_EQ(m.Code.raw(), 0x33);
        EXPECT_NEAR(std::fabs(m.Point1.X), x, 1e-9);
        EXPECT_NEAR(m.Point1.Y, 50, 1e-9);
    }
    EXPECT_NE(c.Meetings[0].Point1.X, c.Meetings[1].Point1.X);
    ExpectCrossing(upper, Arc({-100, 300}, {100, 300}, 100, false), {});
}

TEST(GeometryCrossing, ArcsOfOneCircle)
{
    const TElement upper = Arc({-100, 0}, {100, 0}, 100, true);
    const double s = std::sqrt(5000.0);
    // a round frame of two halves touches at both joints
    ExpectCrossing(upper, Arc({100, 0}, {-100, 0}, 100, true), {{0x12, {100, 0}}, {0x21, {-100, 0}}});
    // a quarter following on
    ExpectCrossing(upper, Arc({100, 0}, {0, -100}, 100, true), {{0x12, {100, 0}}});
    // a sash arc lying along part of the frame arc, either way round
    ExpectCrossing(upper, Arc({-s, s}, {s, s}, 100, true), {{0x48, {-s, s}, {s, s}}});
    ExpectCrossing(upper, Arc({s, s}, {-s, s}, 100, false), {{0x40, {s, s}, {-s, s}}});
    // overhanging the frame arc's end
    ExpectCrossing(upper, Arc({s, s}, {s, -s}, 100, true), {{0x48, {s, s}, {100, 0}}});
    // on the other half only
    ExpectCrossing(upper, Arc({s, -s}, {-s, -s}, 100, true), {});
    // a concentric arc of another radius lies apart; within 2 mm it is the same circle
    ExpectCrossing(upper, Arc({-60, 0}, {60, 0}, 60, true), {});
    ExpectCrossing(upper, Arc({-101.9, 0}, {101.9, 0}, 101.9, true), {{0x48, {-100, 0}, {100, 0}}});
}

TEST(GeometryJoint, AngleBetween)
{
    const TElement jamb = Straight({0, 0}, {0, 1000});
    const TElement top = Straight({0, 1000}, {1000, 1000});
    const TElement impost = Straight({0, 500}, {1000, 500});
    const TElement fromAbove = Straight({500, 1000}, {500, 500});
    const TElement fromBelow = Straight({500, 0}, {500, 500});
    struct Case {
        const char* what;
        const TElement& x;
        const TElement& y;
        TRealPoint p;
        double angle;
        bool folded;
    };
    const Case cases[] = {
        {"corner", jamb, top, {0, 1000}, 90, false},
        {"corner seen from the top", top, jamb, {0, 1000}, 270, false},
        {"continuation", Straight({0, 0}, {500, 0}), Straight({500, 0}, {1000, 0}), {500, 0}, 180, false},
        {"T from above", impost, fromAbove, {500, 500}, 90, false},
        {"T from below", impost, fromBelow, {500, 500}, 90, false},
        {"onto the impost from above", fromAbove, impost, {500, 500}, 90, true},
        {"onto the impost from below", fromBelow, impost, {500, 500}, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TMeetAngle a = AngleBetween(c.x, c.y, c.p);
        EXPECT_NEAR(a.Angle, c.angle, 1e-9);
        EXPECT_EQ(a.Folded, c.folded);
    }
    // the arched head leaves the spring at 90 − atan(624.5/500) above the horizontal
    const TElement head = Arc({0, 1000}, {1000, 1000}, 800, true);
    const double rise = std::atan((1000 - HeadCentreY) / 500) * 180 / std::numbers::pi;
    EXPECT_NEAR(AngleBetween(jamb, head, {0, 1000}).Angle, 180 - rise, 1e-9);
}

TEST(GeometryJoint, JointAngle)
{
    TElement jamb = Straight({0, 0}, {0, 1000});
    TElement top = Straight({0, 1000}, {1000, 1000});
    TElement impost = Straight({0, 500}, {1000, 500});
    TElement fromAbove = Straight({500, 1000}, {500, 500});
    TJoint j;
    j.ElemA = &top; // A starts at the point: the angle is taken from B towards A
    j.ElemB = &jamb;
    j.Point1 = {0, 1000};
    j.Code = JointCode(0x21);
    EXPECT_NEAR(JointAngle(j), 90, 1e-9);
    j.Code = OverlapCode;
    EXPECT_EQ(JointAngle(j), 0);
    EXPECT_EQ(JointAngle(jamb, top, {0, 1000}, JointCode(0x48)), 0);
    EXPECT_NEAR(JointAngle(impost, fromAbove, {500, 500}, JointCode(0x2B)), 90, 1e-9);
    // a side joint's angle above 180 is folded; a plain corner's is not
    TElement slanted = Straight({500, 500}, {300, 700});
    EXPECT_NEAR(AngleBetween(impost, slanted, {500, 500}).Angle, 135, 1e-9);
    EXPECT_NEAR(JointAngle(impost, slanted, {500, 500}, JointCode(0x1B)), 135, 1e-9);
    // taken from B towards A when A starts at the point
    EXPECT_NEAR(AngleBetween(top, jamb, {0, 1000}).Angle, 270, 1e-9);
    EXPECT_NEAR(JointAngle(top, jamb, {0, 1000}, JointCode(0x21)), 90, 1e-9);
    // above 180 the angle is folded only for a side flag or a point inside an element
    const TElement outward = Straight({0, 1000}, {-1000, 1000});
    EXPECT_NEAR(JointAngle(jamb, outward, {0, 1000}, JointCode(0x12)), 270, 1e-9);
    EXPECT_NEAR(JointAngle(jamb, outward, {0, 1000}, JointCode(0x1A)), 90, 1e-9);
    EXPECT_NEAR(JointAngle(jamb, outward, {0, 1000}, JointCode(0x33)), 90, 1e-9);
}

TEST(GeometryPiece, StraightPieceLength)
{
    struct Case {
        const char* what;
        TRealPoint c1, c2, c3, c4;
        double length;
    };
    const Case cases[] = {
        {"mitred bar: the outer edge is longest", {0, 0}, {1000, 0}, {940, 60}, {60, 60}, 1000},
        {"far edge reaching beyond the outer edge", {0, 0}, {1000, 0}, {1060, 60}, {-60, 60}, 1120},
        // along (0.6, 0.8): Corner3's foot lies 30 beyond Corner2, Corner4's at Corner1
        {"slanted", {0, 0}, {300, 400}, {358, 394}, {40, -30}, 530},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TElement e = Straight(c.c1, c.c2);
        e.Corner3 = c.c3;
        e.Corner4 = c.c4;
        EXPECT_NEAR(PieceLength(e), c.length, 1e-9);
    }
    TElement fill = Straight({0, 0}, {1000, 0}, etFill);
    EXPECT_EQ(PieceLength(fill), 0);
}

TEST(GeometryPiece, ArcPieceLength)
{
    // a quarter of radius 100 about the origin, the far edge at radius 40
    TElement cw = Arc({0, 100}, {100, 0}, 100, true);
    cw.Corner1 = {0, 100};
    cw.Corner2 = {100, 0};
    cw.Corner4 = {0, 40};
    cw.Corner3 = {40, 0};
    EXPECT_NEAR(PieceLength(cw), 50 * std::numbers::pi, 1e-9);
    cw.Corner4 = {40 * std::cos(95 * std::numbers::pi / 180), 40 * std::sin(95 * std::numbers::pi / 180)};
    EXPECT_NEAR(PieceLength(cw), 95 * std::numbers::pi * 100 / 180, 1e-9); // the larger span counts

    TElement ccw = Arc({100, 0}, {0, 100}, 100, false);
    ccw.Corner1 = {100, 0};
    ccw.Corner2 = {0, 100};
    ccw.Corner4 = {40, 0};
    ccw.Corner3 = {0, 40};
    EXPECT_NEAR(PieceLength(ccw), 50 * std::numbers::pi, 1e-9);

    // a round frame of one element starts and ends at one point: the whole circumference
    TElement circle = Arc({0, 100}, {0, 100}, 100, true);
    circle.WorkCentre = circle.Centre = {0, 0};
    circle.Corner1 = circle.Corner2 = {0, 100};
    circle.Corner3 = circle.Corner4 = {0, 40};
    EXPECT_NEAR(PieceLength(circle), 200 * std::numbers::pi, 1e-9);
}

TEST(GeometryCrossing, QuickRejectionNeverDropsAMeeting)
{
    // Random bars and arcs, many of them touching, nearly collinear or on one circle:
    // every pair that meets must pass the box test that ElementCrossing starts with.
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> coord(0, 400), radius(60, 600), nudge(-2.5, 2.5);
    std::vector<TElement> elements;
    for (int i = 0; i < 150; ++i) {
        TRealPoint p1{coord(random), coord(random)}, p2{coord(random), coord(random)};
        if (i % 3 == 1 && !elements.empty()) // start where an earlier element ends, a little off
            p1 = {elements.back().P2.X + nudge(random), elements.back().P2.Y + nudge(random)};
        if (i % 5 == 2)
            p2 = {p1.X + nudge(random), p2.Y}; // nearly vertical
        if (i % 4 == 3) {
            TElement arc = Arc(p1, p2, radius(random), random() % 2 == 0, random() % 3 == 0);
            if (i % 8 == 7)
                arc = Arc(p1, p1, radius(random), true); // a full circle
            elements.push_back(arc);
        } else {
            elements.push_back(Straight(p1, p2));
        }
    }
    int meetings = 0;
    for (size_t i = 0; i < elements.size(); ++i)
        for (size_t j = 0; j < elements.size(); ++j) {
            if (i == j)
                continue;
            const TCrossing near = CrossingOfNear(elements[i], elements[j]);
            meetings += near.Count;
            if (near.Count > 0) {
                EXPECT_TRUE(MayMeet(elements[i], elements[j])) << i << " " << j;
            }
            EXPECT_EQ(ElementCrossing(elements[i], elements[j]).Count, near.Count) << i << " " << j;
        }
    EXPECT_GT(meetings, 500); // the sample does exercise meetings
}
