// Record locks in TblUss.
#include "db/locks.h"

#include <QtGlobal>

#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::db {

namespace {

// Keeps one TblUss row per locked record and, beside it, a count in holds_ of how often this
// program holds that record. set() looks in the map first, then tries to insert the row, and reads
// the holder's name only when no row was inserted. For a held record, clear() takes back one hold
// and deletes the row once the count is zero and this program wrote it. Names are cut to 30
// characters wherever they are written, compared or deleted, since a row stored under the cut name
// would not match the full one.
constexpr int EmployeeSize = 30; // TblUss.EmployName

QVariantMap recordParams(int record, int department, int kind)
{
    return {{QStringLiteral("InvNo"), record}, {QStringLiteral("DepNo"), department}, {QStringLiteral("Typ"), kind}};
}

} // namespace

QString lockWords(int kind)
{
    switch (kind) {
    case lock_kind::Invoice:
        return QStringLiteral("Этот счет");
    case lock_kind::Order:
        return QStringLiteral("Этот заказ");
    case lock_kind::StockNote:
        return QStringLiteral("Эта накладная");
    case lock_kind::Client:
        return QStringLiteral("Этот клиент");
    default:
        return QStringLiteral("Этот документ");
    }
}

QString lockRefusal(int kind, const QString& holder)
{
    // The name is empty when set() found no row to read, for instance because the holder released
    // the record between the failed INSERT and the SELECT.
    if (holder.isEmpty())
        return lockWords(kind) + QStringLiteral(" редактируется другим пользователем!");
    return lockWords(kind) + QStringLiteral(" редактирует ") + holder + QStringLiteral("!");
}

LockResult RecordLocks::set(Engine& engine, Messages& messages, const QString& employee, int record, int department,
                            int kind)
{
    const Key key{record, department, kind};
    // A record already held here needs no database access: a second window raises the count from 1
    // to 2, and two clear() calls are then needed to free it.
    if (auto it = holds_.find(key); it != holds_.end()) {
        ++it->second.count;
        return LockResult::AlreadyHeld;
    }
    const QString name = employee.left(EmployeeSize);
    QVariantMap params = recordParams(record, department, kind);
    params.insert(QStringLiteral("EmployName"), name);
    int inserted = 0;
    try {
        // The primary key lets exactly one workstation insert the row.
        inserted =
            engine.tolerantExec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) "
                                               "VALUES (:InvNo, :DepNo, :Typ, :EmployName) ON CONFLICT DO NOTHING"),
                                params);
    } catch (const DbError& e) {
        // The error is only logged. inserted stays 0, so the SELECT below decides between
        // AlreadyHeld and Refused.
        qWarning("locks: insert failed: %s", qUtf8Printable(e.text()));
    }
    if (inserted == 1) {
        holds_[key] = Hold{1, true};
        return LockResult::Taken;
    }
    const QVariant holder =
        engine.scalar(QStringLiteral("SELECT EmployName FROM TblUss WHERE InvNo=:InvNo AND DepNo=:DepNo AND Typ=:Typ"),
                      recordParams(record, department, kind));
    const QString holderName = holder.toString().trimmed();
    // Without the isValid() test, an empty employee name would equal the empty text of a missing
    // row and count as a hold.
    if (holder.isValid() && holderName == name.trimmed()) {
        // Held by this employee from another program or an interrupted run: usable,
        // but this program does not own the row and leaves it in place.
        holds_[key] = Hold{1, false};
        return LockResult::AlreadyHeld;
    }
    messages.warn(lockRefusal(kind, holderName));
    return LockResult::Refused;
}

void RecordLocks::clear(Engine& engine, const QString& employee, int record, int department, int kind)
{
    const Key key{record, department, kind};
    auto it = holds_.find(key);
    if (it != holds_.end()) {
        if (--it->second.count > 0)
            return;
        // Copied before the erase, which invalidates the iterator.
        const bool wrote = it->second.wrote;
        holds_.erase(it);
        if (!wrote)
            return;
    }
    QVariantMap params = recordParams(record, department, kind);
    params.insert(QStringLiteral("EmployName"), employee.left(EmployeeSize));
    // The name in the condition keeps this from deleting a row that another employee has taken.
    engine.exec(QStringLiteral("DELETE FROM TblUss WHERE InvNo=:InvNo AND DepNo=:DepNo AND Typ=:Typ "
                               "AND EmployName=:EmployName"),
                params);
}

void RecordLocks::releaseAll(Engine& engine, const QString& employee)
{
    holds_.clear();
    // Goes by name and not by holds_, so rows that set() found but did not write are deleted too.
    engine.exec(QStringLiteral("DELETE FROM TblUss WHERE EmployName=:EmployName"),
                {{QStringLiteral("EmployName"), employee.left(EmployeeSize)}});
}

int RecordLocks::holds(int record, int department, int kind) const
{
    auto it = holds_.find(Key{record, department, kind});
    return it == holds_.end() ? 0 : it->second.count;
}

QString lockHolders(Engine& engine)
{
    QStringList names;
    QSqlQuery q = engine.query(QStringLiteral("SELECT DISTINCT EmployName FROM TblUss ORDER BY EmployName"));
    while (q.next())
        names.append(q.value(0).toString().trimmed());
    return names.join(QStringLiteral(", "));
}

} // namespace velaris::db
