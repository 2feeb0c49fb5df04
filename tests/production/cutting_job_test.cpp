// The cutting job read from stored products: the pieces of bar-cut articles with
// their elements and copies, the saw's settings, and the task lines in plan order.
#include "production/cutting_job.h"

#include <gtest/gtest.h>

#include "db/settings.h"
#include "production/machine_task.h"
#include "production_rows.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::production;
using namespace velaris::production::test;

namespace {

using CuttingJobTest = velaris::test::DbTest;

VELARIS_DB_TEST_P(CuttingJobTest, PiecesSettingsAndPlanOrder)
{
    createSchema();
    addArticle(engine(), "KV70-R", 2, 6500);
    addArticle(engine(), "KV70-I", 3, 6000, 1, 0); // cut from bars, not sent to this saw
    addArticle(engine(), "GS-F", 2, 6000, 0, 1);   // machined but not optimised
    const TProductKey a{1, 1, 1}, b{1, 1, 2};
    addProduct(engine(), a, 2, made::Picked);
    addProduct(engine(), b, 1, made::Picked);
    addPiece(engine(), a, 1, "KV70-R", 3.2, 45, 45);
    addPiece(engine(), a, 2, "KV70-R", 1.0, 45, 45);
    addPiece(engine(), a, 3, "KV70-I", 0.95, 90, 90);
    addPiece(engine(), a, 0, "GS-F", 2.0, 90, 90);
    addPiece(engine(), b, 1, "KV70-R", 3.2, 45, 45);

    const auto jobs = readCuttingJob(engine(), {a, b}, {{"KV70-R", {2500}}});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].artikl, "KV70-I");
    EXPECT_EQ(jobs[0].pieces.size(), 2u); // two copies of the product
    const ArticleJob& frame = jobs[1];
    EXPECT_EQ(frame.barLength, 6500);
    EXPECT_EQ(frame.offcuts, std::vector<double>{2500});
    ASSERT_EQ(frame.pieces.size(), 5u);
    EXPECT_NEAR(frame.pieces[0].length, 3200, 1e-9);
    EXPECT_EQ(frame.pieces[0].elemNo, 1);

    EXPECT_EQ(readCuttingSettings(engine()).kerf, 4);
    db::writeSettingInt(engine(), key::Kerf, 3);
    const CuttingSettings s = readCuttingSettings(engine());
    EXPECT_EQ(s.kerf, 3);
    EXPECT_EQ(s.trim, 10);

    // The saw's lines follow the bars: the offcut's two 1000 pieces first.
    const CuttingPlan plan = planCutting(jobs, s);
    const auto lines = inPlanOrder(readZadatPieces(engine(), {a, b}), plan);
    ASSERT_EQ(lines.size(), 7u); // five frame pieces, then the two seal pieces
    std::vector<double> cut;
    for (const CutBar& bar : plan.articles[1].bars)
        for (int i : bar.pieces)
            cut.push_back(frame.pieces[i].length / 1000);
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_EQ(plan.articles[1].bars[0].offcut, 0);
    for (size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(lines[n].artikl, "KV70-R");
        EXPECT_NEAR(lines[n].len, cut[n], 1e-9) << n;
    }
    EXPECT_NEAR(cut[0], 1.0, 1e-9);
    EXPECT_EQ(lines[5].artikl, "GS-F");
}

INSTANTIATE_DB_SUITE(CuttingJobTest);

} // namespace
