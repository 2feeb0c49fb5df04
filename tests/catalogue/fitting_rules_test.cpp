// The fittings dialog's and the calculation's fitting rules side by side: the cases
// where they agree and those where they part.
#include <gtest/gtest.h>

#include "catalogue/fitting_rules.h"

using namespace velaris::catalogue;

namespace {

// Runs the same rules and the same sash through the dialog's function and the calculation's, with
// a separate expected answer for each. The inputs are built in memory by side and rectangle, so no
// database is involved. Where the two expected values in a case differ, the difference itself is
// what the test holds in place.
FurndetRow side(int sideNo, int stoyka = 0)
{
    FurndetRow r;
    r.FurnNo = 1;
    r.SideNo = sideNo;
    r.MinLength = 300;
    r.MaxLength = 2400;
    r.MinAlp = r.MaxAlp = 90;
    r.Stoyka = stoyka;
    return r;
}

// Index i stands for side i + 1, and even indexes get the height: rectangle(600, 1200) gives sides
// of 1200, 600, 1200 and 600.
SashShape rectangle(int w, int h)
{
    SashShape s(4);
    for (int i = 0; i < 4; ++i) {
        s[std::size_t(i)].Len = i % 2 == 0 ? h : w;
        s[std::size_t(i)].Angle = 90;
    }
    return s;
}

} // namespace

TEST(FittingRules, DialogAndCalculationAgreeOnPlainSashesAndPartOnTheRest)
{
    FurnTypeRow type;
    type.MaxP = 80;
    const std::vector<FurndetRow> four{side(1), side(2), side(3), side(4)};
    SashShape onMullion = rectangle(600, 1200);
    // Index 1 is side 2, the side whose rule has Stoyka 1 in the matching case below.
    onMullion[1].OnMullion = true;
    struct Case {
        const char* what;
        std::vector<FurndetRow> rules;
        SashShape sides;
        double weight;
        bool dialog, calc;
    };
    // Each case departs from the fitting one in a single respect. Width 200 is under the minimum
    // of 300, and weight 90 is over MaxP 80. The rules numbered 1, 2, 4, 5 are still four for four
    // sides, which is enough for the dialog but not for the calculation.
    const Case cases[] = {
        {"fits", four, rectangle(600, 1200), 20, true, true},
        {"a side too short", four, rectangle(200, 1200), 20, false, false},
        {"too heavy: the dialog's query leaves that out", four, rectangle(600, 1200), 90, true, false},
        {"fewer rules than sides", {side(1), side(2), side(3)}, rectangle(600, 1200), 20, false, false},
        {"a side on a mullion without a mullion rule", four, onMullion, 20, false, true},
        {"the mullion rule on its side", {side(1), side(2, 1), side(3), side(4)}, onMullion, 20, true, true},
        {"rules numbered with a gap", {side(1), side(2), side(4), side(5)}, rectangle(600, 1200), 20, true, false},
        {"no rules", {}, rectangle(600, 1200), 20, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogOffersFurnType(c.rules, c.sides), c.dialog) << c.what;
        EXPECT_EQ(CalcFurnTypeFits(type, c.rules, c.weight, c.sides), c.calc) << c.what;
    }
}

TEST(FittingRules, SideConditionsOfAnArticle)
{
    const SashShape sides = rectangle(600, 1200); // sides 1 and 3 are 1200, 2 and 4 are 600
    auto cond = [](int sideNo, int minLength) { return FurnStmtRow{108, sideNo, minLength, 2400, 0, 360, 0, 0}; };
    struct Case {
        const char* what;
        std::vector<FurnStmtRow> conds;
        bool dialog;
        FurnStmtResult calc;
    };
    // In the third case side 1 is 1200 long and meets 1000, while side 2 is only 600. The last two
    // use a minimum of 0, so length cannot be the reason for the error: side 5 does not exist, and
    // 3 before 1 breaks the order.
    const Case cases[] = {
        {"none", {}, true, FurnStmtResult::Applies},
        {"both hold", {cond(1, 1000), cond(3, 1000)}, true, FurnStmtResult::Applies},
        {"one does not hold", {cond(1, 1000), cond(2, 1000)}, false, FurnStmtResult::DoesNotApply},
        {"a side beyond the last", {cond(5, 0)}, false, FurnStmtResult::ConfigError},
        {"sides out of order", {cond(3, 0), cond(1, 0)}, true, FurnStmtResult::ConfigError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogOffersFurnItem(c.conds, sides), c.dialog) << c.what;
        EXPECT_EQ(CalcFurnStmtResult(c.conds, sides), c.calc) << c.what;
    }
}
