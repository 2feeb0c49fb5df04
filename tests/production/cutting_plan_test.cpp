// The cutting plan: small jobs whose optimum is known by hand, the kerf and trim
// arithmetic, offcuts from stock used first, a piece longer than a bar, and on a
// random job every piece in exactly one bar within the bar's length.
#include "production/cutting_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velaris::production;

namespace {

ArticleJob job(const std::vector<double>& lengths, double bar = 6000, const QString& artikl = "KV70-R")
{
    ArticleJob j;
    j.artikl = artikl;
    j.barLength = bar;
    for (size_t i = 0; i < lengths.size(); ++i)
        j.pieces.push_back({lengths[i], 45, 45, {1, 1, int(i / 4) + 1}, int(i % 4) + 1});
    return j;
}

CuttingSettings noLoss()
{
    CuttingSettings s;
    s.kerf = 0;
    s.trim = 0;
    return s;
}

TEST(CuttingPlan, FindsTheOptimumWhereFirstFitDecreasingDoesNot)
{
    // 5+3+2 and 4+3+3 fill two bars of 10 exactly; first fit puts 5 and 4 together.
    const ArticleJob j = job({3000, 2400, 1800, 1800, 1800, 1200});
    CuttingSettings ffd = noLoss();
    ffd.firstFitOnly = true;
    EXPECT_EQ(planCutting({j}, ffd).newBars(), 3);
    const CuttingPlan plan = planCutting({j}, noLoss());
    const ArticlePlan& a = plan.articles[0];
    EXPECT_EQ(a.newBars, 2);
    EXPECT_EQ(a.simpleBound, 2);
    EXPECT_NEAR(plan.wasteLength(), 0, 1e-9);
}

TEST(CuttingPlan, TheLpBoundIsStrongerThanTheLength)
{
    // Seven pieces of 3100 fill four bars by length, but no bar holds two: seven, and
    // the LP knows it.
    const CuttingPlan plan = planCutting({job(std::vector<double>(7, 3100))}, noLoss());
    const ArticlePlan& a = plan.articles[0];
    EXPECT_EQ(a.simpleBound, 4);
    EXPECT_TRUE(a.lpSolved);
    EXPECT_EQ(a.lpRounded(), 7);
    EXPECT_EQ(a.newBars, 7);

    // At the time limit the plan so far stands, its bound weaker but still a bound.
    CuttingSettings hurried = noLoss();
    hurried.timeLimitMs = 0;
    const CuttingPlan quick = planCutting({job(std::vector<double>(7, 3100))}, hurried);
    EXPECT_TRUE(quick.timedOut);
    EXPECT_EQ(quick.articles[0].newBars, 7);
    EXPECT_LE(quick.articles[0].lpBound, 7 + 1e-9);
}

TEST(CuttingPlan, KerfAndTrimTakeTheirShare)
{
    // 6000 − 2 × 10 leaves 5980: three pieces of 1989 + 4 take 5979, three of 1991 + 4 take 5985.
    CuttingSettings s;
    const CuttingPlan fits = planCutting({job({1989, 1989, 1989, 1989, 1989, 1989})}, s);
    ASSERT_EQ(fits.newBars(), 2);
    const CutBar& bar = fits.articles[0].bars[0];
    EXPECT_EQ(bar.pieces.size(), 3u);
    EXPECT_NEAR(bar.remainder, 1, 1e-9);
    EXPECT_FALSE(bar.remainderKept);
    EXPECT_NEAR(bar.waste, 20 + 12 + 1, 1e-9);
    EXPECT_EQ(planCutting({job({1991, 1991, 1991, 1991, 1991, 1991})}, s).newBars(), 3);
    // A kept remainder is an offcut, not waste.
    const CuttingPlan one = planCutting({job({2000})}, s);
    EXPECT_NEAR(one.articles[0].bars[0].remainder, 5980 - 2004, 1e-9);
    EXPECT_TRUE(one.articles[0].bars[0].remainderKept);
    EXPECT_NEAR(one.wasteLength(), 24, 1e-9);
    EXPECT_NEAR(one.offcutLength(), 3976, 1e-9);
}

TEST(CuttingPlan, OffcutsInStockAreUsedFirst)
{
    ArticleJob j = job({5000, 1500});
    j.offcuts = {1000, 2000}; // 1000 − 20 cannot hold 1500 + 4
    const CuttingPlan plan = planCutting({j}, CuttingSettings{});
    const ArticlePlan& a = plan.articles[0];
    EXPECT_EQ(a.newBars, 1); // without the offcut 5004 + 1504 needs two bars
    ASSERT_EQ(a.bars.size(), 2u);
    EXPECT_EQ(a.bars[0].offcut, 1);
    EXPECT_EQ(a.bars[0].pieces, std::vector<int>{1});
    EXPECT_NEAR(a.bars[0].remainder, 2000 - 20 - 1504, 1e-9);
    EXPECT_FALSE(a.bars[0].remainderKept); // 476 < 500: waste
    EXPECT_EQ(a.bars[1].offcut, -1);
    EXPECT_EQ(planCutting({job({5000, 1500})}, CuttingSettings{}).newBars(), 2);
}

TEST(CuttingPlan, APieceLongerThanTheBarIsReportedNotPlanned)
{
    const CuttingPlan plan = planCutting({job({5977, 5976, 800})}, CuttingSettings{});
    const ArticlePlan& a = plan.articles[0];
    EXPECT_EQ(a.tooLong, std::vector<int>{0}); // 5977 + 4 > 5980
    EXPECT_EQ(a.newBars, 2);
    // An article without a bar length has every piece reported.
    EXPECT_EQ(planCutting({job({800, 900}, 0)}, CuttingSettings{}).articles[0].tooLong.size(), 2u);
}

TEST(CuttingPlan, EveryPieceOfARandomJobInExactlyOneBar)
{
    std::mt19937 random(26);
    std::uniform_real_distribution<double> length(300, 2600);
    std::vector<ArticleJob> jobs;
    for (const char* artikl : {"KV70-R", "KV70-S", "KV70-I"}) {
        std::vector<double> lengths;
        for (int i = 0; i < 150; ++i)
            lengths.push_back(std::round(length(random)));
        lengths.push_back(7000);
        jobs.push_back(job(lengths, 6000, artikl));
        jobs.back().offcuts = {1200, 3100};
    }
    std::vector<int> progress;
    const CuttingSettings s;
    const CuttingPlan plan = planCutting(jobs, s, [&](int done, int total) {
        EXPECT_EQ(total, 3);
        progress.push_back(done);
    });
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    for (size_t a = 0; a < jobs.size(); ++a) {
        const ArticlePlan& p = plan.articles[a];
        std::vector<int> seen(jobs[a].pieces.size(), 0);
        for (int i : p.tooLong)
            ++seen[i];
        for (const CutBar& bar : p.bars) {
            double used = 2 * s.trim;
            for (int i : bar.pieces) {
                ++seen[i];
                used += jobs[a].pieces[i].length + s.kerf;
            }
            EXPECT_LE(used, bar.length + 1e-9);
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), long(seen.size())) << p.artikl.toStdString();
        EXPECT_GE(p.newBars, p.lpRounded());
        EXPECT_LE(p.newBars, p.lpRounded() + 1);
    }
}

} // namespace
