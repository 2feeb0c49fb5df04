// Points, angles, arcs, segment tests and small helpers of the construction plane.
#include "construction/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include "construction/geometry_elements.h"

using namespace velaris;
using velaris::fixtures::Arc;
using velaris::fixtures::Straight;

TEST(GeometryCompare, ToleranceIsABoxOfHalfWidthEps)
{
    struct Case {
        TRealPoint p, q;
        bool same;
    };
    const Case cases[] = {
        {{0, 0}, {0.05, 0.05}, true}, {{0, 0}, {0.05, 0.051}, false},
        {{0, 0}, {-0.05, 0.0}, true}, {{100, 100}, {100.04, 99.96}, true}, // Euclidean 0.057, still the same point
        {{0, 0}, {0.051, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SamePoint(c.p, c.q), c.same) << c.q.X << ";" << c.q.Y;
    EXPECT_TRUE(SameValue(0.0, 0.05));
    EXPECT_FALSE(SameValue(0.0, 0.0501));
    EXPECT_TRUE(LessBy(1.0, 1.06));
    EXPECT_FALSE(LessBy(0.0, 0.05));
    EXPECT_FALSE(LessBy(2.0, 1.0));
}

TEST(GeometryCompare, Distance)
{
    EXPECT_DOUBLE_EQ(Distance({3, 1}, {3, -4}), 5);
    EXPECT_DOUBLE_EQ(Distance({-2, 7}, {4, 7}), 6);
    EXPECT_DOUBLE_EQ(Distance({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(Distance({1, 1}, {1, 1}), 0);
}

TEST(GeometryAngle, DirAngleSnapsToAxesWithinEps)
{
    struct Case {
        TRealPoint b;
        double angle;
    };
    const Case cases[] = {
        {{10, 0.04}, 0},      {{0.04, 10}, 90},  {{-10, 0.04}, 180},
        {{0.04, -10}, 270},   {{0.04, 0.04}, 0}, // within eps of both axes: the horizontal test wins
        {{-0.04, 0.04}, 180}, {{10, 10}, 45},    {{-10, 10}, 135},
        {{-10, -10}, 225},    {{10, -10}, 315},  {{10, -0.06}, 360 - std::atan(0.006) * 180 / M_PI},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DirAngle({0, 0}, c.b), c.angle, 1e-9) << c.b.X << ";" << c.b.Y;
}

TEST(GeometryAngle, TangentAndElementDirection)
{
    // Top of a circle about the origin: clockwise travel runs right, counter-clockwise left.
    EXPECT_DOUBLE_EQ(TangentAngle({0, 0}, {0, 5}, true), 0);
    EXPECT_DOUBLE_EQ(TangentAngle({0, 0}, {0, 5}, false), 180);
    EXPECT_DOUBLE_EQ(TangentAngle({0, 0}, {5, 0}, true), 270);
    EXPECT_DOUBLE_EQ(TangentAngle({0, 0}, {0, -5}, false), 0);
    EXPECT_DOUBLE_EQ(ElemAngle(Straight({0, 1000}, {0, 0})), 270);
    EXPECT_DOUBLE_EQ(ElemAngle(Arc({0, 0}, {10, 0}, 20, true)), 0);
}

TEST(GeometryArc, CentreFollowsSenseAndLength)
{
    struct Case {
        bool clockwise, more180;
        double centreY;
    };
    const double h = std::sqrt(24.0);
    // Chord (−1,0)→(1,0), r = 5: left of the direction is above.
    const Case cases[] = {
        {false, false, h}, // short counter-clockwise: left, above
        {false, true, -h}, // long counter-clockwise: below
        {true, false, -h}, // short clockwise: below
        {true, true, h},   // long clockwise: above
    };
    for (const auto& c : cases) {
        TElement e = Arc({-1, 0}, {1, 0}, 5, c.clockwise, c.more180);
        EXPECT_EQ(e.R, 5);
        EXPECT_NEAR(e.Centre.X, 0, 1e-12);
        EXPECT_NEAR(e.Centre.Y, c.centreY, 1e-12) << c.clockwise << c.more180;
    }
}

TEST(GeometryArc, ChordOfTheDiameterAndLonger)
{
    const auto half = ArcCentre({0, 0}, {10, 0}, 5, true);
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->X, 5, 1e-12);
    EXPECT_NEAR(half->Y, 0, 1e-12);
    EXPECT_FALSE(ArcCentre({0, 0}, {10.001, 0}, 5, true));

    TElement e = Arc({0, 0}, {10.001, 0}, 5, true);
    EXPECT_EQ(e.R, 0); // the element turns straight
    EXPECT_EQ(e.WorkR, 0);
    TElement straight = Straight({0, 0}, {1, 0});
    straight.WorkR = 7;
    MakeArcCentre(straight);
    EXPECT_EQ(straight.WorkR, 0);

    const auto circle = ArcCentre({3, 4}, {3, 4}, 100, true); // full circle through one point
    ASSERT_TRUE(circle);
    EXPECT_DOUBLE_EQ(circle->X, 3);
    EXPECT_DOUBLE_EQ(circle->Y, 104);
}

TEST(GeometryArc, VerticalChords)
{
    // Chord (0,0)→(0,8), r = 5: centre 3 to the left (−X) going up when left.
    struct Case {
        TRealPoint p1, p2;
        bool left;
        double x;
    };
    const Case cases[] = {
        {{0, 0}, {0, 8}, true, -3},
        {{0, 0}, {0, 8}, false, 3},
        {{0, 8}, {0, 0}, true, 3},
        {{0, 8}, {0, 0}, false, -3},
    };
    for (const auto& c : cases) {
        const auto centre = ArcCentre(c.p1, c.p2, 5, c.left);
        ASSERT_TRUE(centre);
        EXPECT_NEAR(centre->X, c.x, 1e-12);
        EXPECT_NEAR(centre->Y, 4, 1e-12);
    }
}

TEST(GeometryArc, NearlyVerticalChordKeepsItsCentre)
{
    // A chord 1000 long whose ends differ in X by splitting noise; r = 600, so the centre
    // lies √(600² − 500²) = 331.662 mm beside the chord's middle (100, 500).
    const double off = std::sqrt(600.0 * 600 - 500.0 * 500);
    for (double noise : {1e-13, -1e-13, 1e-9, 3e-7}) {
        const auto left = ArcCentre({100, 0}, {100 + noise, 1000}, 600, true);
        ASSERT_TRUE(left);
        EXPECT_NEAR(left->X, 100 - off, GeomEps) << noise;
        EXPECT_NEAR(left->Y, 500, GeomEps) << noise;
        const auto right = ArcCentre({100 + noise, 1000}, {100, 0}, 600, true);
        ASSERT_TRUE(right);
        EXPECT_NEAR(right->X, 100 + off, GeomEps) << noise;
    }
}

TEST(GeometryArc, OnArcAcrossTheSeam)
{
    // Circle about the origin, r = 10. ArcParam grows clockwise from the leftmost point.
    EXPECT_DOUBLE_EQ(ArcParam({0, 0}, 10, {-10, 0}), -10);
    EXPECT_DOUBLE_EQ(ArcParam({0, 0}, 10, {10, 0}), 10);
    EXPECT_DOUBLE_EQ(ArcParam({0, 0}, 10, {0, -10}), 20);

    const double s = std::sqrt(50.0);
    const TRealPoint lowLeft{-s, -s}, upLeft{-s, s}, left{-10, 0}, right{10, 0}, top{0, 10}, bottom{0, -10};
    struct Case {
        TRealPoint p1, p2;
        bool clockwise;
        TRealPoint p;
        bool on;
    };
    const Case cases[] = {
        // clockwise from lower left over the seam (leftmost point) to upper left
        {lowLeft, upLeft, true, left, true},
        {lowLeft, upLeft, true, {-9.9, -std::sqrt(100 - 9.9 * 9.9)}, true}, // before the seam
        {lowLeft, upLeft, true, {-9.9, std::sqrt(100 - 9.9 * 9.9)}, true},  // after it
        {lowLeft, upLeft, true, right, false},
        {lowLeft, upLeft, true, top, false},
        // the same arc described counter-clockwise from upper left
        {upLeft, lowLeft, false, left, true},
        {upLeft, lowLeft, false, bottom, false},
        // plain clockwise half over the top
        {left, right, true, top, true},
        {left, right, true, bottom, false},
        {left, right, true, {10, -0.04}, true}, // end within eps
        // counter-clockwise from left to right runs under the circle
        {left, right, false, bottom, true},
        {left, right, false, top, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnArc({0, 0}, c.p1, c.p2, c.p, c.clockwise, 10), c.on)
            << c.p1.X << ";" << c.p1.Y << " -> " << c.p.X << ";" << c.p.Y;
    const TElement e = Arc(left, right, 10, true);
    EXPECT_TRUE(OnElemArc(e, top));
    EXPECT_FALSE(OnElemArc(e, bottom));
}

TEST(GeometrySegment, InExtent)
{
    struct Case {
        TRealPoint a, b, p;
        bool in;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, {50, 0}, true},
        {{100, 0}, {0, 0}, {50, 0}, true},
        {{0, 0}, {100, 0}, {100.04, 0}, true}, // at an end within eps
        {{0, 0}, {100, 0}, {100.2, 0}, false},
        {{0, 0}, {0, 100}, {0, 50}, true},
        {{0, 0}, {0, 100}, {0, -1}, false},
        {{5, 5}, {5, 5}, {5, 6}, false}, // degenerate segment
        {{0, 0}, {100, 100}, {30, 30}, true},
        {{0, 0}, {100, 100}, {130, 130}, false},
        // a bar split off a vertical one: its ends differ in X by noise only
        {{100, 0}, {100 + 1e-13, 1000}, {100, 500}, true},
        {{100, 0}, {100 - 1e-13, 1000}, {100 + 2e-13, 700}, true},
        {{100, 0}, {100 + 1e-13, 1000}, {100, 1200}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InExtent(c.a, c.b, c.p), c.in) << c.a.X << ";" << c.a.Y << " " << c.p.X << ";" << c.p.Y;
}

TEST(GeometrySegment, InBoxWithTolerance)
{
    EXPECT_TRUE(InBox({0, 0}, {10, 5}, {5, 2}));
    EXPECT_TRUE(InBox({10, 5}, {0, 0}, {10.05, -0.05}));
    EXPECT_FALSE(InBox({0, 0}, {10, 5}, {10.06, 2}));
    EXPECT_FALSE(InBox({0, 0}, {10, 5}, {5, 5.06}));
}

TEST(GeometrySegment, Reversed)
{
    struct Case {
        TRealPoint a, b;
        bool reversed;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, false},
        {{10, 0}, {0, 0}, true},
        {{0, 0}, {0, 10}, false},
        {{0, 10}, {0, 0}, true},
        {{0, 0}, {-10, 10}, true},
        {{0, 0}, {10, -10}, false},
        // vertical bars with noise in X keep their sense
        {{100, 0}, {100 - 1e-13, 1000}, false},
        {{100, 1000}, {100 + 1e-13, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reversed(c.a, c.b), c.reversed) << c.a.X << ";" << c.a.Y << " " << c.b.X << ";" << c.b.Y;
}

TEST(GeometryUtil, CeilFloorArcCosMinMax)
{
    struct Case {
        double x;
        int ceil, floor;
    };
    const Case cases[] = {{2.3, 3, 2}, {-2.3, -2, -3}, {4.0, 4, 4}, {-4.0, -4, -4}, {0.0, 0, 0}, {0.5, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Ceil(c.x), c.ceil) << c.x;
        EXPECT_EQ(Floor(c.x), c.floor) << c.x;
    }
    EXPECT_NEAR(ArcCos(0.5), M_PI / 3, 1e-12);
    EXPECT_NEAR(ArcCos(-1), M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(ArcCos(1 + 1e-15), 0); // rounding past 1 gives 0, not NaN
    EXPECT_EQ(MinReal(2, 1), 1);
    EXPECT_EQ(MinReal(1, 2), 1);
    EXPECT_EQ(MaxReal(1, 2), 2);
    EXPECT_EQ(MaxReal(2, 1), 2);
}

TEST(GeometryUtil, BoxAndIntegerPoints)
{
    TRealPoint min{0, 0}, max{0, 0};
    ExtendBox(min, max, {-3, 5});
    ExtendBox(min, max, {2, -1});
    EXPECT_DOUBLE_EQ(min.X, -3);
    EXPECT_DOUBLE_EQ(min.Y, -1);
    EXPECT_DOUBLE_EQ(max.X, 2);
    EXPECT_DOUBLE_EQ(max.Y, 5);

    EXPECT_EQ(RoundPoint({1.5, 2.5}), QPoint(2, 2)); // halves go to the even neighbour
    EXPECT_EQ(RoundPoint({-0.6, 10.49}), QPoint(-1, 10));
    const TRealPoint back = RealPoint(QPoint(7, -3));
    EXPECT_DOUBLE_EQ(back.X, 7);
    EXPECT_DOUBLE_EQ(back.Y, -3);
}

TEST(GeometryUtil, FormatMm)
{
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {1200.0, "1200"},      {1200.5, "1200,5"}, {1200.04, "1200"}, {700.5, "700,5"}, {700, "700"},
        {12345.67, "12345,7"}, {-15.26, "-15,3"},  {0.04, "0"},       {-0.04, "0"},     {0.96, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMm(c.x), QString::fromUtf8(c.text)) << c.x;
}
