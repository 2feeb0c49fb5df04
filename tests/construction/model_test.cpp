// Tests of the construction model: copies, profile data, new records, numbering,
// joint look-ups, areas, weights and piece centres, on fixtures built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/catalogue.h"
#include "construction/model.h"
#include "construction/model_dialogs.h"
#include "platform/user_error.h"

using namespace velaris;

namespace {

TElement& addElement(TIzdData& izd, int elNo, int kind, const QString& art, TRealPoint p1, TRealPoint p2,
                     int consNo = 1)
{
    TElement& e = izd.Elements.pushBack();
    e.ElNo = elNo;
    e.ElementType = kind;
    e.Artikl = art;
    e.P1 = e.Corner1 = p1;
    e.P2 = e.Corner2 = p2;
    e.ConstNo = consNo;
    return e;
}

TJoint& addJoint(TIzdData& izd, TElement& a, TElement& b, int code, TRealPoint at = {})
{
    TJoint& j = izd.Joints.pushBack();
    j.ElemA = &a;
    j.ElemB = &b;
    j.Code = JointCode(code);
    j.Point1 = at;
    j.Seen = true;
    return j;
}

// A frame of four straight elements running clockwise from the lower-left corner, with
// a corner joint at each element's P2 (code 0x12: A at its P2, B at its P1).
void clockwiseFrame(TIzdData& izd, double w, double h, int consNo = 1, int firstNo = 1)
{
    const TRealPoint pts[] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    std::vector<TElement*> sides;
    for (int i = 0; i < 4; ++i)
        sides.push_back(&addElement(izd, firstNo + i, etFrame, "F1", pts[i], pts[(i + 1) % 4], consNo));
    for (int i = 0; i < 4; ++i)
        addJoint(izd, *sides[i], *sides[(i + 1) % 4], 0x12, pts[(i + 1) % 4]);
}

} // namespace

TEST(ModelCopy, DuplicatesRecordsAndRepointsReferencesByPosition)
{
    TIzdData izd;
    clockwiseFrame(izd, 1000, 1000);
    TElement& fill = addElement(izd, 5, etFill, "G4", {0, 0}, {1000, 1000});
    TElemInsert& ins = izd.Inserts.pushFront();
    ins.Elem = &izd.Elements[2];
    TConstruction& c = izd.NewConstruction();
    c.AxisElem = &izd.Elements[1];
    c.HandleElem = &izd.Elements[3];
    izd.GlazingBars.pushFront().Fill = &fill;
    izd.SysNo = 7;

    TIzdData copy(izd);
    ASSERT_EQ(copy.Elements.size(), 5u);
    ASSERT_EQ(copy.Joints.size(), 4u);
    for (std::size_t i = 0; i < copy.Joints.size(); ++i) {
        EXPECT_EQ(copy.Elements.indexOf(copy.Joints[i].ElemA), izd.Elements.indexOf(izd.Joints[i].ElemA));
        EXPECT_EQ(copy.Elements.indexOf(copy.Joints[i].ElemB), izd.Elements.indexOf(izd.Joints[i].ElemB));
    }
    EXPECT_EQ(copy.Inserts.front().Elem, &copy.Elements[2]);
    EXPECT_EQ(copy.Constructions.front().AxisElem, &copy.Elements[1]);
    EXPECT_EQ(copy.Constructions.front().HandleElem, &copy.Elements[3]);
    EXPECT_EQ(copy.GlazingBars.front().Fill, &copy.Elements[4]);
    EXPECT_EQ(copy.SysNo, 7);

    // The copy is independent: changing or destroying the original leaves it whole.
    izd.Elements[0].P1 = {5, 5};
    izd.clear();
    EXPECT_EQ(copy.Elements[0].P1.X, 0);
    EXPECT_EQ(copy.Joints[0].ElemA->ElNo, 1);

    TIzdData assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Joints[3].ElemB, &assigned.Elements[0]);
}

TEST(ModelProfileData, TakesTheArticleFromAnotherElementOrTheCatalogue)
{
    catalogue::MemoryCatalogue cat;
    catalogue::TypeProfRow& frame = cat.addProfile("F1", etFrame, 60, 0, 12, 1.5);
    frame.Color = 0x123456;
    frame.Thickness = 70;
    TIzdData izd(&cat, nullptr);

    TElement& a = addElement(izd, 1, etNone, "F1", {}, {});
    a.Color = UnknownArticleColor;
    EXPECT_TRUE(izd.AssignProfileData(a));
    EXPECT_EQ(a.ElementType, etFrame);
    EXPECT_EQ(a.Width, 60);
    EXPECT_EQ(a.SizeF, 12);
    EXPECT_EQ(a.Color, 0x123456);
    EXPECT_EQ(a.Thickness, 70);
    EXPECT_EQ(a.Density, 1.5);
    EXPECT_FALSE(izd.AssignProfileData(a)) << "same data again is no change";

    // Another element of the article wins over the catalogue.
    a.Width = 64;
    TElement& b = addElement(izd, 2, etNone, "F1", {}, {});
    EXPECT_TRUE(izd.AssignProfileData(b));
    EXPECT_EQ(b.Width, 64);

    // An unknown article: kind 0, zero sizes, white.
    TElement& c = addElement(izd, 3, etFrame, "NOPE", {}, {});
    c.Width = 10;
    c.Color = 5;
    EXPECT_TRUE(izd.AssignProfileData(c));
    EXPECT_EQ(c.ElementType, etNone);
    EXPECT_EQ(c.Width, 0);
    EXPECT_EQ(c.Color, UnknownArticleColor);
}

TEST(ModelNewElement, NumbersAtTheTopAndChoosesTheDefaultArticle)
{
    catalogue::MemoryCatalogue cat;
    cat.addProfile("F1", etFrame, 60);
    cat.addProfile("F2", etFrame, 70);
    cat.addProfile("I1", etImpost, 80);
    cat.addDefault(3, "F2");
    cat.addDefault(3, "I1");
    HeadlessDialogs dialogs(3);
    TIzdData izd(&cat, &dialogs);

    // No element of the kind and no system yet: the system chooser is asked first.
    TElement& first = izd.NewElement(etImpost);
    EXPECT_EQ(dialogs.systemQuestions, 1);
    EXPECT_EQ(izd.SysNo, 3);
    EXPECT_EQ(first.Artikl, "I1");
    EXPECT_EQ(first.ElNo, 1);

    // The most used article of the kind; on a tie the first met in list order.
    addElement(izd, 9, etFrame, "F1", {}, {});
    addElement(izd, 10, etFrame, "F2", {}, {});
    EXPECT_EQ(izd.DefaultArticle(etFrame), "F1");
    addElement(izd, 11, etFrame, "F2", {}, {});
    TElement& e = izd.NewElement(etFrame);
    EXPECT_EQ(e.Artikl, "F2");
    EXPECT_EQ(e.ElNo, 12);
    EXPECT_EQ(&izd.Elements.front(), &e) << "new elements go to the head";
    EXPECT_TRUE(e.ArcClockw);
    EXPECT_EQ(e.ConstNo, 0);

    const auto before = izd.Elements.size();
    try {
        izd.NewElement(etSash);
        FAIL() << "a kind without an article must fail";
    } catch (const UserError& err) {
        EXPECT_EQ(err.text(), "В описание системы незаданы элементы данного типа");
    }
    EXPECT_EQ(izd.Elements.size(), before);
    EXPECT_EQ(izd.NewElement(etNone).Artikl, "");
}

TEST(ModelNewConstruction, TakesTheLowestFreeNumber)
{
    TIzdData izd;
    EXPECT_EQ(izd.NewConstruction().ConsNo, 1);
    izd.NewConstruction().ConsNo = 3;
    TConstruction& c = izd.NewConstruction();
    EXPECT_EQ(c.ConsNo, 2);
    EXPECT_EQ(&izd.Constructions.front(), &c);
    EXPECT_EQ(c.FurnNo, 0);
    EXPECT_TRUE(c.FixRuch);
    EXPECT_EQ(c.Color, UnknownArticleColor);
    EXPECT_EQ(c.AxisElem, nullptr);
    EXPECT_EQ(izd.NewConstruction().ConsNo, 4);
}

TEST(ModelNumbering, ImpostsThenMullionsThenTheOtherKinds)
{
    TIzdData izd;
    clockwiseFrame(izd, 1000, 1000, 1, 20);
    TElement& fill = addElement(izd, 30, etFill, "G", {}, {});
    TElement& mullion = addElement(izd, 31, etMullion, "M", {}, {});
    TElement& impost = addElement(izd, 32, etImpost, "I", {}, {});
    TElement& sash = addElement(izd, 33, etSash, "S", {}, {});
    TElement& unknown = addElement(izd, 1, etNone, "?", {}, {});
    TJoint& j = addJoint(izd, impost, izd.Elements[0], 0x31);

    izd.NumberElements();
    EXPECT_EQ(impost.ElNo, 1);
    EXPECT_EQ(mullion.ElNo, 2);
    EXPECT_EQ(fill.ElNo, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(izd.Elements[i].ElNo, 4 + i);
    EXPECT_EQ(sash.ElNo, 8);
    // An element without a kind is numbered last instead of keeping a number that
    // another element now carries.
    EXPECT_EQ(unknown.ElNo, 9);
    EXPECT_EQ(j.ElemA->ElNo, 1);
}

TEST(ModelFindJoint, MatchesPositionsSideBitsAndOverlaps)
{
    TIzdData izd;
    TElement& e = addElement(izd, 1, etFrame, "F", {0, 0}, {0, 1000});
    TElement& o = addElement(izd, 2, etImpost, "I", {0, 500}, {1000, 500});
    TJoint& atP2 = addJoint(izd, e, o, 0x12);        // e at its P2
    TJoint& endsOnE = addJoint(izd, o, e, 0x31);     // o ends inside e, no side bit
    TJoint& endsOnESide = addJoint(izd, o, e, 0xB2); // o ends inside e, side bit of e
    TJoint& overlap = addJoint(izd, e, o, 0x40);
    TJoint& overlapSame = addJoint(izd, e, o, 0x48);
    TJoint& unseen = addJoint(izd, e, o, 0x21); // e at its P1, not confirmed
    unseen.Seen = false;

    struct Case {
        int code;
        const TJoint* first;
        const TJoint* second;
    } cases[] = {
        {2, &atP2, nullptr},           {1, nullptr, nullptr},         // the only P1 joint is unseen
        {3, &endsOnE, &endsOnESide},   {0x0B, &endsOnESide, nullptr}, // side bit asked: only joints carrying it
        {0x40, &overlap, nullptr},                                    // e as ElemA without side bit
        {0x48, &overlapSame, nullptr},                                // e as ElemA with its side bit
    };
    for (const Case& c : cases) {
        const TJoint* found = izd.FindJoint(e, JointCode(c.code));
        EXPECT_EQ(found, c.first) << "code " << c.code;
        if (found != nullptr) {
            EXPECT_EQ(izd.FindJoint(e, JointCode(c.code), found), c.second) << "code " << c.code;
        }
    }
    EXPECT_EQ(izd.FindJoint(o, JointAtP1), &atP2) << "o as ElemB, high position 1";
    EXPECT_EQ(izd.FindJoint(o, JointAtP1, &atP2), &endsOnE) << "o as ElemA, low position 1";
    EXPECT_EQ(izd.FindJointOf(o, e), &atP2);
    EXPECT_EQ(izd.FindJointOf(e, e), nullptr);

    izd.DropJoints(o);
    EXPECT_TRUE(izd.Joints.empty());
}

TEST(ModelConstructionArea, TrapezoidsAndArcsFollowTheOutlineSense)
{
    TIzdData izd;
    clockwiseFrame(izd, 1000, 1000);
    EXPECT_NEAR(izd.ConstructionArea(1), 1.0, 1e-12);
    EXPECT_TRUE(izd.ContoursClosed);
    EXPECT_EQ(izd.ConstructionArea(9), 0) << "no frame or sash of that construction";

    // The same frame walked counter-clockwise gives the negative area.
    TIzdData ccw;
    const TRealPoint pts[] = {{0, 0}, {1300, 0}, {1300, 1400}, {0, 1400}};
    std::vector<TElement*> s;
    for (int i = 0; i < 4; ++i)
        s.push_back(&addElement(ccw, i + 1, etFrame, "F", pts[i], pts[(i + 1) % 4]));
    for (int i = 0; i < 4; ++i)
        addJoint(ccw, *s[i], *s[(i + 1) % 4], 0x12);
    EXPECT_NEAR(ccw.ConstructionArea(1), -1.82, 1e-12);

    // A semicircular head of radius 500 over a 1000 × 500 body.
    TIzdData arch;
    TElement& left = addElement(arch, 1, etFrame, "F", {0, 0}, {0, 500});
    TElement& head = addElement(arch, 2, etFrame, "F", {0, 500}, {1000, 500});
    head.R = head.WorkR = 500;
    head.Centre = head.WorkCentre = {500, 500};
    TElement& right = addElement(arch, 3, etFrame, "F", {1000, 500}, {1000, 0});
    TElement& bottom = addElement(arch, 4, etFrame, "F", {1000, 0}, {0, 0});
    addJoint(arch, left, head, 0x12);
    addJoint(arch, head, right, 0x12);
    addJoint(arch, right, bottom, 0x12);
    addJoint(arch, bottom, left, 0x12);
    EXPECT_NEAR(arch.ConstructionArea(1), 0.5 + M_PI * 0.25 / 2, 1e-9);
}

TEST(ModelConstructionArea, BrokenOrReversedContourEndsAndClearsTheFlag)
{
    // A missing joint.
    TIzdData open;
    clockwiseFrame(open, 1000, 1000);
    open.Joints.remove(&open.Joints[2]);
    EXPECT_EQ(open.ConstructionArea(1), 0);
    EXPECT_FALSE(open.ContoursClosed);

    // A reversed right bar: the top bar and it meet at both their P2 ends, so the walk
    // would go back and forth between those two for ever.
    TIzdData reversed;
    TElement& a = addElement(reversed, 1, etFrame, "F", {0, 0}, {0, 1000});
    TElement& b = addElement(reversed, 2, etFrame, "F", {0, 1000}, {1000, 1000});
    TElement& c = addElement(reversed, 3, etFrame, "F", {1000, 0}, {1000, 1000});
    TElement& d = addElement(reversed, 4, etFrame, "F", {1000, 0}, {0, 0});
    addJoint(reversed, a, b, 0x12);
    addJoint(reversed, b, c, 0x22);
    addJoint(reversed, c, d, 0x11);
    addJoint(reversed, d, a, 0x12);
    EXPECT_EQ(reversed.ConstructionArea(1), 0);
    EXPECT_FALSE(reversed.ContoursClosed);
}

TEST(ModelConstructionWeight, FillsAndConstructionsLyingOnTheFrame)
{
    TIzdData izd;
    clockwiseFrame(izd, 1000, 1000);
    // A fill of the frame without glass outline: its glass box, 0.5 m² × 20.
    TElement& fill = addElement(izd, 5, etFill, "G", {}, {}, 1);
    fill.Corner1 = {0, 0};
    fill.Corner3 = {1000, 500};
    fill.Density = 20;
    // A sash (construction 2) lying on the frame, with a triangular glass outline.
    TElement& sash = addElement(izd, 6, etSash, "S", {0, 500}, {0, 1000}, 2);
    addJoint(izd, izd.Elements[0], sash, OverlapCode.raw());
    addJoint(izd, izd.Elements[1], sash, OverlapCode.raw()); // a second overlap of the same sash counts once
    TElement& glass = addElement(izd, 7, etFill, "G", {}, {}, 2);
    glass.GlassNo = 1;
    glass.Density = 10;
    for (TRealPoint p : {TRealPoint{0, 500}, TRealPoint{0, 1000}, TRealPoint{1000, 1000}}) {
        TGlassPoint& g = izd.GlassPoints.pushBack();
        g.GlassNo = 1;
        g.CornPoint = p;
    }
    EXPECT_NEAR(izd.ConstructionWeight(2), 0.25 * 10, 1e-9);
    EXPECT_NEAR(izd.ConstructionWeight(1), 0.5 * 20 + 0.25 * 10, 1e-9);
}

TEST(ModelPieceCentre, AverageOfCornersOrMiddleOfTheArc)
{
    TElement straight;
    straight.Corner1 = {0, 0};
    straight.Corner2 = {0, 1000};
    straight.Corner3 = {60, 940};
    straight.Corner4 = {60, 60};
    TRealPoint c = PieceCentre(straight);
    EXPECT_DOUBLE_EQ(c.X, 30);
    EXPECT_DOUBLE_EQ(c.Y, 500);

    // A clockwise head from the left to the right: the middle is at the top, half a
    // width inside the outer edge.
    TElement arc;
    arc.R = arc.WorkR = 500;
    arc.Width = 60;
    arc.WorkCentre = {500, 500};
    arc.Corner1 = {0, 500};
    arc.Corner2 = {1000, 500};
    arc.ArcClockw = true;
    c = PieceCentre(arc);
    EXPECT_NEAR(c.X, 500, 1e-9);
    EXPECT_NEAR(c.Y, 500 + 470, 1e-9);

    // Counter-clockwise from the right to the left over the top: same middle, outside.
    arc.ArcClockw = false;
    std::swap(arc.Corner1, arc.Corner2);
    c = PieceCentre(arc);
    EXPECT_NEAR(c.X, 500, 1e-9);
    EXPECT_NEAR(c.Y, 500 + 530, 1e-9);
}

TEST(ModelRemoveElement, LeavesNoReferenceBehind)
{
    TIzdData izd;
    clockwiseFrame(izd, 1000, 1000);
    TElement& fill = addElement(izd, 5, etFill, "G", {}, {}, 1);
    fill.GlassNo = 2;
    izd.GlassPoints.pushBack().GlassNo = 2;
    izd.GlassPoints.pushBack().GlassNo = 3;
    izd.GlazingBars.pushBack().Fill = &fill;
    TConstruction& c = izd.NewConstruction();
    TElement& side = izd.Elements[1];
    c.AxisElem = c.HandleElem = &side;
    izd.Inserts.pushBack().Elem = &side;

    izd.RemoveElement(side);
    EXPECT_EQ(izd.Elements.size(), 4u);
    EXPECT_EQ(izd.Joints.size(), 2u);
    EXPECT_TRUE(izd.Inserts.empty());
    EXPECT_EQ(c.AxisElem, nullptr);
    EXPECT_EQ(c.HandleElem, nullptr);
    EXPECT_EQ(izd.Constructions.size(), 1u) << "other elements still belong to construction 1";

    izd.RemoveElement(fill);
    EXPECT_TRUE(izd.GlazingBars.empty());
    ASSERT_EQ(izd.GlassPoints.size(), 1u);
    EXPECT_EQ(izd.GlassPoints[0].GlassNo, 3);
}
