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

using namespace velaris;
using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

struct Recorder : CalcReporter {
    QStringList messages;
    void message(const QString& t) override { messages << t; }
};

catalogue::VklSpecRow lengthRow(int vklNo, const char* art, double size1, double ratio, double qty = 1)
{
    catalogue::VklSpecRow r;
    r.VklNo = vklNo;
    r.Artikl = QString::fromLatin1(art);
    r.MaxLen = 30000;
    r.Size1 = size1;
    r.Ratio = ratio;
    r.Qty = qty;
    return r;
}

// The fill of a product drawn as a frame whose glass outline is x0..x1 × 0..top: the
// frame's outer edge 40 beyond the glass (window_fixtures.h). `top` may rise to the right.
TElement* fillOf(ModelProduct& p)
{
    p.rebuild();
    for (TElement& e : p.izd.Elements)
        if (e.ElementType == etFill)
            return &e;
    return nullptr;
}

// A frame whose glass corners are (0, 0), (0, left), (w, right), (w, 0).
void frameAroundGlass(ModelProduct& p, double w, double left, double right)
{
    const double slope = (right - left) / w;
    const double up = 40 * std::sqrt(1 + slope * slope); // the top moved out 40 square to itself
    const TRealPoint pts[] = {
        {-40, -40}, {-40, left - 40 * slope + up}, {w + 40, right + 40 * slope + up}, {w + 40, -40}};
    p.construction(1);
    for (int i = 0; i < 4; ++i)
        p.add("RAMA", pts[i], pts[(i + 1) % 4]);
}

// Every element of the product gets the insert type `vklNo`, as a stored choice.
void chooseForAll(ModelProduct& p, int vklNo, int kind)
{
    for (TElement& e : p.izd.Elements)
        if (e.ElementType == kind)
            p.izd.Inserts.pushBack(TElemInsert{&e, vklNo, false});
}

std::vector<TSpecLine> expand(ModelProduct& p, catalogue::CalcCatalogue& cat) { return p.run(cat, CalcInserts); }

} // namespace

TEST(InsertStage, ReinforcementAndCountedScrewsAlongAProfile)
{
    catalogue::CalcCatalogue cat;
    cat.putArticle({"STEEL", "Армирование", 5, 1, 2, 0, 0, 0});
    cat.putArticle({"SCREW", "Саморез", 9, 0, 1, 0, 0, 0});
    cat.putVklSpec(lengthRow(7, "STEEL", 20, 1));
    cat.putVklSpec(lengthRow(7, "SCREW", 20, 1, 0.005));
    ModelProduct p;
    p.frame(0, 0, 1500, 1500);
    p.rebuild();
    chooseForAll(p, 7, etFrame);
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
    catalogue::CalcCatalogue cat;
    cat.putArticle({"GLASS", "Стеклопакет", 1, 0, 4, 0, 0, 0});
    cat.putArticle({"BEAD", "Штапик", 6, 1, 2, 0, 0, 0});
    cat.putVklSpec(lengthRow(9, "GLASS", 0, 0.001));
    catalogue::VklSpecRow bead = lengthRow(9, "BEAD", 0, 0.001);
    bead.MinAlp = 80;
    bead.MaxAlp = 100;
    cat.putVklSpec(bead);
    // Glass 1000 × 500, its outline walked clockwise: up the left side first.
    ModelProduct p;
    frameAroundGlass(p, 1000, 500, 500);
    TElement* f = fillOf(p);
    ASSERT_TRUE(f);
    chooseForAll(p, 9, etFill);
    const auto lines = expand(p, cat);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Artikl, "GLASS");
    EXPECT_DOUBLE_EQ(lines[0].Sqr, 0.5);
    EXPECT_EQ(lines[0].GlassNo, f->GlassNo);
    EXPECT_EQ(lines[0].ElemNo, f->ElNo);
    EXPECT_EQ(lines[1].Artikl, "BEAD");
    EXPECT_DOUBLE_EQ(lines[1].Len, 0.5); // only the left side runs at 90°
    EXPECT_EQ(lines[1].Qty, 1);
}

TEST(InsertStage, ShapedGlassAreaCountsTheArc)
{
    // A 1080 wide frame with a half-circle head of radius 540 over a 540 high rectangle:
    // the glass 40 inside, 1000 wide, 500 high at the sides, a head of radius 500.
    for (double r : {540.0, 1040.0}) {
        ModelProduct p;
        p.construction(1);
        p.add("RAMA", {-40, -40}, {-40, 500});
        p.add("RAMA", {-40, 500}, {1040, 500}, 1, r, true);
        p.add("RAMA", {1040, 500}, {1040, -40});
        p.add("RAMA", {1040, -40}, {-40, -40});
        const TElement* f = fillOf(p);
        ASSERT_TRUE(f);
        // The head's glass radius is g = r − 40 about the frame head's centre (500, cy):
        // the area under it between x = 0 and 1000 is 1000 cy + ∫ √(g² − u²) du over ±500.
        const double g = r - 40, cy = 500 - std::sqrt(r * r - 540 * 540);
        const double expected = 1000 * cy + 500 * std::sqrt(g * g - 500 * 500) + g * g * std::asin(500 / g);
        EXPECT_NEAR(glassArea(p.izd, f->GlassNo), expected, 1e-3 * expected) << r;
    }
}

TEST(InsertStage, ArchedInsertsFollowTheArcOfTheirOwnRadius)
{
    // The half-circle head of ShapedGlassAreaCountsTheArc: the head's working arc (and the
    // glass outline's side along it) has radius 540 and spans 180°, 540 π long. An insert
    // Size1 inside lies on the arc of radius 540 − Size1 over the same angle, less its
    // deduction: steel (20) 520 π − 20, bead (10) 530 π − 10, both shorter than the bar.
    catalogue::CalcCatalogue cat;
    cat.putArticle({"STEEL", "Армирование", 5, 1, 2, 0, 0, 0});
    cat.putArticle({"BEAD", "Штапик", 6, 1, 2, 0, 0, 0});
    cat.putVklSpec(lengthRow(7, "STEEL", 20, 0.001));
    cat.putVklSpec(lengthRow(9, "BEAD", 10, 0.001));
    ModelProduct p;
    p.construction(1);
    p.add("RAMA", {-40, -40}, {-40, 500});
    TElement& head = p.add("RAMA", {-40, 500}, {1040, 500}, 1, 540, true);
    p.add("RAMA", {1040, 500}, {1040, -40});
    p.add("RAMA", {1040, -40}, {-40, -40});
    TElement* f = fillOf(p);
    ASSERT_TRUE(f);
    p.izd.Inserts.pushBack(TElemInsert{&head, 7, false});
    p.izd.Inserts.pushBack(TElemInsert{f, 9, false});
    std::map<QString, std::vector<TSpecLine>> byArticle;
    for (const TSpecLine& l : expand(p, cat))
        byArticle[l.Artikl].push_back(l);
    ASSERT_EQ(byArticle["STEEL"].size(), 1u);
    const TSpecLine& steel = byArticle["STEEL"][0];
    EXPECT_NEAR(steel.Len, (520 * std::numbers::pi - 20) / 1000, 5e-5); // stored to 0,1 mm
    EXPECT_DOUBLE_EQ(steel.Radius, 520);
    double arc = 0;
    for (const TSpecLine& l : byArticle["BEAD"])
        if (l.Radius != 0) {
            EXPECT_DOUBLE_EQ(l.Radius, 530);
            arc = l.Len;
        }
    EXPECT_NEAR(arc, (530 * std::numbers::pi - 10) / 1000, 5e-5); // stored to 0,1 mm
}

TEST(InsertStage, PanelWithoutGlassOutlinePutsTheLargerSideFirst)
{
    catalogue::CalcCatalogue cat;
    cat.putArticle({"PANEL", "Сэндвич", 1, 0, 4, 0, 0, 0});
    cat.putVklSpec(lengthRow(3, "PANEL", 0, 1));
    // A panel has no glass outline: its own box, the glass edges 40 inside the frame.
    ModelProduct p;
    frameAroundGlass(p, 400, 900, 900);
    TElement* f = fillOf(p);
    ASSERT_TRUE(f);
    f->Artikl = "PANEL";
    f->GlassNo = 0;
    chooseForAll(p, 3, etFill);
    const auto lines = expand(p, cat);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].Len, 900);
    EXPECT_DOUBLE_EQ(lines[0].Width, 400);
    EXPECT_DOUBLE_EQ(lines[0].Sqr, 900 * 400);
}

TEST(InsertChoice, EqualBarsShareTheChoiceAndImpostsNeedFastening)
{
    catalogue::CalcCatalogue cat;
    catalogue::VkladkaRow loose{1, "RAMA", 1, 0, 0, 3000, 100, 1000, 0, 1, 0, 360, 0, {}};
    catalogue::VkladkaRow fastening{2, "RAMA", 2, 0, 0, 3000, 100, 1000, 1, 1, 0, 360, 0, {}};
    cat.putVkladka(loose);
    cat.putVkladka(fastening);
    cat.putVkladka({3, "IMP", 1, 0, 0, 3000, 100, 1000, 1, 1, 0, 360, 0, {}});
    cat.putVkladka({4, "GLASS", 1, 0, 0, 3000, 100, 1000, 1, 1, 0, 360, 0, {}});
    // An impost ends on the bottom and the top bar (position 3 there): they need fastening.
    ModelProduct p;
    const auto bars = p.frame(0, 0, 1000, 1000);
    p.add("IMP", {500, 0}, {500, 1000});
    Recorder rec;
    ASSERT_TRUE(ChooseInserts(p.view(), cat, rec));
    EXPECT_TRUE(rec.messages.isEmpty()) << rec.messages.join(';').toStdString();
    const int expected[] = {1, 2, 1, 2}; // left, top, right, bottom
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(p.view().insertOf(*bars[e])->VklNo, expected[e]) << e;
}

TEST(InsertChoice, FixedChoiceNoLongerAllowedFallsBackAndLosesItsMark)
{
    catalogue::CalcCatalogue cat;
    cat.putVkladka({1, "RAMA", 1, 0, 0, 3000, 100, 1000, 0, 1, 0, 360, 0, {}});
    cat.putVkladka({2, "RAMA", 2, 0, 0, 1200, 100, 1000, 0, 1, 0, 360, 0, {}}); // too short for 1400
    ModelProduct p;
    const auto bars = p.frame(0, 0, 1000, 1400);
    p.izd.Inserts.pushBack(TElemInsert{bars[0], 2, true});
    Recorder rec;
    ChooseInserts(p.view(), cat, rec);
    EXPECT_EQ(p.view().insertOf(*bars[0])->VklNo, 1);
    EXPECT_FALSE(p.view().insertOf(*bars[0])->Fixed);
    EXPECT_EQ(p.view().insertOf(*bars[1])->VklNo, 1);
}

TEST(InsertChoice, MissingTypeIsReportedWithLengthAndAngle)
{
    catalogue::CalcCatalogue cat;
    ModelProduct p;
    const auto bars = p.frame(0, 0, 1000, 1234.5);
    Recorder rec;
    ChooseInserts(p.view(), cat, rec);
    EXPECT_TRUE(rec.messages.contains("Не определена вставка для RAMA, длина=1234,5мм, угол к горизонтали=90°"))
        << rec.messages.join(';').toStdString();
    EXPECT_TRUE(rec.messages.contains("Не определена вставка для GLASS"));
    EXPECT_EQ(p.view().insertOf(*bars[0])->VklNo, -1);
}

// The glazing-bar article RS-18 (18 mm wide, cut from bars) with a 4 mm fit deduction.
catalogue::CalcCatalogue glazingBarCatalogue()
{
    catalogue::CalcCatalogue cat;
    cat.putArticle({"RS-18", "Раскладка", 14, 1, 2, 18, 0, 0});
    cat.putVkladka({14, "RS-18", 1, 0, 0, 6000, 100, 1000, 1, 1, 0, 360, 0, {}});
    cat.putVklSpec(lengthRow(14, "RS-18", 4, 0.001));
    return cat;
}

// Pieces by length (m) → count; every piece a detailed line of the fill with no width or angles.
std::map<double, double> barPieces(ModelProduct& p, catalogue::CalcCatalogue& cat, double fieldsAcross, double fieldsUp)
{
    TElement* fill = fillOf(p);
    TGlazingBar& bar = p.izd.GlazingBars.pushBack();
    bar.Artikl = "RS-18";
    bar.Fill = fill;
    bar.X2 = fieldsAcross;
    bar.Y2 = fieldsUp;
    std::map<double, double> pieces;
    for (const auto& l : p.run(cat, CalcGlazingBars)) {
        EXPECT_EQ(l.Artikl, "RS-18");
        EXPECT_EQ(l.ElemNo, fill->ElNo);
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
    catalogue::CalcCatalogue cat = glazingBarCatalogue();
    ModelProduct p;
    frameAroundGlass(p, 1000, 600, 600);
    EXPECT_EQ(barPieces(p, cat, 3, 2), (std::map<double, double>{{0.287, 4}, {0.3113, 1}, {0.3203, 2}}));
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
    catalogue::CalcCatalogue cat = glazingBarCatalogue();
    ModelProduct p;
    frameAroundGlass(p, 1000, 600, 800);
    EXPECT_EQ(barPieces(p, cat, 3, 2),
              (std::map<double, double>{{0.2555, 1}, {0.3113, 1}, {0.3203, 2}, {0.3221, 1}, {0.387, 2}}));
}

TEST(InsertGrid, LinesAreCutAtTheSecondDirectionWithoutCrossPieces)
{
    // A 20 mm strip every 300 mm (upright lines, margin 0) and a second direction every
    // 200 mm with Off1 1: no cross pieces, so the uprights are cut at y = 200 and 400
    // without any width taken out. Fill 1000 × 600: lines 300, 600 and 900 from the
    // right edge (x = 700, 400, 100), each in three pieces of 200 → 0.2 m: 9 pieces.
    catalogue::CalcCatalogue cat;
    cat.putArticle({"STRIP", "Полоса", 6, 1, 2, 20, 0, 0});
    catalogue::VklSpecRow row = lengthRow(20, "STRIP", 0, 0.001);
    row.Stp = 300;
    row.Alp = 90;
    row.Stp1 = 200;
    row.Alp1 = 0;
    row.Off1 = 1;
    cat.putVklSpec(row);
    ModelProduct p;
    frameAroundGlass(p, 1000, 600, 600);
    fillOf(p);
    chooseForAll(p, 20, etFill);
    const auto lines = expand(p, cat);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().Artikl, "STRIP");
    EXPECT_EQ(lines.front().Len, 0.2);
    EXPECT_EQ(lines.front().Qty, 9);
}
