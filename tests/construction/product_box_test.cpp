// Tests of the element box and the normalisation of the product box.
#include <gtest/gtest.h>

#include "construction/product_box.h"

using namespace velaris;

namespace {

TElement& addStraight(TIzdData& izd, int kind, TRealPoint p1, TRealPoint p2)
{
    TElement& e = izd.Elements.pushBack();
    e.ElNo = izd.Elements.count();
    e.ElementType = kind;
    e.P1 = e.Corner1 = e.Corner4 = p1;
    e.P2 = e.Corner2 = e.Corner3 = p2;
    return e;
}

} // namespace

TEST(ElementBox, ArcTakesInTheExtremePointsItPasses)
{
    TIzdData izd;
    // A clockwise semicircle from (100, 200) over the top to (300, 200): it passes 90°.
    TElement& head = addStraight(izd, etFrame, {100, 200}, {300, 200});
    head.R = 100;
    head.Centre = {200, 200};
    auto box = ElementBox(izd, head, false);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->Min.Y, 200);
    EXPECT_DOUBLE_EQ(box->Max.Y, 300);
    EXPECT_DOUBLE_EQ(box->Min.X, 100);
    EXPECT_DOUBLE_EQ(box->Max.X, 300);

    // The same ends counter-clockwise run below the centre.
    head.ArcClockw = false;
    box = ElementBox(izd, head, false);
    EXPECT_DOUBLE_EQ(box->Min.Y, 100);
    EXPECT_DOUBLE_EQ(box->Max.Y, 200);

    // Outline of a counter-clockwise arc: its far edge (radius WorkR + Width) is outside.
    head.WorkCentre = head.Centre;
    head.WorkR = 100;
    head.Width = 50;
    head.Corner1 = {300, 200};
    head.Corner2 = {100, 200};
    head.Corner4 = {350, 200};
    head.Corner3 = {50, 200};
    head.ArcClockw = false;
    box = ElementBox(izd, head, true);
    EXPECT_DOUBLE_EQ(box->Max.Y, 350);
    EXPECT_DOUBLE_EQ(box->Min.X, 50);
}

TEST(ElementBox, FillTakesItsGlassOutlineOrNothing)
{
    TIzdData izd;
    TElement& fill = addStraight(izd, etFill, {0, 0}, {0, 0});
    fill.GlassNo = 4;
    EXPECT_FALSE(ElementBox(izd, fill, false)) << "no glass points: no box";

    for (TRealPoint p : {TRealPoint{10, 10}, TRealPoint{10, 50}, TRealPoint{90, 10}}) {
        TGlassPoint& g = izd.GlassPoints.pushBack();
        g.GlassNo = 4;
        g.P = p;
        g.CornPoint = {p.X + 1, p.Y + 1};
    }
    izd.GlassPoints.pushFront().GlassNo = 9; // another glass part does not count
    auto box = ElementBox(izd, fill, false);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->Min.X, 10);
    EXPECT_DOUBLE_EQ(box->Max.X, 90);
    EXPECT_DOUBLE_EQ(box->Max.Y, 50);
    box = ElementBox(izd, fill, true);
    EXPECT_DOUBLE_EQ(box->Min.X, 11);
    EXPECT_DOUBLE_EQ(box->Max.Y, 51);
}

TEST(NormaliseBox, MovesTheWholeProductToTheOrigin)
{
    TIzdData izd;
    const TRealPoint pts[] = {{100, 50}, {100, 1050}, {1100, 1050}, {1100, 50}};
    for (int i = 0; i < 4; ++i)
        addStraight(izd, etFrame, pts[i], pts[(i + 1) % 4]);
    TElement& arc = izd.Elements[1];
    arc.Centre = arc.WorkCentre = {7, 8}; // a straight element's centre is no coordinate
    TGlassPoint& g = izd.GlassPoints.pushBack();
    g.P = {200, 200};
    g.CornPoint = {210, 210};
    g.CenPoint = {5, 5}; // straight side: the centre is not a coordinate and stays
    TJoint& j = izd.Joints.pushBack();
    j.Point1 = {100, 1050};
    j.Point2 = {150, 1050};
    TConstruction& withAxis = izd.Constructions.pushBack();
    withAxis.AxisElem = &izd.Elements[0];
    withAxis.AxisOpposite = {600, 600};
    withAxis.HandlePoint = {700, 700}; // no handle side: not moved

    NormaliseBox(izd, false);
    EXPECT_EQ(izd.MinX, 0);
    EXPECT_EQ(izd.MinY, 0);
    EXPECT_DOUBLE_EQ(izd.ProductWidth, 1000);
    EXPECT_DOUBLE_EQ(izd.ProductHeight, 1000);
    EXPECT_DOUBLE_EQ(izd.Elements[0].P1.X, 0);
    EXPECT_DOUBLE_EQ(izd.Elements[0].P1.Y, 0);
    EXPECT_DOUBLE_EQ(izd.Elements[2].Corner3.X, 1000);
    EXPECT_DOUBLE_EQ(arc.Centre.X, 7);
    EXPECT_DOUBLE_EQ(g.P.X, 100);
    EXPECT_DOUBLE_EQ(g.CornPoint.Y, 160);
    EXPECT_DOUBLE_EQ(g.CenPoint.X, 5);
    EXPECT_DOUBLE_EQ(j.Point2.X, 50);
    EXPECT_DOUBLE_EQ(j.Point2.Y, 1000);
    EXPECT_DOUBLE_EQ(withAxis.AxisOpposite.X, 500);
    EXPECT_DOUBLE_EQ(withAxis.HandlePoint.X, 700);
}

TEST(NormaliseBox, EdgeCases)
{
    // No elements: the box is kept and nothing moves.
    TIzdData empty;
    empty.ProductWidth = 123;
    empty.GlassPoints.pushBack().P = {50, 50};
    NormaliseBox(empty, false);
    EXPECT_EQ(empty.ProductWidth, 123);
    EXPECT_EQ(empty.GlassPoints[0].P.X, 50);

    // Fills only: the box comes from the glass points, not from the origin.
    TIzdData fills;
    TElement& f = addStraight(fills, etFill, {0, 0}, {0, 0});
    f.GlassNo = 1;
    for (TRealPoint p : {TRealPoint{300, 400}, TRealPoint{300, 900}, TRealPoint{800, 400}}) {
        TGlassPoint& g = fills.GlassPoints.pushBack();
        g.GlassNo = 1;
        g.P = p;
    }
    NormaliseBox(fills, false);
    EXPECT_DOUBLE_EQ(fills.ProductWidth, 500);
    EXPECT_DOUBLE_EQ(fills.ProductHeight, 500);
    EXPECT_DOUBLE_EQ(fills.GlassPoints[2].P.X, 500);
    EXPECT_DOUBLE_EQ(fills.GlassPoints[2].P.Y, 0);

    // An arched head contributes the top of its arc.
    TIzdData arch;
    addStraight(arch, etFrame, {0, 0}, {0, 500});
    TElement& head = addStraight(arch, etFrame, {0, 500}, {1000, 500});
    head.R = 500;
    head.Centre = {500, 500};
    addStraight(arch, etFrame, {1000, 500}, {1000, 0});
    addStraight(arch, etFrame, {1000, 0}, {0, 0});
    NormaliseBox(arch, false);
    EXPECT_DOUBLE_EQ(arch.ProductHeight, 1000);
    EXPECT_DOUBLE_EQ(arch.ProductWidth, 1000);
}
