// Offcuts kept in stock: the plan cuts from them first, and writing the task takes the
// used ones off the stock and puts the kept remainders in, with the marks or not at all.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "production/cutting_job.h"
#include "production/machine_task.h"
#include "production/offcut_stock.h"
#include "production_rows.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"
#include "warehouse/offcuts.h"

using namespace velaris;
using namespace velaris::production;
using namespace velaris::production::test;
using namespace velaris::warehouse;

namespace {

class OffcutStockTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        ASSERT_TRUE(dir.isValid());
        addArticle(engine(), "KV70-R");
    }
    // The rows as "stock/article/length×count", by stock and article, longest first.
    QStringList rows()
    {
        QStringList list;
        for (const OffcutRow& r : offcutRows(engine()))
            list << QStringLiteral("%1/%2/%3x%4").arg(r.WhsNo).arg(r.Artikl).arg(r.Len).arg(r.Qty);
        return list;
    }
    // A product picked for the task: two pieces of 1200 and one of 3000.
    TProductKey pickedProduct()
    {
        const TProductKey p{1, 1, 1};
        addProduct(engine(), p, 1, made::Picked);
        addPiece(engine(), p, 1, "KV70-R", 1.2, 45, 45, 2);
        addPiece(engine(), p, 2, "KV70-R", 3.0, 45, 45);
        return p;
    }
    int writeTask(const TProductKey& p, const QString& file, const CuttingPlan& plan)
    {
        return writeMachineTask(engine(), {p}, file, readZadatPieces(engine(), {p}), &plan);
    }
    QTemporaryDir dir;
};

VELARIS_DB_TEST_P(OffcutStockTest, StoredInWholeMillimetresAndRefusedWhenWrong)
{
    addOffcuts(engine(), "KV70-R", 812.9, 2);
    addOffcuts(engine(), "KV70-R", 812, 1);
    addOffcuts(engine(), "KV70-R", 2500, 1, 2);
    EXPECT_EQ(rows(), (QStringList{"1/KV70-R/812x3", "2/KV70-R/2500x1"}));
    EXPECT_EQ(stockOffcuts(engine()).value("KV70-R"), (std::vector<double>{2500, 812, 812, 812}));
    EXPECT_THROW(addOffcuts(engine(), "NONE", 800, 1), UserError);
    EXPECT_THROW(addOffcuts(engine(), "KV70-R", 0.5, 1), UserError);
    EXPECT_THROW(addOffcuts(engine(), "KV70-R", 800, 0), UserError);
    EXPECT_EQ(rows().size(), 2);
}

VELARIS_DB_TEST_P(OffcutStockTest, WritingTheTaskTakesUsedOffcutsAndKeepsLongRemainders)
{
    // Bars of 6000, trim 10, kerf 4, offcuts from 500. The 2500 offcut (2480 usable)
    // holds both 1200 pieces (2 × 1204 = 2408; 72 left, waste); the 300 holds nothing;
    // the 3000 piece takes a new bar and leaves 6000 − 20 − 3004 = 2976, kept.
    addOffcuts(engine(), "KV70-R", 2500, 1, 2);
    addOffcuts(engine(), "KV70-R", 300, 1);
    const TProductKey p = pickedProduct();
    const CuttingPlan plan = planProducts(engine(), {p}, readCuttingSettings(engine()));
    ASSERT_EQ(plan.articles.size(), 1u);
    const ArticlePlan& a = plan.articles[0];
    ASSERT_EQ(a.bars.size(), 2u);
    EXPECT_EQ(a.bars[0].length, 2500);
    EXPECT_EQ(a.bars[0].pieces.size(), 2u);
    EXPECT_EQ(a.newBars, 1);
    EXPECT_NEAR(a.bars[1].remainder, 2976, 1e-9);

    // A task that cannot be written changes neither the marks nor the stock.
    EXPECT_THROW(writeTask(p, dir.filePath("missing/Zadat.txt"), plan), UserError);
    EXPECT_EQ(madeOf(engine(), p), made::Picked);
    EXPECT_EQ(rows(), (QStringList{"1/KV70-R/300x1", "2/KV70-R/2500x1"}));

    EXPECT_EQ(writeTask(p, dir.filePath("Zadat.txt"), plan), 3);
    EXPECT_EQ(madeOf(engine(), p), made::Sent);
    EXPECT_EQ(rows(), (QStringList{"1/KV70-R/2976x1", "1/KV70-R/300x1"}));
}

VELARIS_DB_TEST_P(OffcutStockTest, AnOffcutGoneSinceThePlanStopsTheTask)
{
    addOffcuts(engine(), "KV70-R", 2500, 1);
    const TProductKey p = pickedProduct();
    const CuttingPlan plan = planProducts(engine(), {p}, readCuttingSettings(engine()));
    engine().exec("DELETE FROM OffWhs"); // another workstation cut it meanwhile
    try {
        writeTask(p, dir.filePath("Zadat.txt"), plan);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Обрезка 2500 мм артикула KV70-R уже нет на складе: рассчитайте раскрой заново");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("Zadat.txt")));
    EXPECT_EQ(madeOf(engine(), p), made::Picked);
    EXPECT_TRUE(rows().isEmpty()); // the new bar's remainder is not kept either
}

INSTANTIATE_DB_SUITE(OffcutStockTest);

} // namespace
