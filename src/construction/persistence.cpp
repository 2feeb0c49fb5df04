// Reading and writing a product's construction rows.
#include "construction/persistence.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <map>
#include <set>

#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "db/batch_insert.h"
#include "db/engine.h"
#include "db/numbering.h"
#include "platform/messages.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

// These conditions fit the tables that name their key columns InvNo, DepNo and OrdNo. InvSpec
// calls the first two InvNum and Department, so its statements spell out their own WHERE but keep
// the same placeholder names and can still bind keyParams().
const QString KeyCondition = QStringLiteral(" WHERE (InvNo=:InvNo)AND(DepNo=:DepNo)AND(OrdNo=:OrdNo)");
const QString OrdersWriteError = QStringLiteral("Ошибка записи в таблице счетов и заказов");
const QString JointsWriteError = QStringLiteral("Ошибка в таблице соединений");

// A number beyond its column would be stored by SQLite and refused by the server.
void requireProductKey(const TProductKey& key)
{
    db::requireInvoiceNumber(key.InvNo);
    db::requireDepartmentNumber(key.DepNo);
    db::requireProductNumber(key.OrdNo);
}

QVariantMap keyParams(const TProductKey& key)
{
    return {{QStringLiteral("InvNo"), key.InvNo},
            {QStringLiteral("DepNo"), key.DepNo},
            {QStringLiteral("OrdNo"), key.OrdNo}};
}

// The key map serves as column values too, because the placeholder names equal the column names of
// the tables written here. That does not hold for InvSpec, whose insert in StoreProduct names its
// key columns itself.
QVariantMap keyColumns(const TProductKey& key) { return keyParams(key); }

double num(const QSqlQuery& q, int i) { return q.value(i).toDouble(); }
int integer(const QSqlQuery& q, int i) { return q.value(i).toInt(); }
// NULL, zero and negative values all read as false.
bool flag(const QSqlQuery& q, int i) { return q.value(i).toInt() > 0; }
QString str(const QSqlQuery& q, int i) { return db::Engine::readString(q.value(i)); }

// Direction of a straight element in whole degrees, 0…179 (either way along a line).
int storedDirection(const TElement& e)
{
    // A curved element has no single direction, so it is stored as 0, the same value as a
    // horizontal line.
    if (e.R != 0)
        return 0;
    // Rounding comes before the reduction, so the result is a whole number below 180: 270 becomes
    // 90, and 179.7 rounds to 180 and becomes 0. An angle that rounds to 360 needs two
    // subtractions, hence a loop.
    int a = static_cast<int>(Round(ElemAngle(e)));
    while (a >= 180)
        a -= 180;
    return a;
}

// One row of Ords held in memory. The fields are filled by position, so their order must follow
// the column list of the SELECT in readElements. For a glazing bar, ConstNo, R and GlassNo carry
// its rotation, its alignment bits and the number of its fill.
struct OrdsRow {
    int ElNo, ConstNo;
    QString Artikl;
    double X1, Y1, X2, Y2, R;
    bool More180, ArcClockw;
    int GlassNo;
};

// Ords holds profile pieces, fills and glazing-bar layouts together, and the article's kind
// decides which list a row goes to. Elements are appended in ElNo order; bars wait until the
// elements are in place, because they refer to their fill by number. The dropped counter is
// increased, not reset, so the caller can add up several readers.
void readElements(db::Engine& engine, const TProductKey& key, TIzdData& izd, int& dropped)
{
    // The count is taken before any row is read, so an oversized product is refused without
    // filling the lists. Glazing-bar rows count too, and a product with exactly MaxProductElements
    // rows still opens.
    const int count = engine.scalar(QStringLiteral("SELECT COUNT(*) FROM Ords") + KeyCondition, keyParams(key)).toInt();
    if (count > MaxProductElements)
        throw UserError(QStringLiteral("Изделие %1/%2/%3 не открыто: число его элементов (%4) больше допустимого (%5)")
                            .arg(key.InvNo)
                            .arg(key.DepNo)
                            .arg(key.OrdNo)
                            .arg(count)
                            .arg(MaxProductElements));
    // The rows are taken first: the profile look-ups below are queries of their own, and
    // the server driver drops a pending result when another statement runs.
    std::vector<OrdsRow> rows;
    {
        // The braces around this query end its life before the profile look-ups start.
        QSqlQuery q = engine.query(
            QStringLiteral("SELECT ElNo, ConstNo, Artikl, X1, Y1, X2, Y2, R, More180, ArcClockw, GlassNo FROM Ords") +
                KeyCondition + QStringLiteral(" ORDER BY ElNo"),
            keyParams(key));
        while (q.next())
            rows.push_back({integer(q, 0), integer(q, 1), str(q, 2), num(q, 3), num(q, 4), num(q, 5), num(q, 6),
                            num(q, 7), flag(q, 8), flag(q, 9), integer(q, 10)});
    }
    // A layout whose fill is still known by element number only; the pointer is set once every
    // element row has been handled.
    struct PendingBar {
        TGlazingBar bar;
        int fillNo;
    };
    std::vector<PendingBar> bars;
    // The elements of one article share one string: the rebuild compares articles often,
    // and shared ones compare at once.
    std::vector<QString> articles;
    for (const OrdsRow& row : rows) {
        TElement e;
        const auto known = std::find(articles.begin(), articles.end(), row.Artikl);
        e.Artikl = known != articles.end() ? *known : articles.emplace_back(row.Artikl);
        // The row has no column for the element kind. It comes with the profile data, so this call
        // must precede the test for a glazing bar below.
        izd.AssignProfileData(e);
        if (e.ElementType == etGlazingBar) {
            TGlazingBar g;
            g.Artikl = e.Artikl;
            g.BarWidth = e.Width;
            g.Color = e.Color;
            g.X1 = row.X1;
            g.Y1 = row.Y1;
            g.X2 = row.X2;
            g.Y2 = row.Y2;
            // For a bar, the R column holds the TBarAlign bits as a floating-point number.
            // Rounding restores the integer and the mask keeps its six bits: 36.0 gives 36, which
            // is baVCentre (32) plus baHCentre (4), and a stray 100 also gives 36.
            g.Align = static_cast<int>(Round(row.R)) & BarAlignMask;
            g.Rotation = row.ConstNo;
            bars.push_back({g, row.GlassNo});
            continue;
        }
        e.ElNo = row.ElNo;
        e.ConstNo = row.ConstNo;
        e.P1 = {row.X1, row.Y1};
        e.P2 = {row.X2, row.Y2};
        e.R = row.R;
        e.More180 = row.More180;
        e.ArcClockw = row.ArcClockw;
        e.GlassNo = row.GlassNo;
        // The arc centre is not among the columns read, so it is derived here, after the end
        // points, radius and both arc flags have been set.
        MakeArcCentre(e);
        izd.Elements.pushBack(std::move(e));
    }
    // Layouts are pushed at the head, so they come out in reverse row order.
    for (PendingBar& p : bars) {
        // A layout without its fill cannot be placed, so it is counted as dropped instead of
        // entering the list with a null Fill.
        p.bar.Fill = izd.FindElement(p.fillNo);
        if (p.bar.Fill == nullptr) {
            ++dropped;
            continue;
        }
        izd.GlazingBars.pushFront(p.bar);
    }
}

// OrdCons holds two kinds of record. A non-zero Elem2 marks a joint between two elements; zero
// marks an insert choice for Elem1, where ConNo is the insert number and Code the fixed flag. Both
// are tied to elements by number, so readElements must have run first. Records go in at the head,
// which leaves the lists in reverse query order.
void readConnections(db::Engine& engine, const TProductKey& key, TIzdData& izd, int& dropped)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT Elem1, Elem2, Code, X1, Y1, X2, Y2, ConNo FROM OrdCons") +
                                   KeyCondition + QStringLiteral(" ORDER BY Elem1, Elem2, Code, X1, Y1"),
                               keyParams(key));
    while (q.next()) {
        TElement* a = izd.FindElement(integer(q, 0));
        const int elem2 = integer(q, 1);
        if (elem2 != 0) {
            TElement* b = izd.FindElement(elem2);
            if (a == nullptr || b == nullptr) {
                ++dropped;
                continue;
            }
            TJoint j;
            j.ElemA = a;
            j.ElemB = b;
            j.Code = JointCode(integer(q, 2));
            j.Point1 = {num(q, 3), num(q, 4)};
            j.Point2 = {num(q, 5), num(q, 6)};
            j.ConNo = integer(q, 7);
            // The angle has no column of its own. It is computed from the joint itself, so it
            // follows the elements, code and points.
            j.Angle = JointAngle(j);
            // Every joint read is marked for a new choice of connection, so the stored ConNo is
            // not taken as settled.
            j.Changed = true;
            izd.Joints.pushFront(j);
        } else if (key.InvNo != 0) {
            // A standard scheme chooses its inserts again at every calculation.
            if (a == nullptr) {
                ++dropped;
                continue;
            }
            TElemInsert ins;
            ins.Elem = a;
            ins.VklNo = integer(q, 7);
            // Code means the fixed flag here, not a joint code: 1 is fixed, while NULL or any
            // other number leaves the choice open.
            ins.Fixed = !q.value(2).isNull() && integer(q, 2) == 1;
            izd.Inserts.pushFront(ins);
        }
    }
}

void readGlassPoints(db::Engine& engine, const TProductKey& key, TIzdData& izd)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT GlassNo, X, Y, CenX, CenY, R, Clockw FROM OrdGl") + KeyCondition +
                                   QStringLiteral(" ORDER BY GlassNo, GlPartNo"),
                               keyParams(key));
    while (q.next()) {
        // Appending keeps the GlPartNo order, which is the order of the points along the fill. The
        // derived corner and glass radius are written by writeGlassRows but not read back.
        TGlassPoint& g = izd.GlassPoints.pushBack();
        g.GlassNo = integer(q, 0);
        g.P = {num(q, 1), num(q, 2)};
        g.CenPoint = {num(q, 3), num(q, 4)};
        g.R = num(q, 5);
        g.Clockw = flag(q, 6);
    }
}

// Each stored row becomes one record, although a construction may have had several opening axes
// when it was written. The axis elements are not stored, so NeedsAxes asks AssignPendingAxes in
// LoadProduct to work them out again.
void readConstructions(db::Engine& engine, const TProductKey& key, TIzdData& izd)
{
    QSqlQuery q =
        engine.query(QStringLiteral("SELECT ConsNo, FurnNo, FixRuch, HRuch, ArtRuch, ArtPetl, Color FROM OrdCnstr") +
                         KeyCondition + QStringLiteral(" ORDER BY ConsNo"),
                     keyParams(key));
    while (q.next()) {
        TConstruction c;
        c.ConsNo = integer(q, 0);
        c.FurnNo = integer(q, 1);
        c.FixRuch = flag(q, 2);
        c.HRuch = integer(q, 3);
        c.ArtRuch = str(q, 4);
        c.ArtPetl = str(q, 5);
        // NULL must be tested first, since reading it as an integer would give colour number 0
        // instead of the unknown colour.
        c.Color = q.value(6).isNull() ? UnknownArticleColor : integer(q, 6);
        c.NeedsAxes = true;
        izd.Constructions.pushFront(c);
    }
}

// A product without an InvSpec row gives a header in its default state; Stored tells the caller
// that nothing was found.
TProductHeader readHeader(db::Engine& engine, const TProductKey& key)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT SysNo, Price, PriceDeal FROM InvSpec"
                                              " WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                               keyParams(key));
    TProductHeader h;
    if (q.next()) {
        h.Stored = true;
        h.SysNo = integer(q, 0);
        h.Price = num(q, 1);
        h.PriceDeal = num(q, 2);
    }
    return h;
}

// The query selects a column of the key itself, so a matching row yields a valid value and the
// absence of a row an invalid one.
bool productRowExists(db::Engine& engine, const TProductKey& key)
{
    return engine
        .scalar(QStringLiteral("SELECT OrdNo FROM InvSpec"
                               " WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                keyParams(key))
        .isValid();
}

// Writes elements first and glazing-bar layouts after them in the same table, in the form
// readElements expects. The old rows must be gone already, since this function only inserts.
void writeElementRows(db::Engine& engine, const TProductKey& key, const TIzdData& izd,
                      const std::function<void()>& progress)
{
    db::BatchInsert ords(engine, QStringLiteral("Ords"));
    int maxElNo = 0;
    for (const TElement& e : izd.Elements) {
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("ElNo"), e.ElNo},
                    {QStringLiteral("ConstNo"), e.ConstNo},
                    {QStringLiteral("Artikl"), e.Artikl},
                    {QStringLiteral("X1"), e.P1.X},
                    {QStringLiteral("Y1"), e.P1.Y},
                    {QStringLiteral("X2"), e.P2.X},
                    {QStringLiteral("Y2"), e.P2.Y},
                    {QStringLiteral("CornX1"), e.Corner1.X},
                    {QStringLiteral("CornY1"), e.Corner1.Y},
                    {QStringLiteral("CornX2"), e.Corner2.X},
                    {QStringLiteral("CornY2"), e.Corner2.Y},
                    {QStringLiteral("CornX3"), e.Corner3.X},
                    {QStringLiteral("CornY3"), e.Corner3.Y},
                    {QStringLiteral("CornX4"), e.Corner4.X},
                    {QStringLiteral("CornY4"), e.Corner4.Y},
                    {QStringLiteral("R"), e.R},
                    {QStringLiteral("More180"), e.More180 ? 1 : 0},
                    {QStringLiteral("ArcClockw"), e.ArcClockw ? 1 : 0},
                    {QStringLiteral("GlassNo"), e.GlassNo},
                    {QStringLiteral("Alp"), storedDirection(e)}});
        ords.add(row);
        // The highest element number is tracked so that bars can be numbered above it. With
        // elements up to 8, two bars get 9 and 10 and cannot collide with an element, even if the
        // element numbers have gaps.
        maxElNo = std::max(maxElNo, e.ElNo);
        // An empty std::function throws when called, so the optional callback is tested first. It
        // is called for elements but not for bars.
        if (progress)
            progress();
    }
    for (const TGlazingBar& g : izd.GlazingBars) {
        if (g.Fill == nullptr)
            continue; // its fill is gone; the layout has nothing to describe
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("ElNo"), ++maxElNo},
                    {QStringLiteral("ConstNo"), g.Rotation},
                    {QStringLiteral("Artikl"), g.Artikl},
                    {QStringLiteral("X1"), g.X1},
                    {QStringLiteral("Y1"), g.Y1},
                    {QStringLiteral("X2"), g.X2},
                    {QStringLiteral("Y2"), g.Y2},
                    {QStringLiteral("R"), g.Align & BarAlignMask},
                    {QStringLiteral("GlassNo"), g.Fill->ElNo},
                    {QStringLiteral("More180"), 0},
                    {QStringLiteral("ArcClockw"), 0},
                    {QStringLiteral("Alp"), 0}});
        // A bar has no profile corners; zeros give its row the same set of columns as the element
        // rows of this batch.
        for (const char* c : {"CornX1", "CornY1", "CornX2", "CornY2", "CornX3", "CornY3", "CornX4", "CornY4"})
            row.insert(QString::fromLatin1(c), 0.0);
        ords.add(row);
    }
    ords.finish();
}

// Stores joints and insert choices in OrdCons, using the Elem2 = 0 convention that readConnections
// relies on, then one OrdCnstr row per construction number.
void writeConnectionRows(db::Engine& engine, const TProductKey& key, const TIzdData& izd,
                         const std::function<void()>& progress)
{
    db::BatchInsert joints(engine, QStringLiteral("OrdCons"));
    for (const TJoint& j : izd.Joints) {
        if (j.ElemA == nullptr || j.ElemB == nullptr)
            continue; // a fill joint still being attached is no stored joint
        // Point2 has a meaning only for an overlap, so other joints store zeros instead of
        // whatever the field last held.
        const bool overlap = IsOverlapCode(j.Code);
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("Elem1"), j.ElemA->ElNo},
                    {QStringLiteral("Elem2"), j.ElemB->ElNo},
                    {QStringLiteral("Code"), j.Code.raw()},
                    {QStringLiteral("ConNo"), j.ConNo},
                    {QStringLiteral("X1"), j.Point1.X},
                    {QStringLiteral("Y1"), j.Point1.Y},
                    {QStringLiteral("X2"), overlap ? j.Point2.X : 0.0},
                    {QStringLiteral("Y2"), overlap ? j.Point2.Y : 0.0}});
        joints.add(row);
    }
    for (const TElemInsert& ins : izd.Inserts) {
        if (ins.Elem == nullptr)
            continue;
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("Elem1"), ins.Elem->ElNo},
                    {QStringLiteral("Elem2"), 0},
                    {QStringLiteral("ConNo"), ins.VklNo},
                    {QStringLiteral("Code"), ins.Fixed ? 1 : 0},
                    {QStringLiteral("X1"), 0.0},
                    {QStringLiteral("Y1"), 0.0},
                    {QStringLiteral("X2"), 0.0},
                    {QStringLiteral("Y2"), 0.0}});
        joints.add(row);
        if (progress)
            progress();
    }
    joints.finish();
    db::BatchInsert constructions(engine, QStringLiteral("OrdCnstr"));
    // The first record in list order supplies the row. If two axes both carry ConsNo 3, the
    // fittings, handle and size of the earlier one are stored and the later one adds nothing.
    std::set<int> written;
    for (const TConstruction& c : izd.Constructions) {
        if (!written.insert(c.ConsNo).second)
            continue; // further opening axes of the same construction share its row
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("ConsNo"), c.ConsNo},
                    {QStringLiteral("FurnNo"), c.FurnNo},
                    {QStringLiteral("W"), c.W},
                    {QStringLiteral("H"), c.H},
                    {QStringLiteral("Color"), c.Color},
                    {QStringLiteral("FixRuch"), c.FixRuch ? 1 : 0},
                    {QStringLiteral("HRuch"), c.HRuch},
                    {QStringLiteral("ArtRuch"), c.ArtRuch},
                    {QStringLiteral("ArtPetl"), c.ArtPetl}});
        constructions.add(row);
        if (progress)
            progress();
    }
    constructions.finish();
}

void writeGlassRows(db::Engine& engine, const TProductKey& key, const TIzdData& izd)
{
    // Points are numbered within their fill; counting per fill (not per run) keeps the
    // key unique even when a fill's points are not consecutive.
    std::map<int, int> partNo;
    db::BatchInsert points(engine, QStringLiteral("OrdGl"));
    for (const TGlassPoint& g : izd.GlassPoints) {
        QVariantMap row = keyColumns(key);
        row.insert({{QStringLiteral("GlassNo"), g.GlassNo},
                    {QStringLiteral("GlPartNo"), ++partNo[g.GlassNo]},
                    {QStringLiteral("X"), g.P.X},
                    {QStringLiteral("Y"), g.P.Y},
                    {QStringLiteral("CornX"), g.CornPoint.X},
                    {QStringLiteral("CornY"), g.CornPoint.Y},
                    {QStringLiteral("CenX"), g.CenPoint.X},
                    {QStringLiteral("CenY"), g.CenPoint.Y},
                    {QStringLiteral("R"), g.R},
                    {QStringLiteral("R1"), g.R1},
                    {QStringLiteral("Clockw"), g.Clockw ? 1 : 0}});
        points.add(row);
    }
    points.finish();
}

// Rows are written with Dop = 0, the value DeleteProductRows selects by, so the next save replaces
// exactly this kind of row. Articles longer than ArticleLength are cut to fit.
void writeSpecRows(db::Engine& engine, const TProductKey& key, const std::vector<TSpecRow>& rows)
{
    db::BatchInsert spec(engine, QStringLiteral("OrdSpec"));
    for (const TSpecRow& r : rows) {
        const TSpecLine& l = r.line;
        QVariantMap p = keyParams(key);
        p.insert({{QStringLiteral("ElemNo"), l.ElemNo},
                  {QStringLiteral("ConsNo"), l.ConsNo},
                  {QStringLiteral("Artikl"), l.Artikl.left(ArticleLength)},
                  {QStringLiteral("Qty"), l.Qty},
                  {QStringLiteral("Len"), l.Len},
                  {QStringLiteral("Width"), l.Width},
                  {QStringLiteral("Radius"), l.Radius},
                  {QStringLiteral("GlassNo"), l.GlassNo},
                  {QStringLiteral("Alp1"), l.Alp1},
                  {QStringLiteral("Alp2"), l.Alp2},
                  {QStringLiteral("Dop"), 0},
                  {QStringLiteral("Price"), r.Price},
                  {QStringLiteral("Sqr"), l.Sqr},
                  {QStringLiteral("TotQty"), l.totQty()}});
        spec.add(p);
    }
    spec.finish();
}

QVariant blob(const QByteArray& bytes)
{
    // An empty picture becomes a typed NULL rather than a zero-length value. Since the UPDATE in
    // StoreProduct sets all four picture columns, a picture that was not produced this time also
    // clears the stored one.
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

} // namespace

// Replaces the contents of izd with the stored rows, without rebuilding anything. Elements must
// come first because bars, joints and insert choices are resolved against them. Rows with dangling
// references are left out, and their total is reported once: to the log in any case, and to
// messages when it is not null.
TLoadResult ReadProductRows(db::Engine& engine, const TProductKey& key, TIzdData& izd, Messages* messages)
{
    izd.clear();
    TLoadResult result;
    readElements(engine, key, izd, result.DroppedRows);
    result.Header = readHeader(engine, key);
    izd.SysNo = result.Header.SysNo;
    readConnections(engine, key, izd, result.DroppedRows);
    readGlassPoints(engine, key, izd);
    readConstructions(engine, key, izd);
    if (result.DroppedRows > 0) {
        const QString text = QStringLiteral("Изделие %1/%2/%3: пропущено строк со ссылками на несуществующие "
                                            "элементы: %4")
                                 .arg(key.InvNo)
                                 .arg(key.DepNo)
                                 .arg(key.OrdNo)
                                 .arg(result.DroppedRows);
        qWarning().noquote() << text;
        if (messages != nullptr)
            messages->warn(text);
    }
    return result;
}

// Reads the rows and then restores what is not stored. Rebuild runs before AssignPendingAxes,
// which handles the constructions marked NeedsAxes. The silent flag quiets those two steps;
// ReadProductRows still receives messages, so dropped rows are reported either way.
TLoadResult LoadProduct(db::Engine& engine, const TProductKey& key, TIzdData& izd, Messages* messages, bool silent)
{
    // Clearing the flag in a destructor covers the exits by exception as well, for instance when
    // readElements refuses a product with too many elements. Otherwise izd would stay marked as
    // loading.
    struct LoadingMark {
        TIzdData& izd;
        explicit LoadingMark(TIzdData& d) : izd(d) { izd.Loading = true; }
        ~LoadingMark() { izd.Loading = false; }
    } loading(izd);
    TLoadResult result = ReadProductRows(engine, key, izd, messages);
    Messages* shown = silent ? nullptr : messages;
    TRebuildOptions options;
    options.Silent = silent;
    Rebuild(izd, options);
    AssignPendingAxes(izd, shown);
    return result;
}

// Clears the construction tables but leaves the InvSpec row alone. Specification rows with a Dop
// other than 0 survive, as writeSpecRows does not produce them and could not put them back.
void DeleteProductRows(db::Engine& engine, const TProductKey& key)
{
    const QString where = QStringLiteral(" WHERE ((InvNo=:InvNo) AND (DepNo=:DepNo) AND (OrdNo=:OrdNo))");
    engine.exec(QStringLiteral("DELETE FROM ORDSPEC") + where + QStringLiteral(" AND (Dop=0)"), keyParams(key));
    for (const char* table : {"ORDGL", "ORDCONS", "ORDS", "ORDCNSTR"})
        engine.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + where, keyParams(key));
}

// Only inserts: it neither deletes earlier rows nor opens a transaction, so the caller provides
// both, as StoreProduct does. Each stage has its own handler, which logs the database text under
// the table name and gives the user a short message instead.
void WriteProductRows(db::Engine& engine, const TProductKey& key, const TIzdData& izd,
                      const std::function<void()>& progress)
{
    requireProductKey(key);
    try {
        writeElementRows(engine, key, izd, progress);
    } catch (const db::DbError& e) {
        qWarning().noquote() << "Ords:" << e.text();
        throw UserError(OrdersWriteError);
    }
    try {
        writeConnectionRows(engine, key, izd, progress);
    } catch (const db::DbError& e) {
        qWarning().noquote() << "OrdCons/OrdCnstr:" << e.text();
        throw UserError(JointsWriteError);
    }
    try {
        writeGlassRows(engine, key, izd);
    } catch (const db::DbError& e) {
        qWarning().noquote() << "OrdGl:" << e.text();
        throw UserError(OrdersWriteError);
    }
}

int NextProductNumber(db::Engine& engine, int invoice, int department)
{
    const QVariant last = engine.scalar(QStringLiteral("SELECT Max(OrdNo) FROM InvSpec"
                                                       " WHERE (InvNum=:InvNo)AND(Department=:DepNo)"),
                                        {{QStringLiteral("InvNo"), invoice}, {QStringLiteral("DepNo"), department}});
    // Max over no rows is NULL, so the first product gets 1. Gaps are not filled: with 1, 2 and 5
    // present the next number is 6. Two callers could get the same answer, which is why
    // StoreProduct takes its lock before asking.
    return last.isNull() || !last.isValid() ? 1 : last.toInt() + 1;
}

double TSpecLine::totQty() const
{
    // Area takes precedence over length. With Qty 2, Sqr 1.5 and Len 3 the total is 3, not 6; a
    // line with neither counts pieces.
    if (Sqr != 0)
        return Qty * Sqr;
    if (Len != 0)
        return Qty * Len;
    return Qty;
}

// Saves the whole product in one transaction: number, old rows out, new rows in, specification,
// then area and pictures. The key is both input and output: OrdNo 0 asks for a new number, which
// the caller finds in key after success. Database errors from the steps here leave as UserError,
// with the details in the log.
void StoreProduct(db::Engine& engine, TProductKey& key, TIzdData& izd, const TStoreOptions& options)
{
    auto step = [&](const char* name) {
        if (options.onStep)
            options.onStep(name);
    };
    const TProductKey original = key;
    try {
        db::Transaction tx(engine);
        try {
            // Saves into one invoice one after another: the second finds the first's rows
            // (and its product numbers) and replaces them whole.
            engine.lockKey(key.InvNo, key.DepNo);
            // The number must be chosen while the lock is held. Before it, two saves into one
            // invoice could read the same maximum and both take the next number.
            if (key.OrdNo == 0)
                key.OrdNo = NextProductNumber(engine, key.InvNo, key.DepNo);
            // Checked after numbering, so that a freshly assigned number is tested against its
            // column as well.
            requireProductKey(key);
            // An existing InvSpec row is kept, together with its quantity, price and production
            // mark; only the dependent rows are replaced. A row is inserted only for a new
            // product, with zero prices until the UPDATE further down sets PriceDeal.
            DeleteProductRows(engine, key);
            if (!productRowExists(engine, key))
                engine.insertRow(QStringLiteral("InvSpec"),
                                 {{QStringLiteral("InvNum"), key.InvNo},
                                  {QStringLiteral("Department"), key.DepNo},
                                  {QStringLiteral("OrdNo"), key.OrdNo},
                                  {QStringLiteral("Qty"), 1},
                                  {QStringLiteral("SysNo"), izd.SysNo},
                                  {QStringLiteral("Price"), 0.0},
                                  {QStringLiteral("PriceDeal"), 0.0},
                                  {QStringLiteral("Made"), 0},
                                  {QStringLiteral("DateUpd"), QDateTime::currentDateTime()}});
        } catch (const db::DbError& e) {
            qWarning().noquote() << "InvSpec:" << e.text();
            throw UserError(OrdersWriteError);
        }
        step("rows");
        WriteProductRows(engine, key, izd, options.progress);
        step("spec");
        try {
            writeSpecRows(engine, key, options.Specification);
        } catch (const db::DbError& e) {
            qWarning().noquote() << "OrdSpec:" << e.text();
            throw UserError(OrdersWriteError);
        }
        // The hook runs before the commit, with the final key, after the product and specification
        // rows are written. An exception from it ends the save and reaches the caller unchanged,
        // with the key restored.
        if (options.afterSpecification)
            options.afterSpecification(engine, key);

        // An area of 0 in the options means it was not supplied, and it is then computed from the
        // outlines.
        const double area = options.Area != 0 ? options.Area : ProductArea(izd);
        const TSchemePictures pictures =
            options.pictures ? options.pictures(izd, options.SchemeMode) : TSchemePictures{};
        try {
            // The key parameters feed the WHERE clause, the added entries the SET list; both share
            // one map of placeholders.
            QVariantMap values = keyParams(key);
            values.insert({{QStringLiteral("S"), area},
                           {QStringLiteral("PriceDeal"), options.PriceDeal},
                           {QStringLiteral("SysNo"), izd.SysNo},
                           {QStringLiteral("DateUpd"), QDateTime::currentDateTime()},
                           {QStringLiteral("Scheme"), blob(pictures.Scheme)},
                           {QStringLiteral("SchemeSimpl"), blob(pictures.SchemeSimpl)},
                           {QStringLiteral("ElTyp"), blob(pictures.ElTyp)},
                           {QStringLiteral("SchCnstr"), blob(pictures.SchCnstr)}});
            engine.exec(QStringLiteral("UPDATE InvSpec SET S=:S, PriceDeal=:PriceDeal, SysNo=:SysNo, "
                                       "DateUpd=:DateUpd, Scheme=:Scheme, SchemeSimpl=:SchemeSimpl, "
                                       "ElTyp=:ElTyp, SchCnstr=:SchCnstr"
                                       " WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                        values);
        } catch (const db::DbError& e) {
            qWarning().noquote() << "InvSpec:" << e.text();
            throw UserError(OrdersWriteError);
        }
        try {
            tx.commit();
        } catch (const db::DbError& e) {
            qWarning().noquote() << "commit:" << e.text();
            throw UserError(OrdersWriteError);
        }
    } catch (...) {
        key = original; // nothing was stored: a new product keeps having no number
        throw;
    }
}

// Decides whether a product may be stored under this key, asking only when there is something to
// replace. An invoice with a positive state or payment refuses at once, before the product is
// looked at, so new products are refused there too.
bool StoreTargetAllowed(db::Engine& engine, Messages& messages, const TProductKey& key)
{
    const QString refused = QStringLiteral("Это изделие оплачено или в производстве!");
    const QVariantMap invoice{{QStringLiteral("InvNo"), key.InvNo}, {QStringLiteral("DepNo"), key.DepNo}};
    if (engine
            .scalar(QStringLiteral("SELECT InvNum FROM Invoices WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND"
                                   "((InvState>0)OR(Paid>0))"),
                    invoice)
            .isValid()) {
        messages.error(refused);
        return false;
    }
    const QVariant made = engine.scalar(QStringLiteral("SELECT Made FROM InvSpec"
                                                       " WHERE (InvNum=:InvNo)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                                        keyParams(key));
    // No such product yet, so there is nothing to confirm. A row whose Made is NULL is still a
    // valid value; it reads as 0 and leads to the question below.
    if (!made.isValid())
        return true;
    if (made.toInt() > 0) {
        messages.error(refused);
        return false;
    }
    return messages.askYesNo(QStringLiteral("Такое изделие уже существует. Заменить его?"));
}

// Adds up the outlines of constructions that have a frame and no opening kind. A sash lies inside
// its frame, so a 2.1 m² frame with a 0.9 m² sash counts as 2.1. The model is not const because
// ConstructionArea clears ContoursClosed and gives 0 when an outline is broken.
double ProductArea(TIzdData& izd)
{
    double sum = 0;
    std::set<int> seen;
    for (const TConstruction& c : izd.Constructions) {
        // The number is recorded before OpenKind is looked at, so the first record of a
        // construction decides for it and further axes are neither tested nor added twice.
        if (!seen.insert(c.ConsNo).second || c.OpenKind != 0)
            continue;
        const bool ownsFrame = std::any_of(izd.Elements.begin(), izd.Elements.end(), [&c](const TElement& e) {
            return e.ConstNo == c.ConsNo && e.ElementType == etFrame;
        });
        if (ownsFrame)
            sum += izd.ConstructionArea(c.ConsNo);
    }
    return sum;
}

namespace {

// Whether p lies higher than q, or at the same height further left, within the geometry
// tolerance: offset corners carry rounding noise, and an exact comparison lets two
// sashes at one height swap their numbers.
bool higherOrLeft(const TRealPoint& p, const TRealPoint& q)
{
    // Height grows with Y, so the larger Y wins: (700, 1400) ranks before (0, 900). X is compared
    // only when the heights count as equal.
    return LessBy(q.Y, p.Y) || (SameValue(p.Y, q.Y) && LessBy(p.X, q.X));
}

} // namespace

// Renumbers constructions without gaps from 1 by the position of their highest, then leftmost
// profile corner. It changes ConsNo in the construction records and ConstNo in the elements
// together, as that pair is what links them.
void NumberConstructions(TIzdData& izd)
{
    int m = 0;
    for (const TConstruction& c : izd.Constructions)
        m = std::max(m, c.ConsNo);
    struct Row {
        int oldNo;
        TRealPoint corner;
        int newNo;
    };
    std::vector<Row> rows;
    for (int i = 1; i <= m; ++i) {
        // Numbers without a construction record are passed over, which is what closes the gaps.
        const bool carried = std::any_of(izd.Constructions.begin(), izd.Constructions.end(),
                                         [i](const TConstruction& c) { return c.ConsNo == i; });
        if (!carried)
            continue;
        TRealPoint corner{0, 0};
        // The flag makes the first corner count whatever its position. Comparing with the initial
        // (0, 0) instead would hide corners at negative heights. A construction without profiles
        // keeps (0, 0).
        bool any = false;
        for (const TElement& e : izd.Elements) {
            if (e.ConstNo != i || !IsProfile(e))
                continue;
            for (const TRealPoint& p : {e.Corner1, e.Corner2, e.Corner3, e.Corner4})
                if (!any || higherOrLeft(p, corner)) {
                    corner = p;
                    any = true;
                }
        }
        // New numbers start in the order of the old ones and are then exchanged. Say construction
        // 2 has its corner at height 900 and construction 5 at 1400: they start as 1 and 2, the
        // higher one takes the smaller number, and the result is 2 to 2 and 5 to 1.
        rows.push_back({i, corner, static_cast<int>(rows.size()) + 1});
    }
    // One double pass of exchanges, as the numbering has always done: higher (then
    // further left) corners take the smaller numbers.
    for (Row& f : rows)
        for (Row& h : rows)
            if (h.newNo > f.newNo && higherOrLeft(h.corner, f.corner))
                std::swap(h.newNo, f.newNo);
    // Collecting the pairs first lets each record be changed by a single look-up of its old
    // number. Applying exchanges one at a time would merge two constructions that swap 1 and 2.
    std::map<int, int> renumber;
    for (const Row& r : rows)
        renumber[r.oldNo] = r.newNo;
    for (TConstruction& c : izd.Constructions)
        if (auto it = renumber.find(c.ConsNo); it != renumber.end())
            c.ConsNo = it->second;
    // Elements whose number has no construction record are not in the map and keep it.
    for (TElement& e : izd.Elements)
        if (auto it = renumber.find(e.ConstNo); it != renumber.end())
            e.ConstNo = it->second;
}

} // namespace velaris
