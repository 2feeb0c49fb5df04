// Tests of storing and reading a product's construction rows, on both drivers, and of
// the construction numbering and product area.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "catalogue/catalogue.h"
#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/persistence.h"
#include "construction/product_json.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

// Builds products in memory, stores them, reads them back and compares model with model or row
// with row. buildProduct gives a hand-made product whose values differ from field to field, while
// RebuiltWindow gives one with derived geometry. The first is read with ReadProductRows, which
// shows the plain contents of the rows; the second goes through LoadProduct, which also derives
// the model again. Failed stores are judged by comparing text dumps of the tables taken before and
// after. The tests at the end work on models in memory and need no database.
TElement& addElement(TIzdData& izd, int kind, const QString& art, TRealPoint p1, TRealPoint p2, int consNo = 1)
{
    TElement& e = izd.Elements.pushBack();
    // Counted after the push, so the first element gets 21 and numbers within a model differ.
    // buildProduct replaces them through NumberElements.
    e.ElNo = izd.Elements.count() + 20;
    e.ElementType = kind;
    e.Artikl = art;
    e.P1 = e.Corner1 = p1;
    e.P2 = e.Corner2 = p2;
    // Offsets differ per coordinate, so a corner can't be mistaken for an end point or another
    // corner. For a bar from (0, 0) to (0, 1400), Corner3 is (1, 1402) and Corner4 is (3, 4).
    e.Corner3 = {p2.X + 1, p2.Y + 2};
    e.Corner4 = {p1.X + 3, p1.Y + 4};
    e.ConstNo = consNo;
    return e;
}

// Adds the joint at the tail and leaves Seen at its default. A caller that needs a confirmed joint
// for a contour walk sets Seen on the returned reference, as the ProductArea test does.
TJoint& addJoint(TIzdData& izd, TElement& a, TElement& b, int code, TRealPoint p1, TRealPoint p2 = {}, int conNo = 0)
{
    TJoint& j = izd.Joints.pushBack();
    j.ElemA = &a;
    j.ElemB = &b;
    j.Code = JointCode(code);
    j.Point1 = p1;
    j.Point2 = p2;
    j.ConNo = conNo;
    return j;
}

// A 1300 × 1400 frame with an arched head, an impost at 650, two fills (glass parts
// 3 and 5), joints of every storage kind, insert choices, a construction held as two
// records and a glazing-bar layout.
void buildProduct(TIzdData& izd)
{
    // The four frame sides run clockwise from the lower-left corner. The references are used again
    // after further elements are pushed, so the element list must keep its records in place while
    // it grows.
    TElement& left = addElement(izd, etFrame, "FR", {0, 0}, {0, 1400});
    TElement& head = addElement(izd, etFrame, "FR", {0, 1400}, {1300, 1400});
    // Radius and direction are set before MakeArcCentre is called, as the centre depends on them.
    // 900 is more than half of the 1300 chord (650), so a circle through both ends exists.
    head.R = 900;
    head.ArcClockw = true;
    MakeArcCentre(head);
    TElement& right = addElement(izd, etFrame, "FR", {1300, 1400}, {1300, 0});
    TElement& bottom = addElement(izd, etFrame, "FR", {1300, 0}, {0, 0});
    TElement& impost = addElement(izd, etImpost, "IM", {650, 0}, {650, 1400});
    TElement& fill3 = addElement(izd, etFill, "GL", {0, 0}, {650, 1400});
    // Glass numbers 3 and 5 differ from the fills' element numbers (2 and 3) and leave a gap, so a
    // mix-up of the two numberings, or a silent renumbering, shows in the tests.
    fill3.GlassNo = 3;
    TElement& fill5 = addElement(izd, etFill, "GL", {650, 0}, {1300, 1400});
    fill5.GlassNo = 5;
    TElement& sash = addElement(izd, etSash, "SA", {700, 50}, {700, 1300}, 2);
    // Rows name elements by number, so the final numbers are given here: impost 1, fills 2 and 3,
    // frame sides 4 to 7, sash 8.
    izd.NumberElements();

    // The low hex digit of a code tells where ElemA is met and the high digit where ElemB is. 0x12
    // is A at its P2 and B at its P1; 0x31 is the impost's P1 ending inside the bottom bar; 0x40
    // is an overlap, which has two points. No two joints share the same pair of elements, which
    // lets the round-trip test find a joint by its pair.
    addJoint(izd, left, head, 0x12, {0, 1400}, {}, 11);
    addJoint(izd, head, right, 0x12, {1300, 1400}, {5, 5}, 11); // a point joint stores no second point
    addJoint(izd, right, bottom, 0x12, {1300, 0}, {}, 12);
    // A connection number of -1 must come back as -1, just as the 0 of a later joint must come
    // back as 0.
    addJoint(izd, bottom, left, 0x12, {0, 0}, {}, -1);
    addJoint(izd, impost, bottom, 0x31, {650, 0}, {}, 20);
    addJoint(izd, impost, head, 0xB2, {650, 1400}, {}, 21);
    addJoint(izd, right, sash, 0x40, {1300, 50}, {1300, 1300}, 30);
    addJoint(izd, fill5, impost, 0xC8, {650, 0}, {650, 1400}, 0);
    addJoint(izd, fill3, left, 0x44, {0, 0}, {7, 7});

    TElemInsert& fixedInsert = izd.Inserts.pushBack();
    fixedInsert.Elem = &impost;
    fixedInsert.VklNo = 3;
    fixedInsert.Fixed = true;
    izd.Inserts.pushBack().Elem = &left; // automatic choice, -1

    // Three points for the first fill and two for the second, in the order in which the rows are
    // read back.
    for (int glassNo : {3, 3, 3, 5, 5}) {
        TGlassPoint& g = izd.GlassPoints.pushBack();
        g.GlassNo = glassNo;
        // The new point is already counted, so X runs 10, 20, 30, 40, 50 and each point can be
        // told from the others.
        g.P = {10.0 * izd.GlassPoints.count(), 20};
        // CornPoint and R1 get values so that the tests can tell writing from reading: R1 is found
        // in its column after a store, yet both are zero in a model that was read.
        g.CornPoint = {g.P.X + 1, g.P.Y + 1};
        g.R1 = 5;
    }
    // One point gets arc data, the rest keep their defaults, so data landing on the wrong point
    // would be noticed.
    izd.GlassPoints[1].R = 880;
    izd.GlassPoints[1].CenPoint = {650, 700};
    izd.GlassPoints[1].Clockw = true;

    // NewConstruction gives the lowest free number and puts the record at the head. The frame gets
    // 1 and the sash 2, matching the ConstNo values of the elements above, and the sash record
    // ends up first in the list.
    TConstruction& frameCons = izd.NewConstruction();
    frameCons.OpenKind = 0;
    TConstruction& sashCons = izd.NewConstruction();
    sashCons.FurnNo = 7;
    sashCons.FixRuch = false;
    sashCons.HRuch = 300;
    sashCons.ArtRuch = "HR";
    sashCons.ArtPetl = "HP";
    sashCons.Color = 5;
    sashCons.W = 600;
    sashCons.H = 1250;
    sashCons.OpenKind = OpenKindTurn;
    // The copy keeps ConsNo 2, so one construction now has two records that differ in OpenKind.
    // Storing must merge them into a single row.
    TConstruction secondAxis = sashCons;
    secondAxis.OpenKind = OpenKindTilt;
    izd.Constructions.pushBack(secondAxis);

    TGlazingBar& bar = izd.GlazingBars.pushFront();
    bar.Artikl = "BAR";
    bar.Fill = &fill5;
    bar.X1 = 100;
    // The four values differ, one of them negative, so swapped columns or a lost sign would show.
    bar.Y1 = 200;
    bar.X2 = 3;
    bar.Y2 = -1;
    bar.Align = baHCentre | baVCentre;
    izd.SysNo = 4;
}

// Fixture that gives a test a database with the schema, five articles and a catalogue reading
// them. The models made by product() and loaded() hold a plain pointer to that catalogue, so they
// must not be used after the fixture is gone.
class PersistenceTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        // The first entry names std::tuple so that the type of the whole list can be deduced from
        // it. Colours are 100 plus the kind, which lets a test work out the expected colour from
        // the kind alone.
        for (auto [art, kind, width] : {std::tuple{"FR", etFrame, 60.0},
                                        {"IM", etImpost, 80.0},
                                        {"GL", etFill, 24.0},
                                        {"SA", etSash, 70.0},
                                        {"BAR", etGlazingBar, 8.0}})
            engine().insertRow("TypeProf", {{"Artikl", art},
                                            {"ElementType", kind},
                                            {"Width", width},
                                            {"SizeB", 0.0},
                                            {"SizeF", 0.0},
                                            {"Color", 100 + kind},
                                            {"Thickness", 0},
                                            {"Density", 0.0}});
        // Made once the articles are in the table, so it finds them however early it reads them.
        catalogue_ = std::make_unique<catalogue::DbCatalogue>(engine());
    }

    // Gives the buildProduct model with kind, width and colour taken from the database, the same
    // source reading uses. Without this the original and the model read back would differ in their
    // profile data.
    TIzdData product()
    {
        TIzdData izd(catalogue_.get(), nullptr);
        buildProduct(izd);
        // Straight from the catalogue: AssignProfileData would copy from the other,
        // not yet assigned elements of the same article.
        for (TElement& e : izd.Elements) {
            // The look-up result is dereferenced at once, so an article newly used for an element
            // in buildProduct also needs a TypeProf row in SetUp.
            const catalogue::TypeProfRow p = *catalogue_->profile(e.Artikl);
            e.ElementType = p.ElementType;
            e.Width = p.Width;
            e.Color = p.Color;
        }
        return izd;
    }
    // Reads the rows without a rebuild, so derived fields stay empty and joints stay marked as
    // changed. The result is copied out only when the caller passes a place for it.
    TIzdData loaded(const TProductKey& key, Messages* messages = nullptr, TLoadResult* result = nullptr)
    {
        TIzdData izd(catalogue_.get(), nullptr);
        TLoadResult r = ReadProductRows(engine(), key, izd, messages);
        if (result)
            *result = r;
        return izd;
    }
    // Every stored row of the product, as text, for before/after comparisons.
    QStringList dump(const TProductKey& key)
    {
        QStringList rows;
        const QVariantMap p{{"InvNo", key.InvNo}, {"DepNo", key.DepNo}, {"OrdNo", key.OrdNo}};
        // The parameters are bound by name and shared by all the queries. InvSpec names two of its
        // key columns differently, so it has a condition of its own.
        const QString where = " WHERE (InvNo=:InvNo)AND(DepNo=:DepNo)AND(OrdNo=:OrdNo)";
        // The sort order makes two dumps of the same rows equal as text, whatever order the
        // database would return them in.
        for (QString sql : {"SELECT * FROM Ords" + where + " ORDER BY ElNo",
                            "SELECT * FROM OrdCons" + where + " ORDER BY Elem1, Elem2, Code, X1, Y1",
                            "SELECT * FROM OrdGl" + where + " ORDER BY GlassNo, GlPartNo",
                            "SELECT * FROM OrdCnstr" + where + " ORDER BY ConsNo",
                            QString("SELECT InvNum, OrdNo, SysNo, S, PriceDeal, Qty, Made FROM InvSpec "
                                    "WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)")}) {
            QSqlQuery q = engine().query(sql, p);
            while (q.next()) {
                QStringList cols;
                // NULL and an empty string both become empty text, so a dump can't tell them
                // apart.
                for (int i = 0; i < q.record().count(); ++i)
                    cols << q.value(i).toString();
                rows << cols.join('|');
            }
            // Written after each table, even an empty one, so the position of a separator tells
            // which table a row belongs to. connectionRows in the round-trip test relies on this.
            rows << "--";
        }
        return rows;
    }

    std::unique_ptr<catalogue::DbCatalogue> catalogue_;
};

// Sets the deal price and leaves the other options at their defaults, so no picture writer and no
// extra step takes part in the store.
TStoreOptions dealOf(double priceDeal)
{
    TStoreOptions o;
    o.PriceDeal = priceDeal;
    return o;
}

// An ASSERT can't be used in a function that returns a value, so a missing number is recorded as a
// failure and a blank element is returned to let the test go on. It is static because the
// reference must outlive the call.
const TElement& byNo(const TIzdData& izd, int elNo)
{
    const TElement* e = izd.FindElement(elNo);
    EXPECT_NE(e, nullptr) << elNo;
    static TElement none;
    return e ? *e : none;
}

} // namespace

// Stores the hand-made product, reads its rows and checks the lists one after another, then stores
// the read model again to show that nothing was lost for joints and inserts.
VELARIS_DB_TEST_P(PersistenceTest, RoundTripKeepsEveryStoredField)
{
    TIzdData izd = product();
    TProductKey key{15, 1, 0};
    // Product number 0 asks for a new one; the number given is written back into key, which the
    // later reads depend on.
    StoreProduct(engine(), key, izd, dealOf(77));
    EXPECT_EQ(key.OrdNo, 1);

    TLoadResult result;
    RecordingMessages messages;
    TIzdData back = loaded(key, &messages, &result);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(result.DroppedRows, 0);
    EXPECT_TRUE(result.Header.Stored);
    EXPECT_EQ(result.Header.SysNo, 4);
    EXPECT_EQ(back.SysNo, 4);
    EXPECT_DOUBLE_EQ(result.Header.PriceDeal, 77);

    // Elements come back in row order (by number) with their profile data.
    ASSERT_EQ(back.Elements.size(), izd.Elements.size());
    for (std::size_t i = 1; i < back.Elements.size(); ++i)
        EXPECT_LT(back.Elements[i - 1].ElNo, back.Elements[i].ElNo);
    // Matched by number, not position: the original list starts with the frame, while the rows
    // start with the impost, number 1.
    for (const TElement& e : izd.Elements) {
        const TElement& b = byNo(back, e.ElNo);
        EXPECT_EQ(b.Artikl, e.Artikl);
        EXPECT_EQ(b.ConstNo, e.ConstNo);
        EXPECT_EQ(b.ElementType, e.ElementType);
        EXPECT_EQ(b.Width, e.Width);
        EXPECT_EQ(b.Color, 100 + e.ElementType);
        EXPECT_DOUBLE_EQ(b.P1.X, e.P1.X);
        EXPECT_DOUBLE_EQ(b.P2.Y, e.P2.Y);
        EXPECT_DOUBLE_EQ(b.R, e.R);
        EXPECT_EQ(b.ArcClockw, e.ArcClockw);
        EXPECT_EQ(b.More180, e.More180);
        EXPECT_EQ(b.GlassNo, e.GlassNo);
        if (e.R != 0) {
            EXPECT_NEAR(b.Centre.X, e.Centre.X, 1e-9) << "arc centre derived on reading";
            EXPECT_NEAR(b.Centre.Y, e.Centre.Y, 1e-9);
        }
    }

    // Joints come back in reverse row order, marked for re-derivation.
    ASSERT_EQ(back.Joints.size(), izd.Joints.size());
    for (std::size_t i = 1; i < back.Joints.size(); ++i) {
        const TJoint& a = back.Joints[i - 1];
        const TJoint& b = back.Joints[i];
        // Descending by first element, second element and code, which is the reverse of the row
        // order.
        EXPECT_GE(std::tuple(a.ElemA->ElNo, a.ElemB->ElNo, a.Code), std::tuple(b.ElemA->ElNo, b.ElemB->ElNo, b.Code));
    }
    for (const TJoint& j : izd.Joints) {
        // FindJointOf accepts the two elements in either order, so the next check makes sure that
        // ElemA and ElemB were not exchanged on the way.
        const TJoint* b = back.FindJointOf(byNo(back, j.ElemA->ElNo), byNo(back, j.ElemB->ElNo));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->ElemA->ElNo, j.ElemA->ElNo);
        EXPECT_EQ(b->Code, j.Code);
        EXPECT_EQ(b->ConNo, j.ConNo);
        EXPECT_DOUBLE_EQ(b->Point1.X, j.Point1.X);
        EXPECT_DOUBLE_EQ(b->Point1.Y, j.Point1.Y);
        EXPECT_TRUE(b->Changed);
        EXPECT_FALSE(b->Selected);
        const bool overlap = j.Code.isOverlap();
        // The head's joint with the right side was built with a second point of (5, 5) and must
        // come back with (0, 0).
        EXPECT_DOUBLE_EQ(b->Point2.X, overlap ? j.Point2.X : 0) << "code " << j.Code.raw();
        EXPECT_DOUBLE_EQ(b->Point2.Y, overlap ? j.Point2.Y : 0) << "code " << j.Code.raw();
    }

    // Insert choices of an invoice product come back, in reverse order.
    ASSERT_EQ(back.Inserts.size(), 2u);
    EXPECT_EQ(back.Inserts[0].Elem->Artikl, "FR");
    EXPECT_EQ(back.Inserts[0].VklNo, -1);
    EXPECT_FALSE(back.Inserts[0].Fixed);
    EXPECT_EQ(back.Inserts[1].Elem->Artikl, "IM");
    EXPECT_EQ(back.Inserts[1].VklNo, 3);
    EXPECT_TRUE(back.Inserts[1].Fixed);

    // Glass points in row order with their stored columns only.
    ASSERT_EQ(back.GlassPoints.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back.GlassPoints[i].GlassNo, izd.GlassPoints[i].GlassNo);
        EXPECT_DOUBLE_EQ(back.GlassPoints[i].P.X, izd.GlassPoints[i].P.X);
        EXPECT_EQ(back.GlassPoints[i].CornPoint.X, 0) << "derived again by the contour analysis";
        EXPECT_EQ(back.GlassPoints[i].R1, 0);
    }
    EXPECT_EQ(back.GlassPoints[1].R, 880);
    EXPECT_EQ(back.GlassPoints[1].CenPoint.X, 650);
    EXPECT_TRUE(back.GlassPoints[1].Clockw);

    // One row per construction number, each read as one record needing its axes.
    ASSERT_EQ(back.Constructions.size(), 2u);
    // The list is in descending number order, so the sash construction comes first.
    const TConstruction& s = back.Constructions[0];
    EXPECT_EQ(s.ConsNo, 2);
    EXPECT_EQ(s.FurnNo, 7);
    EXPECT_FALSE(s.FixRuch);
    EXPECT_EQ(s.HRuch, 300);
    EXPECT_EQ(s.ArtRuch, "HR");
    EXPECT_EQ(s.ArtPetl, "HP");
    EXPECT_EQ(s.Color, 5);
    // The original has 600 here; the size is not taken from the row.
    EXPECT_EQ(s.W, 0);
    EXPECT_TRUE(s.NeedsAxes);
    EXPECT_EQ(s.AxisElem, nullptr);
    EXPECT_EQ(back.Constructions[1].ConsNo, 1);

    // The layout.
    ASSERT_EQ(back.GlazingBars.size(), 1u);
    const TGlazingBar& bar = back.GlazingBars.front();
    EXPECT_EQ(bar.Artikl, "BAR");
    EXPECT_EQ(bar.Fill, back.FindElement(izd.GlazingBars.front().Fill->ElNo));
    // Width and colour of a layout come from its article in TypeProf: 8, and 100 plus the kind 14.
    EXPECT_EQ(bar.BarWidth, 8);
    EXPECT_EQ(bar.Color, 114);
    EXPECT_EQ(bar.X1, 100);
    EXPECT_EQ(bar.Y1, 200);
    EXPECT_EQ(bar.X2, 3);
    EXPECT_EQ(bar.Y2, -1);
    EXPECT_EQ(bar.Align, baHCentre | baVCentre);

    // Storing what was read gives the same joint and insert rows again (the other
    // tables also hold derived values, which only a rebuild restores).
    auto connectionRows = [this, &key] {
        // Cuts the OrdCons part out of a dump. Eight elements and one layout make nine Ords rows
        // at 0 to 8, so the first separator is at 9 and from is 10. The next separator is at 21,
        // which gives 11 rows.
        QStringList all = dump(key);
        const qsizetype from = all.indexOf("--") + 1;
        return all.mid(from, all.indexOf("--", from) - from);
    };
    const QStringList first = connectionRows();
    // Nine joints and two insert choices share this table.
    EXPECT_EQ(first.size(), 11);
    // The key now carries a product number, so this replaces the stored rows instead of adding a
    // product.
    StoreProduct(engine(), key, back, dealOf(77));
    EXPECT_EQ(connectionRows(), first);
}

// A product number past its column (the invoice already holds product 32767) is
// refused before a row is written.
VELARIS_DB_TEST_P(PersistenceTest, ProductNumberPastItsColumnIsRefused)
{
    TIzdData izd = product();
    // 32767 is the largest signed 16-bit number, so the next product of this invoice would need
    // 32768.
    TProductKey last{15, 1, 32767};
    StoreProduct(engine(), last, izd);
    const int rows = engine().rowCount(QStringLiteral("Ords"));
    // One key for each way to leave the range: a new number past the maximum, a department past it
    // and a negative invoice. The loop variable is a copy because StoreProduct takes the key by
    // reference and may change it.
    for (TProductKey key : {TProductKey{15, 1, 0}, TProductKey{15, 40000, 1}, TProductKey{-1, 1, 1}}) {
        EXPECT_THROW(StoreProduct(engine(), key, izd), UserError) << key.InvNo << "/" << key.DepNo;
        EXPECT_THROW(WriteProductRows(engine(), key, izd), UserError);
    }
    // Counted over the whole table: the first product is still the sole one after six refused
    // calls.
    EXPECT_EQ(engine().rowCount(QStringLiteral("InvSpec")), 1);
    EXPECT_EQ(engine().rowCount(QStringLiteral("Ords")), rows);
}

VELARIS_DB_TEST_P(PersistenceTest, StoredColumnValues)
{
    // Looks at the columns themselves, including those that reading ignores and that a round trip
    // would therefore not test.
    TIzdData izd = product();
    TProductKey key{15, 1, 0};
    StoreProduct(engine(), key, izd);
    // Filled in after the store, because key.OrdNo is still 0 before it.
    const QVariantMap p{{"InvNo", 15}, {"DepNo", 1}, {"OrdNo", key.OrdNo}};

    // Direction: up 90, down 90, leftwards 0, arc 0.
    QSqlQuery q = engine().query("SELECT Artikl, X1, Y1, X2, Y2, Alp, ElNo, GlassNo, R, CornX3 FROM Ords "
                                 "WHERE (InvNo=:InvNo)AND(DepNo=:DepNo)AND(OrdNo=:OrdNo) ORDER BY ElNo",
                                 p);
    // Highest element number met so far. The check on the layout row needs the rows sorted by
    // ElNo, so that the elements have been passed before it.
    int maxElement = 0;
    int layoutRows = 0;
    while (q.next()) {
        const QString art = db::Engine::readString(q.value(0));
        const double x1 = q.value(1).toDouble(), y1 = q.value(2).toDouble();
        const double x2 = q.value(3).toDouble(), y2 = q.value(4).toDouble();
        const int alp = q.value(5).toInt();
        // Layouts lie in the same table as the elements but use some columns in their own way, so
        // they are checked apart and skipped below.
        if (art == "BAR") {
            ++layoutRows;
            // The elements take 1 to 8, so the layout gets 9.
            EXPECT_EQ(q.value(6).toInt(), maxElement + 1) << "layouts follow the highest element number";
            // For a layout this column names the fill by its element number, here 3, and not by
            // its glass number, which is 5.
            EXPECT_EQ(q.value(7).toInt(), izd.GlazingBars.front().Fill->ElNo);
            EXPECT_EQ(q.value(8).toInt(), 36);
            EXPECT_EQ(q.value(9).toDouble(), 0);
            continue;
        }
        maxElement = std::max(maxElement, q.value(6).toInt());
        const TElement& e = byNo(izd, q.value(6).toInt());
        EXPECT_DOUBLE_EQ(q.value(9).toDouble(), e.Corner3.X) << "corners are written for the documents";
        // The radius is looked at first, because the arched head has level ends and would
        // otherwise count as a horizontal bar. The fills run diagonally and fall through without a
        // check of their angle.
        if (q.value(8).toDouble() != 0) {
            EXPECT_EQ(alp, 0) << "arc";
        } else if (x1 == x2) {
            EXPECT_EQ(alp, 90) << art.toStdString() << " vertical either way";
        } else if (y1 == y2) {
            EXPECT_EQ(alp, 0) << "horizontal either way";
        }
    }
    EXPECT_EQ(layoutRows, 1);

    // Glass point numbers run within each fill.
    QSqlQuery gl = engine().query("SELECT GlassNo, GlPartNo, CornX, R1 FROM OrdGl WHERE (InvNo=:InvNo)AND"
                                  "(DepNo=:DepNo)AND(OrdNo=:OrdNo) ORDER BY GlassNo, GlPartNo",
                                  p);
    // Collects fill and point number as text, such as 3.1, so that one comparison covers both the
    // numbers and their restart at the second fill.
    QStringList parts;
    while (gl.next()) {
        parts << QString("%1.%2").arg(gl.value(0).toInt()).arg(gl.value(1).toInt());
        EXPECT_EQ(gl.value(3).toDouble(), 5);
    }
    EXPECT_EQ(parts, QStringList({"3.1", "3.2", "3.3", "5.1", "5.2"}));

    // Two records of construction 2 give one row.
    EXPECT_EQ(engine()
                  .scalar("SELECT COUNT(*) FROM OrdCnstr WHERE (InvNo=:InvNo)AND(DepNo=:DepNo)AND"
                          "(OrdNo=:OrdNo)",
                          p)
                  .toInt(),
              2);
    // Insert rows: Elem2 0, Code 1 only when fixed.
    QSqlQuery ins = engine().query("SELECT Code, ConNo, X1 FROM OrdCons WHERE (InvNo=:InvNo)AND(DepNo=:DepNo)AND"
                                   "(OrdNo=:OrdNo)AND(Elem2=0) ORDER BY Code",
                                   p);
    // Sorted by code, so the automatic choice comes before the fixed one. The insert number itself
    // is kept in ConNo: -1 for automatic, 3 for the fixed choice.
    ASSERT_TRUE(ins.next());
    EXPECT_EQ(ins.value(0).toInt(), 0);
    EXPECT_EQ(ins.value(1).toInt(), -1);
    ASSERT_TRUE(ins.next());
    EXPECT_EQ(ins.value(0).toInt(), 1);
    EXPECT_EQ(ins.value(1).toInt(), 3);
    // Ends the statement, which still has an open result, before the next query runs on the
    // connection.
    ins.finish();

    // The InvSpec row: made with Qty 1 and Made 0, the area of the frame outline.
    QSqlQuery spec = engine().query("SELECT Qty, Made, SysNo, S, Price, Scheme FROM InvSpec "
                                    "WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)",
                                    p);
    ASSERT_TRUE(spec.next());
    EXPECT_EQ(spec.value(0).toInt(), 1);
    EXPECT_EQ(spec.value(1).toInt(), 0);
    EXPECT_EQ(spec.value(2).toInt(), 4);
    EXPECT_TRUE(spec.value(5).isNull()) << "no picture writer: the pictures are cleared";
}

VELARIS_DB_TEST_P(PersistenceTest, PicturesComeFromTheWriterHook)
{
    TIzdData izd = product();
    TProductKey key{15, 1, 0};
    bool schemeModeSeen = false;
    TStoreOptions options;
    options.SchemeMode = true;
    // The hook gets the model and the mode and returns the four pictures. The mode is noted to
    // prove that SchemeMode reaches the writer, and the second picture is left empty on purpose.
    options.pictures = [&](TIzdData&, bool schemeMode) {
        schemeModeSeen = schemeMode;
        return TSchemePictures{"<svg/>", {}, QString("Элементы\n").toUtf8(), "K1"};
    };
    StoreProduct(engine(), key, izd, options);
    EXPECT_TRUE(schemeModeSeen);
    QSqlQuery q = engine().query("SELECT Scheme, SchemeSimpl, ElTyp, SchCnstr FROM InvSpec WHERE (InvNum=15)"
                                 " AND (OrdNo=:OrdNo)",
                                 {{"OrdNo", key.OrdNo}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), QByteArray("<svg/>"));
    // An empty picture may be stored as NULL or as no bytes; both are accepted.
    EXPECT_TRUE(q.value(1).isNull() || q.value(1).toByteArray().isEmpty());
    EXPECT_EQ(QString::fromUtf8(q.value(2).toByteArray()), "Элементы\n");
    EXPECT_EQ(q.value(3).toByteArray(), QByteArray("K1"));
}

VELARIS_DB_TEST_P(PersistenceTest, NewProductsTakeTheLastNumberPlusOne)
{
    TIzdData izd = product();
    TProductKey first{40, 1, 0};
    StoreProduct(engine(), first, izd);
    EXPECT_EQ(first.OrdNo, 1);
    // A bare InvSpec row is enough to take a number, since new numbers follow the highest one
    // there: 7 leads to 8 although 2 to 6 are free.
    engine().insertRow("InvSpec", {{"InvNum", 40}, {"Department", 1}, {"OrdNo", 7}, {"Qty", 1}});
    TProductKey next{40, 1, 0};
    StoreProduct(engine(), next, izd);
    EXPECT_EQ(next.OrdNo, 8) << "free lower numbers are not reused";
    // Numbers are counted per invoice, so another invoice starts at 1 again.
    TProductKey other{41, 1, 0};
    StoreProduct(engine(), other, izd);
    EXPECT_EQ(other.OrdNo, 1);
}

VELARIS_DB_TEST_P(PersistenceTest, StandardSchemesLoadWithoutInsertChoices)
{
    TIzdData izd = product();
    // Invoice 0 holds the standard schemes. A product number that is not 0 is kept as given, so
    // this stores scheme 3.
    TProductKey scheme{0, 1, 3};
    StoreProduct(engine(), scheme, izd);
    // The two insert rows are written as for any product; it is the reader that leaves them out
    // for invoice 0.
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM OrdCons WHERE (InvNo=0)AND(Elem2=0)").toInt(), 2);
    TIzdData back = loaded(scheme);
    EXPECT_TRUE(back.Inserts.empty());
    EXPECT_EQ(back.Joints.size(), izd.Joints.size());
}

VELARIS_DB_TEST_P(PersistenceTest, MissingProductLoadsEmptyWithSystemZero)
{
    TIzdData izd = product();
    TLoadResult result;
    // No product 9 was stored, so the header falls back to its defaults and reading does not fail.
    TIzdData back = loaded({15, 1, 9}, nullptr, &result);
    EXPECT_FALSE(result.Header.Stored);
    EXPECT_EQ(result.Header.SysNo, 0);
    EXPECT_EQ(result.Header.Price, 0);
    EXPECT_TRUE(back.Elements.empty());

    // Reading replaces whatever the model held.
    ReadProductRows(engine(), {15, 1, 9}, izd);
    EXPECT_TRUE(izd.Elements.empty());
    EXPECT_TRUE(izd.Joints.empty());
    EXPECT_TRUE(izd.GlazingBars.empty());
}

VELARIS_DB_TEST_P(PersistenceTest, RowsNamingMissingElementsAreDroppedAndReportedOnce)
{
    TIzdData izd = product();
    TProductKey key{15, 1, 0};
    StoreProduct(engine(), key, izd);
    const QVariantMap k{{"InvNo", 15}, {"DepNo", 1}, {"OrdNo", key.OrdNo}};
    // Adds the key columns to the given ones, so that the rows below differ just in what they
    // test.
    auto row = [&k](QVariantMap extra) {
        extra.insert(k);
        return extra;
    };
    // A joint, an insert choice and a layout, each naming an element number that the product lacks
    // (99, 98 and 97), so three rows must be dropped.
    engine().insertRow("OrdCons", row({{"Elem1", 1}, {"Elem2", 99}, {"Code", 0x12}, {"X1", 0.0}, {"Y1", 0.0}}));
    engine().insertRow("OrdCons", row({{"Elem1", 98}, {"Elem2", 0}, {"Code", 1}, {"X1", 0.0}, {"Y1", 0.0}}));
    engine().insertRow("Ords", row({{"ElNo", 60}, {"Artikl", "BAR"}, {"GlassNo", 97}}));

    RecordingMessages messages;
    TLoadResult result;
    TIzdData back = loaded(key, &messages, &result);
    EXPECT_EQ(result.DroppedRows, 3);
    // One message carries the count for all three rows, instead of one message per row.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("3"));
    EXPECT_EQ(back.Joints.size(), izd.Joints.size());
    EXPECT_EQ(back.Inserts.size(), 2u);
    EXPECT_EQ(back.GlazingBars.size(), 1u);
    for (const TJoint& j : back.Joints)
        EXPECT_TRUE(j.ElemA != nullptr && j.ElemB != nullptr);
}

VELARIS_DB_TEST_P(PersistenceTest, FailedStoreLeavesThePreviousProductAsItWas)
{
    // Replacing a product removes its old rows first or overwrites them, so a failure half-way
    // must undo all of it. The dump taken before each attempt is the proof.
    TIzdData izd = product();
    TProductKey key{15, 1, 0};
    StoreProduct(engine(), key, izd, dealOf(5));
    const QStringList before = dump(key);

    // Two elements with one number: the element rows fail.
    TIzdData clash = izd;
    // Elements are keyed by number within a product, so the second row with the same number is
    // refused.
    clash.Elements[1].ElNo = clash.Elements[0].ElNo;
    try {
        StoreProduct(engine(), key, clash, dealOf(6));
        FAIL() << "duplicate element numbers must fail";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Ошибка записи в таблице счетов и заказов");
    }
    EXPECT_EQ(dump(key), before);

    // The same joint twice: the joint rows fail.
    TIzdData twice = izd;
    // The copy has the same two elements, code and point as the first joint and so clashes with
    // its row. The different message shows that the failure came from the joint table.
    twice.Joints.pushBack(twice.Joints[0]);
    try {
        StoreProduct(engine(), key, twice);
        FAIL() << "a duplicate joint row must fail";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Ошибка в таблице соединений");
    }
    EXPECT_EQ(dump(key), before);

    // A failing calculation step inside the save, for a new product: no number, no rows.
    TProductKey fresh{16, 1, 0};
    TStoreOptions failing;
    // Fails within the save, by which time a number would have been chosen. The key must still
    // read 0 afterwards, so that a second attempt counts as a new product again.
    failing.afterSpecification = [](db::Engine&, const TProductKey&) {
        throw UserError("Фурнитура не подходит для этих размеров!");
    };
    EXPECT_THROW(StoreProduct(engine(), fresh, izd, failing), UserError);
    EXPECT_EQ(fresh.OrdNo, 0);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Ords WHERE InvNo=16").toInt(), 0);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=16").toInt(), 0);
}

// The window catalogue of the rebuild fixtures, written into the database tables, with
// a tilt-and-turn fitting (turn axis on the first side, tilt axis on the last).
void writeWindowCatalogue(db::Engine& engine)
{
    // Filled by the same function as the window fixtures use, so the database offers the same
    // articles, systems and connections.
    catalogue::MemoryCatalogue cat;
    fixtures::fillCatalogue(cat);
    for (const catalogue::TypeProfRow& p : cat.profiles)
        engine.insertRow("TypeProf", {{"Artikl", p.Artikl},
                                      {"Name", p.Name},
                                      {"ElementType", p.ElementType},
                                      {"Width", p.Width},
                                      {"SizeB", p.SizeB},
                                      {"SizeF", p.SizeF},
                                      {"Color", p.Color},
                                      {"Thickness", p.Thickness},
                                      {"Density", p.Density}});
    for (const catalogue::SysProfRow& r : cat.sysProf)
        engine.insertRow("SysProf", {{"No1", r.No1},
                                     {"SysNo", r.SysNo},
                                     {"Artikl", r.Artikl},
                                     {"Prof", r.Prof},
                                     {"Dflt", r.Dflt},
                                     {"FurnNo", r.FurnNo},
                                     {"Color", r.Color}});
    // The stored number is moved up by 100 for each unit of OutSide, so a ConNo of 5 with OutSide
    // 1 becomes 105. Numbers below 100 thus stay distinct when they occur with different OutSide
    // values.
    for (const catalogue::ConnectRow& c : cat.connects)
        engine.insertRow("Connect", {{"ConNo", c.ConNo + 100 * c.OutSide},
                                     {"Name", c.Name},
                                     {"Artikl1", c.Artikl1},
                                     {"Artikl2", c.Artikl2},
                                     {"MinAlpha", c.MinAlpha},
                                     {"MaxAlpha", c.MaxAlpha},
                                     {"OutSide", c.OutSide},
                                     {"Size1", c.Size1},
                                     {"Biss", c.Biss ? 1 : 0},
                                     {"Hiden", 0}});
    // SideNum 4 goes with the four side rows written next.
    engine.insertRow("FurnType",
                     {{"FurnNo", 1}, {"Name", "ПО"}, {"SideNum", 4}, {"MaxP", 500.0}, {"Ruchka", 3}, {"Hiden", 0}});
    // Sides 1 and 4 are marked as axes, with upper opening angles of 90 and 10; sides 2 and 3 get
    // 0 for both. The two axes are why the sash later has two construction records.
    for (int side = 1; side <= 4; ++side)
        engine.insertRow("Furndet", {{"FurnNo", 1},
                                     {"SideNo", side},
                                     {"MinLength", 0},
                                     {"MaxLength", 9000},
                                     {"MinAlp", 0},
                                     {"MaxAlp", 360},
                                     {"MinRadius", 0},
                                     {"MaxRadius", 0},
                                     {"Os", side == 1 || side == 4 ? 1 : 0},
                                     {"MinAl", 0},
                                     {"MaxAl", side == 1   ? 90
                                               : side == 4 ? 10
                                                           : 0}});
}

// Numbers rounded to a micrometre: derived coordinates may differ in their last bits
// when the rebuild meets the same point from another pair of elements.
QJsonValue rounded(const QJsonValue& v)
{
    // 649.9999999996 and 650 both become 650. A tiny negative number rounds to minus zero, which
    // equals zero but may be written differently as text, so zero is returned explicitly.
    if (v.isDouble()) {
        const double r = std::round(v.toDouble() * 1e6) / 1e6;
        return r == 0 ? 0.0 : r;
    }
    // Arrays and objects are rebuilt item by item, so coordinates nested inside the records are
    // rounded too.
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& item : v.toArray())
            a.append(rounded(item));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o;
        const QJsonObject in = v.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            o.insert(it.key(), rounded(it.value()));
        return o;
    }
    return v;
}

// A product's JSON with every list in an order that does not depend on how the lists
// were filled, for comparing a stored and re-derived product with the original.
std::string canonical(const QJsonObject& json)
{
    // Gives one line per plain value and one per list item. Items are sorted as text, while arrays
    // inside an item, such as a point, keep their order because it has a meaning. An empty list
    // leaves no line.
    QStringList out;
    for (const QString& key : json.keys()) {
        const QJsonValue v = rounded(json[key]);
        if (!v.isArray()) {
            // A JSON document can hold an array or an object but no bare value, hence the array of
            // one around it.
            out << key + "=" + QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
            continue;
        }
        QStringList items;
        // Items are taken as objects. A list of plain numbers would turn into empty objects here
        // and its differences would be lost.
        for (const QJsonValue& item : v.toArray())
            items << QString::fromUtf8(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact));
        items.sort();
        for (const QString& item : items)
            out << key + ": " + item;
    }
    return out.join("\n").toStdString();
}

// Frame 1300 × 1400 with an impost at 650 and a tilt-and-turn sash in the right opening,
// rebuilt over the database catalogue and numbered as the calculation numbers it.
struct RebuiltWindow {
    fixtures::Window w;
    // Builds the outline with the fixture, switches to the given catalogue and derives the rest.
    // The catalogue is kept as a pointer and must outlive the window.
    explicit RebuiltWindow(catalogue::Catalogue& cat)
    {
        w.frame(0, 0, 1300, 1400);
        w.add("IMP", {650, 0}, {650, 1400});
        w.sash(650, 0, 650, 1400, 2);
        TConstruction& sash = w.construction(2);
        sash.FurnNo = 1;
        // Marks the fitting as still without axes, which is what AssignPendingAxes acts on at the
        // end.
        sash.NeedsAxes = true;
        // From here on the model reads the database catalogue, the same one that loading will use,
        // so both sides of a comparison rest on the same data.
        w.izd.catalogue = &cat;
        // The numbering needs the derived model, so a rebuild comes first. The second rebuild runs
        // on the final numbers, as it does after loading, and the axes come last because they are
        // placed on the finished sash contour.
        Rebuild(w.izd, {});
        NumberConstructions(w.izd);
        w.izd.NumberElements();
        Rebuild(w.izd, {});
        AssignPendingAxes(w.izd, nullptr);
    }
};

VELARIS_DB_TEST_P(PersistenceTest, StoredProductReDerivesTheSameModel)
{
    writeWindowCatalogue(engine());
    catalogue::DbCatalogue cat(engine());
    RebuiltWindow original(cat);
    TIzdData& izd = original.w.izd;
    // These conditions are asserted beforehand, so that two equally incomplete models can't pass
    // as a successful comparison.
    ASSERT_TRUE(izd.ContoursClosed);
    ASSERT_EQ(original.w.fills().size(), 2u);
    int sashRecords = 0;
    for (const TConstruction& c : izd.Constructions)
        sashRecords += c.ConsNo == 2 ? 1 : 0;
    ASSERT_EQ(sashRecords, 2) << "tilt and turn: two axes";

    TProductKey key{15, 1, 0};
    StoreProduct(engine(), key, izd);

    RecordingMessages messages;
    TIzdData back(&cat, nullptr);
    // Reads the rows and then rebuilds, which fills in the derived fields that the rows don't give
    // back.
    LoadProduct(engine(), key, back, &messages);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
    // Compared in canonical form because reading fills the joints and constructions in another
    // order than building did.
    EXPECT_EQ(canonical(ProductJson(back)), canonical(ProductJson(izd)));
    for (const TJoint& j : back.Joints)
        EXPECT_FALSE(j.Changed);

    // The command-line view of the stored product is the same model.
    const QString cli = QCoreApplication::applicationDirPath() + "/velaris-cli";
    // The comparison above has already run; this skips the remaining part, which starts the
    // program as a separate process.
    if (!QFileInfo::exists(cli))
        GTEST_SKIP() << "velaris-cli is not built in " << cli.toStdString();
    // The tool opens the database by itself: a directory for the local driver, otherwise an
    // address put together from the test target.
    const QString db = isLocal() ? databaseDirectory() : "postgresql://" + target().user + "@" + target().path;
    QProcess run;
    run.start(cli,
              {"show", "--db", db, "--invoice", "15", "--department", "1", "--product", QString::number(key.OrdNo)});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.readAllStandardOutput(), &error).object();
    // Checked before the comparison, as output that can't be parsed would give an empty object and
    // a misleading difference.
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(canonical(json), canonical(ProductJson(izd)));

    QProcess missing;
    missing.start(cli, {"show", "--db", db, "--invoice", "15", "--department", "1", "--product", "99"});
    ASSERT_TRUE(missing.waitForFinished(60000));
    // A product that does not exist must be visible to scripts through the exit code.
    EXPECT_NE(missing.exitCode(), 0);
}

VELARIS_DB_TEST_P(PersistenceTest, BrokenSashContourKeepsTheStoredFitting)
{
    writeWindowCatalogue(engine());
    catalogue::DbCatalogue cat(engine());
    RebuiltWindow original(cat);
    TProductKey key{15, 1, 0};
    StoreProduct(engine(), key, original.w.izd);

    // The sash loses its top side in the database.
    int top = 0;
    // The sash has two level bars; the upper one lies above 700, half the height of the 1400
    // window.
    for (const TElement& e : original.w.izd.Elements)
        if (e.ElementType == etSash && e.P1.Y == e.P2.Y && e.P1.Y > 700)
            top = e.ElNo;
    ASSERT_NE(top, 0);
    // Deletes just the element row. The joint rows that name it stay behind and lose their element
    // when the product is loaded.
    engine().exec("DELETE FROM Ords WHERE (InvNo=15)AND(ElNo=:ElNo)", {{"ElNo", top}});

    RecordingMessages messages;
    TIzdData back(&cat, nullptr);
    LoadProduct(engine(), key, back, &messages);
    // Looked for among the messages and not compared with the whole list, as the orphaned joint
    // rows may be reported as well.
    EXPECT_TRUE(messages.shown.contains("Контур створки не замкнут!")) << messages.shown.join("; ").toStdString();
    EXPECT_FALSE(back.ContoursClosed);
    bool found = false;
    for (const TConstruction& c : back.Constructions)
        if (c.ConsNo == 2) {
            found = true;
            EXPECT_EQ(c.FurnNo, 1) << "the fitting choice stays";
            EXPECT_EQ(c.AxisElem, nullptr) << "the derived axes go";
        }
    EXPECT_TRUE(found);

    // Stored again, the fitting is still there.
    StoreProduct(engine(), key, back);
    // Read from the table and not from the model: a broken contour must not wipe the user's choice
    // on the next save.
    EXPECT_EQ(engine().scalar("SELECT FurnNo FROM OrdCnstr WHERE (InvNo=15)AND(ConsNo=2)").toInt(), 1);
}

VELARIS_DB_TEST_P(PersistenceTest, StoreTargetRefusesPaidOrReleasedProductsAndAsksBeforeReplacing)
{
    // Invoices 1 and 2 have no product rows, so their refusal rests on the invoice alone. Invoice
    // 3 is open, and there the Made value of the product decides.
    engine().insertRow("Invoices", {{"InvNum", 1}, {"Department", 1}, {"Paid", 1}, {"InvState", 0}});
    engine().insertRow("Invoices", {{"InvNum", 2}, {"Department", 1}, {"Paid", 0}, {"InvState", 2}});
    engine().insertRow("Invoices", {{"InvNum", 3}, {"Department", 1}, {"Paid", 0}, {"InvState", 0}});
    engine().insertRow("InvSpec", {{"InvNum", 3}, {"Department", 1}, {"OrdNo", 1}, {"Made", 1}});
    engine().insertRow("InvSpec", {{"InvNum", 3}, {"Department", 1}, {"OrdNo", 2}, {"Made", 0}});
    const QString refused = "Это изделие оплачено или в производстве!";
    const QString replace = "Такое изделие уже существует. Заменить его?";
    struct Case {
        TProductKey key;
        bool answer;
        bool allowed;
        QString shown, asked;
    } cases[] = {
        {{1, 1, 5}, true, false, refused, ""},  // paid invoice
        {{2, 1, 5}, true, false, refused, ""},  // invoice in production
        {{3, 1, 1}, true, false, refused, ""},  // released product
        {{3, 1, 2}, true, true, "", replace},   // existing product, replace it
        {{3, 1, 2}, false, false, "", replace}, // existing product, keep it
        {{3, 1, 3}, true, true, "", ""},        // a new product
        {{9, 1, 1}, true, true, "", ""},        // a new invoice
    };
    for (const Case& c : cases) {
        // Answers any question with the value from the table. The refused cases are set to answer
        // yes, which shows that a refusal can't be confirmed away.
        RecordingMessages messages(c.answer);
        EXPECT_EQ(StoreTargetAllowed(engine(), messages, c.key), c.allowed) << c.key.InvNo << "/" << c.key.OrdNo;
        EXPECT_EQ(messages.shown.join(""), c.shown);
        // An empty expectation also proves that no question was put: a refusal is shown without
        // asking, and a new product passes silently.
        EXPECT_EQ(messages.asked.join(""), c.asked);
    }
}

INSTANTIATE_DB_SUITE(PersistenceTest);

TEST(ProductJson, CarriesTheFieldsOfEveryList)
{
    TIzdData izd;
    buildProduct(izd);
    izd.ProductWidth = 1300;
    izd.ContoursClosed = false;
    // Angle, Size1 and HasConnection are set by hand because no rebuild runs here to derive them.
    izd.Joints[0].Angle = 90;
    izd.Joints[0].Size1 = 4.5;
    izd.Joints[0].HasConnection = true;
    const QJsonObject json = ProductJson(izd);
    EXPECT_FALSE(json["contoursClosed"].toBool());
    EXPECT_EQ(json["productWidth"].toDouble(), 1300);

    // Index 1 is the arched head, the one element with a radius and a centre to look for.
    const QJsonObject e = json["elements"].toArray().at(1).toObject();
    const TElement& head = izd.Elements[1];
    EXPECT_EQ(e["ElNo"].toInt(), head.ElNo);
    EXPECT_EQ(e["ElementType"].toInt(), etFrame);
    EXPECT_EQ(e["Artikl"].toString(), "FR");
    EXPECT_EQ(e["ConstNo"].toInt(), 1);
    EXPECT_EQ(e["GlassNo"].toInt(), 0);
    EXPECT_EQ(e["R"].toDouble(), 900);
    EXPECT_TRUE(e["ArcClockw"].toBool());
    EXPECT_FALSE(e["More180"].toBool());
    EXPECT_EQ(e["Centre"].toArray().at(0).toDouble(), head.Centre.X);
    EXPECT_EQ(e["Corner3"].toArray().at(1).toDouble(), head.Corner3.Y);
    EXPECT_EQ(e["P2"].toArray().at(0).toDouble(), 1300);

    const QJsonObject j = json["joints"].toArray().at(0).toObject();
    EXPECT_EQ(j["Elem1"].toInt(), izd.Joints[0].ElemA->ElNo);
    EXPECT_EQ(j["Elem2"].toInt(), izd.Joints[0].ElemB->ElNo);
    EXPECT_EQ(j["Code"].toInt(), 0x12);
    EXPECT_EQ(j["Angle"].toDouble(), 90);
    EXPECT_EQ(j["ConNo"].toInt(), 11);
    EXPECT_EQ(j["Size1"].toDouble(), 4.5);
    EXPECT_TRUE(j["HasConnection"].toBool());
    EXPECT_EQ(j["Point1"].toArray().at(1).toDouble(), 1400);
    EXPECT_TRUE(j["Point2"].isArray());

    const QJsonObject c = json["constructions"].toArray().at(0).toObject(); // new ones go to the head
    EXPECT_EQ(c["ConsNo"].toInt(), 2);
    EXPECT_EQ(c["FurnNo"].toInt(), 7);
    EXPECT_EQ(c["OpenKind"].toInt(), OpenKindTurn);
    EXPECT_EQ(c["W"].toInt(), 600);
    EXPECT_EQ(c["H"].toInt(), 1250);
    // Checked just for being numbers, since this hand-made product was not rebuilt and has no
    // meaningful value to expect.
    EXPECT_TRUE(c["Area"].isDouble());
    EXPECT_TRUE(c["GlassWeight"].isDouble());

    const QJsonObject g = json["glassPoints"].toArray().at(1).toObject();
    EXPECT_EQ(g["GlassNo"].toInt(), 3);
    EXPECT_EQ(g["R"].toDouble(), 880);
    EXPECT_TRUE(g["Clockw"].toBool());
    EXPECT_TRUE(g["X"].isDouble());
    EXPECT_TRUE(g["Y"].isDouble());
    EXPECT_EQ(json["inserts"].toArray().at(0).toObject()["VklNo"].toInt(), 3);
}

TEST(NumberConstructions, HigherThenFurtherLeftGetsTheSmallerNumber)
{
    struct Case {
        std::vector<TRealPoint> corners; // key corner of constructions 1, 2, …
        // New numbers by list position. In the first case the corner at height 200 beats the one
        // at 100, so the second construction becomes 1 and the first becomes 2.
        std::vector<int> expected;
    } cases[] = {
        {{{0, 100}, {0, 200}}, {2, 1}},
        {{{50, 100}, {10, 100}}, {2, 1}},
        {{{10, 100}, {50, 100}}, {1, 2}},
        // One double pass only: with four constructions the order is not fully sorted.
        {{{0, 20}, {0, 10}, {0, 40}, {0, 30}}, {2, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        TIzdData izd;
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            izd.Constructions.pushBack().ConsNo = static_cast<int>(i) + 1;
            TElement& e = izd.Elements.pushBack();
            e.ElementType = etFrame;
            e.ConstNo = static_cast<int>(i) + 1;
            // The other corners lie 5 lower and 5 further right than the key corner, so Corner2
            // alone is the highest and leftmost. This also shows that corners beyond Corner1 are
            // looked at.
            e.Corner1 = e.Corner2 = e.Corner3 = e.Corner4 = {c.corners[i].X + 5, c.corners[i].Y - 5};
            e.Corner2 = c.corners[i];
            TElement& fill = izd.Elements.pushBack(); // fills do not give the key corner
            fill.ElementType = etFill;
            fill.ConstNo = e.ConstNo;
            // Higher and further left than any frame corner in the table; if fills counted, they
            // would decide the order.
            fill.Corner1 = {-100, 10000};
        }
        NumberConstructions(izd);
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_EQ(izd.Constructions[i].ConsNo, c.expected[i]);
            // Elements were pushed in pairs, frame at 2i and fill at 2i + 1. Both must follow
            // their construction to its new number, or they would belong to another one.
            EXPECT_EQ(izd.Elements[2 * i].ConstNo, c.expected[i]);
            EXPECT_EQ(izd.Elements[2 * i + 1].ConstNo, c.expected[i]);
        }
    }
}

TEST(ProductArea, FrameConstructionsWithoutOpeningKind)
{
    TIzdData izd;
    // Clockwise order gives a positive area: 2000 × 1000 mm is 2.0 m².
    const TRealPoint pts[] = {{0, 0}, {0, 1000}, {2000, 1000}, {2000, 0}};
    std::vector<TElement*> sides;
    for (int i = 0; i < 4; ++i)
        sides.push_back(&addElement(izd, etFrame, "FR", pts[i], pts[(i + 1) % 4]));
    // Joins each side's P2 to the next side's P1, the last one back to the first. Seen is set
    // because joint look-ups pass over unconfirmed joints, and the contour would then count as
    // open.
    for (int i = 0; i < 4; ++i)
        addJoint(izd, *sides[i], *sides[(i + 1) % 4], 0x12, pts[(i + 1) % 4]).Seen = true;
    izd.NewConstruction();
    // A sash construction with an opening kind does not count.
    TElement& sash = addElement(izd, etSash, "SA", {0, 0}, {0, 500}, 2);
    // Joined to itself, P2 to P1, the single bar forms a closed contour of its own.
    addJoint(izd, sash, sash, 0x12, {}).Seen = true;
    // Takes number 2, the lowest free one, which is the construction number given to the sash
    // above.
    izd.NewConstruction().OpenKind = OpenKindTurn;
    EXPECT_NEAR(ProductArea(izd), 2.0, 1e-12);
}
