// Reading a package: checks on its settings, then clients, deletions, invoices and
// products by their change times, the deletion log, reference tables, templates,
// stock and settings, all in one transaction.
#include "exchange/package_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "db/deletes.h"
#include "db/engine.h"
#include "db/settings.h"
#include "exchange/container.h"
#include "exchange/package_tables.h"
#include "exchange/package_writer.h"
#include "exchange/send_log.h"

namespace velaris::exchange {

namespace {

using Key = std::tuple<int, int, int>; // invoice, department, product (-1 for an invoice)

// The standard library has no hash for tuples. The shifts make the position of a number count, so
// invoice 2 of department 5 and invoice 5 of department 2 do not hash alike merely because the
// numbers are swapped.
struct KeyHash {
    size_t operator()(const Key& k) const
    {
        return qHash(std::get<0>(k)) ^ (qHash(std::get<1>(k)) << 1) ^ (qHash(std::get<2>(k)) << 2);
    }
};
using KeySet = std::unordered_set<Key, KeyHash>;
using TimeMap = std::unordered_map<Key, QDateTime, KeyHash>;

// Reads the package's settings into memory, so that the checks and `apply` can look keys up
// without further queries. A package without the table is refused as damaged; if an item occurs
// twice, the row read last wins.
std::map<QString, db::Setting> packageSettings(PackageDatabase& package)
{
    if (!package.hasTable(24))
        throw DamagedPackage();
    std::map<QString, db::Setting> settings;
    QSqlQuery q = package.engine().query(QStringLiteral("SELECT INIItem, INIValue, INIInt, INIDate FROM SysIni"));
    while (q.next()) {
        db::Setting s;
        s.text = db::Engine::readString(q.value(1));
        s.integer = q.value(2).toInt();
        s.date = db::fromSqlTimestamp(q.value(3));
        s.exists = true;
        settings[db::Engine::readString(q.value(0))] = s;
    }
    return settings;
}

// The package's copy is newer than the local one; a missing time is the oldest.
bool isNewer(const QDateTime& package, const QDateTime& local)
{
    return package.isValid() && (!local.isValid() || package > local);
}

// The select must give the key columns first and the change time right after them: position 2 for
// invoices, 3 for products. Invoice keys get -1 as product number, the form in which the
// comparisons look them up.
TimeMap changeTimes(db::Engine& engine, const QString& select, bool product)
{
    TimeMap times;
    QSqlQuery q = engine.query(select);
    while (q.next())
        times[{q.value(0).toInt(), q.value(1).toInt(), product ? q.value(2).toInt() : -1}] =
            db::fromSqlTimestamp(q.value(product ? 3 : 2));
    return times;
}

// Which package rows a copy leaves out: those of skipped invoices or products (by
// their key columns), or the own department's rows.
struct RowFilter {
    // `inv` and `dep` are used only by Invoice and Product, because tables name these columns
    // differently. Product also expects the row to have a column `OrdNo`.
    enum class Kind { All, Invoice, Product, OtherDepartment };
    Kind kind = Kind::All;
    const char* inv = nullptr;
    const char* dep = nullptr;
};
const RowFilter AllRows;
// The filter keeps only the pointers, so the column names must outlive it; the calls here pass
// string literals.
RowFilter ofInvoice(const char* inv, const char* dep) { return {RowFilter::Kind::Invoice, inv, dep}; }
RowFilter ofProduct(const char* inv, const char* dep) { return {RowFilter::Kind::Product, inv, dep}; }

// Applies one checked package to the local database and fills the caller's result. It opens no
// transaction itself: `readPackage` wraps `apply` in one, so that an exception on the way leaves
// nothing half applied. The key sets fill up during `apply`, which makes an object good for one
// call only.
class PackageApplier {
public:
    // `attached`: the package is attached to the working database as "pkg".
    PackageApplier(Installation& inst, PackageDatabase& package, int from, ReadResult& result, bool attached)
        : inst_(inst), engine_(inst.engine), package_(package), from_(from), result_(result), attached_(attached)
    {
    }

    void apply(const std::map<QString, db::Setting>& settings)
    {
        // The sender reports here the time of our last package it took. The key carries our
        // number, just as the one written near the end of `apply` carries the sender's: department
        // 2 reading from 5 looks up `receivedKey(2)` and later stores `receivedKey(5)`.
        if (auto ack = settings.find(receivedKey(inst_.department));
            ack != settings.end() && ack->second.date.isValid())
            result_.confirmed = confirmSent(engine_, from_, ack->second.date);

        status(QStringLiteral("Ввод информации: клиенты"));
        copy(3);

        status(QStringLiteral("Ввод информации: счета"));
        // The order matters: `applyDeletions` collects the deleted keys that the comparison
        // consults, and the comparison must finish filling `skipped_` before any filtered copy
        // runs.
        applyDeletions();
        compareInvoicesAndProducts();
        // Only the copy inside the engine needs the table; the copy row by row asks `skipped_`
        // directly.
        if (attached_)
            listSkipped();
        copy(16, ofInvoice("InvNum", "Department"));
        copy(18, ofProduct("InvNum", "Department"));
        // These rows follow their product, not the invoice. A newer product therefore arrives with
        // its details even when the invoice row itself is skipped as older.
        for (int tableNo : {19, 20, 21, 22, 23})
            copy(tableNo, ofProduct("InvNo", "DepNo"));
        for (int tableNo : {9, 34, 35, 45})
            copy(tableNo, ofInvoice("InvNo", "DepNo"));

        status(QStringLiteral("Ввод информации: системная"));
        // Must stay after `applyDeletions`, which reads the local log: entries merged earlier
        // would be taken for local deletions and block records of third departments.
        copy(43); // merged with the local log, never replacing it
        if (!inst_.isCentral())
            replaceReferenceTables();

        status(QStringLiteral("Ввод информации: документы"));
        copy(7);

        // Without a settings record for this pair both flags count as unset, so balances and
        // central settings are taken.
        const auto pair = readPairSettings(engine_, inst_.department, from_);
        if (!inst_.keepsStock())
            applyStock(!(pair && pair->whsOut));

        // Written in the same transaction as the rows, so the mark and the data are kept or lost
        // together. `readPackage` compares later packages with this time.
        db::writeSetting(engine_, receivedKey(from_), {}, result_.packageTime, 0);
        if (!inst_.isCentral() && !(pair && pair->sysOut)) {
            for (const QString& key : centralSettings()) {
                // A key the package lacks keeps the local value.
                if (auto s = settings.find(key); s != settings.end())
                    db::writeSetting(engine_, key, s->second.text, s->second.date, s->second.integer);
            }
        }
    }

private:
    void status(const QString& text)
    {
        if (inst_.status)
            inst_.status(text);
    }

    // Copies one table by either route and adds the number of rows to the report. A table for
    // which the package has no columns is passed over without an error.
    void copy(int tableNo, const RowFilter& filter = AllRows)
    {
        const QStringList columns = package_.columns(tableNo);
        if (columns.isEmpty())
            return;
        const QString table = tableName(tableNo);
        // With the package attached, a single statement moves the rows inside the engine. `Own` is
        // bound whatever the filter, so each form of the condition has to mention it.
        if (attached_) {
            result_.rows[table] += engine_.exec(insertSelect(tableNo, columns, table, QStringLiteral("pkg.") + table,
                                                             QStringLiteral("p"), condition(filter), CopyMode::Replace),
                                                {{"Own", inst_.department}});
            return;
        }
        // Without attachment the rows are read from the package's own engine and tested one at a
        // time by `keep`. Both routes must leave out the same rows, so a change to `condition`
        // needs its twin in `keep`.
        result_.rows[table] +=
            copyRows(package_.engine(),
                     QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + table, {},
                     engine_, tableNo, columns, CopyMode::Replace, keep(filter));
    }

    // The filter as a condition on the package row p, for a copy inside the engine.
    static QString condition(const RowFilter& f)
    {
        switch (f.kind) {
        case RowFilter::Kind::All:
            // Always true for the department number; it is there only so that the bound parameter
            // appears in the statement.
            return QStringLiteral(":Own=:Own");
        case RowFilter::Kind::OtherDepartment:
            return QStringLiteral("p.DepNo<>:Own");
        case RowFilter::Kind::Invoice:
        case RowFilter::Kind::Product:
            // For an invoice filter on InvNo and DepNo, a row is dropped if `ExchangeSkipped`
            // holds its invoice and department with OrdNo -1. A product filter compares the row's
            // own OrdNo instead.
            return QStringLiteral("NOT EXISTS (SELECT 1 FROM ExchangeSkipped s WHERE s.InvNo=p.") +
                   QString::fromLatin1(f.inv) + QStringLiteral(" AND s.DepNo=p.") + QString::fromLatin1(f.dep) +
                   QStringLiteral(" AND s.OrdNo=") +
                   (f.kind == RowFilter::Kind::Invoice ? QStringLiteral("-1") : QStringLiteral("p.OrdNo")) +
                   QStringLiteral(") AND :Own=:Own");
        }
        return {};
    }

    // The filter as a test of a package row read by a query, for a copy row by row.
    std::function<bool(const QSqlQuery&)> keep(const RowFilter& f)
    {
        switch (f.kind) {
        case RowFilter::Kind::All:
            return {};
        case RowFilter::Kind::OtherDepartment:
            return [this](const QSqlQuery& q) { return q.value("DepNo").toInt() != inst_.department; };
        case RowFilter::Kind::Invoice:
        case RowFilter::Kind::Product:
            // The filter is captured by value because the lambda can outlive the reference passed
            // in. The columns are looked up by name, so the select must include them.
            return [this, f](const QSqlQuery& q) {
                return !skipped_.count({q.value(f.inv).toInt(), q.value(f.dep).toInt(),
                                        f.kind == RowFilter::Kind::Invoice ? -1 : q.value("OrdNo").toInt()});
            };
        }
        return {};
    }

    // The skipped keys where the engine's copy can see them.
    void listSkipped()
    {
        // A temporary table lasts as long as the connection, so an earlier package may have left
        // it behind with its keys. Hence the creation only if missing, and the emptying before
        // this package's keys go in.
        engine_.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ExchangeSkipped (InvNo INTEGER, DepNo INTEGER, "
                                    "OrdNo INTEGER, PRIMARY KEY (InvNo, DepNo, OrdNo))"));
        engine_.exec(QStringLiteral("DELETE FROM ExchangeSkipped"));
        for (const Key& k : skipped_)
            engine_.exec(QStringLiteral("INSERT INTO ExchangeSkipped (InvNo, DepNo, OrdNo) VALUES (:I, :D, :O)"),
                         {{"I", std::get<0>(k)}, {"D", std::get<1>(k)}, {"O", std::get<2>(k)}});
    }

    // For a table the package lacks, the query returned is inactive. Callers test `isActive()`
    // before `next()`, which turns a missing table into an empty one.
    QSqlQuery packageQuery(int tableNo, const QString& select)
    {
        if (!package_.hasTable(tableNo))
            return QSqlQuery();
        return package_.engine().query(select);
    }

    // Deletions of other departments' invoices and products reach the local copies.
    // Records the local log lists as deleted are not taken again, unless from the
    // department they belong to.
    void applyDeletions()
    {
        QSqlQuery q = packageQuery(43, QStringLiteral("SELECT Typ, InvNo, DepNo, OrdNo FROM DelDocs"));
        while (q.isActive() && q.next()) {
            const int typ = q.value(0).toInt(), inv = q.value(1).toInt(), dep = q.value(2).toInt();
            // Our own records are not deleted on another department's word.
            if (dep == inst_.department)
                continue;
            if (typ == db::deleted_kind::Invoice)
                db::deleteInvoice(engine_, inv, dep, true);
            else if (typ == db::deleted_kind::Product)
                db::deleteProduct(engine_, inv, dep, q.value(3).toInt());
        }
        // Read after the package's deletions have been carried out and before its log is merged
        // in.
        QSqlQuery local =
            engine_.query(QStringLiteral("SELECT Typ, InvNo, DepNo, OrdNo FROM DelDocs WHERE Typ IN (1,2)"));
        while (local.next()) {
            const bool invoice = local.value(0).toInt() == db::deleted_kind::Invoice;
            const int dep = local.value(2).toInt();
            // What the sender owns and still sends exists again; a copy of a deleted
            // record passed on by another department is stale.
            if (dep == from_)
                continue;
            (invoice ? deletedInvoices_ : deletedProducts_)
                .insert({local.value(1).toInt(), dep, invoice ? -1 : local.value(3).toInt()});
        }
    }

    // The later change wins. A replaced local invoice loses only its own rows (works,
    // payments, documents): its products are compared one by one.
    void compareInvoicesAndProducts()
    {
        // The times are loaded once, before the loop, so each package row costs a lookup in memory
        // and not a query. Invoices just removed by `applyDeletions` are no longer among them.
        const TimeMap localInvoices =
            changeTimes(engine_, QStringLiteral("SELECT InvNum, Department, LastUpd FROM Invoices"), false);
        QSqlQuery q = packageQuery(16, QStringLiteral("SELECT InvNum, Department, LastUpd FROM Invoices"));
        while (q.isActive() && q.next()) {
            const Key key{q.value(0).toInt(), q.value(1).toInt(), -1};
            if (deletedInvoices_.count(key)) {
                skipped_.insert(key);
                continue;
            }
            const auto local = localInvoices.find(key);
            // An invoice unknown here is neither skipped nor deleted, so the later copy adds it as
            // new.
            if (local == localInvoices.end())
                continue;
            // Equal times keep the local invoice: 10:00 against 10:00 is skipped, 10:01 replaces
            // it. The old rows are deleted before the copy because replacing by key alone would
            // leave behind, say, a payment the sender has since removed.
            if (!isNewer(db::fromSqlTimestamp(q.value(2)), local->second))
                skipped_.insert(key);
            else
                db::deleteInvoice(engine_, std::get<0>(key), std::get<1>(key), false);
        }
        const TimeMap localProducts =
            changeTimes(engine_, QStringLiteral("SELECT InvNum, Department, OrdNo, DateUpd FROM InvSpec"), true);
        QSqlQuery p = packageQuery(18, QStringLiteral("SELECT InvNum, Department, OrdNo, DateUpd FROM InvSpec"));
        while (p.isActive() && p.next()) {
            const Key key{p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt()};
            // A product also stays out when only its invoice was deleted. With {120, 4, -1} among
            // the deleted invoices, product {120, 4, 2} is skipped though it has no entry of its
            // own; otherwise it would come back without an invoice.
            if (deletedProducts_.count(key) || deletedInvoices_.count({std::get<0>(key), std::get<1>(key), -1})) {
                skipped_.insert(key);
                continue;
            }
            const auto local = localProducts.find(key);
            if (local == localProducts.end())
                continue;
            // The same rule as for invoices, but decided for each product by itself: one invoice
            // can end up with some products from the package and some kept from here.
            if (!isNewer(db::fromSqlTimestamp(p.value(3)), local->second))
                skipped_.insert(key);
            else
                db::deleteProduct(engine_, std::get<0>(key), std::get<1>(key), std::get<2>(key));
        }
    }

    // The reference tables of the central department replace the local ones and are
    // passed on; the department's own standard-scheme prices stay.
    void replaceReferenceTables()
    {
        for (int tableNo : systemTables()) {
            // A table that arrives without rows must not empty the local one.
            if (package_.rowCount(tableNo) == 0)
                continue;
            if (tableNo == 44) {
                // Deletion and copy have to divide the table the same way. In department 3 the
                // rows of the others are deleted and taken anew, while rows with DepNo 3 are
                // neither deleted nor overwritten.
                engine_.exec(QStringLiteral("DELETE FROM TypSch WHERE DepNo<>:DepNo"), {{"DepNo", inst_.department}});
                copy(tableNo, RowFilter{RowFilter::Kind::OtherDepartment});
            } else {
                // Emptied first so that entries no longer in the central table disappear; copying
                // over the old rows would only replace those with the same key.
                engine_.exec(QStringLiteral("DELETE FROM ") + tableName(tableNo));
                copy(tableNo);
            }
            db::markTableChanged(engine_, tableNo);
        }
    }

    // Balances are replaced as a whole and only on request, whereas movement notes are merged note
    // by note in either case.
    void applyStock(bool replaceBalances)
    {
        status(QStringLiteral("Ввод информации: склад"));
        // The row count is tested before the delete, so a package without balances leaves the
        // local ones standing.
        if (replaceBalances && package_.rowCount(31) > 0) {
            engine_.exec(QStringLiteral("DELETE FROM Whs"));
            copy(31);
        }
        auto dropLines = [this](int note, bool withNote) {
            engine_.exec(QStringLiteral("DELETE FROM SpcMvWh WHERE MoveNo=:MoveNo"), {{"MoveNo", note}});
            if (withNote)
                engine_.exec(QStringLiteral("DELETE FROM MoveWhs WHERE MoveNo=:MoveNo"), {{"MoveNo", note}});
        };
        // For this kind of log entry `InvNo` holds the number of the movement note. The note goes
        // together with its lines.
        QSqlQuery deleted = packageQuery(43, QStringLiteral("SELECT InvNo FROM DelDocs WHERE Typ=6"));
        while (deleted.isActive() && deleted.next())
            dropLines(deleted.value(0).toInt(), true);
        QSqlQuery notes = packageQuery(32, QStringLiteral("SELECT MoveNo FROM MoveWhs"));
        // The lines of each arriving note are cleared first, or lines the sender has removed would
        // remain beside the new ones. The note's own row can stay, since the copy below replaces
        // it.
        while (notes.isActive() && notes.next())
            dropLines(notes.value(0).toInt(), false);
        copy(32);
        copy(33);
    }

    Installation& inst_;
    db::Engine& engine_;
    PackageDatabase& package_;
    int from_;
    ReadResult& result_;
    bool attached_;
    // Invoices and products share `skipped_`: the -1 in the product place of an invoice key tells
    // them apart.
    KeySet deletedInvoices_, deletedProducts_, skipped_;
};

} // namespace

// There are three normal outcomes: no package (`found` false), a package taken before (`found`
// without `applied`), and one applied now. Everything else is thrown, and the checks all come
// before the first change to the local data.
ReadResult readPackage(Installation& inst, const QString& packageFile, const QString& workDir)
{
    ReadResult result;
    if (inst.status)
        inst.status(QStringLiteral("Ввод информации: копирование"));
    const QString dir = QFileInfo(packageFile).absolutePath();
    // A missing directory is an error, but a missing file in an existing directory just means that
    // nothing has been sent.
    if (!QDir(dir).exists())
        throw UserError(QStringLiteral("Не могу найти указанный путь: ") + dir);
    if (!QFileInfo::exists(packageFile))
        return result;
    result.found = true;
    // Exactly one file name is accepted, so a package carrying any other file is refused before
    // anything is unpacked.
    unpackToDirectory(packageFile, workDir, inst.messages,
                      [](const QString& name) { return name == PackageDatabaseFile; });
    PackageDatabase package(workDir);
    const auto settings = packageSettings(package);
    // A key the package lacks yields a default setting, which the checks below then judge like any
    // other value.
    auto setting = [&](const QString& key) {
        auto it = settings.find(key);
        return it == settings.end() ? db::Setting{} : it->second;
    };
    if (setting(package_key::Version).integer != PackageVersion)
        throw UserError(QStringLiteral("Версия Программы в другом отделе ОТЛИЧАЕТСЯ!"));
    if (setting(package_key::Format).integer != PackageFormat)
        throw UserError(QStringLiteral("Пакет другого отдела записан в формате ") +
                        QString::number(setting(package_key::Format).integer) +
                        QStringLiteral(", эта программа читает формат ") + QString::number(PackageFormat) +
                        QStringLiteral(". Информация не обновлена!"));
    const int forDepartment = setting(package_key::ForDepartment).integer;
    if (forDepartment != inst.department)
        throw UserError(QStringLiteral("Эти данные предназначены не для нашего отдела, а для отдела №") +
                        QString::number(forDepartment));
    const db::Setting from = setting(package_key::FromDepartment);
    if (from.integer == inst.department)
        throw UserError(QStringLiteral("Вы вставили диск с данными от Вашего же отдела!"));
    // The time is as necessary as the number: it decides whether a package is a repeat and becomes
    // the mark stored for this sender.
    if (!db::DepartmentRange.contains(from.integer) || !from.date.isValid())
        throw DamagedPackage();
    // Filled in before the test for a repeat, so that the caller can name the sender, and answer
    // it, even if nothing is applied.
    result.fromDepartment = from.integer;
    result.packageTime = from.date;

    const QDateTime applied = db::readSettingDate(inst.engine, receivedKey(from.integer));
    // With 12:00 stored, packages of 12:00 and 11:30 are left unapplied and one of 12:01 is taken.
    // Reading the same package twice thus changes nothing.
    if (applied.isValid() && applied >= from.date)
        return result;

    // Declared before the transaction and so destroyed after it: the package stays attached until
    // the transaction has ended, also when an exception is thrown.
    std::optional<AttachedPackage> attached;
    if (AttachedPackage::possible(inst.engine))
        attached.emplace(inst.engine, workDir);
    db::Transaction transaction(inst.engine);
    PackageApplier(inst, package, from.integer, result, attached.has_value()).apply(settings);
    transaction.commit();
    // Set only after the commit, so `applied` never reports changes that were not kept.
    result.applied = true;
    return result;
}

} // namespace velaris::exchange
