// Twenty workstations on one PostgreSQL server, each a process of its own, take
// invoice numbers and open, resize, calculate and save products of their own
// invoices at the same time. Afterwards no process hung, every number was taken once,
// and every stored product is whole and holds exactly the specification of its own
// size. VELARIS_LOAD_ROUNDS sets the rounds per workstation (default 2; by hand e.g. 25).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "catalogue/demo_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/editing.h"
#include "construction/editing_fixture.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/numbering.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

constexpr int Workstations = 20;
constexpr int ProductsPerInvoice = 2;
const TProductKey DemoWindow{0, 1, 2};

int rounds()
{
    return qEnvironmentVariableIsSet("VELARIS_LOAD_ROUNDS")
               ? std::max(1, qEnvironmentVariableIntValue("VELARIS_LOAD_ROUNDS"))
               : 2;
}

// The demo two-sash window made `width` wide, as a salesperson resizes it in the editor.
struct ResizedWindow {
    ResizedWindow(db::Engine& engine, catalogue::DbCatalogue& catalogue, const TProductKey& from, double width)
        : editor(&catalogue, dialogs, quiet, true)
    {
        LoadProduct(engine, from, editor.Model, &quiet, true);
        if (!editor.ScaleToSize(width, 1400))
            throw std::runtime_error("the window was not resized");
    }
    velaris::testing::ScriptedDialogs dialogs;
    RecordingMessages quiet;
    TOrderEditor editor;
};

double widthOf(int station, int round, int product) { return 900 + 10 * station + 2 * round + product; }

// One workstation, run in a child process: prints "LOAD invoice N" for each number it
// takes and "LOAD saved INV ORD WIDTH MS" for each save.
TEST(WorkstationLoad, Workstation)
{
    const QString url = qEnvironmentVariable("VELARIS_LOAD_DB");
    if (url.isEmpty())
        GTEST_SKIP() << "a workstation of WorkstationsShareOneServer";
    const int station = qEnvironmentVariableIntValue("VELARIS_LOAD_STATION");
    db::Engine engine(db::ConnectionTarget::parse(url));
    engine.open(db::OpenMode::Existing);
    catalogue::DbCatalogue catalogue(engine);
    RecordingMessages quiet;
    auto save = [&](ResizedWindow& w, TProductKey& key, double width) {
        QElapsedTimer timer;
        timer.start();
        calc::CalcReporter reporter;
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine, w.editor.Model, key, calc::CalcModes{true, false, false}, reporter);
        ASSERT_TRUE(r.ok) << r.failText.toStdString();
        std::printf("LOAD saved %d %d %.0f %lld\n", key.InvNo, key.OrdNo, width,
                    static_cast<long long>(timer.elapsed()));
    };
    for (int round = 0; round < rounds(); ++round) {
        const int invoice =
            db::newInvoice(engine, quiet, 1, QStringLiteral("Станция %1").arg(station), db::payment_kind::Settlement);
        ASSERT_GT(invoice, 0) << quiet.shown.join(' ').toStdString();
        std::printf("LOAD invoice %d\n", invoice);
        for (int p = 0; p < ProductsPerInvoice; ++p) {
            // A new product from the standard scheme, then the first one opened again and
            // saved over itself at another size.
            const double width = widthOf(station, round, p);
            ResizedWindow w(engine, catalogue, p == 0 ? DemoWindow : TProductKey{invoice, 1, 1}, width);
            TProductKey key{invoice, 1, p == 0 ? 0 : 1};
            save(w, key, width);
        }
        std::fflush(stdout);
    }
}

using WorkstationLoadTest = test::DbTest;

// The stored OrdSpec rows of a product, or the lines of a calculation, in one order;
// sizes to a tenth of a millimetre (a product opened again and resized is scaled twice).
using SpecRows = std::multiset<std::tuple<int, int, QString, double, long long, long long>>;

long long tenths(double mm) { return std::llround(mm * 10); }

SpecRows storedSpec(db::Engine& engine, const TProductKey& key)
{
    SpecRows rows;
    for (const QSqlRecord& r :
         engine.records(QStringLiteral("SELECT ElemNo, ConsNo, Artikl, Qty, Len, Width FROM OrdSpec "
                                       "WHERE InvNo=:i AND DepNo=:d AND OrdNo=:o AND Dop=0"),
                        {{"i", key.InvNo}, {"d", key.DepNo}, {"o", key.OrdNo}}))
        rows.emplace(r.value(0).toInt(), r.value(1).toInt(), db::Engine::readString(r.value(2)), r.value(3).toDouble(),
                     tenths(r.value(4).toDouble()), tenths(r.value(5).toDouble()));
    return rows;
}

VELARIS_DB_TEST_P(WorkstationLoadTest, WorkstationsShareOneServer)
{
    if (isLocal())
        GTEST_SKIP() << "many workstations share a server database";
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    storeDemoProducts(engine(), 1);

    QElapsedTimer wall;
    wall.start();
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int s = 0; s < Workstations; ++s) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELARIS_LOAD_DB", databaseArgument());
        env.insert("VELARIS_LOAD_STATION", QString::number(s));
        env.insert("VELARIS_LOAD_ROUNDS", QString::number(rounds()));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=WorkstationLoad.Workstation"});
        ASSERT_TRUE(p->waitForStarted());
        stations.push_back(std::move(p));
    }
    std::vector<int> invoices;
    std::map<std::pair<int, int>, double> lastWidth; // (invoice, product) -> the size saved last
    long long slowest = 0;
    int saves = 0;
    for (auto& p : stations) {
        // A deadlock or a lock never given up shows here as a station that does not end.
        ASSERT_TRUE(p->waitForFinished(10 * 60 * 1000)) << "a workstation hangs";
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        ASSERT_EQ(p->exitCode(), 0) << out.toStdString();
        for (const QString& line : out.split('\n')) {
            const QStringList f = line.split(' ');
            if (f.size() == 3 && f[0] == "LOAD" && f[1] == "invoice")
                invoices.push_back(f[2].toInt());
            if (f.size() == 6 && f[0] == "LOAD" && f[1] == "saved") {
                lastWidth[{f[2].toInt(), f[3].toInt()}] = f[4].toDouble();
                slowest = std::max(slowest, f[5].toLongLong());
                ++saves;
            }
        }
    }
    const double seconds = wall.elapsed() / 1000.0;
    std::printf("%d workstations x %d rounds: %d saves in %.1f s (%.1f saves/s), slowest save %lld ms\n", Workstations,
                rounds(), saves, seconds, saves / seconds, slowest);
    ASSERT_EQ(saves, Workstations * rounds() * ProductsPerInvoice);

    // Every number once, none skipped, and each an invoice of the database.
    std::sort(invoices.begin(), invoices.end());
    ASSERT_EQ(int(invoices.size()), Workstations * rounds());
    EXPECT_EQ(std::adjacent_find(invoices.begin(), invoices.end()), invoices.end()) << "a number taken twice";
    EXPECT_EQ(invoices.back() - invoices.front() + 1, int(invoices.size())) << "a number lost";
    EXPECT_EQ(engine()
                  .scalar("SELECT count(*) FROM Invoices WHERE InvNum >= :a AND InvNum <= :b",
                          {{"a", invoices.front()}, {"b", invoices.back()}})
                  .toInt(),
              int(invoices.size()));

    // Each product holds exactly the specification and construction of its last save.
    EXPECT_EQ(engine()
                  .scalar("SELECT count(*) FROM InvSpec WHERE InvNum >= :a AND OrdNo > 0", {{"a", invoices.front()}})
                  .toInt(),
              int(lastWidth.size()));
    catalogue::DbCatalogue catalogue(engine());
    for (const auto& [product, width] : lastWidth) {
        const TProductKey key{product.first, 1, product.second};
        ResizedWindow w(engine(), catalogue, DemoWindow, width);
        calc::CalcReporter reporter;
        TProductKey dry = key;
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine(), w.editor.Model, dry, calc::CalcModes{true, false, true}, reporter);
        ASSERT_TRUE(r.ok);
        SpecRows expected;
        for (const TSpecLine& l : r.lines)
            expected.emplace(l.ElemNo, l.ConsNo, l.Artikl.left(20), l.Qty, tenths(l.Len), tenths(l.Width));
        const SpecRows stored = storedSpec(engine(), key);
        EXPECT_EQ(stored.size(), expected.size()) << key.InvNo << "/" << key.OrdNo;
        EXPECT_TRUE(stored == expected) << "product " << key.InvNo << "/" << key.OrdNo << " is not the one of width "
                                        << width;
        EXPECT_EQ(engine()
                      .scalar("SELECT count(*) FROM Ords WHERE InvNo=:i AND DepNo=1 AND OrdNo=:o",
                              {{"i", key.InvNo}, {"o", key.OrdNo}})
                      .toInt(),
                  int(w.editor.Model.Elements.size()) + int(w.editor.Model.GlazingBars.size()));
    }
}

} // namespace

INSTANTIATE_DB_SUITE(WorkstationLoadTest);
