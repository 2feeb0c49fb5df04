// The demo two-sash window drawn in the editor's model, rebuilt, calculated and stored
// through the construction persistence, on both drivers. The rebuild must lay the
// window's profiles out as worked by hand (demo_window.h), and the calculation must
// then give the hand-checked specification (demo_golden.h).
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "catalogue/demo_catalogue.h"
#include "calc/calculation.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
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

// The tolerance is absolute and applies to each axis on its own. A NaN coordinate fails, because
// both comparisons are then false.
bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

} // namespace

VELARIS_DB_TEST_P(ModelPipelineTest, RebuildLaysTheDemoWindowOutAsWorkedByHand)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    catalogue::DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    drawDemoWindow(izd);
    // This must stand before the loop: FindElement looks bars up by the numbers given here. The
    // view itself is not read afterwards.
    const calc::ProductView numbered(izd); // numbers the elements as the calculation does
    int profiles = 0;
    for (const ExpectedBar& h : demoWindowBars()) {
        ++profiles;
        const TElement* m = izd.FindElement(h.elNo);
        // Stops the test at a missing bar, since the lines below dereference the pointer.
        ASSERT_TRUE(m) << h.elNo;
        EXPECT_EQ(m->Artikl, h.artikl) << h.elNo;
        // Checked both ways: a bar marked as frame must belong to construction 1, and an unmarked
        // one must not.
        EXPECT_EQ(m->ConstNo == 1, h.frame) << h.elNo;
        auto q = [](TRealPoint p) { return QPointF(p.X, p.Y); };
        // Corners are compared pairwise by number, so the right four points in a rotated or
        // mirrored order still fail.
        for (auto [a, b] :
             {std::pair{q(m->Corner1), h.c1}, {q(m->Corner2), h.c2}, {q(m->Corner3), h.c3}, {q(m->Corner4), h.c4}})
            EXPECT_TRUE(near(a, b)) << "element " << h.elNo << ": (" << a.x() << ", " << a.y() << ") vs (" << b.x()
                                    << ", " << b.y() << ")";
    }
    // Counts the rows of the expected table, not the model's elements, so an emptied or shortened
    // table cannot pass unnoticed.
    EXPECT_EQ(profiles, 13);
    // The profile joints: four frame and eight sash corners, two impost ends.
    std::map<int, int> byConnection;
    // Overlaps are left out, and the rest are grouped by the last two digits of ConNo: 101 and 201
    // would both count under 1. A group with no joints reads as 0 from the map and fails its
    // check.
    for (const TJoint& j : izd.Joints)
        if (!IsOverlapCode(j.Code))
            ++byConnection[j.ConNo % 100];
    EXPECT_EQ(byConnection[1], 4);
    EXPECT_EQ(byConnection[2], 8);
    EXPECT_EQ(byConnection[3], 2);
}

VELARIS_DB_TEST_P(ModelPipelineTest, DemoWindowDrawnInTheModelCalculatesToTheHandCheckedSpecification)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    RecordingMessages quiet;
    // The key and the queries below have invoice 5 written in, so the test cannot go on under
    // another number.
    ASSERT_EQ(db::newInvoice(engine(), quiet, 1, "Тест", 0, 5), 5);
    catalogue::DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    drawDemoWindow(izd);

    // Run over the model directly, stored through the construction persistence.
    catalogue::CalcCatalogue calcCat(engine());
    calc::CalcReporter reporter;
    // The third mode is false here, and stored rows are read back afterwards. The two tests below
    // pass true, create no invoice and look only at SpecLines or the round trips.
    calc::TCalculation c(&engine(), izd, calcCat, reporter, calc::CalcModes{true, false, false});
    TProductKey key{5, 1, 0};
    ASSERT_TRUE(c.Run(key)) << c.FailText.toStdString();

    QSqlQuery q = engine().query("SELECT Artikl, Qty, Len, Sqr, Alp1, Alp2, Width FROM OrdSpec WHERE InvNo=5 AND "
                                 "OrdNo=1");
    QStringList actual, expected;
    // Glass is summed as quantity × area and kept out of both lists, so one row of quantity 2 and
    // two rows of quantity 1 give the same total.
    double glassArea = 0;
    while (q.next()) {
        const QString art = q.value(0).toString().trimmed();
        if (art == "SP-4-16-4") {
            // Area of the glass: 0.435 × 1.162 whether kept as an area or as its two sides.
            glassArea += q.value(1).toDouble() * q.value(3).toDouble();
            continue;
        }
        // Numbers are compared as text with the default six significant digits, which hides tiny
        // binary differences between stored and expected values.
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
    // The query sets no row order, so both lists are sorted. Repeated lines still count: a
    // position split into two rows, or a row too many, makes the texts differ.
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual.join('\n').toStdString(), expected.join('\n').toStdString());
    // Two panes of 0.435 × 1.162 = 0.50547 each, 1.01094 together.
    EXPECT_NEAR(glassArea, 2 * 0.50547, 1e-9);
    EXPECT_NEAR(c.PriceTotal, 159.40, 1e-9);
    // The construction went through the persistence in the same transaction, with its picture.
    EXPECT_GT(engine().scalar("SELECT Scheme FROM InvSpec WHERE InvNum=5 AND OrdNo=1").toByteArray().size(), 100);
    // 15 agrees with the 13 profiles of the layout test plus the two panes.
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Ords WHERE InvNo=5 AND OrdNo=1").toInt(), 15);
    EXPECT_GT(engine().scalar("SELECT COUNT(*) FROM OrdCons WHERE InvNo=5 AND OrdNo=1 AND Elem2=0").toInt(), 0);
    // The two sides are compared as one sum, 535 + 1262 = 1797.
    EXPECT_EQ(engine().scalar("SELECT W FROM OrdCnstr WHERE InvNo=5 AND OrdNo=1 AND ConsNo=2").toInt() +
                  engine().scalar("SELECT H FROM OrdCnstr WHERE InvNo=5 AND OrdNo=1 AND ConsNo=2").toInt(),
              535 + 1262);
}

VELARIS_DB_TEST_P(ModelPipelineTest, CatalogueRoundTripsDoNotGrowWithEqualJoints)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    // Each call builds its own model and catalogues, so nothing read for one window can lower the
    // count of the next. Imposts are spaced evenly over 2400: three stand at 600, 1200 and 1800.
    auto trips = [&](int imposts) {
        catalogue::DbCatalogue cat(engine());
        HeadlessDialogs dialogs(1);
        TIzdData izd(&cat, &dialogs);
        izd.SysNo = 1;
        izd.Constructions.pushBack().ConsNo = 1;
        addRect(izd, "KV70-R", 0, 2400, 1);
        for (int k = 1; k <= imposts; ++k)
            addBar(izd, "KV70-I", {2400.0 * k / (imposts + 1), 0}, {2400.0 * k / (imposts + 1), 1400}, 1);
        Rebuild(izd, TRebuildOptions{true});
        catalogue::CalcCatalogue calcCat(engine());
        calc::CalcReporter reporter;
        calc::TCalculation c(&engine(), izd, calcCat, reporter, calc::CalcModes{true, false, true});
        TProductKey key{5, 1, 1};
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // lambda returns a count.
        EXPECT_TRUE(c.Run(key)) << c.FailText.toStdString();
        double connectors = 0;
        for (const auto& l : c.SpecLines)
            if (l.Artikl == "IC-70")
                connectors += l.Qty;
        // Two connectors per impost, so 12 for six. This shows that the added joints were really
        // calculated, and that an equal count does not come from skipped work.
        EXPECT_EQ(connectors, 2 * imposts);
        return calcCat.roundTrips();
    };
    // The single impost sets the baseline. Further joints of the same kind must add no catalogue
    // round trip at all, hence equality and not a limit.
    const int one = trips(1);
    EXPECT_EQ(trips(3), one);
    EXPECT_EQ(trips(6), one);
}

VELARIS_DB_TEST_P(ModelPipelineTest, BeadsOfFixedGlassRunBetweenFrameAndImpostFaces)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    catalogue::DbCatalogue cat(engine());
    HeadlessDialogs dialogs(1);
    TIzdData izd(&cat, &dialogs);
    izd.SysNo = 1;
    izd.Constructions.pushBack().ConsNo = 1;
    const TRealPoint pts[] = {{0, 0}, {0, 1400}, {1400, 1400}, {1400, 0}};
    // The modulo closes the outline: the fourth bar runs from the last point back to the first.
    for (int i = 0; i < 4; ++i)
        addBar(izd, "KV70-R", pts[i], pts[(i + 1) % 4], 1);
    addBar(izd, "KV70-I", {700, 0}, {700, 1400}, 1);
    Rebuild(izd, TRebuildOptions{true});
    catalogue::CalcCatalogue calcCat(engine());
    calc::CalcReporter reporter;
    calc::TCalculation c(&engine(), izd, calcCat, reporter, calc::CalcModes{true, false, true});
    TProductKey key{5, 1, 1};
    ASSERT_TRUE(c.Run(key)) << c.FailText.toStdString();
    // Quantities are summed by exact length, so beads differing in the last stored digit would
    // form separate entries. Each pane takes two upright and two level beads, and two panes give 4
    // of each length: 659 − 64 = 1336 − 741 = 595 and 1400 − 128 = 1272.
    std::map<double, double> beads;
    for (const auto& l : c.SpecLines)
        if (l.Artikl == "KV70-B24")
            beads[l.Len] += l.Qty;
    // Up: 1400 − 2 · 64 between the frame's sight lines, beside the frame and the impost
    // in both panes. Across: frame sight line 64 to impost face 659, and 741 to 1336.
    EXPECT_EQ(beads, (std::map<double, double>{{0.595, 4}, {1.272, 4}}));
}

INSTANTIATE_DB_SUITE(ModelPipelineTest);
