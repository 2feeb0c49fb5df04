/*
 * Moves invoices with all their rows between two databases, and opens, packs and lists the
 * archive. moveInvoices() passes each key through movable(), gathers the accepted ones into
 * batches and gives each batch to moveBatch(). There the keys become number ranges, and
 * batchRows() builds the same condition for copying and for deleting, so what is deleted is what
 * was copied. Rows go through an attached file when both engines are local, otherwise one by one
 * through this program. The destination must commit before the source deletes.
 */
#include "sales/invoice_archive.h"

#include <QDir>
#include <QHash>
#include <algorithm>

#include "db/backup.h"
#include "db/bootstrap_tables.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// Invoices moved together: one transaction on each side per batch, and statements
// small enough for every engine's parameter limit.
constexpr size_t BatchSize = 200;

// The key columns of a table of the archive list and the condition on its owner kind.
struct OwnerColumns {
    QString invoice, department, extra;
};
// The tables name the invoice key differently, so statements that run over the whole archive list
// take their column names from here.
OwnerColumns ownerColumns(const QString& table)
{
    if (table == QLatin1String("Invoices") || table == QLatin1String("InvSpec"))
        return {QStringLiteral("InvNum"), QStringLiteral("Department"), {}};
    // These two tables also tell their rows apart by Typ. Without the condition, rows of another
    // Typ with the same numbers would be moved and deleted along with the invoice.
    if (table == QLatin1String("InvDocs") || table == QLatin1String("InvParam"))
        return {QStringLiteral("InvNo"), QStringLiteral("DepNo"), QStringLiteral(" AND Typ=1")};
    return {QStringLiteral("InvNo"), QStringLiteral("DepNo"), {}};
}

// Runs of consecutive invoice numbers of one department: archived invoices are
// mostly old ones in a row, and a range is one index scan where a list of keys is
// a search per invoice.
struct KeyRange {
    // Both ends are inclusive; a lone invoice has first equal to last.
    int department, first, last;
};
// Example: the keys 7/1, 5/1, 6/1 and 6/2 sort to 5/1, 6/1, 7/1, 6/2 and give two ranges, 5 to 7
// of department 1 and 6 to 6 of department 2.
std::vector<KeyRange> keyRanges(std::vector<InvoiceKey> keys)
{
    // A key is (invoice, department), so the pairs are swapped to sort by department first. The
    // loop below compares a key only with the last range and would miss neighbours in an unsorted
    // list.
    std::sort(keys.begin(), keys.end(), [](const InvoiceKey& a, const InvoiceKey& b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    std::vector<KeyRange> ranges;
    for (const InvoiceKey& k : keys) {
        if (!ranges.empty() && ranges.back().department == k.second && ranges.back().last + 1 == k.first)
            ranges.back().last = k.first;
        else
            ranges.push_back({k.second, k.first, k.first});
    }
    return ranges;
}

// " WHERE (InvNo BETWEEN ? AND ? AND DepNo=? OR ...)" over the ranges, bound by position.
QString batchRows(const QString& table, const std::vector<KeyRange>& ranges)
{
    // `ranges` must not be empty, as the parentheses would then hold no condition; callers check
    // their key lists first.
    const OwnerColumns o = ownerColumns(table);
    const QString one = QStringLiteral("%1 BETWEEN ? AND ? AND %2=?").arg(o.invoice, o.department);
    // The parentheses matter: AND binds tighter than OR, so without them the extra condition would
    // apply to the last range only.
    return QStringLiteral(" WHERE (") + QStringList(qsizetype(ranges.size()), one).join(QStringLiteral(" OR ")) +
           QLatin1Char(')') + o.extra;
}

// Prepares a statement of batchRows() on the engine's connection (inside its
// transaction, if any), binds the ranges and runs it.
QSqlQuery runOnBatch(db::Engine& engine, const QString& sql, const std::vector<KeyRange>& ranges)
{
    QSqlQuery q(engine.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw db::DbError(db::DbError::Kind::Other, q.lastError().text());
    // The order first, last, department follows the placeholders of batchRows(). A full batch
    // without neighbouring numbers makes 200 ranges, hence 600 values.
    for (const KeyRange& r : ranges) {
        q.addBindValue(r.first);
        q.addBindValue(r.last);
        q.addBindValue(r.department);
    }
    if (!q.exec())
        throw db::DbError(db::DbError::Kind::Other, q.lastError().text());
    return q;
}

// Selecting and inserting both use this list, so values meet their columns by name whatever the
// physical column order in either database.
QStringList columnNames(const db::TableDef& table)
{
    QStringList names;
    for (const db::ColumnDef& c : db::columnsOf(table.no))
        names << QString::fromLatin1(c.name);
    return names;
}

// Copies the batch's rows of a table through this program: any two engines.
void copyBatchRows(db::Engine& from, db::Engine& to, const db::TableDef& table, const std::vector<KeyRange>& keys)
{
    const auto cols = db::columnsOf(table.no);
    const QStringList names = columnNames(table);
    const QString name = QString::fromLatin1(table.name);
    QSqlQuery source = runOnBatch(from,
                                  QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                      name + batchRows(name, keys),
                                  keys);
    // Prepared once and run for each source row with new values bound.
    QSqlQuery insert(to.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") VALUES (") +
                        QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')')))
        throw db::DbError(db::DbError::Kind::Other, insert.lastError().text());
    while (source.next()) {
        // Position i means the same column in `cols`, in the SELECT and in the INSERT, because all
        // three come from columnsOf(). The column's kind tells portableValue() how to hand the
        // value to the other engine.
        for (int i = 0; i < int(cols.size()); ++i)
            insert.bindValue(i, db::portableValue(source.value(i), cols[size_t(i)].kind));
        if (!insert.exec())
            throw db::DbError(db::DbError::Kind::Other, insert.lastError().text());
    }
    // next() returns false on a read error as well as at the end. Without this check a half-read
    // table would pass for a complete copy and the source rows would then be deleted.
    if (source.lastError().isValid())
        throw db::DbError(db::DbError::Kind::Other, source.lastError().text());
}

// Deletes exactly the rows a move copies, last table first.
void deleteBatchRows(db::Engine& engine, const std::vector<KeyRange>& keys, const QString& schema = {})
{
    // ArchiveTables begins with Invoices, so going backwards removes the invoice's own row after
    // all the rows that belong to it.
    for (auto it = ArchiveTables.rbegin(); it != ArchiveTables.rend(); ++it) {
        const QString name = QString::fromLatin1(*it);
        runOnBatch(engine, QStringLiteral("DELETE FROM ") + schema + name + batchRows(name, keys), keys);
    }
}

// Two local databases: the destination reads the source's file attached to its own
// connection, so each table's rows are copied by one INSERT ... SELECT inside the engine.
class AttachedSource {
public:
    AttachedSource(db::Engine& destination, const db::Engine& source) : destination_(destination)
    {
        // SQLite refuses to attach or detach inside a transaction, so this object has to be
        // created before the copying transaction begins and destroyed after it ends.
        destination_.exec(
            QStringLiteral("ATTACH DATABASE :File AS moving"),
            {{QStringLiteral("File"), QDir(source.target().path).filePath(QStringLiteral("WinData.db"))}});
    }
    ~AttachedSource() { destination_.tryExec(QStringLiteral("DETACH DATABASE moving")); }
    AttachedSource(const AttachedSource&) = delete;
    AttachedSource& operator=(const AttachedSource&) = delete;

    void copy(const db::TableDef& table, const std::vector<KeyRange>& keys)
    {
        const QString names = columnNames(table).join(QLatin1Char(','));
        const QString name = QString::fromLatin1(table.name);
        // Both databases hold tables of the same names; main is the destination and moving the
        // attached source. The condition needs no prefix, since only the source table is read.
        runOnBatch(destination_,
                   QStringLiteral("INSERT INTO main.") + name + QStringLiteral(" (") + names +
                       QStringLiteral(") SELECT ") + names + QStringLiteral(" FROM moving.") + name +
                       batchRows(name, keys),
                   keys);
    }

private:
    db::Engine& destination_;
};

// Attaching works only between two local files; any other pair of drivers takes the row by row
// path.
bool bothLocal(const db::Engine& a, const db::Engine& b)
{
    return a.driver() == db::Driver::Local && b.driver() == db::Driver::Local;
}

// Moves checked invoices: the destination holds the whole copy of every one of them
// before the source lets go. `copies` are those the destination holds already, left
// by a move whose deletion from the source failed: they are replaced. (A copy is
// written in one transaction, so an invoice without its Invoices row there has none.)
void moveBatch(db::Engine& source, db::Engine& destination, const std::vector<InvoiceKey>& keys,
               const std::vector<InvoiceKey>& copies)
{
    // `keys` must not be empty; moveInvoices() sees to that.
    const std::vector<KeyRange> moving = keyRanges(keys);
    std::unique_ptr<AttachedSource> attached;
    if (bothLocal(source, destination))
        attached = std::make_unique<AttachedSource>(destination, source);
    {
        // The inner scope ends this transaction before `attached` goes away, also when a copy
        // throws, so the detaching never falls inside it.
        db::Transaction copy(destination);
        // Old copies go in the same transaction that writes the new ones, so the inserts do not
        // add to rows left from before.
        if (!copies.empty())
            deleteBatchRows(destination, keyRanges(copies), attached ? QStringLiteral("main.") : QString());
        for (const char* name : ArchiveTables) {
            if (attached)
                attached->copy(*db::findTable(name), moving);
            else
                copyBatchRows(source, destination, *db::findTable(name), moving);
        }
        copy.commit();
    }
    // Lets go of the source file before the source's own connection begins to delete from it.
    attached.reset();
    // Reached only once the destination has committed. If this part fails, the invoice is in both
    // databases, and the next move finds the copy through movable() and replaces it.
    db::Transaction remove(source);
    deleteBatchRows(source, moving);
    remove.commit();
}

QVariantMap key(int invNum, int department)
{
    return {{QStringLiteral("InvNum"), invNum}, {QStringLiteral("Department"), department}};
}

// What tells one invoice from another invoice given the same number later.
struct Identity {
    bool exists = false;
    QDateTime InvDate;
    QString EmployName;
    bool operator==(const Identity& o) const
    {
        return exists == o.exists && InvDate == o.InvDate && EmployName == o.EmployName;
    }
};

// A missing invoice gives an Identity with exists false, so callers test that flag before trusting
// a comparison.
Identity identityOf(db::Engine& engine, int invNum, int department)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT InvDate, EmployName FROM Invoices "
                                              "WHERE InvNum=:InvNum AND Department=:Department"),
                               key(invNum, department));
    if (!q.next())
        return {};
    return {true, q.value(0).toDateTime(), db::Engine::readString(q.value(1))};
}

QString invoiceName(int invNum, int department)
{
    return QString::number(invNum) + QLatin1Char('/') + QString::number(department);
}

QString dayText(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("без даты");
}

} // namespace

std::unique_ptr<db::Engine> openInvoiceArchive(const QString& dir, Messages& messages, db::BootstrapProgress* progress)
{
    // mkpath() also succeeds for a directory that is already there, so only a blank name or a
    // failed creation is refused here.
    if (dir.trimmed().isEmpty() || !QDir().mkpath(dir))
        throw UserError(QStringLiteral("Не могу подключиться к архиву!"));
    db::ConnectionTarget target;
    target.driver = db::Driver::Local;
    target.path = dir;
    auto archive = std::make_unique<db::Engine>(target);
    try {
        archive->open();
    } catch (const db::DbError& e) {
        qWarning("archive %s: %s", qPrintable(dir), qPrintable(e.text()));
        throw UserError(QStringLiteral("Не могу подключиться к архиву!"));
    }
    // Blankfr is not among ArchiveTables, so its presence tells a working database. The test comes
    // before the table checks, so that a directory chosen by mistake gets no archive tables or
    // upgrades.
    if (archive->tableExists(QStringLiteral("Blankfr")))
        throw UserError(QStringLiteral("Это директорий не архивной базы данных!"));

    db::TableBuilder builder(*archive, messages, progress);
    for (const char* name : ArchiveTables) {
        if (progress)
            progress->status(QStringLiteral("Проверятеся ") + QString::fromLatin1(name));
        // The result of findTable() is used unchecked, so each name in ArchiveTables must exist in
        // the schema. A stop requested through the builder ends the opening as a failure does.
        if (!builder.createOrCheck(*db::findTable(name)) || builder.stopped())
            throw UserError(QStringLiteral("Не могу подготовить таблицу архива ") + QString::fromLatin1(name));
    }
    if (progress)
        progress->status(QStringLiteral("Проверяется информация"));
    // The statements touch tables the archive lacks too; those fail and are ignored.
    for (const db::UpgradeStatement& u : db::upgradeStatements())
        archive->tryExec(QString::fromUtf8(u.sql));
    if (progress)
        progress->status({});
    return archive;
}

void packInvoiceArchive(db::Engine& archive, Messages& messages, db::BootstrapProgress* progress)
{
    db::TableBuilder builder(archive, messages, progress);
    for (const char* name : ArchiveTables) {
        if (progress)
            progress->status(QStringLiteral("Упаковывается ") + QString::fromLatin1(name));
        // A failed or stopped check ends the loop without an error, and the compacting still runs.
        if (!builder.createOrCheck(*db::findTable(name)) || builder.stopped())
            break;
    }
    archive.tryExec(QStringLiteral("VACUUM"));
    if (progress)
        progress->status({});
}

std::vector<InvoiceListRow> allInvoices(db::Engine& database, db::Engine& working)
{
    std::vector<InvoiceListRow> rows;
    QSqlQuery q = database.query(QStringLiteral("SELECT InvNum, Department, InvN, InvDate, ClNum, Paid, InvState "
                                                "FROM Invoices ORDER BY InvNum, Department"));
    while (q.next()) {
        InvoiceListRow r;
        r.InvNum = q.value(0).toInt();
        r.Department = q.value(1).toInt();
        r.InvN = q.value(2).toInt();
        r.InvDate = db::Engine::readDay(q.value(3));
        r.ClNum = q.value(4).toInt();
        r.Paid = q.value(5).toInt();
        r.InvState = q.value(6).toInt();
        rows.push_back(r);
    }
    // The archive has no Clients table, so names come from the working database, read once into a
    // map instead of one query per invoice.
    QHash<QPair<int, int>, QString> clients;
    QSqlQuery c = working.query(QStringLiteral("SELECT ClNum, ClDep, ClName FROM Clients"));
    while (c.next())
        clients.insert({c.value(0).toInt(), c.value(1).toInt()}, db::Engine::readString(c.value(2)));
    // Client numbers repeat between departments, so the invoice's department is part of the key.
    // An unknown client leaves the name empty.
    for (InvoiceListRow& r : rows)
        r.clientName = clients.value({r.ClNum, r.Department});
    return rows;
}

int newestInvoice(db::Engine& working, int department)
{
    // MAX over no rows is NULL, which toInt() turns into 0.
    return working
        .scalar(QStringLiteral("SELECT MAX(InvNum) FROM Invoices WHERE Department=:Department"),
                {{QStringLiteral("Department"), department}})
        .toInt();
}

// All set bounds must hold together, so a row is dropped at the first one it fails.
bool ArchiveSelection::matches(const InvoiceListRow& row) const
{
    const auto within = [](int v, const std::optional<int>& from, const std::optional<int>& to) {
        return (!from || v >= *from) && (!to || v <= *to);
    };
    if (!within(row.InvNum, numberFrom, numberTo) || !within(row.Department, departmentFrom, departmentTo))
        return false;
    // An invoice without a valid date fails as soon as either date bound is set, and passes when
    // neither is.
    if (dateFrom.isValid() && !(row.InvDate.isValid() && row.InvDate >= dateFrom))
        return false;
    if (dateTo.isValid() && !(row.InvDate.isValid() && row.InvDate <= dateTo))
        return false;
    // `paid` alone asks whether the bound is set, `*paid` which value is wanted; a bound set to
    // false still filters, for unpaid invoices.
    if (paid && row.Paid != (*paid ? 1 : 0))
        return false;
    if (cancelled && row.InvState != (*cancelled ? 1 : 0))
        return false;
    return true;
}

namespace {

enum class Check { Refused, Moves, ReplacesCopy };

// Whether the invoice may move: not being edited, present in the source, and the
// destination holds no other invoice of its number (its own copy is replaced). Says why not.
Check movable(db::Engine& working, db::Engine& source, db::Engine& destination, int invNum, int department,
              Messages& messages)
{
    // Locks are looked up in the working database whichever way the invoice travels.
    const QVariant holder = working.scalar(QStringLiteral("SELECT EmployName FROM TblUss WHERE InvNo=:InvNum AND "
                                                          "DepNo=:Department AND Typ=1"),
                                           key(invNum, department));
    if (holder.isValid()) {
        messages.warn(QStringLiteral("Не могу перенести счет ") + invoiceName(invNum, department) +
                      QStringLiteral(", так как его редактирует ") + db::Engine::readString(holder));
        return Check::Refused;
    }
    // Refused without a message. This also covers a key repeated after its batch has moved, since
    // the source no longer holds it.
    const Identity moving = identityOf(source, invNum, department);
    if (!moving.exists)
        return Check::Refused;
    const Identity present = identityOf(destination, invNum, department);
    // Same date and employee mean a copy left by an earlier move; anything else under this number
    // is a different invoice and must stay.
    if (present.exists && !(present == moving)) {
        messages.warn(QStringLiteral("Не могу перенести счет ") + invoiceName(invNum, department) +
                      QStringLiteral(" от ") + dayText(moving.InvDate) + QStringLiteral(": там уже есть другой счет ") +
                      invoiceName(invNum, department) + QStringLiteral(" от ") + dayText(present.InvDate));
        return Check::Refused;
    }
    return present.exists ? Check::ReplacesCopy : Check::Moves;
}

} // namespace

bool moveInvoice(db::Engine& working, db::Engine& source, db::Engine& destination, int invNum, int department,
                 Messages& messages)
{
    // With a single key the count is 1 or 0, and nullopt keeps nothing back.
    return moveInvoices(working, source, destination, {{invNum, department}}, std::nullopt, messages) == 1;
}

int moveInvoices(db::Engine& working, db::Engine& source, db::Engine& destination, const std::vector<InvoiceKey>& keys,
                 std::optional<InvoiceKey> keep, Messages& messages)
{
    std::vector<InvoiceKey> batch, copies;
    int moved = 0;
    // The count grows only after moveBatch() returns. With 450 accepted keys it runs for 200, 200
    // and, by the last call after the loop, 50.
    const auto flush = [&] {
        if (!batch.empty())
            moveBatch(source, destination, batch, copies);
        moved += int(batch.size());
        batch.clear();
        copies.clear();
    };
    for (const InvoiceKey& k : keys) {
        // An empty `keep` equals no key. A key twice in one batch would be copied twice, so the
        // repeat is skipped.
        if (k == keep || std::find(batch.begin(), batch.end(), k) != batch.end())
            continue;
        const Check check = movable(working, source, destination, k.first, k.second, messages);
        if (check == Check::Refused)
            continue;
        if (check == Check::ReplacesCopy)
            copies.push_back(k);
        batch.push_back(k);
        if (batch.size() == BatchSize)
            flush();
    }
    // Moves the remainder; with nothing gathered it does nothing.
    flush();
    return moved;
}

} // namespace velaris::sales
