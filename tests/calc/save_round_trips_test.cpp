// The statements one calculation and save of the demo two-sash window sends to the
// database, on both drivers: a save over a network waits for each of them.
#include <gtest/gtest.h>

#include "catalogue/demo_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/numbering.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

using SaveRoundTripsTest = test::DbTest;

VELARIS_DB_TEST_P(SaveRoundTripsTest, SavingTheTwoSashWindowStaysWithinItsStatements)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    RecordingMessages quiet;
    const int invoice = db::newInvoice(engine(), quiet, 1, QStringLiteral("Тест"), 0);
    storeDemoProducts(engine(), 1);

    catalogue::DbCatalogue catalogue(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&catalogue, &dialogs);
    LoadProduct(engine(), TProductKey{0, 1, 2}, izd, &quiet, true);
    ASSERT_FALSE(izd.Elements.empty());

    auto save = [&] {
        const qint64 before = engine().roundTrips();
        calc::CalcReporter reporter;
        calc::ProductKey key{invoice, 1, 1};
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine(), izd, key, calc::CalcModes{true, false, false}, reporter);
        EXPECT_TRUE(r.ok) << r.failText.toStdString();
        return engine().roundTrips() - before;
    };
    const qint64 first = save();
    const qint64 again = save();
    std::printf("round trips of calculate + save: first %lld, again %lld\n", static_cast<long long>(first),
                static_cast<long long>(again));
    // Measured: 151 then 150 on SQLite, 239 then 210 on PostgreSQL, where a first save
    // also prepares its statements. Most of it is one INSERT per stored row (about 130
    // rows of OrdSpec, Ords, OrdCons, OrdGl) until multi-row writes come; the limits
    // leave a few statements' room and fail on any per-statement savepoint or re-prepare.
    EXPECT_LE(first, isLocal() ? 160 : 250);
    EXPECT_LE(again, isLocal() ? 160 : 220);
    // The kept statements make a repeated save cheaper than the first on the server.
    if (!isLocal()) {
        EXPECT_LT(again, first);
    }
    EXPECT_GT(
        engine().scalar(QStringLiteral("SELECT count(*) FROM OrdSpec WHERE InvNo = :i"), {{"i", invoice}}).toInt(), 0);
}

} // namespace

INSTANTIATE_DB_SUITE(SaveRoundTripsTest);
