// Cut lengths and cut angles of mitred and butt joints, welded deductions, joint
// articles counted once per equal joint, and the failure of a missing end joint.
#include <gtest/gtest.h>

#include "calc/connection_stage.h"
#include "calc_fixture.h"

#include <cmath>

using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

struct Fixture {
    CalcCatalogue cat;
    CalcReporter reporter;

    Fixture()
    {
        cat.putArticle({"FR-70", "Рама", 2, 1, 2, 70, 0, 0});
        cat.putArticle({"CORNER", "Уголок", 9, 0, 1, 0, 0, 0});
        cat.putArticle({"CAP", "Заглушка", 9, 0, 2, 0, 0, 0});
        cat.putArticle({"CLIP", "Клипса", 9, 0, 1, 0, 0, 0});
    }
    ConspecRow piece(int conNo, double size1, int svarka = 0, double ratio = 0.001, const char* art = "FR-70")
    {
        ConspecRow r;
        r.ConNo = conNo;
        r.Artikl = QString::fromLatin1(art);
        r.MaxSize = 9999;
        r.MaxRadius = 9999;
        r.Ratio = ratio;
        r.MaxAlpha = 360;
        r.Size1 = size1;
        r.Qty = 1;
        r.Svarka = svarka;
        return r;
    }
    std::vector<TSpecLine> run(CalcProduct& p, bool* failed = nullptr, QString* text = nullptr)
    {
        CalcRun r(p, cat, reporter);
        CalcConnections(r);
        if (failed)
            *failed = r.CalcFailed;
        if (text)
            *text = r.FailText;
        return {r.spec.lines().rbegin(), r.spec.lines().rend()};
    }
};

} // namespace

TEST(ConnectionStage, MitredFrameCutsAt45AndTwinsKeepTheirElements)
{
    Fixture f;
    f.cat.putConspec(f.piece(1, -3, 1)); // welded: 3 mm burn-off added at each end
    CalcProduct p = rectangularFrame(1000, 1400, "FR-70", 70, 1, true);
    const auto lines = f.run(p);
    // Left (1) with its twin right (3), top (2) with its twin bottom (4), each its own piece.
    ASSERT_EQ(lines.size(), 4u);
    const int elem[] = {1, 3, 2, 4};
    const double len[] = {1.406, 1.406, 1.006, 1.006};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].ElemNo, elem[i]);
        EXPECT_DOUBLE_EQ(lines[i].Len, len[i]);
        EXPECT_EQ(lines[i].Alp1, 45);
        EXPECT_EQ(lines[i].Alp2, 45);
        EXPECT_EQ(lines[i].Qty, 1);
        EXPECT_EQ(lines[i].ConsNo, 1);
    }
}

TEST(ConnectionStage, ButtJointsKeepTheFullAngleAndDeductPlainly)
{
    Fixture f;
    f.cat.putConspec(f.piece(2, 35)); // not welded: 35 mm off each end
    CalcProduct p = rectangularFrame(1000, 1400, "FR-70", 70, 2, false);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_DOUBLE_EQ(lines[0].Len, 1.33);
    EXPECT_EQ(lines[0].Alp1, 90);
    EXPECT_EQ(lines[0].Alp2, 90);
}

TEST(ConnectionStage, WeldedDeductionFollowsTheCutAngle)
{
    EXPECT_DOUBLE_EQ(weldedDeduction(3, 45, true), 3);
    EXPECT_NEAR(weldedDeduction(3, 60, true), 3 * 0.70710678 / 0.86602540, 1e-7);
    EXPECT_NEAR(weldedDeduction(3, 60, false), 3 * 0.86602540, 1e-7);
    EXPECT_EQ(weldedDeduction(3, 0, true), 3); // no angle, no division
}

TEST(ConnectionStage, MitredCornerAt120CutsAt60)
{
    // Two frame bars meeting at 120°: a bar from (0,0) to (0,1000) and one leaving
    // its top at 120° to it; the other ends are closed by a third bar.
    Fixture f;
    f.cat.putConspec(f.piece(3, -3, 1));
    CalcProduct p = rectangularFrame(1000, 1000, "FR-70", 70, 3, true);
    p.joints[0].Angle = 120; // left–top corner
    const auto lines = f.run(p);
    const TSpecLine& left = lines[0];
    ASSERT_EQ(left.ElemNo, 1);
    EXPECT_EQ(left.Alp1, 45);
    EXPECT_EQ(left.Alp2, 60);
    // (1000 + 3 + 3 × sin 45° / sin 60°) mm = 1005.4495 mm → 1.0054 m.
    EXPECT_NEAR(left.Len, 1.0054, 1e-9);
}

TEST(ConnectionStage, EqualJointsAreCountedTogether)
{
    Fixture f;
    ConspecRow corner = f.piece(1, 0, 0, 0, "CORNER");
    corner.Qty = 2;
    f.cat.putConspec(corner);
    CalcProduct p = rectangularFrame(1000, 1400, "FR-70", 70, 1, true);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Artikl, "CORNER");
    EXPECT_EQ(lines[0].Qty, 8); // 4 equal corners × 2
    EXPECT_EQ(lines[0].ElemNo, 0);
}

TEST(ConnectionStage, CountedEndArticleBecomesAWholeCount)
{
    Fixture f;
    // CLIP is counted in pieces: 2 per unit of length; with Ratio 0.0037 / 1000 mm → Len 3.7.
    ConspecRow clip = f.piece(1, 0, 0, 0.0037, "CLIP");
    clip.Qty = 2;
    f.cat.putConspec(clip);
    CalcProduct p = rectangularFrame(1000, 1000, "FR-70", 70, 1, true);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Qty, 4 * 7);
    EXPECT_EQ(lines[0].Len, 0);
}

TEST(ConnectionStage, MissingEndJointFails)
{
    Fixture f;
    f.cat.putConspec(f.piece(1, -3, 1));
    CalcProduct p = rectangularFrame(1000, 1400, "FR-70", 70, 1, true);
    p.joints.pop_back(); // bottom–left corner gone
    bool failed = false;
    QString text;
    f.run(p, &failed, &text);
    EXPECT_TRUE(failed);
    EXPECT_EQ(text, "Ошибка в концевых соединениях");
}

TEST(ConnectionStage, ArticleMissingFromTheCatalogueStillReachesTheSpecification)
{
    Fixture f;
    f.cat.putConspec(f.piece(1, 0, 0, 0, "NO-SUCH"));
    CalcProduct p = rectangularFrame(1000, 1400, "FR-70", 70, 1, true);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Artikl, "NO-SUCH");
}

TEST(ConnectionStage, OuterSideOfAFrameTakesItsSpanArticles)
{
    Fixture f;
    f.cat.putArticle({"SILL", "Подставочный", 6, 1, 2, 30, 0, 0});
    ConspecRow sill = f.piece(9, 0, 0, 0.001, "SILL");
    f.cat.putConspec(sill);
    CalcProduct p = rectangularFrame(1300, 1400, "FR-70", 70, 1, true);
    // A sill profile under the bottom bar (position 3), lying on the frame's outer side.
    addBar(p, 9, 1, "SILL", 6, {1300, 0}, {0, 0}, 30);
    addJoint(p, 4, 3, 0xC8, 0, 9, false, {1300, 0}, {0, 0});
    // Its own ends join nothing that yields pieces: give it the frame's corner joints.
    addJoint(p, 4, 2, 0x12, 90, 0, false, {1300, 0});
    addJoint(p, 0, 4, 0x12, 90, 0, false, {0, 0});
    const auto lines = f.run(p);
    double sillLen = 0;
    for (const auto& l : lines)
        if (l.Artikl == "SILL")
            sillLen += l.Qty * l.Len;
    EXPECT_DOUBLE_EQ(sillLen, 1.3);
}

TEST(ConnectionStage, BeadAlongAnArchRunsOnTheInnerRadius)
{
    Fixture f;
    f.cat.putArticle({"BEAD", "Штапик", 6, 1, 2, 20, 0, 0});
    ConspecRow bead = f.piece(22, 7, 0, 0.001, "BEAD"); // 7 mm beyond the 70 mm profile face
    f.cat.putConspec(bead);
    CalcProduct p;
    p.constructions.push_back({});
    p.constructions[0].ConsNo = 1;
    const int left = addBar(p, 1, 1, "FR-70", 2, {0, 0}, {0, 500}, 70);
    // A half-circle top over 1000 mm, clockwise about (500, 500), outer edge on its line.
    CalcElement arc;
    arc.ElNo = 2;
    arc.ConstNo = 1;
    arc.Artikl = "FR-70";
    arc.ElementType = 2;
    arc.P1 = arc.Corner1 = {0, 500};
    arc.P2 = arc.Corner2 = {1000, 500};
    arc.Corner3 = {930, 500};
    arc.Corner4 = {70, 500};
    arc.R = arc.WorkR = 500;
    arc.WorkCentre = {500, 500};
    arc.ArcClockw = true;
    arc.Width = 70;
    p.elements.push_back(arc);
    const int right = addBar(p, 3, 1, "FR-70", 2, {1000, 500}, {1000, 0}, 70);
    const int bottom = addBar(p, 4, 1, "FR-70", 2, {1000, 0}, {0, 0}, 70);
    CalcElement glass;
    glass.ElNo = 5;
    glass.ConstNo = 1;
    glass.ElementType = 1;
    glass.Artikl = "GLASS";
    p.elements.push_back(glass);
    addJoint(p, left, 1, 0x12, 90, 0, false, {0, 500});
    addJoint(p, 1, right, 0x12, 90, 0, false, {1000, 500});
    addJoint(p, right, bottom, 0x12, 90, 0, false, {1000, 0});
    addJoint(p, bottom, left, 0x12, 90, 0, false, {0, 0});
    addJoint(p, 4, 1, 0x48, 0, 22, false, {0, 500}, {1000, 500});
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    // Sight lines 77 inside: the arc at radius 423 from x = 77 to x = 923, a half circle.
    EXPECT_EQ(lines[0].Radius, 423);
    EXPECT_NEAR(lines[0].Len, 1.3289, 1e-9); // π · 423 mm
}
