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

    // The statements of a calculation with its save, less those of the same calculation
    // without one: what the save sends.
    auto trips = [&](bool save) {
        const qint64 before = engine().roundTrips();
        calc::CalcReporter reporter;
        calc::ProductKey key{invoice, 1, 1};
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine(), izd, key, calc::CalcModes{true, false, !save}, reporter);
        EXPECT_TRUE(r.ok) << r.failText.toStdString();
        return engine().roundTrips() - before;
    };
    const qint64 firstWithSave = trips(true);
    const qint64 calculation = trips(false);
    const qint64 againWithSave = trips(true);
    const qint64 firstSave = firstWithSave - calculation, save = againWithSave - calculation;
    std::printf("round trips: calculate + save first %lld, again %lld; the save alone first %lld, again %lld\n",
                static_cast<long long>(firstWithSave), static_cast<long long>(againWithSave),
                static_cast<long long>(firstSave), static_cast<long long>(save));
    // Measured: the save is 26 statements on SQLite and 27 round trips on PostgreSQL (28
    // the first time), calculate + save about 50 on both. The product's about 130 rows of
    // OrdSpec, Ords, OrdCons, OrdCnstr and OrdGl go in one multi-row INSERT per table, and
    // every statement with parameters is one round trip on the server, so a per-row
    // statement, a per-statement savepoint or a PREPARE/DEALLOCATE pair fails the limits.
    EXPECT_LE(save, 40);
    EXPECT_LE(firstSave, 40);
    EXPECT_LE(againWithSave, 60);
    EXPECT_GT(
        engine().scalar(QStringLiteral("SELECT count(*) FROM OrdSpec WHERE InvNo = :i"), {{"i", invoice}}).toInt(), 0);
}

} // namespace

INSTANTIATE_DB_SUITE(SaveRoundTripsTest);
