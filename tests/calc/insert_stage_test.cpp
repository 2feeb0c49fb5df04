// Inserts, reinforcement, glass and beads: the length rule, the area rule of a
// rectangular and a shaped glass, counted fasteners, and the automatic insert choice.
#include <gtest/gtest.h>

#include "calc/insert_choice.h"
#include "calc/insert_stage.h"
#include "calc_fixture.h"

#include <QStringList>
#include <map>
#include <cmath>
#include <numbers>

using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

struct Recorder : CalcReporter {
    QStringList messages;
    void message(const QString& t) override { messages << t; }
};

VklSpecRow lengthRow(int vklNo, const char* art, double size1, double ratio, double qty = 1)
{
    VklSpecRow r;
    r.VklNo = vklNo;
    r.Artikl = QString::fromLatin1(art);
    r.MaxLen = 30000;
    r.Size1 = size1;
    r.Ratio = ratio;
    r.Qty = qty;
    return r;
}

void addGlass(CalcProduct& p, int glassNo, const std::vector<QPointF>& pts)
{
    for (const QPointF& q : pts) {
        CalcGlassPoint g;
        g.GlassNo = glassNo;
        g.P = q;
        g.CornPoint = q;
        p.glassPoints.push_back(g);
    }
}

int addFill(CalcProduct& p, int elNo, const char* art, int glassNo, QPointF lo, QPointF hi)
{
    CalcElement e;
    e.ElNo = elNo;
    e.ConstNo = 1;
    e.Artikl = QString::fromLatin1(art);
    e.ElementType = 1;
    e.GlassNo = glassNo;
    e.Corner1 = lo;
    e.Corner3 = hi;
    e.Corner2 = QPointF(lo.x(), hi.y());
    e.Corner4 = QPointF(hi.x(), lo.y());
    p.elements.push_back(e);
    return int(p.elements.size()) - 1;
}

std::vector<TSpecLine> expand(CalcProduct& p, CalcCatalogue& cat)
{
    CalcReporter r;
    CalcRun run(p, cat, r);
    CalcInserts(run);
    return {run.spec.lines().rbegin(), run.spec.lines().rend()};
}

} // namespace

TEST(InsertStage, ReinforcementAndCountedScrewsAlongAProfile)
{
    CalcCatalogue cat;
    cat.putArticle({"STEEL", "Армирование", 5, 1, 2, 0, 0, 0});
    cat.putArticle({"SCREW", "Саморез", 9, 0, 1, 0, 0, 0});
    cat.putVklSpec(lengthRow(7, "STEEL", 20, 1));
    cat.putVklSpec(lengthRow(7, "SCREW", 20, 1, 0.005));
    CalcProduct p = rectangularFrame(1500, 1500, "FR", 70, 1, true);
    for (int e = 0; e < 4; ++e)
        p.inserts.push_back({e, 7, false});
    const auto lines = expand(p, cat);
    int steel = 0;
    for (const auto& l : lines) {
        if (l.Artikl == "STEEL") {
            ++steel;
            EXPECT_EQ(l.Len, 1480);
            EXPECT_EQ(l.Qty, 1);
        } else {
            EXPECT_EQ(l.Artikl, "SCREW");
            EXPECT_EQ(l.Qty, 4 * 7); // floor(1480 × 0.005) per bar, summed
            EXPECT_EQ(l.Len, 0);
        }
    }
    EXPECT_EQ(steel, 4); // one piece per element, all expanded in one pass
}

TEST(InsertStage, RectangularGlassAreaAndBeadsOnUpwardSidesOnly)
{
    CalcCatalogue cat;
    cat.putArticle({"GLASS", "Стеклопакет", 1, 0, 4, 0, 0, 0});
    cat.putArticle({"BEAD", "Штапик", 6, 1, 2, 0, 0, 0});
    cat.putVklSpec(lengthRow(9, "GLASS", 0, 0.001));
    VklSpecRow bead = lengthRow(9, "BEAD", 0, 0.001);
    bead.MinAlp = 80;
    bead.MaxAlp = 100;
    cat.putVklSpec(bead);
    CalcProduct p;
    p.constructions.push_back({});
    p.constructions[0].ConsNo = 1;
    // Glass outline 1000 × 500 walked clockwise: up the left side first.
    addGlass(p, 4, {{0, 0}, {0, 500}, {1000, 500}, {1000, 0}});
    const int f = addFill(p, 12, "GLASS", 4, {0, 0}, {1000, 500});
    p.inserts.push_back({f, 9, false});
    const auto lines = expand(p, cat);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Artikl, "GLASS");
    EXPECT_DOUBLE_EQ(lines[0].Sqr, 0.5);
    EXPECT_EQ(lines[0].GlassNo, 4);
    EXPECT_EQ(lines[0].ElemNo, 12);
    EXPECT_EQ(lines[1].Artikl, "BEAD");
    EXPECT_DOUBLE_EQ(lines[1].Len, 0.5); // only the left side runs at 90°
    EXPECT_EQ(lines[1].Qty, 1);
}

TEST(InsertStage, ShapedGlassAreaCountsTheArc)
{
    // A 1000 wide glass with a half-circle top of radius 500 over a 500 high rectangle.
    CalcProduct p;
    CalcGlassPoint pts[4];
    const QPointF v[] = {{0, 0}, {0, 500}, {1000, 500}, {1000, 0}};
    for (int i = 0; i < 4; ++i) {
        pts[i].GlassNo = 1;
        pts[i].P = pts[i].CornPoint = v[i];
        p.glassPoints.push_back(pts[i]);
    }
    p.glassPoints[1].R = p.glassPoints[1].R1 = 500;
    p.glassPoints[1].CenPoint = QPointF(500, 500);
    p.glassPoints[1].Clockw = true;
    const double expected = 1000 * 500 + std::numbers::pi * 500 * 500 / 2;
    EXPECT_NEAR(glassArea(p, 1), expected, 1e-6);
    // A flat arc (centre below the chord) adds only its segment.
    p.glassPoints[1].R = p.glassPoints[1].R1 = 1000;
    p.glassPoints[1].CenPoint = QPointF(500, 500 - std::sqrt(1000.0 * 1000 - 500 * 500));
    const double theta = 2 * std::asin(0.5);
    EXPECT_NEAR(glassArea(p, 1), 500000 + 1000.0 * 1000 / 2 * (theta - std::sin(theta)), 1e-6);
}

TEST(InsertStage, PanelWithoutGlassOutlinePutsTheLargerSideFirst)
{
    CalcCatalogue cat;
    cat.putArticle({"PANEL", "Сэндвич", 1, 0, 4, 0, 0, 0});
    cat.putVklSpec(lengthRow(3, "PANEL", 0, 1));
    CalcProduct p;
    p.constructions.push_back({});
    p.constructions[0].ConsNo = 1;
    const int f = addFill(p, 5, "PANEL", 0, {0, 0}, {400, 900});
    p.inserts.push_back({f, 3, false});
    const auto lines = expand(p, cat);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Len, 900);
    EXPECT_EQ(lines[0].Width, 400);
    EXPECT_EQ(lines[0].Sqr, 900 * 400);
}

TEST(InsertChoice, EqualBarsShareTheChoiceAndImpostsNeedFastening)
{
    CalcCatalogue cat;
    VkladkaRow loose{1, "FR", 1, 0, 0, 3000, 100, 1000, 0, 1, 0, 360, 0};
    VkladkaRow fastening{2, "FR", 2, 0, 0, 3000, 100, 1000, 1, 1, 0, 360, 0};
    cat.putVkladka(loose);
    cat.putVkladka(fastening);
    CalcProduct p = rectangularFrame(1000, 1000, "FR", 70, 1, true);
    // An impost ends on the bottom bar (position 3 there): that bar needs fastening.
    addJoint(p, 3, 0, 0x13, 90, 5, false, {500, 0});
    p.joints.back().ElemA = 3;
    Recorder rec;
    ASSERT_TRUE(ChooseInserts(p, cat, rec));
    EXPECT_TRUE(rec.messages.isEmpty());
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(p.insertOf(e)->VklNo, 1) << e;
    EXPECT_EQ(p.insertOf(3)->VklNo, 2);
}

TEST(InsertChoice, FixedChoiceNoLongerAllowedFallsBackAndLosesItsMark)
{
    CalcCatalogue cat;
    cat.putVkladka({1, "FR", 1, 0, 0, 3000, 100, 1000, 0, 1, 0, 360, 0});
    cat.putVkladka({2, "FR", 2, 0, 0, 1200, 100, 1000, 0, 1, 0, 360, 0}); // too short for 1400
    CalcProduct p = rectangularFrame(1000, 1400, "FR", 70, 1, true);
    p.inserts.push_back({0, 2, true});
    Recorder rec;
    ChooseInserts(p, cat, rec);
    EXPECT_EQ(p.insertOf(0)->VklNo, 1);
    EXPECT_FALSE(p.insertOf(0)->Fixed);
    EXPECT_EQ(p.insertOf(1)->VklNo, 1);
}

TEST(InsertChoice, MissingTypeIsReportedWithLengthAndAngle)
{
    CalcCatalogue cat;
    CalcProduct p = rectangularFrame(1000, 1234.5, "FR", 70, 1, true);
    Recorder rec;
    ChooseInserts(p, cat, rec);
    ASSERT_FALSE(rec.messages.isEmpty());
    EXPECT_EQ(rec.messages[0], "Не определена вставка для FR, длина=1234,5мм, угол к горизонтали=90°");
    EXPECT_EQ(p.insertOf(0)->VklNo, -1);
}

// The glazing-bar article RS-18 (18 mm wide, cut from bars) with a 4 mm fit deduction.
CalcCatalogue glazingBarCatalogue()
{
    CalcCatalogue cat;
    cat.putArticle({"RS-18", "Раскладка", 14, 1, 2, 18, 0, 0});
    cat.putVkladka({14, "RS-18", 1, 0, 0, 6000, 100, 1000, 1, 1, 0, 360, 0});
    cat.putVklSpec(lengthRow(14, "RS-18", 4, 0.001));
    return cat;
}

// Construction 1 holding one glass fill, element number 3, with the given outline.
CalcProduct oneFill(const std::vector<QPointF>& glass)
{
    CalcProduct p;
    p.constructions.push_back({});
    p.constructions[0].ConsNo = 1;
    addGlass(p, 1, glass);
    QPointF hi;
    for (const QPointF& q : glass)
        hi = QPointF(std::max(hi.x(), q.x()), std::max(hi.y(), q.y()));
    addFill(p, 3, "GLASS", 1, {0, 0}, hi);
    return p;
}

// Pieces by length (m) → count; every piece a detailed line of the fill with no width or angles.
std::map<double, double> barPieces(CalcProduct& p, CalcCatalogue& cat, int fill, double fieldsAcross,
                                   double fieldsUp)
{
    CalcGlazingBar bar;
    bar.Artikl = "RS-18";
    bar.Fill = fill;
    bar.X2 = fieldsAcross;
    bar.Y2 = fieldsUp;
    p.glazingBars.push_back(bar);
    CalcReporter r;
    CalcRun run(p, cat, r);
    CalcGlazingBars(run);
    std::map<double, double> pieces;
    for (const auto& l : run.spec.lines()) {
        EXPECT_EQ(l.Artikl, "RS-18");
        EXPECT_EQ(l.ElemNo, 3);
        EXPECT_EQ(l.ConsNo, 1);
        EXPECT_EQ(l.Width, 0);
        EXPECT_EQ(l.Alp1, 0);
        EXPECT_EQ(l.Alp2, 0);
        pieces[l.Len] += l.Qty;
    }
    return pieces;
}

TEST(GlazingBars, BarsAreCutAtTheirCrossingsAndStopAtTheCrossingBarsFace)
{
    // Glass 1000 × 600, three fields across and two up: pitch 1000 / 3 across, 600 / 2 up,
    // margins 0, so two upright bars at x = 333.33 and 666.67 and one cross bar at y = 300
    // (the lines at x = 0 and y = 600 lie on the far edges and carry no bar).
    // Uprights: cut by the cross bar, each half runs from the glass edge to the cross bar's
    //   face, 300 − 18 / 2 = 291, less the 4 mm deduction (2 per end): 287 → 0.287 m, 4 pieces.
    // Cross bar: cut by both uprights into three pieces:
    //   outer ones 333.33 − 9 = 324.33 − 4 = 320.33 → 0.3203 m, 2 pieces;
    //   middle one 333.33 − 18 = 315.33 − 4 = 311.33 → 0.3113 m, 1 piece.
    // Together 4 × 287 + 2 × 320.33 + 311.33 = 2100 mm = 2 × 600 + 1000 − 2 × 18 − 7 × 4.
    CalcCatalogue cat = glazingBarCatalogue();
    CalcProduct p = oneFill({{0, 0}, {0, 600}, {1000, 600}, {1000, 0}});
    const int f = 0;
    EXPECT_EQ(barPieces(p, cat, f, 3, 2), (std::map<double, double>{{0.287, 4}, {0.3113, 1}, {0.3203, 2}}));
}

TEST(GlazingBars, UprightsUnderASlantedTopReachTheLongPointOfTheirStrip)
{
    // Glass 1000 wide, 600 high on the left and 800 on the right: top rises 0.2 per mm.
    // Two fields up across the full height 800: the cross bar at y = 400; three across:
    // uprights at x = 333.33 and 666.67.
    // Lower halves: 400 − 9 = 391 − 4 = 387 → 0.387 m, 2 pieces.
    // Upper halves: the top meets the upright's axis at 600 + 0.2 x, and the 18 mm strip's
    //   far edge 9 × 0.2 = 1.8 higher (the long point of the slanted cut):
    //   x = 333.33: 666.67 + 1.8 − 409 = 259.47 − 4 = 255.47 → 0.2555 m;
    //   x = 666.67: 733.33 + 1.8 − 409 = 326.13 − 4 = 322.13 → 0.3221 m.
    // Cross bar: between upright sides, as on a rectangle: 0.3203 m × 2 and 0.3113 m.
    CalcCatalogue cat = glazingBarCatalogue();
    CalcProduct p = oneFill({{0, 0}, {0, 600}, {1000, 800}, {1000, 0}});
    const int f = 0;
    EXPECT_EQ(barPieces(p, cat, f, 3, 2),
              (std::map<double, double>{{0.2555, 1}, {0.3113, 1}, {0.3203, 2}, {0.3221, 1}, {0.387, 2}}));
}

TEST(InsertGrid, LinesAreCutAtTheSecondDirectionWithoutCrossPieces)
{
    // A 20 mm strip every 300 mm (upright lines, margin 0) and a second direction every
    // 200 mm with Off1 1: no cross pieces, so the uprights are cut at y = 200 and 400
    // without any width taken out. Fill 1000 × 600: lines 300, 600 and 900 from the
    // right edge (x = 700, 400, 100), each in three pieces of 200 → 0.2 m: 9 pieces.
    CalcCatalogue cat;
    cat.putArticle({"STRIP", "Полоса", 6, 1, 2, 20, 0, 0});
    VklSpecRow row = lengthRow(20, "STRIP", 0, 0.001);
    row.Stp = 300;
    row.Alp = 90;
    row.Stp1 = 200;
    row.Alp1 = 0;
    row.Off1 = 1;
    cat.putVklSpec(row);
    CalcProduct p = oneFill({{0, 0}, {0, 600}, {1000, 600}, {1000, 0}});
    const int f = 0;
    p.inserts.push_back({f, 20, false});
    CalcReporter r;
    CalcRun run(p, cat, r);
    CalcInserts(run);
    ASSERT_EQ(run.spec.lines().size(), 1u);
    EXPECT_EQ(run.spec.lines().front().Artikl, "STRIP");
    EXPECT_EQ(run.spec.lines().front().Len, 0.2);
    EXPECT_EQ(run.spec.lines().front().Qty, 9);
}
