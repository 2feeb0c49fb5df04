/*
 * Moves products through the marks in InvSpec.Made and turns the picked ones into a task file.
 * Every UPDATE here repeats the mark it expects in its WHERE clause, so a row that another
 * workstation has changed meanwhile is left alone instead of overwritten. TaskPicking keeps the
 * earlier marks in memory only, so pick and release must go through the same object for a mark to
 * come back. A task runs in the order pick, readZadatPieces, writeMachineTask: the pieces can be
 * read only while the products still carry mark 4, and writing moves them on to 5.
 */
#include "production/machine_task.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStringEncoder>

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"
#include "platform/user_error.h"
#include "production/offcut_stock.h"

namespace velaris::production {

namespace {

// The names must match the placeholders in keyCondition; callers add further values such as Before
// or Dat to the returned map.
QVariantMap keyParams(const TProductKey& k)
{
    return {{QStringLiteral("InvNum"), k.InvNo},
            {QStringLiteral("Department"), k.DepNo},
            {QStringLiteral("OrdNo"), k.OrdNo}};
}

// The condition is pasted into the SQL text as it is, so callers pass fixed literals and never
// typed text.
std::vector<TProductKey> readKeys(db::Engine& engine, const QString& where)
{
    std::vector<TProductKey> keys;
    QSqlQuery q = engine.query(QStringLiteral("SELECT InvNum, Department, OrdNo FROM InvSpec WHERE ") + where +
                               QStringLiteral(" ORDER BY InvNum, Department, OrdNo"));
    while (q.next())
        keys.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return keys;
}

const QString keyCondition = QStringLiteral("(InvNum=:InvNum) AND (Department=:Department) AND (OrdNo=:OrdNo)");

} // namespace

QString productText(const TProductKey& p) { return QStringLiteral("%1/%2/%3").arg(p.InvNo).arg(p.DepNo).arg(p.OrdNo); }

std::vector<TProductKey> TaskPicking::available(bool showAll) const
{
    // COALESCE is needed because NULL<>4 is not true in SQL: without it, products that never had a
    // mark would drop out of the full list. Products already sent (5) pass this condition too, so
    // they can be picked again.
    return readKeys(engine_,
                    showAll ? QStringLiteral("(InvNum<>0) AND (COALESCE(Made, 0)<>4)") : QStringLiteral("Made=3"));
}

std::vector<TProductKey> TaskPicking::picked() const { return readKeys(engine_, QStringLiteral("Made=4")); }

void TaskPicking::pick(const std::vector<TProductKey>& products)
{
    db::Transaction t(engine_);
    // Collected apart from marksBefore_ and merged after the commit, so an exception on the way
    // leaves the remembered marks as they were.
    QHash<QString, int> taken;
    for (const TProductKey& p : products) {
        const QVariant mark =
            engine_.scalar(QStringLiteral("SELECT COALESCE(Made, 0) FROM InvSpec WHERE ") + keyCondition, keyParams(p));
        // An invalid value means there is no such row. A product already at 4 is skipped so that 4
        // is not remembered as its earlier mark; this also covers a product listed twice.
        if (!mark.isValid() || mark.toInt() == made::Picked)
            continue;
        QVariantMap values = keyParams(p);
        values.insert(QStringLiteral("Before"), mark.toInt());
        // The mark is remembered only if the row still had it at the update. If 0 was read but
        // another workstation set 4 in between, no row matches and nothing is recorded.
        if (engine_.exec(QStringLiteral("UPDATE InvSpec SET Made=4 WHERE ") + keyCondition +
                             QStringLiteral(" AND (COALESCE(Made, 0)=:Before)"),
                         values) > 0)
            taken.insert(productText(p), mark.toInt());
    }
    t.commit();
    // Inserting replaces older entries, so a product picked again later goes back to its latest
    // mark.
    marksBefore_.insert(taken);
}

void TaskPicking::release(const std::vector<TProductKey>& products)
{
    db::Transaction t(engine_);
    for (const TProductKey& p : products) {
        QVariantMap values = keyParams(p);
        // A product picked at 5 returns to 5. One whose mark was NULL returns as 0, because pick
        // read it through COALESCE.
        values.insert(QStringLiteral("Before"), marksBefore_.value(productText(p), made::Ready));
        engine_.exec(QStringLiteral("UPDATE InvSpec SET Made=:Before WHERE ") + keyCondition +
                         QStringLiteral(" AND (Made=4)"),
                     values);
    }
    t.commit();
    // Forgotten only after the commit, so a failed release can be repeated with the right marks.
    for (const TProductKey& p : products)
        marksBefore_.remove(productText(p));
}

std::vector<ZadatPiece> readZadatPieces(db::Engine& engine, const std::vector<TProductKey>& products)
{
    std::vector<ZadatPiece> pieces;
    for (const TProductKey& p : products) {
        // One query per product keeps the pieces in the order of the given list. The join with
        // TypeProf also drops articles that have no row there.
        QSqlQuery q = engine.query(
            QStringLiteral("SELECT OrdSpec.Artikl, OrdSpec.Len, OrdSpec.Alp1, OrdSpec.Alp2, "
                           "InvSpec.Qty, TypeProf.ElementType, Sum(OrdSpec.Qty) as SumQty "
                           "FROM InvSpec, OrdSpec, TypeProf "
                           "WHERE (InvSpec.Made=4) AND (InvSpec.InvNum=:InvNum) AND (InvSpec.Department=:Department) "
                           "AND (InvSpec.OrdNo=:OrdNo) AND (OrdSpec.InvNo=InvSpec.InvNum) AND "
                           "(OrdSpec.DepNo=InvSpec.Department) AND (OrdSpec.OrdNo=InvSpec.OrdNo) AND "
                           "(TypeProf.Artikl=OrdSpec.Artikl) AND (TypeProf.TypPr=1) "
                           "GROUP BY OrdSpec.Artikl, OrdSpec.Len, OrdSpec.Alp1, OrdSpec.Alp2, "
                           "InvSpec.Qty, TypeProf.ElementType "
                           "ORDER BY OrdSpec.Artikl, OrdSpec.Len, OrdSpec.Alp1, OrdSpec.Alp2"),
            keyParams(p));
        while (q.next()) {
            const std::optional<int> g = angleCode(q.value(2).toDouble(), q.value(3).toDouble());
            if (!g)
                continue;
            // With 2 copies of the product and a summed piece quantity of 3, the group gives 6
            // equal entries. A result of zero or less gives none.
            const std::int64_t count = Round(q.value(4).toDouble() * q.value(6).toDouble());
            const ZadatPiece piece{p, db::Engine::readString(q.value(0)), q.value(1).toDouble(), *g,
                                   q.value(5).toInt() == 3};
            for (std::int64_t i = 0; i < count; ++i)
                pieces.push_back(piece);
        }
    }
    return pieces;
}

void writeZadatFile(const QString& fileName, const std::vector<ZadatPiece>& pieces)
{
    // All lines are encoded in memory before the file is opened, so an unsuitable article stops
    // the task without touching the disk. Checking after each line lets the message name the
    // article, the one field that can hold characters outside ASCII.
    QStringEncoder encoder("windows-1251");
    QByteArray bytes;
    for (size_t n = 0; n < pieces.size(); ++n) {
        const QString line = zadatLine(pieces[n], int(n));
        bytes += encoder.encode(line);
        if (encoder.hasError())
            throw UserError(QStringLiteral("Артикул «%1» содержит знаки, которые нельзя записать в файл задания "
                                           "(кодировка Windows-1251)")
                                .arg(pieces[n].artikl));
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Не могу открыть файл ") + fileName + QStringLiteral(" для записи!"));
    // After a short write commit is not reached, and the QSaveFile destructor discards the
    // temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw UserError(QStringLiteral("Ошибка записи в файл ") + fileName);
}

void markSent(db::Engine& engine, const std::vector<TProductKey>& products)
{
    db::Transaction t(engine);
    // Taken once before the loop, so all products of a task share the same DateUpd.
    const QVariant now = db::sqlTimestamp(QDateTime::currentDateTime());
    for (const TProductKey& p : products) {
        QVariantMap values = keyParams(p);
        values.insert(QStringLiteral("Dat"), now);
        engine.exec(QStringLiteral("UPDATE InvSpec SET Made=5, DateUpd=:Dat WHERE ") + keyCondition +
                        QStringLiteral(" AND (Made=4)"),
                    values);
    }
    t.commit();
}

int writeMachineTask(db::Engine& engine, const std::vector<TProductKey>& products, const QString& fileName,
                     const std::vector<ZadatPiece>& pieces, const CuttingPlan* plan)
{
    // The transactions opened by markSent and applyPlanToOffcuts run inside this one, so their
    // changes become final only with the commit below.
    db::Transaction t(engine);
    markSent(engine, products);
    if (plan)
        applyPlanToOffcuts(engine, *plan);
    // Comes after the database work, so an offcut missing from the stock stops the task before the
    // old file is replaced, and before the commit, so a file error leaves the database unchanged.
    writeZadatFile(fileName, pieces);
    t.commit();
    return int(pieces.size());
}

} // namespace velaris::production
