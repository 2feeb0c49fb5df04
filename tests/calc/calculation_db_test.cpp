// The whole run on the demo catalogue on both drivers: the hand-checked
// specification of the demo two-sash window, its price, the save step in one
// transaction (a failure at any stage leaves the stored product as it was),
// NoSaveMode, hand-added rows surviving, missing prices and equal-key lines.
#include <gtest/gtest.h>

#include "calc/calculation.h"
#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/model_dialogs.h"
#include "db/numbering.h"
#include "db/settings.h"
#include "demo_golden.h"
#include "demo_window.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <map>
#include <set>

using namespace velaris;
using namespace velaris::calc;
using namespace velaris::calc::test;

namespace {

// Every row of every table, as text: the whole database state to compare.
QString dump(db::Engine& engine)
{
    QString out;
    for (const db::TableDef& t : db::tables()) {
        QSqlQuery q = engine.query(QStringLiteral("SELECT * FROM ") + QLatin1String(t.name));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString().trimmed();
            rows << cells.join('|');
        }
        rows.sort();
        out += QLatin1String(t.name) + ":\n" + rows.join('\n') + "\n";
    }
    return out;
}

class CalculationDbTest : public velaris::test::DbTest {
protected:
    void prepare()
    {
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        RecordingMessages quiet;
        ASSERT_EQ(db::newInvoice(engine(), quiet, 1, "Тест", 0, 5), 5);
    }
    // The demo window drawn in the model over the database's catalogue and rebuilt.
    TIzdData& window()
    {
        products.push_back(std::make_unique<TIzdData>(modelCatalogue.get(), &dialogs));
        drawDemoWindow(*products.back());
        return *products.back();
    }
    // A fixed window of one frame, its top rising by `rise` to the right.
    TIzdData& fixedWindow(double rise = 0)
    {
        products.push_back(std::make_unique<TIzdData>(modelCatalogue.get(), &dialogs));
        TIzdData& izd = *products.back();
        izd.SysNo = 1;
        izd.Constructions.pushBack().ConsNo = 1;
        const TRealPoint pts[] = {{0, 0}, {0, 1400}, {1300, 1400 + rise}, {1300, 0}};
        for (int i = 0; i < 4; ++i)
            addBar(izd, "KV70-R", pts[i], pts[(i + 1) % 4], 1);
        Rebuild(izd, TRebuildOptions{true});
        return izd;
    }
    // One silent run of a product; returns the calculation.
    std::unique_ptr<TCalculation> run(TIzdData& izd, TProductKey& key, bool noSave = false,
                                      std::function<void(const char*)> onStage = {})
    {
        catalogue = std::make_unique<catalogue::CalcCatalogue>(engine());
        auto c = std::make_unique<TCalculation>(&engine(), izd, *catalogue, reporter, CalcModes{true, false, noSave});
        c->onSaveStage = std::move(onStage);
        c->Run(key);
        return c;
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        modelCatalogue = std::make_unique<catalogue::DbCatalogue>(engine());
    }
    std::unique_ptr<catalogue::CalcCatalogue> catalogue;
    CalcReporter reporter;
    std::unique_ptr<catalogue::DbCatalogue> modelCatalogue;
    HeadlessDialogs dialogs{1};
    std::vector<std::unique_ptr<TIzdData>> products;
};

QString describe(const QSqlQuery& q)
{
    return QStringLiteral("%1 e%2 c%3 q%4 l%5 s%6 %7/%8 g%9")
        .arg(q.value(0).toString().trimmed())
        .arg(q.value(1).toInt())
        .arg(q.value(2).toInt())
        .arg(q.value(3).toDouble())
        .arg(q.value(4).toDouble())
        .arg(q.value(5).toDouble())
        .arg(q.value(6).toDouble())
        .arg(q.value(7).toDouble())
        .arg(q.value(8).toInt());
}

} // namespace

VELARIS_DB_TEST_P(CalculationDbTest, DemoWindowGivesTheHandCheckedSpecificationAndPrice)
{
    prepare();
    TIzdData& p = window();
    TProductKey key{5, 1, 0};
    auto c = run(p, key);
    ASSERT_FALSE(c->CalcFailed) << c->FailText.toStdString();
    EXPECT_EQ(key.OrdNo, 1);

    QSqlQuery q = engine().query(QStringLiteral("SELECT Artikl, ElemNo, ConsNo, Qty, Len, Sqr, Alp1, Alp2, GlassNo, "
                                                "Price, TotQty, Width, Radius FROM OrdSpec WHERE InvNo=5 AND DepNo=1 "
                                                "AND OrdNo=1 AND Dop=0"));
    // The glass is compared by its area: the model keeps its two sides (Len × Width).
    QStringList actual;
    double glassArea = 0;
    while (q.next()) {
        if (q.value(0).toString().trimmed() == "SP-4-16-4")
            glassArea += q.value(3).toDouble() * q.value(5).toDouble();
        else
            actual << describe(q);
    }
    EXPECT_NEAR(glassArea, 2 * 0.50547, 1e-9);
    QStringList expected;
    double price = 0, byLine = 0;
    for (const Expected& e : golden) {
        if (QLatin1String(e.artikl) != QLatin1String("SP-4-16-4"))
            expected << QStringLiteral("%1 e%2 c%3 q%4 l%5 s%6 %7/%8 g%9")
                            .arg(e.artikl)
                            .arg(e.elemNo)
                            .arg(e.consNo)
                            .arg(e.qty)
                            .arg(e.len)
                            .arg(e.sqr)
                            .arg(e.alp1)
                            .arg(e.alp2)
                            .arg(e.glassNo);
        const double amount = e.sqr != 0 ? e.qty * e.sqr : (e.len != 0 ? e.qty * e.len : e.qty);
        byLine += amount * prices.at(e.artikl);
    }
    // The product price groups the rows by article: amounts to 4 decimals, cents per group.
    std::map<QString, double> amounts;
    for (const Expected& e : golden)
        amounts[e.artikl] += e.sqr != 0 ? e.qty * e.sqr : (e.len != 0 ? e.qty * e.len : e.qty);
    for (const auto& [art, amount] : amounts)
        price += std::round(std::round(amount * 10000) / 10000 * prices.at(art) * 100) / 100;
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual.join('\n').toStdString(), expected.join('\n').toStdString());
    // Priced per article group, amounts to 4 decimals, cents half to even. Groups:
    // KV70-R 5.424 m · 4.20 = 22.78; DC-01 4 · 0.05 = 0.20; KV70-I 1.268 · 5.10 = 6.47;
    // IC-70 1.90; SC-5X40 0.16; KV70-S 7.444 · 4.90 = 36.48; KV70-B24 6.164 · 0.85 = 5.24;
    // ST-R 4.88 · 1.35 = 6.59; ST-I 1.232 · 1.90 = 2.34; ST-S 6.356 · 1.25 = 7.945 → 7.94
    // (half to even); SC-4X16 56 · 0.02 = 1.12; GS-F 5.4 · 0.32 = 1.73; GS-S 7.396 · 0.32
    // = 2.37; SP-4-16-4 1.01094 · 18.50 = 18.70; GB-01 0.48; H-01 6.40; HG-T 6.40;
    // HG-TT 9.80; FT-DT 4.20; FT-DTT 6.80; FT-SC 5.60; FT-CD 2.10; FT-ST 1.80; FT-CW 1.80.
    EXPECT_NEAR(c->PriceTotal, 159.40, 1e-9);
    EXPECT_NEAR(price, 159.41, 1e-9); // what rounding halves away from zero would give
    EXPECT_NEAR(c->PriceTotal, byLine, 0.05);
    EXPECT_EQ(engine().scalar("SELECT Price FROM InvSpec WHERE InvNum=5 AND Department=1 AND OrdNo=1").toDouble(),
              c->PriceTotal);
    EXPECT_NEAR(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=5 AND Department=1").toDouble(),
                c->PriceTotal, 1e-9);
    // The sash sizes kept with the model for the OrdCnstr rows.
    for (const TConstruction& k : p.Constructions)
        if (k.FurnNo != 0) {
            EXPECT_EQ(k.W + k.H, 535 + 1262) << k.ConsNo;
        }
}

VELARIS_DB_TEST_P(CalculationDbTest, NoSaveModeChangesNoTableAndPricesAsStored)
{
    prepare();
    // An invoice in roubles at 30.5 to the dollar, whole roubles: every rounding shows.
    engine().exec("UPDATE Invoices SET Curency=1, Ratio=30.5 WHERE InvNum=5 AND Department=1");
    TIzdData& saved = window();
    TProductKey key{5, 1, 0};
    auto s = run(saved, key);
    const double stored = s->PriceTotal;
    EXPECT_EQ(s->CurShortName, "руб");
    EXPECT_EQ(stored, std::round(stored));
    const QString before = dump(engine());
    TIzdData& p = window();
    TProductKey again = key;
    auto c = run(p, again, true);
    EXPECT_FALSE(c->CalcFailed) << c->FailText.toStdString();
    EXPECT_EQ(dump(engine()), before);
    EXPECT_EQ(c->PriceTotal, stored);
    EXPECT_EQ(c->CurShortName, "руб");
    EXPECT_GT(c->DealTotal, 0);
    // A product of no invoice is priced in the base currency either way.
    TIzdData& scheme = window();
    TProductKey none{0, 1, 0};
    auto d = run(scheme, none, true);
    EXPECT_EQ(d->CurShortName, "$");
}

VELARIS_DB_TEST_P(CalculationDbTest, HandAddedRowsSurviveARecalculation)
{
    prepare();
    TIzdData& p = window();
    TProductKey key{5, 1, 0};
    run(p, key);
    engine().exec("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                  "GlassNo, Alp1, Alp2, Dop, Price, Sqr, TotQty) VALUES (5, 1, 1, 0, 0, 'H-02', 3, 0, 0, 0, 0, 0, "
                  "0, 1, 3.9, 0, 3)");
    TIzdData& p2 = window();
    auto c = run(p2, key);
    ASSERT_FALSE(c->CalcFailed);
    EXPECT_EQ(engine().scalar("SELECT Qty FROM OrdSpec WHERE InvNo=5 AND OrdNo=1 AND Dop=1").toDouble(), 3);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM OrdSpec WHERE InvNo=5 AND OrdNo=1 AND Dop=0").toInt(),
              int(std::size(golden)));
    // The accessory counts in the invoice amount, not in the product price.
    EXPECT_NEAR(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=5").toDouble(), c->PriceTotal + 11.70, 1e-9);
}

VELARIS_DB_TEST_P(CalculationDbTest, AFailureAtAnySaveStageLeavesTheStoredProductAsItWas)
{
    prepare();
    TIzdData& first = window();
    TProductKey key{5, 1, 0};
    ASSERT_FALSE(run(first, key)->CalcFailed);
    const QString before = dump(engine());
    for (const char* stage : {"invoice", "rows", "spec", "price", "amount"}) {
        TIzdData& p = fixedWindow(); // a changed product whose save must not half-happen
        TProductKey k = key;
        auto c = run(p, k, false, [stage](const char* s) {
            if (QLatin1String(s) == QLatin1String(stage))
                throw db::DbError(db::DbError::Kind::Other, QStringLiteral("simulated"));
        });
        EXPECT_TRUE(c->CalcFailed) << stage;
        EXPECT_EQ(c->FailText, "Ошибка записи в таблице счетов и заказов") << stage;
        EXPECT_EQ(dump(engine()), before) << stage;
        EXPECT_EQ(c->PriceTotal, 0) << stage;
    }
    // A step that refuses with a text of its own reports that text.
    TIzdData& p = fixedWindow();
    TProductKey k = key;
    auto c = run(p, k, false, [](const char* s) {
        if (QLatin1String(s) == QLatin1String("spec"))
            throw UserError(QStringLiteral("Ошибка в таблице соединений"));
    });
    EXPECT_EQ(c->FailText, "Ошибка в таблице соединений");
    EXPECT_EQ(dump(engine()), before);
}

VELARIS_DB_TEST_P(CalculationDbTest, AnArticleMissingFromTheCatalogueIsReportedAndNothingIsStored)
{
    prepare();
    engine().exec("UPDATE VklSpec SET Artikl='GB-XX' WHERE Artikl='GB-01'");
    const QString before = dump(engine());
    TIzdData& p = window();
    TProductKey key{5, 1, 0};
    auto c = run(p, key);
    EXPECT_TRUE(c->CalcFailed);
    EXPECT_EQ(c->FailText, "Отсутствует цена: Артикул GB-XX");
    EXPECT_EQ(dump(engine()), before);
}

VELARIS_DB_TEST_P(CalculationDbTest, LinesDifferingOnlyInAreaAreStoredAsOneRow)
{
    prepare();
    TIzdData& p = window();
    ProductView view(p);
    catalogue::CalcCatalogue cat(engine());
    CalcRun r(view, cat, reporter);
    // Two pieces of one glass that agree in every key column of OrdSpec.
    r.spec.AddSpecLine("SP-4-16-4", 2, 2, 0, 1, 0, 0, 0, 0, 1, true, 0.5);
    r.spec.AddSpecLine("SP-4-16-4", 2, 2, 0, 1, 0, 0, 0, 0, 1, true, 0.25);
    r.spec.AddSpecLine("SP-4-16-4", 2, 2, 0, 2, 0, 0, 0, 0, 1, true, 0.125);
    TProductKey key{5, 1, 0};
    const SaveResult res = SaveSpecification(r, &engine(), p, key, SaveOptions{});
    ASSERT_FALSE(r.CalcFailed) << r.FailText.toStdString();
    QSqlQuery q = engine().query("SELECT Qty, Sqr, TotQty FROM OrdSpec WHERE Artikl='SP-4-16-4' AND OrdNo=1");
    ASSERT_TRUE(q.next());
    // 1 + 1 pieces merge, the merged 2 then meets the line of 2: 4 pieces, 1.0 m² in all.
    EXPECT_EQ(q.value(0).toDouble(), 4);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.5 + 0.25 + 2 * 0.125);
    EXPECT_FALSE(q.next());
    EXPECT_DOUBLE_EQ(res.PriceTotal, 18.5);
}

VELARIS_DB_TEST_P(CalculationDbTest, EveryCatalogueRowIsReadOncePerRun)
{
    prepare();
    TIzdData& p = window();
    TProductKey key{5, 1, 0};
    ASSERT_FALSE(run(p, key, true)->CalcFailed);
    const int trips = catalogue->roundTrips();
    std::set<int> connections;
    for (const TJoint& j : p.Joints)
        connections.insert(j.ConNo);
    EXPECT_EQ(connections.size(), 7u);
    // One statement per distinct key: Vkladka of 4 articles, VklSpec of 4 types, Conspec
    // of the 7 connections (however many joints share one), FurnType, Furndet and FurnSpc
    // with its FurnStmt of 2 sets. Articles come joined to those rows.
    EXPECT_EQ(trips, 4 + 4 + 7 + 2 + 2 + 2 * 2);
    // A second run on the same cache reads nothing more.
    TIzdData& again = window();
    TCalculation second(&engine(), again, *catalogue, reporter, CalcModes{true, false, true});
    TProductKey k2 = key;
    EXPECT_TRUE(second.Run(k2));
    EXPECT_EQ(catalogue->roundTrips(), trips);
}

VELARIS_DB_TEST_P(CalculationDbTest, SchemeModeStoresTheConstructionAsTheNextSchemeWithoutASpecification)
{
    prepare();
    TIzdData& p = window();
    catalogue::CalcCatalogue cat(engine());
    TCalculation c(&engine(), p, cat, reporter, CalcModes{true, true, false});
    TProductKey key{5, 1, 3}; // a product of an invoice becomes a new scheme of its department
    ASSERT_TRUE(c.Run(key)) << c.FailText.toStdString();
    EXPECT_EQ(key.InvNo, 0);
    EXPECT_EQ(key.OrdNo, 1);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Ords WHERE InvNo=0 AND DepNo=1 AND OrdNo=1").toInt(), 15);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM OrdSpec").toInt(), 0);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND Department=1").toInt(), 1);
    TProductKey next{5, 1, 3};
    TIzdData& p2 = window();
    TCalculation c2(&engine(), p2, cat, reporter, CalcModes{true, true, false});
    ASSERT_TRUE(c2.Run(next));
    EXPECT_EQ(next.OrdNo, 2);
}

VELARIS_DB_TEST_P(CalculationDbTest, AProductWithoutDepartmentGetsANewInvoice)
{
    prepare();
    TIzdData& p = window();
    TProductKey key{0, 0, 0};
    auto c = run(p, key);
    ASSERT_FALSE(c->CalcFailed) << c->FailText.toStdString();
    EXPECT_EQ(key.DepNo, 1);
    EXPECT_EQ(key.InvNo, 6); // after invoice 5
    EXPECT_EQ(key.OrdNo, 1);
    EXPECT_NEAR(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=6 AND Department=1").toDouble(), 159.40,
                1e-9);
}

VELARIS_DB_TEST_P(CalculationDbTest, AStandardSchemeIsPricedInTheBaseCurrencyWithoutAnInvoice)
{
    prepare();
    TIzdData& p = window();
    TProductKey key{0, 1, 0};
    const int invoices = engine().scalar("SELECT COUNT(*) FROM Invoices").toInt();
    auto c = run(p, key);
    ASSERT_FALSE(c->CalcFailed) << c->FailText.toStdString();
    EXPECT_EQ(key.InvNo, 0);
    EXPECT_EQ(key.OrdNo, 1);
    EXPECT_NEAR(engine().scalar("SELECT Price FROM InvSpec WHERE InvNum=0 AND Department=1 AND OrdNo=1").toDouble(),
                159.40, 1e-9);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Invoices").toInt(), invoices);
}

VELARIS_DB_TEST_P(CalculationDbTest, ShapeCoefficientRaisesSalePricesOnly)
{
    prepare();
    auto priced = [&](int percent, int ordNo) {
        db::writeSettingInt(engine(), QStringLiteral("Коэфф.непрям.окон(%)"), percent);
        TIzdData& p = fixedWindow(200); // a slanted top: class 1
        TProductKey key{5, 1, ordNo};
        auto c = run(p, key);
        EXPECT_FALSE(c->CalcFailed) << c->FailText.toStdString();
        EXPECT_DOUBLE_EQ(c->ShapeCoef, 1 + percent / 100.0);
        return std::pair{c->PriceTotal, c->DealTotal};
    };
    const auto [plain, plainDeal] = priced(0, 1);
    const auto [raised, raisedDeal] = priced(15, 2);
    EXPECT_DOUBLE_EQ(raisedDeal, plainDeal);
    EXPECT_NEAR(raised, plain * 1.15, 0.3); // cents rounded per article group
    EXPECT_DOUBLE_EQ(engine().scalar("SELECT Price FROM OrdSpec WHERE OrdNo=2 AND Artikl='KV70-R'").toDouble(),
                     4.20 * 1.15);
}

VELARIS_DB_TEST_P(CalculationDbTest, PricesAreConvertedIntoTheInvoiceCurrency)
{
    prepare();
    // Roubles: precision 0, 30.5 per dollar.
    engine().exec("UPDATE Invoices SET Curency=1, Ratio=30.5 WHERE InvNum=5 AND Department=1");
    TIzdData& p = window();
    TProductKey key{5, 1, 0};
    auto c = run(p, key);
    ASSERT_FALSE(c->CalcFailed) << c->FailText.toStdString();
    EXPECT_EQ(c->CurShortName, "руб");
    // Per article: the unit price in whole roubles, times the amount to 4 decimals, to whole roubles.
    std::map<QString, double> amounts;
    for (const Expected& e : golden)
        amounts[e.artikl] += e.sqr != 0 ? e.qty * e.sqr : (e.len != 0 ? e.qty * e.len : e.qty);
    double expected = 0;
    for (const auto& [art, amount] : amounts)
        expected += std::nearbyint(std::nearbyint(amount * 10000) / 10000 * std::nearbyint(30.5 * prices.at(art)));
    EXPECT_EQ(c->PriceTotal, expected);
    EXPECT_EQ(c->PriceTotal, std::round(c->PriceTotal));
    EXPECT_EQ(engine().scalar("SELECT Price FROM InvSpec WHERE InvNum=5 AND OrdNo=1").toDouble(), expected);
    // The specification keeps dollar prices; only the product price is converted.
    EXPECT_DOUBLE_EQ(engine().scalar("SELECT Price FROM OrdSpec WHERE OrdNo=1 AND Artikl='H-01'").toDouble(), 3.20);
}

INSTANTIATE_DB_SUITE(CalculationDbTest);
