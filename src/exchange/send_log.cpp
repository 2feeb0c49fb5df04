// The send log ChnInf, the due rule, and the pair settings DepChng.
#include "exchange/send_log.h"

#include <set>

#include "db/deletes.h"
#include "db/engine.h"
#include "platform/user_error.h"
#include "db/settings.h"

namespace velaris::exchange {

// Builds the SQL that decides what a department still has to receive and keeps the log in step
// with it. A RecordKind supplies the table and key expressions, sameRecord() turns them into the
// match between a log row and a record, and the due and unconfirmed conditions and logSent() are
// built on that match. A sent record is logged with Podt=0, confirmSent() raises it to 1, and a
// later change of the record makes it due again. The DepChng functions below are separate from
// this cycle and read or replace the pair flags.
const RecordKind InvoiceRecords{sent_kind::Invoice, "Invoices", "r.InvNum", "r.Department", "-1", "LastUpd"};
const RecordKind ProductRecords{sent_kind::Product, "InvSpec", "r.InvNum", "r.Department", "r.OrdNo", "DateUpd"};
const RecordKind ClientRecords{sent_kind::Client, "Clients", "r.ClNum", "r.ClDep", "-1", "DateUpd"};
const RecordKind DocumentRecords{sent_kind::Document, "Docs", "r.DocNo", "r.DepNo", "0", "DateUpd"};
const RecordKind StockNoteRecords{sent_kind::StockNote, "MoveWhs", "r.MoveNo", "0", "0", "DateUpd"};

namespace {

QString l1(const char* s) { return QString::fromLatin1(s); }

// The log row `alias` is the row of record r.
QString sameRecord(const RecordKind& kind, const QString& alias)
{
    // The result matches the four key columns but not ToDep, so callers add that themselves. For
    // invoices and alias c it reads c.Typ=1 AND c.InvNo=r.InvNum AND c.DepNo=r.Department AND
    // c.OrdNo=-1. The RecordKind texts go into the statement as they are, so they must be valid
    // SQL over alias r or constants.
    return alias + QStringLiteral(".Typ=") + QString::number(kind.typ) + QStringLiteral(" AND ") + alias +
           QStringLiteral(".InvNo=") + l1(kind.invNo) + QStringLiteral(" AND ") + alias + QStringLiteral(".DepNo=") +
           l1(kind.depNo) + QStringLiteral(" AND ") + alias + QStringLiteral(".OrdNo=") + l1(kind.ordNo);
}

} // namespace

QString dueCondition(const RecordKind& kind)
{
    // COALESCE covers a record without a change time: the log date is then compared with itself,
    // so one confirmation is enough. Otherwise a confirmation dated 10:00 covers a record changed
    // at 10:00, and an edit at 10:05 makes the record due again.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND ") + sameRecord(kind, "c") +
           QStringLiteral(" AND c.Podt=1 AND c.DateUpd>=COALESCE(r.") + l1(kind.changed) +
           QStringLiteral(", c.DateUpd))");
}

QString unconfirmedCondition(const RecordKind& kind)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND ") + sameRecord(kind, "c") +
           QStringLiteral(" AND c.Podt=0)");
}

int logSent(db::Engine& engine, const RecordKind& kind, const QString& where, int toDep, const QDateTime& runTime)
{
    // `where` is spliced into both statements below, in brackets so that an OR in it cannot
    // escape. It may use alias r and :ToDep; the insert binds no other value.
    const QString table = l1(kind.table);
    const QString changed = QStringLiteral("r.") + l1(kind.changed);
    const QString typ = QString::number(kind.typ);
    const QVariantMap params{{"ToDep", toDep}, {"Run", runTime}};
    // Reopens rows that exist already. An unconfirmed row that carries the current change time is
    // left alone and keeps its earlier DateChn: sent at 10:00 and again unchanged at 12:00, it can
    // still be confirmed by an acknowledgement of 10:00.
    engine.exec(QStringLiteral("UPDATE ChnInf SET Podt=0, DateChn=:Run, DateUpd=(SELECT ") + changed +
                    QStringLiteral(" FROM ") + table + QStringLiteral(" r WHERE ") + sameRecord(kind, "ChnInf") +
                    QStringLiteral(") WHERE ToDep=:ToDep AND Typ=") + typ +
                    QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + table + QStringLiteral(" r WHERE ") +
                    sameRecord(kind, "ChnInf") + QStringLiteral(" AND (") + where + QStringLiteral(") AND ") +
                    dueCondition(kind) +
                    QStringLiteral(" AND (ChnInf.Podt=1 OR ChnInf.DateUpd IS NULL OR ChnInf.DateUpd<") + changed +
                    QStringLiteral("))"),
                params);
    // Constants only in the select list: the server infers no type for a parameter there.
    const int added =
        engine.exec(QStringLiteral("INSERT INTO ChnInf (ToDep,Typ,InvNo,DepNo,OrdNo,Podt,DateUpd) SELECT ") +
                        QString::number(toDep) + QLatin1Char(',') + typ + QLatin1Char(',') + l1(kind.invNo) +
                        QLatin1Char(',') + l1(kind.depNo) + QLatin1Char(',') + l1(kind.ordNo) + QStringLiteral(",0,") +
                        changed + QStringLiteral(" FROM ") + table + QStringLiteral(" r WHERE (") + where +
                        QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND ") +
                        sameRecord(kind, "c") + QLatin1Char(')'),
                    {{"ToDep", toDep}});
    // The insert left DateChn null, so the new rows are found by that and stamped here. Without
    // the stamp, DateChn<=:Ack in confirmSent() would not hold for them and they would stay
    // unconfirmed.
    engine.exec(QStringLiteral("UPDATE ChnInf SET DateChn=:Run WHERE ToDep=:ToDep AND Typ=") + typ +
                    QStringLiteral(" AND DateChn IS NULL"),
                params);
    // Counts the inserted rows; rows reopened by the first update are not included.
    return added;
}

void logTableSent(db::Engine& engine, int tableNo, int toDep, const QDateTime& runTime)
{
    const QVariantMap params{{"ToDep", toDep}, {"InvNo", tableNo}, {"Run", runTime}};
    // A table's row is keyed by its number in InvNo with the fixed values DepNo=0 and OrdNo=-1.
    // The update comes first and its row count tells whether the insert is needed, so repeated
    // runs reuse one row.
    const int updated =
        engine.exec(QStringLiteral("UPDATE ChnInf SET Podt=0, DateUpd=:Run, DateChn=:Run WHERE ToDep=:ToDep AND Typ=9 "
                                   "AND InvNo=:InvNo AND DepNo=0 AND OrdNo=-1"),
                    params);
    if (updated == 0)
        engine.exec(QStringLiteral("INSERT INTO ChnInf (ToDep,Typ,InvNo,DepNo,OrdNo,Podt,DateUpd,DateChn) "
                                   "VALUES (:ToDep,9,:InvNo,0,-1,0,:Run,:Run)"),
                    params);
}

bool isTableConfirmed(db::Engine& engine, int tableNo, int toDep)
{
    // False both for a table that was not logged for this department and for one still waiting for
    // confirmation.
    return engine
               .scalar(QStringLiteral("SELECT COUNT(*) FROM ChnInf WHERE ToDep=:ToDep AND Typ=9 AND InvNo=:InvNo AND "
                                      "DepNo=0 AND OrdNo=-1 AND Podt=1"),
                       {{"ToDep", toDep}, {"InvNo", tableNo}})
               .toInt() > 0;
}

int confirmSent(db::Engine& engine, int toDep, const QDateTime& acknowledged)
{
    // With runs at 10:00 and 12:00 and an acknowledgement of 10:00, rows stamped 12:00 stay open.
    // DateUpd is not touched, so a record edited after it was sent is still found due by
    // dueCondition().
    return engine.exec(QStringLiteral("UPDATE ChnInf SET Podt=1 WHERE ToDep=:ToDep AND Podt=0 AND DateChn<=:Ack"),
                       {{"ToDep", toDep}, {"Ack", acknowledged}});
}

std::optional<PairSettings> readPairSettings(db::Engine& engine, int fromDep, int toDep)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT SysOut, InvOut, WhsOut, WhSpOut, FinInvOut FROM DepChng "
                                              "WHERE Dep1=:Dep1 AND Dep2=:Dep2"),
                               {{"Dep1", fromDep}, {"Dep2", toDep}});
    // No row is reported as nullopt, which callers can tell apart from a row with its flags off.
    // The pair is directed: 3 to 5 and 5 to 3 are different rows.
    if (!q.next())
        return std::nullopt;
    PairSettings p;
    p.sysOut = q.value(0).toInt() > 0;
    p.invOut = q.value(1).toInt() > 0;
    p.whsOut = q.value(2).toInt() > 0;
    p.whSpOut = q.value(3).toInt() > 0;
    p.finInvOut = q.value(4).toInt() > 0;
    return p;
}

std::vector<PairRow> readPairs(db::Engine& engine)
{
    std::vector<PairRow> rows;
    QSqlQuery q = engine.query(QStringLiteral(
        "SELECT Dep1, Dep2, SysOut, InvOut, WhsOut, WhSpOut, FinInvOut FROM DepChng ORDER BY Dep1, Dep2"));
    while (q.next()) {
        PairRow r;
        r.fromDep = q.value(0).toInt();
        r.toDep = q.value(1).toInt();
        // Positional initialisation: the order of the selected columns must match the order of the
        // PairSettings fields.
        r.flags = {q.value(2).toInt() > 0, q.value(3).toInt() > 0, q.value(4).toInt() > 0, q.value(5).toInt() > 0,
                   q.value(6).toInt() > 0};
        rows.push_back(r);
    }
    return rows;
}

void storePairs(db::Engine& engine, const std::vector<PairRow>& rows)
{
    // The whole list is checked before the transaction starts, so a refused list leaves the stored
    // pairs as they were.
    std::set<std::pair<int, int>> seen;
    for (const PairRow& r : rows) {
        // Zero is also what an empty or non-numeric cell of the pair window turns into.
        if (r.fromDep <= 0 || r.toDep <= 0)
            throw UserError(QStringLiteral("Введите номера отделов"));
        if (!seen.insert({r.fromDep, r.toDep}).second)
            throw UserError(QStringLiteral("Такая строка уже есть"));
    }
    // The delete, the inserts and the change mark belong together: other users must not see the
    // table emptied or half filled.
    db::Transaction transaction(engine);
    engine.exec(QStringLiteral("DELETE FROM DepChng"));
    for (const PairRow& r : rows)
        engine.exec(QStringLiteral("INSERT INTO DepChng (Dep1,Dep2,SysOut,InvOut,WhsOut,WhSpOut,FinInvOut) "
                                   "VALUES (:Dep1,:Dep2,:SysOut,:InvOut,:WhsOut,:WhSpOut,:FinInvOut)"),
                    {{"Dep1", r.fromDep},
                     {"Dep2", r.toDep},
                     {"SysOut", int(r.flags.sysOut)},
                     {"InvOut", int(r.flags.invOut)},
                     {"WhsOut", int(r.flags.whsOut)},
                     {"WhSpOut", int(r.flags.whSpOut)},
                     {"FinInvOut", int(r.flags.finInvOut)}});
    db::markTableChanged(engine, 17);
    transaction.commit();
}

QString flagText(int value) { return value > 0 ? QStringLiteral("Вывод") : QStringLiteral("Нет"); }

int flagValue(const QString& text)
{
    const QString t = text.trimmed();
    // The letter is the Cyrillic Н, so "Нет" and "нет" give 0 and "Вывод" gives 1. Both texts of
    // flagText() therefore read back to the value they came from.
    return t.isEmpty() || t.startsWith(QChar(u'Н'), Qt::CaseInsensitive) ? 0 : 1;
}

} // namespace velaris::exchange
