// A round window, an arched window and a window with a T-joint drawn in the editor's
// model over the demo catalogue, rebuilt, calculated and stored on both drivers. The
// stored specification lines and prices are worked out by hand from
// data/demo/catalogue.sql: profiles welded at their corners get 3 mm burn-off per end
// (Conspec Size1 −3, scaled by sin 45°/sin(cut angle) at a mitre), steel is 130 mm short
// of the piece (40 in the impost) and lies on an arc 130 mm further in, 5 screws per
// metre of steel (rounded down), the seal runs the frame's full length, beads run along
// the profile faces 64 mm inside the frame's construction line (41 beside the impost
// axis), the glass lies 50 mm into the frame (27 beyond the impost axis), two setting
// blocks per glass side; every article's amount is priced at its sale price and
// rounded to the cent.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <vector>

#include "calc/calculation.h"
#include "catalogue/calc_catalogue.h"
#include "catalogue/catalogue.h"
#include "catalogue/demo_catalogue.h"
#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "db/numbering.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

// One OrdSpec line: article, quantity, length (m), area (m²), cut angles.
struct Line {
    QString artikl;
    double qty, len, sqr, alp1, alp2;
};

std::string text(const Line& l)
{
    return QStringLiteral("%1 q%2 l%3 s%4 %5/%6")
        .arg(l.artikl)
        .arg(l.qty)
        .arg(l.len)
        .arg(l.sqr)
        .arg(l.alp1)
        .arg(l.alp2)
        .toStdString();
}

class StoredWindowsTest : public velaris::test::DbTest {
protected:
    // A window drawn with the demo system's articles over the database catalogue.
    struct DemoWindow : fixtures::Window {
        catalogue::DbCatalogue demo;
        explicit DemoWindow(db::Engine& engine) : demo(engine)
        {
            izd.catalogue = &demo;
            frameArticle = "KV70-R";
            impostArticle = "KV70-I";
            sashArticle = "KV70-S";
        }
    };

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        RecordingMessages quiet;
        ASSERT_EQ(db::newInvoice(engine(), quiet, 1, "Тест", 0, 5), 5);
        window = std::make_unique<DemoWindow>(engine());
    }

    // Rebuilds, calculates and stores the product as a new product of invoice 5; checks
    // the stored lines against the expected ones (each matched once, none left over)
    // and the price.
    void expectStored(const std::vector<Line>& expected, double price)
    {
        TIzdData& izd = window->izd;
        Rebuild(izd, TRebuildOptions{true});
        catalogue::CalcCatalogue rows(engine());
        calc::CalcReporter reporter;
        calc::TCalculation c(&engine(), izd, rows, reporter, calc::CalcModes{true, false, false});
        TProductKey key{5, 1, 0};
        ASSERT_TRUE(c.Run(key)) << c.FailText.toStdString();
        EXPECT_NEAR(c.PriceTotal, price, 1e-9);
        EXPECT_GT(engine()
                      .scalar("SELECT Scheme FROM InvSpec WHERE InvNum=5 AND OrdNo=:OrdNo", {{"OrdNo", key.OrdNo}})
                      .toByteArray()
                      .size(),
                  100);
        QSqlQuery q = engine().query("SELECT Artikl, Qty, Len, Sqr, Alp1, Alp2 FROM OrdSpec "
                                     "WHERE InvNo=5 AND OrdNo=:OrdNo",
                                     {{"OrdNo", key.OrdNo}});
        std::vector<Line> stored;
        while (q.next())
            stored.push_back({db::Engine::readString(q.value(0)), q.value(1).toDouble(), q.value(2).toDouble(),
                              q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble()});
        for (const Line& e : expected) {
            auto same = [&](const Line& s) {
                return s.artikl == e.artikl && s.qty == e.qty && std::abs(s.len - e.len) < 1e-9 &&
                       std::abs(s.sqr - e.sqr) < 5e-5 && s.alp1 == e.alp1 && s.alp2 == e.alp2;
            };
            const auto found = std::find_if(stored.begin(), stored.end(), same);
            if (found == stored.end()) {
                ADD_FAILURE() << "not stored: " << text(e);
                continue;
            }
            stored.erase(found);
        }
        for (const Line& s : stored)
            ADD_FAILURE() << "not expected: " << text(s);
    }

    std::unique_ptr<DemoWindow> window;
};

} // namespace

// A circle of radius 500: one bar joined to itself by the frame corner connection.
VELARIS_DB_TEST_P(StoredWindowsTest, RoundWindowIsOneBarWithItsConnection)
{
    const TElement& ring = window->add("KV70-R", {0, 500}, {0, 500}, 1, 500, true);
    window->construction(1);
    expectStored(
        {
            {"KV70-R", 1, 3.1476, 0, 0, 0},    // 2π · 500 = 3141.6 of one piece, + 3 + 3 at its one butt weld
            {"DC-01", 1, 0, 0, 0, 0},          // the one joint's drainage cap
            {"ST-R", 1, 2.1948, 0, 0, 0},      // on radius 370: 2π · 370 = 2324.8, − 130
            {"SC-4X16", 10, 0, 0, 0, 0},       // ⌊5 × 2.1948⌋
            {"GS-F", 1, 3.1416, 0, 0, 0},      // the whole ring
            {"KV70-B24", 1, 2.7395, 0, 0, 0},  // along the face: 2π · 436
            {"GB-01", 2, 0, 0, 0, 0},          // the glass has one side
            {"SP-4-16-4", 1, 0, 0.6362, 0, 0}, // radius 450: π · 0.45² = 0.63617 m²
        },
        // 13.22 + 0.05 + 2.96 + 0.20 + 1.01 + 2.33 + 0.06 + 11.77
        31.60);
    EXPECT_NEAR(PieceLength(ring), 3141.59, 0.005);
}

// 1000 wide, 800 up to a semicircular head of radius 500 (centre (500, 800)).
VELARIS_DB_TEST_P(StoredWindowsTest, ArchedWindowCutsItsHeadOnTheArc)
{
    window->construction(1);
    window->add("KV70-R", {0, 0}, {0, 800});
    window->add("KV70-R", {0, 800}, {1000, 800}, 1, 500, true);
    window->add("KV70-R", {1000, 800}, {1000, 0});
    window->add("KV70-R", {1000, 0}, {0, 0});
    // Where an upright meets the head they run on tangentially: a joint of 180°, cut
    // square (90°), burn-off 3 · sin 45° / sin 90° = 2.1213.
    expectStored(
        {
            {"KV70-R", 1, 1.006, 0, 45, 45},  // 1000 + 3 + 3
            {"KV70-R", 1, 0.8051, 0, 45, 90}, // 800 + 3 + 2.1213
            {"KV70-R", 1, 0.8051, 0, 90, 45},
            {"KV70-R", 1, 1.575, 0, 90, 90}, // π · 500 = 1570.8 + 2 · 2.1213
            {"DC-01", 4, 0, 0, 0, 0},        // two corners and two tangential joints
            {"ST-R", 1, 0.87, 0, 0, 0},      // 1000 − 130
            {"ST-R", 1, 0.67, 0, 0, 0},      // 800 − 130
            {"ST-R", 1, 0.67, 0, 0, 0},
            {"ST-R", 1, 1.0324, 0, 0, 0},     // on radius 370: π · 370 = 1162.4, − 130
            {"SC-4X16", 15, 0, 0, 0, 0},      // ⌊4.35⌋ + 2 · ⌊3.35⌋ + ⌊5.162⌋
            {"GS-F", 1, 4.1708, 0, 0, 0},     // 1000 + 2 · 800 + 1570.8
            {"KV70-B24", 1, 0.872, 0, 0, 0},  // bottom, between the uprights' faces: 1000 − 2 · 64
            {"KV70-B24", 1, 1.3697, 0, 0, 0}, // along the head's face: π · 436
            // The uprights' beads run from the bottom's face up to the head's face, which
            // the upright's face (x = 64) touches at y = 800: 800 − 64.
            {"KV70-B24", 2, 0.736, 0, 0, 0},
            {"GB-01", 8, 0, 0, 0, 0}, // four glass sides
            // 0.9 × 0.75 + π · 0.45² / 2 = 0.675 + 0.31809
            {"SP-4-16-4", 1, 0, 0.9931, 0, 0},
        },
        // 17.60 (4.1912 m) + 0.20 + 4.38 (3.2424 m) + 0.30 + 1.33 + 3.16 (3.7137 m) + 0.24 + 18.37
        45.58);
}

// 1200 × 1000 with an upright impost at 600 meeting the frame in two T-joints.
VELARIS_DB_TEST_P(StoredWindowsTest, TJointWindowCutsTheImpostBetweenTheFrameFaces)
{
    window->frame(0, 0, 1200, 1000);
    window->add("KV70-I", {600, 0}, {600, 1000});
    expectStored(
        {
            {"KV70-R", 1, 1.006, 0, 45, 45}, // 1000 + 3 + 3
            {"KV70-R", 1, 1.006, 0, 45, 45},
            {"KV70-R", 1, 1.206, 0, 45, 45}, // 1200 + 3 + 3
            {"KV70-R", 1, 1.206, 0, 45, 45},
            {"DC-01", 4, 0, 0, 0, 0},
            {"KV70-I", 1, 0.868, 0, 90, 90}, // frame faces 64 .. 936: 872, 2 mm short at each end
            {"IC-70", 2, 0, 0, 0, 0},        // one connector per T-joint
            {"SC-5X40", 4, 0, 0, 0, 0},      // two screws per connector
            {"ST-R", 1, 0.87, 0, 0, 0},
            {"ST-R", 1, 0.87, 0, 0, 0},
            {"ST-R", 1, 1.07, 0, 0, 0},
            {"ST-R", 1, 1.07, 0, 0, 0},
            {"ST-I", 1, 0.832, 0, 0, 0},     // 872 − 40
            {"SC-4X16", 22, 0, 0, 0, 0},     // 2 · ⌊4.35⌋ + 2 · ⌊5.35⌋ + ⌊4.16⌋
            {"GS-F", 1, 4.4, 0, 0, 0},       // the frame only: 2 · 1000 + 2 · 1200
            {"KV70-B24", 4, 0.872, 0, 0, 0}, // uprights of both panes: 936 − 64
            {"KV70-B24", 4, 0.495, 0, 0, 0}, // across: 64 .. 559 and 641 .. 1136
            {"GB-01", 16, 0, 0, 0, 0},
            {"SP-4-16-4", 1, 0.9, 0.4707, 0, 0}, // 50 .. 573 across, 50 .. 950 up: 0.523 × 0.9
            {"SP-4-16-4", 1, 0.9, 0.4707, 0, 0},
        },
        // 18.58 (4.424 m) + 0.20 + 4.43 + 1.90 + 0.16 + 5.24 (3.88 m) + 1.58 + 0.44 + 1.41
        // + 4.65 (5.468 m) + 0.48 + 17.42 (0.9414 m²)
        56.49);
}

INSTANTIATE_DB_SUITE(StoredWindowsTest);
