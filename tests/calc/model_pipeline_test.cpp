// The demo two-sash window drawn in the editor's model, rebuilt, calculated and stored
// through the construction persistence, on both drivers. The rebuild must lay the
// window out exactly as the calculation's hand-made view of it (demo_window.h), and
// the calculation must then give the hand-checked specification (demo_golden.h).
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "calc/demo_catalogue.h"
#include "calc/model_view.h"
#include "calc/product_calculation.h"
#include "construction/catalogue.h"
#include "construction/contours.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "construction/rebuild.h"
#include "db/numbering.h"
#include "demo_golden.h"
#include "demo_window.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::calc::test;

namespace {

class ModelPipelineTest : public velaris::test::DbTest {};

void add(TIzdData& izd, const QString& art, TRealPoint p1, TRealPoint p2, int consNo)
{
    TElement& e = izd.Elements.pushBack();
    e.ElNo = izd.MaxElNo() + 1;
    e.Artikl = art;
    e.P1 = p1;
    e.P2 = p2;
    e.ConstNo = consNo;
    izd.AssignProfileData(e);
}

// Clockwise from the lower left corner, as the editor draws frames and sashes.
void rect(TIzdData& izd, const QString& art, double x0, double x1, int consNo)
{
    const TRealPoint pts[] = {{x0, 0}, {x0, 1400}, {x1, 1400}, {x1, 0}};
    for (int i = 0; i < 4; ++i)
        add(izd, art, pts[i], pts[(i + 1) % 4], consNo);
}

void drawDemoWindow(TIzdData& izd)
{
    izd.SysNo = 1;
    for (int c = 1; c <= 3; ++c) {
        TConstruction& k = izd.Constructions.pushBack();
        k.ConsNo = c;
        if (c > 1) {
            k.FurnNo = c - 1; // turn on the left, tilt-and-turn on the right
            k.ArtRuch = "H-01";
            k.ArtPetl = c == 2 ? "HG-T" : "HG-TT";
        }
    }
    rect(izd, "KV70-R", 0, 1300, 1);
    add(izd, "KV70-I", {650, 0}, {650, 1400}, 1);
    rect(izd, "KV70-S", 0, 650, 2);
    rect(izd, "KV70-S", 650, 1300, 3);
    Rebuild(izd, TRebuildOptions{true});
    for (TConstruction& c : izd.Constructions)
        if (auto sides = WalkSash(izd, c.ConsNo, nullptr))
            AssignAxes(izd, c, &*sides);
}

bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

} // namespace

VELARIS_DB_TEST_P(ModelPipelineTest, RebuildLaysTheDemoWindowOutAsTheHandMadeView)
{
    createSchema();
    calc::loadDemoCatalogue(engine());
    DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    drawDemoWindow(izd);
    const calc::CalcProduct model = calc::viewOf(izd);
    const calc::CalcProduct hand = demoWindow();
    int profiles = 0;
    for (const calc::CalcElement& h : hand.elements) {
        if (!h.isProfile())
            continue;
        ++profiles;
        const auto m = std::find_if(model.elements.begin(), model.elements.end(),
                                    [&](const calc::CalcElement& e) { return e.ElNo == h.ElNo; });
        ASSERT_NE(m, model.elements.end()) << h.ElNo;
        EXPECT_EQ(m->Artikl, h.Artikl) << h.ElNo;
        // The two sashes may swap numbers: their key corners are compared exactly.
        EXPECT_EQ(m->ConstNo == 1, h.ConstNo == 1) << h.ElNo;
        for (auto [a, b] : {std::pair{m->Corner1, h.Corner1}, {m->Corner2, h.Corner2}, {m->Corner3, h.Corner3},
                            {m->Corner4, h.Corner4}})
            EXPECT_TRUE(near(a, b)) << "element " << h.ElNo << ": (" << a.x() << ", " << a.y() << ") vs (" << b.x()
                                    << ", " << b.y() << ")";
    }
    EXPECT_EQ(profiles, 13);
    // The profile joints: four frame and eight sash corners, two impost ends.
    std::map<int, int> byConnection;
    for (const calc::CalcJoint& j : model.joints)
        if (!j.isOverlap())
            ++byConnection[j.ConNo % 100];
    EXPECT_EQ(byConnection[1], 4);
    EXPECT_EQ(byConnection[2], 8);
    EXPECT_EQ(byConnection[3], 2);
}

VELARIS_DB_TEST_P(ModelPipelineTest, DemoWindowDrawnInTheModelCalculatesToTheHandCheckedSpecification)
{
    createSchema();
    calc::loadDemoCatalogue(engine());
    RecordingMessages quiet;
    ASSERT_EQ(db::newInvoice(engine(), quiet, 1, "Тест", 0, 5), 5);
    DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    drawDemoWindow(izd);

    // Run over the model directly, stored through the construction persistence.
    calc::CalcProduct view = calc::viewOf(izd);
    calc::CalcCatalogue calcCat(engine());
    calc::CalcReporter reporter;
    calc::TCalculation c(&engine(), view, calcCat, reporter, calc::CalcModes{true, false, false});
    calc::ModelStore store(izd);
    calc::ProductKey key{5, 1, 0};
    ASSERT_TRUE(c.Run(&store, key)) << c.FailText.toStdString();

    QSqlQuery q = engine().query("SELECT Artikl, Qty, Len, Sqr, Alp1, Alp2, Width FROM OrdSpec WHERE InvNo=5 AND "
                                 "OrdNo=1");
    QStringList actual, expected;
    double glassArea = 0;
    while (q.next()) {
        const QString art = q.value(0).toString().trimmed();
        if (art == "SP-4-16-4") {
            // Area of the glass: 0.435 × 1.162 whether kept as an area or as its two sides.
            glassArea += q.value(1).toDouble() * q.value(3).toDouble();
            continue;
        }
        actual << QStringLiteral("%1 q%2 l%3 %4/%5")
                      .arg(art)
                      .arg(q.value(1).toDouble())
                      .arg(q.value(2).toDouble())
                      .arg(q.value(4).toDouble())
                      .arg(q.value(5).toDouble());
    }
    for (const Expected& e : golden)
        if (QLatin1String(e.artikl) != QLatin1String("SP-4-16-4"))
            expected << QStringLiteral("%1 q%2 l%3 %4/%5").arg(e.artikl).arg(e.qty).arg(e.len).arg(e.alp1).arg(e.alp2);
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_NEAR(glassArea, 2 * 0.50547, 1e-9);
    EXPECT_NEAR(c.PriceTotal, 159.40, 1e-9);
    // The construction went through the persistence in the same transaction, with its picture.
    EXPECT_GT(engine().scalar("SELECT Scheme FROM InvSpec WHERE InvNum=5 AND OrdNo=1").toByteArray().size(), 100);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Ords WHERE InvNo=5 AND OrdNo=1").toInt(), 15);
    EXPECT_GT(engine().scalar("SELECT COUNT(*) FROM OrdCons WHERE InvNo=5 AND OrdNo=1 AND Elem2=0").toInt(), 0);
    EXPECT_EQ(engine().scalar("SELECT W FROM OrdCnstr WHERE InvNo=5 AND OrdNo=1 AND ConsNo=2").toInt() +
                  engine().scalar("SELECT H FROM OrdCnstr WHERE InvNo=5 AND OrdNo=1 AND ConsNo=2").toInt(),
              535 + 1262);
}

VELARIS_DB_TEST_P(ModelPipelineTest, CatalogueRoundTripsDoNotGrowWithEqualJoints)
{
    createSchema();
    calc::loadDemoCatalogue(engine());
    auto trips = [&](int imposts) {
        DbCatalogue cat(engine());
        HeadlessDialogs dialogs(1);
        TIzdData izd(&cat, &dialogs);
        izd.SysNo = 1;
        izd.Constructions.pushBack().ConsNo = 1;
        rect(izd, "KV70-R", 0, 2400, 1);
        for (int k = 1; k <= imposts; ++k)
            add(izd, "KV70-I", {2400.0 * k / (imposts + 1), 0}, {2400.0 * k / (imposts + 1), 1400}, 1);
        Rebuild(izd, TRebuildOptions{true});
        calc::CalcProduct view = calc::viewOf(izd);
        calc::CalcCatalogue calcCat(engine());
        calc::CalcReporter reporter;
        calc::TCalculation c(&engine(), view, calcCat, reporter, calc::CalcModes{true, false, true});
        calc::ProductKey key{5, 1, 1};
        EXPECT_TRUE(c.Run(nullptr, key)) << c.FailText.toStdString();
        double connectors = 0;
        for (const auto& l : c.SpecLines)
            if (l.Artikl == "IC-70")
                connectors += l.Qty;
        EXPECT_EQ(connectors, 2 * imposts);
        return calcCat.roundTrips();
    };
    const int one = trips(1);
    EXPECT_EQ(trips(3), one);
    EXPECT_EQ(trips(6), one);
}

VELARIS_DB_TEST_P(ModelPipelineTest, BeadsOfFixedGlassRunBetweenFrameAndImpostFaces)
{
    createSchema();
    calc::loadDemoCatalogue(engine());
    DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    izd.SysNo = 1;
    izd.Constructions.pushBack().ConsNo = 1;
    const TRealPoint pts[] = {{0, 0}, {0, 1400}, {1400, 1400}, {1400, 0}};
    for (int i = 0; i < 4; ++i)
        add(izd, "KV70-R", pts[i], pts[(i + 1) % 4], 1);
    add(izd, "KV70-I", {700, 0}, {700, 1400}, 1);
    Rebuild(izd, TRebuildOptions{true});
    calc::CalcProduct view = calc::viewOf(izd);
    calc::CalcCatalogue calcCat(engine());
    calc::CalcReporter reporter;
    calc::TCalculation c(&engine(), view, calcCat, reporter, calc::CalcModes{true, false, true});
    calc::ProductKey key{5, 1, 1};
    ASSERT_TRUE(c.Run(nullptr, key)) << c.FailText.toStdString();
    std::map<double, double> beads;
    for (const auto& l : c.SpecLines)
        if (l.Artikl == "KV70-B24")
            beads[l.Len] += l.Qty;
    // Up: 1400 − 2 · 64 between the frame's sight lines, beside the frame and the impost
    // in both panes. Across: frame sight line 64 to impost face 659, and 741 to 1336.
    EXPECT_EQ(beads, (std::map<double, double>{{0.595, 4}, {1.272, 4}}));
}

INSTANTIATE_DB_SUITE(ModelPipelineTest);
