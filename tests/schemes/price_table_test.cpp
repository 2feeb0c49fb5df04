// The size–price table of a standard scheme on both drivers, over the demo two-sash
// window (its fittings take sash sides of 250 to 2400 mm, so it does not build at
// the narrowest widths nor at the widest): the grid rule, the refused parameters, the
// row-end rule, a stop, the replacement of the stored table, and every cell against a
// separate calculation of the scheme scaled to that size.
#include <gtest/gtest.h>

#include "app/demo_data.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/editing.h"
#include "construction/editing_fixture.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "schemes/price_table.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

using namespace velaris;
using schemes::PriceTableParams;

namespace {

const TProductKey TwoSash{0, 1, 2};

class PriceTableTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        app::loadDemoData(engine(), 1);
    }

    int storedRows() { return engine().scalar("SELECT COUNT(*) FROM TypSch WHERE DepNo=1 AND OrdNo=2").toInt(); }

    // The scheme loaded afresh, scaled to w × h and calculated cold in price-only mode.
    double separatePrice(int w, int h)
    {
        catalogue::DbCatalogue catalogue(engine());
        velaris::testing::ScriptedDialogs dialogs;
        RecordingMessages quiet;
        TOrderEditor editor(&catalogue, dialogs, quiet, true);
        LoadProduct(engine(), TwoSash, editor.Model, &quiet, true);
        if (!editor.ScaleToSize(w, h))
            return 0;
        TProductKey key = TwoSash;
        calc::CalcReporter silent;
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine(), editor.Model, key, {true, false, true}, silent);
        return r.ok ? r.PriceTotal : 0;
    }
};

} // namespace

TEST(PriceTableGrid, LastStepIsClampedToTheMaximum)
{
    struct Case {
        int min, max, step;
        std::vector<int> values;
    };
    for (const Case& c : {Case{600, 1000, 300, {600, 900, 1000}}, Case{600, 1000, 400, {600, 1000}},
                          Case{1200, 1200, 100, {1200}}, Case{600, 1000, 5000, {600, 1000}}})
        EXPECT_EQ(schemes::GridValues(c.min, c.max, c.step), c.values) << c.min << "/" << c.max << "/" << c.step;
}

TEST(PriceTableGrid, RefusesInvalidParameters)
{
    const PriceTableParams good{600, 1000, 300, 1200, 1200, 100};
    EXPECT_NO_THROW(schemes::ValidateParams(good));
    std::vector<std::pair<const char*, PriceTableParams>> bad;
    auto with = [&](const char* name, auto change) {
        PriceTableParams p = good;
        change(p);
        bad.push_back({name, p});
    };
    with("MinW = MaxW", [](PriceTableParams& p) { p.MaxW = p.MinW; });
    with("MinW > MaxW", [](PriceTableParams& p) { p.MinW = 1100; });
    with("MinW 0", [](PriceTableParams& p) { p.MinW = 0; });
    with("MinH > MaxH", [](PriceTableParams& p) { p.MinH = 1300; });
    with("StepW 0", [](PriceTableParams& p) { p.StepW = 0; });
    with("StepH -5", [](PriceTableParams& p) { p.StepH = -5; });
    with("MaxW 32768", [](PriceTableParams& p) { p.MaxW = 32768; });
    with("MaxH 40000", [](PriceTableParams& p) { p.MaxH = 40000; });
    for (const auto& [name, p] : bad) {
        try {
            schemes::ValidateParams(p);
            ADD_FAILURE() << name << " accepted";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Недопустимые параметры рассчета")) << name;
        }
    }
}

VELARIS_DB_TEST_P(PriceTableTest, EveryCellEqualsASeparateCalculationOnOneOrSeveralThreads)
{
    const PriceTableParams p{600, 1000, 300, 1200, 1800, 300};
    for (int threads : {1, 3}) {
        schemes::PriceTableRun run(engine(), TwoSash, p);
        run.threads = threads;
        int reported = 0;
        run.onCell = [&](const schemes::PriceCell&, int done, int total) {
            EXPECT_EQ(done, ++reported);
            EXPECT_EQ(total, 9);
        };
        const schemes::PriceTable t = run.compute();
        EXPECT_EQ(t.widths, (std::vector<int>{600, 900, 1000}));
        EXPECT_EQ(t.heights, (std::vector<int>{1200, 1500, 1800}));
        // 600 is too narrow for the sashes: each row starts at 900.
        ASSERT_EQ(t.cells.size(), 6u) << threads;
        EXPECT_FALSE(t.stopped);
        for (const schemes::PriceCell& c : t.cells)
            EXPECT_DOUBLE_EQ(c.Price, separatePrice(c.W, c.H)) << c.W << "x" << c.H << " on " << threads;
        // Wider and higher costs more: the cells did not all price the loaded size.
        EXPECT_EQ(t.price(600, 1500), 0);
        EXPECT_EQ(separatePrice(600, 1500), 0);
        EXPECT_LT(t.price(900, 1200), t.price(1000, 1200));
        EXPECT_LT(t.price(900, 1200), t.price(900, 1800));
    }
}

VELARIS_DB_TEST_P(PriceTableTest, RowStartsAtTheFirstPricedWidthAndEndsAfterAFailingWiderOne)
{
    // One row: 400 is too narrow for the sashes, 5200 too wide; 5600 and 6000 are not computed.
    schemes::PriceTableRun run(engine(), TwoSash, {400, 6000, 400, 1400, 1400, 1});
    std::vector<schemes::PriceCell> seen;
    run.onCell = [&](const schemes::PriceCell& c, int, int) { seen.push_back(c); };
    const schemes::PriceTable t = run.compute();
    ASSERT_EQ(seen.size(), 15u);
    for (const schemes::PriceCell& c : seen) {
        const bool priced = c.W >= 800 && c.W <= 4800;
        EXPECT_EQ(c.Price != 0, priced) << c.W;
        EXPECT_EQ(c.Computed, c.W <= 5200) << c.W;
    }
    EXPECT_EQ(t.cells.size(), 11u);
    EXPECT_EQ(separatePrice(5200, 1400), 0);
}

VELARIS_DB_TEST_P(PriceTableTest, StoredTableIsReplacedOnlyByAComputedOne)
{
    schemes::PriceTableRun first(engine(), TwoSash, {900, 1500, 300, 1400, 1400, 1});
    schemes::StorePriceTable(engine(), TwoSash, first.compute());
    ASSERT_EQ(storedRows(), 3);

    // Invalid parameters and a missing scheme fail before anything is written.
    EXPECT_THROW(schemes::PriceTableRun(engine(), TwoSash, {600, 600, 100, 1400, 1400, 1}).compute(), UserError);
    EXPECT_THROW(schemes::PriceTableRun(engine(), {0, 1, 99}, {900, 1500, 300, 1400, 1400, 1}).compute(), UserError);
    EXPECT_EQ(storedRows(), 3);

    // A failure while a cell is reported stops the workers and reaches the caller.
    schemes::PriceTableRun failing(engine(), TwoSash, {900, 1500, 300, 1200, 2000, 400});
    failing.threads = 3;
    failing.onCell = [](const schemes::PriceCell&, int done, int) {
        if (done == 5) // in the second row, which a worker computes
            throw UserError("отказ");
    };
    EXPECT_THROW(failing.compute(), UserError);
    EXPECT_EQ(storedRows(), 3);

    // A stop between two cells keeps the cells computed so far, and they replace the old table.
    schemes::PriceTableRun stopped(engine(), TwoSash, {900, 1500, 300, 1200, 2000, 400});
    stopped.onCell = [&](const schemes::PriceCell&, int done, int) {
        if (done == 4)
            stopped.stop();
    };
    const schemes::PriceTable t = stopped.compute();
    EXPECT_TRUE(t.stopped);
    EXPECT_EQ(t.cellsDone, 4);
    EXPECT_EQ(t.cells.size(), 4u);
    schemes::StorePriceTable(engine(), TwoSash, t);
    const schemes::PriceTable stored = schemes::ReadPriceTable(engine(), TwoSash);
    ASSERT_EQ(stored.cells.size(), 4u);
    EXPECT_EQ(stored.heights, (std::vector<int>{1200, 1600}));
    EXPECT_DOUBLE_EQ(stored.price(900, 1200), t.price(900, 1200));
    EXPECT_EQ(stored.price(1200, 1600), 0);
    EXPECT_EQ(stored.price(900, 2000), 0);
}

VELARIS_DB_TEST_P(PriceTableTest, CliStoresAndPrintsTheTableAndRefusesBadRanges)
{
    engine().close();
    auto cli = [&](const QString& width, const QString& height) {
        return test::runCli({"price-table", "--db", databaseArgument(), "--scheme", "2", "--department", "1", "--width",
                             width, "--height", height, "--threads", "2"});
    };
    const test::CliRun done = cli("900:1500:300", "1400:1400:100");
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    const QStringList lines = done.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Выс. \\ Шир.\t900\t1200\t1500"));
    EXPECT_TRUE(lines[1].startsWith("1400\t")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Записано цен: 3"));

    for (const auto& [width, height] :
         {std::pair("900:900:100", "1400:1400:1"), std::pair("900:40000:100", "1400:1400:1"),
          std::pair("900:1500:0", "1400:1400:1"), std::pair("900:1500:300", "1400:1500:-1")}) {
        const test::CliRun r = cli(width, height);
        EXPECT_EQ(r.code, 1) << width << " " << height;
        EXPECT_TRUE(r.err.contains("Недопустимые параметры рассчета")) << r.err.toStdString();
    }
    EXPECT_EQ(cli("900-1500", "1400:1400:1").code, 2);
    engine().open();
    EXPECT_EQ(storedRows(), 3);
}

INSTANTIATE_DB_SUITE(PriceTableTest);
