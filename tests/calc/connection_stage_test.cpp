// Cut lengths and cut angles of mitred and butt joints, welded deductions, joint
// articles counted once per equal joint, and the failure of a missing end joint.
#include <gtest/gtest.h>

#include "calc/connection_stage.h"
#include "calc_fixture.h"

#include <cmath>
#include <numbers>

using namespace velaris;
using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

struct Fixture {
    catalogue::CalcCatalogue cat;

    Fixture()
    {
        cat.putArticle({"RAMA", "Рама", 2, 1, 2, 60, 0, 0});
        cat.putArticle({"CORNER", "Уголок", 9, 0, 1, 0, 0, 0});
        cat.putArticle({"CAP", "Заглушка", 9, 0, 2, 0, 0, 0});
        cat.putArticle({"CLIP", "Клипса", 9, 0, 1, 0, 0, 0});
    }
    catalogue::ConspecRow piece(int conNo, double size1, int svarka = 0, double ratio = 0.001, const char* art = "RAMA")
    {
        catalogue::ConspecRow r;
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
    std::vector<TSpecLine> run(ModelProduct& p, bool* failed = nullptr, QString* text = nullptr)
    {
        return p.run(cat, CalcConnections, failed, text);
    }
};

const TSpecLine* lineOf(const std::vector<TSpecLine>& lines, const TElement* e)
{
    for (const TSpecLine& l : lines)
        if (l.ElemNo == e->ElNo)
            return &l;
    return nullptr;
}

} // namespace

TEST(ConnectionStage, MitredFrameCutsAt45AndTwinsKeepTheirElements)
{
    Fixture f;
    f.cat.putConspec(f.piece(1, -3, 1)); // welded: 3 mm burn-off added at each end
    ModelProduct p;
    const auto bars = p.frame(0, 0, 1000, 1400);
    const auto lines = f.run(p);
    // Left with its twin right, top with its twin bottom, each its own piece.
    ASSERT_EQ(lines.size(), 4u);
    const TElement* order[] = {bars[0], bars[2], bars[1], bars[3]};
    const double len[] = {1.406, 1.406, 1.006, 1.006};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].ElemNo, order[i]->ElNo);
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
    f.cat.putConspec(f.piece(20, 35)); // not welded: 35 mm off each end
    ModelProduct p;
    p.useConnection("RAMA", "RAMA", 20, false);
    const auto bars = p.frame(0, 0, 1000, 1400);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 4u);
    // The butt connection sets no bar back (Size1 0): every bar keeps its outer length.
    for (int i = 0; i < 4; ++i) {
        const TSpecLine* l = lineOf(lines, bars[i]);
        ASSERT_TRUE(l);
        EXPECT_DOUBLE_EQ(l->Len, i % 2 == 0 ? 1.33 : 0.93);
        EXPECT_EQ(l->Alp1, 90);
        EXPECT_EQ(l->Alp2, 90);
    }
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
    // The top bar leaves the top of the 1000 mm left bar at 30° to the horizontal: a
    // corner of 120° there, 60° at the top right, 90° below.
    Fixture f;
    f.cat.putConspec(f.piece(1, -3, 1));
    ModelProduct p;
    p.construction(1);
    const double x = 1000 * std::sqrt(3.0), top = 1000 + 1000;
    const TElement& left = p.add("RAMA", {0, 0}, {0, 1000});
    p.add("RAMA", {0, 1000}, {x, top});
    p.add("RAMA", {x, top}, {x, 0});
    p.add("RAMA", {x, 0}, {0, 0});
    const auto lines = f.run(p);
    const TSpecLine* l = lineOf(lines, &left);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Alp1, 45);
    EXPECT_EQ(l->Alp2, 60);
    // (1000 + 3 + 3 × sin 45° / sin 60°) mm = 1005.4495 mm → 1.0054 m.
    EXPECT_NEAR(l->Len, 1.0054, 1e-9);
}

TEST(ConnectionStage, EqualJointsAreCountedTogether)
{
    Fixture f;
    catalogue::ConspecRow corner = f.piece(1, 0, 0, 0, "CORNER");
    corner.Qty = 2;
    f.cat.putConspec(corner);
    ModelProduct p;
    p.frame(0, 0, 1000, 1400);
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
    catalogue::ConspecRow clip = f.piece(1, 0, 0, 0.0037, "CLIP");
    clip.Qty = 2;
    f.cat.putConspec(clip);
    ModelProduct p;
    p.frame(0, 0, 1000, 1000);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Qty, 4 * 7);
    EXPECT_EQ(lines[0].Len, 0);
}

TEST(ConnectionStage, MissingEndJointFails)
{
    Fixture f;
    f.cat.putConspec(f.piece(1, -3, 1));
    ModelProduct p;
    p.frame(0, 0, 1000, 1400);
    p.view();
    // The bottom–left corner lost, as a damaged stored product can have it.
    p.izd.Joints.removeIf([&](const TJoint& j) { return !IsOverlapCode(j.Code) && SamePoint(j.Point1, {0, 0}); });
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
    ModelProduct p;
    p.frame(0, 0, 1000, 1400);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Artikl, "NO-SUCH");
}

TEST(ConnectionStage, RoundFrameIsOnePieceWithItsConnection)
{
    // One circular bar of radius 500 joined to itself at its top: 2π · 500 = 3141.6 mm
    // of one piece, and the article of its one connection once.
    Fixture f;
    f.cat.putConspec(f.piece(1, 0));
    f.cat.putConspec(f.piece(1, 0, 0, 0, "CORNER"));
    ModelProduct p;
    p.construction(1);
    const TElement& ring = p.add("RAMA", {0, 500}, {0, 500}, 1, 500, true);
    const auto lines = f.run(p);
    ASSERT_EQ(lines.size(), 2u);
    const TSpecLine* bar = lineOf(lines, &ring);
    ASSERT_TRUE(bar);
    EXPECT_DOUBLE_EQ(bar->Len, 3.1416);
    EXPECT_EQ(bar->Qty, 1);
    EXPECT_EQ(lines[1].Artikl, "CORNER");
    EXPECT_EQ(lines[1].Qty, 1);
}

TEST(ConnectionStage, OuterSideOfAFrameTakesItsSpanArticles)
{
    Fixture f;
    f.cat.putArticle({"SILL", "Подставочный", 6, 1, 2, 30, 0, 0});
    f.cat.putConspec(f.piece(9, 0, 0, 0.001, "SILL"));
    ModelProduct p;
    const auto bars = p.frame(0, 0, 1300, 1400);
    p.view();
    // A sill profile under the bottom bar, lying on the frame's outer side, its own ends
    // on the frame's corners (the rebuild joins no such profile).
    TElement& sill = p.izd.Elements.pushBack();
    sill.ElNo = p.izd.MaxElNo() + 1;
    sill.ConstNo = 1;
    sill.Artikl = "SILL";
    sill.ElementType = etOtherProfile;
    sill.P1 = sill.Corner1 = {1300, 0};
    sill.P2 = sill.Corner2 = {0, 0};
    sill.Corner3 = {0, -30};
    sill.Corner4 = {1300, -30};
    sill.Width = 30;
    auto join = [&](TElement* a, TElement* b, JointCode code, int conNo, TRealPoint p1, TRealPoint p2) {
        TJoint& j = p.izd.Joints.pushBack();
        j.ElemA = a;
        j.ElemB = b;
        j.Code = code;
        j.ConNo = conNo;
        j.Point1 = p1;
        j.Point2 = p2;
        j.Seen = j.HasConnection = true;
    };
    join(&sill, bars[3], FillAgainst, 9, {1300, 0}, {0, 0});
    join(&sill, bars[2], JointCode::Meeting(epP1, epP2), 0, {1300, 0}, {});
    join(bars[0], &sill, JointCode::Meeting(epP1, epP2), 0, {0, 0}, {});
    double sillLen = 0;
    for (const auto& l : f.run(p))
        if (l.Artikl == "SILL")
            sillLen += l.Qty * l.Len;
    EXPECT_DOUBLE_EQ(sillLen, 1.3);
}

TEST(ConnectionStage, BeadAlongAnArchRunsOnTheInnerRadius)
{
    Fixture f;
    f.cat.putArticle({"BEAD", "Штапик", 6, 1, 2, 20, 0, 0});
    // Glass beads 7 mm beyond the 60 mm profile face, along every side of the glass.
    f.cat.putConspec(f.piece(fixtures::conGlassFrame, 7, 0, 0.001, "BEAD"));
    ModelProduct p;
    p.construction(1);
    p.add("RAMA", {0, 0}, {0, 500});
    // A half-circle head over 1000 mm, clockwise about (500, 500), outer edge on its line.
    p.add("RAMA", {0, 500}, {1000, 500}, 1, 500, true);
    p.add("RAMA", {1000, 500}, {1000, 0});
    p.add("RAMA", {1000, 0}, {0, 0});
    const auto lines = f.run(p);
    const TSpecLine* arched = nullptr;
    for (const TSpecLine& l : lines)
        if (l.Radius != 0)
            arched = &l;
    ASSERT_TRUE(arched);
    // Sight lines 67 inside: the arc at radius 433 from x = 67 to x = 933, a half circle.
    EXPECT_EQ(arched->Radius, 433);
    EXPECT_NEAR(arched->Len, 1.3603, 1e-9); // π · 433 mm
}
