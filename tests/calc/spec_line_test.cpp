// AddSpecLine: rounding, dropped requirements, and the two merge rules.
#include <gtest/gtest.h>

#include "calc/spec_line.h"

using namespace velaris::calc;

namespace {

struct Call {
    const char* artikl;
    int elemNo, consNo;
    double radius, qty, len, width, alp1, alp2;
    int glassNo;
    bool detailed;
    double sqr;
};

void add(SpecLines& s, const Call& c)
{
    s.AddSpecLine(QString::fromLatin1(c.artikl), c.elemNo, c.consNo, c.radius, c.qty, c.len, c.width, c.alp1, c.alp2,
                  c.glassNo, c.detailed, c.sqr);
}

std::vector<TSpecLine> oldestFirst(const SpecLines& s) { return {s.lines().rbegin(), s.lines().rend()}; }

} // namespace

TEST(AddSpecLine, DetailedPiecesMergeOnlyWhenEveryValueAgreesAfterRounding)
{
    SpecLines s;
    add(s, {"FR-60", 3, 1, 0, 1, 1.23451, 0, 45, 45, 0, true, 0});
    add(s, {"FR-60", 3, 1, 0, 1, 1.23449, 0, 45, 45, 0, true, 0}); // fifth decimal: same 4-decimal length
    add(s, {"FR-60", 3, 1, 0, 1, 1.2345, 0, 45, 90, 0, true, 0});  // other angle
    add(s, {"FR-60", 4, 1, 0, 1, 1.2345, 0, 45, 45, 0, true, 0});  // other element
    const auto l = oldestFirst(s);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].Qty, 2);
    EXPECT_DOUBLE_EQ(l[0].Len, 1.2345);
    EXPECT_EQ(l[1].Alp2, 90);
    EXPECT_EQ(l[2].ElemNo, 4);
}

TEST(AddSpecLine, RoundsHalfToEvenAtFourDecimals)
{
    // (value, expected): values whose scaled binary value is an exact half go to the
    // even last digit; 214748.36475 scales past the 32-bit range and still rounds.
    const std::pair<double, double> cases[] = {
        {0.00025, 0.0002}, {0.00125, 0.0012},           {0.00375, 0.0038}, {2.50025, 2.5002}, {1.03125, 1.0312},
        {1.23456, 1.2346}, {214748.36475, 214748.3648}, {0.0001, 0.0001},  {0.00005, 0.0},
    };
    for (const auto& [in, out] : cases) {
        SpecLines s;
        add(s, {"X", 1, 1, 0, 1, in, 0, 0, 0, 0, true, 0});
        if (out == 0.0) {
            // A length that rounds to 0 still counts as a requirement of one piece.
            ASSERT_EQ(s.lines().size(), 1u);
            EXPECT_EQ(s.lines().front().Len, 0.0) << in;
        } else {
            ASSERT_EQ(s.lines().size(), 1u) << in;
            EXPECT_NEAR(s.lines().front().Len, out, 1e-9) << in;
        }
    }
}

TEST(AddSpecLine, EmptyAndNegativeRequirementsAreDropped)
{
    SpecLines s;
    add(s, {"X", 1, 1, 0, 0, 0, 0, 0, 0, 0, true, 0});
    add(s, {"X", 1, 1, 0, -1, 2, 0, 0, 0, 0, true, 0});
    add(s, {"X", 1, 1, 0, 1, -2, 0, 0, 0, 0, false, 0});
    add(s, {"X", 1, 1, 0, 1, 2, -1, 0, 0, 0, false, 0});
    add(s, {"X", 1, 1, 0, 1, 0, 0, 0, 0, 0, true, -0.5});
    EXPECT_TRUE(s.empty());
}

TEST(AddSpecLine, LengthWithoutCountIsOnePiece)
{
    SpecLines s;
    add(s, {"X", 1, 1, 0, 0, 1.5, 0, 10, 20, 0, true, 0});
    ASSERT_EQ(s.lines().size(), 1u);
    EXPECT_EQ(s.lines().front().Qty, 1);
    EXPECT_EQ(s.lines().front().Alp1, 10);
}

TEST(AddSpecLine, SummedArticlesFormOneLinePerArticle)
{
    SpecLines s;
    add(s, {"SCREW", 5, 2, 0, 4, 0, 0, 0, 0, 0, false, 0});
    add(s, {"SEAL", 5, 2, 0, 2, 1.5, 0, 30, 30, 0, false, 0});
    add(s, {"SCREW", 7, 3, 0, 6, 0, 0, 0, 0, 0, false, 0});
    add(s, {"SEAL", 6, 3, 0, 1, 2.25, 2, 0, 0, 0, false, 0}); // width multiplies the length
    const auto l = oldestFirst(s);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].Artikl, "SCREW");
    EXPECT_EQ(l[0].Qty, 10);
    EXPECT_EQ(l[0].ElemNo, 0);
    EXPECT_EQ(l[0].ConsNo, 0);
    EXPECT_EQ(l[1].Artikl, "SEAL");
    EXPECT_EQ(l[1].Qty, 1);
    EXPECT_DOUBLE_EQ(l[1].Len, 2 * 1.5 + 2.25 * 2);
    EXPECT_EQ(l[1].Width, 0);
    EXPECT_EQ(l[1].Alp1, 0); // summed lines carry no angles
}

TEST(AddSpecLine, AnglesAreKeptOnlyWithALength)
{
    SpecLines s;
    add(s, {"GLASS", 9, 1, 0, 1, 0, 0, 45, 45, 1, true, 0.5});
    add(s, {"GLASS", 9, 1, 0, 1, 0, 0, 30, 30, 1, true, 0.5}); // same piece once the angles are dropped
    ASSERT_EQ(s.lines().size(), 1u);
    EXPECT_EQ(s.lines().front().Alp1, 0);
    EXPECT_EQ(s.lines().front().Qty, 2);
    EXPECT_DOUBLE_EQ(s.lines().front().totQty(), 1.0);
}
