// Writing a package: the steps in the order the receiver reads them back.
#include "exchange/package_writer.h"

#include <QSqlQuery>
#include <optional>

#include "db/engine.h"
#include "db/settings.h"
#include "exchange/package_tables.h"
#include "exchange/send_log.h"
#include "platform/messages.h"

namespace velaris::exchange {

namespace {

// Copies selected rows of the working database into the package: inside the engine
// when the package is attached to the working database, else row by row.
class PackageFiller {
public:
    // `package` is null when the package is attached as "pkg".
    PackageFiller(db::Engine& working, db::Engine* package, int toDepartment, TableCounts& counts)
        : working_(working), package_(package), toDepartment_(toDepartment), counts_(counts)
    {
    }

    // Rows of table `tableNo` (alias r) meeting `where`, which may use :ToDep.
    void copy(int tableNo, const QString& where, QVariantMap params = {})
    {
        // The package tables were created from the same schema, so the full column list fits both
        // sides.
        const QStringList columns = schemaColumns(tableNo);
        // The department is bound only where the condition names it; a condition such as 1=1 has
        // no place for it.
        if (where.contains(QLatin1String(":ToDep")))
            params.insert(QStringLiteral("ToDep"), toDepartment_);
        const QString table = tableName(tableNo);
        qint64 rows = 0;
        // One statement on the working connection sees both databases: the plain name is the
        // working table, the pkg name its copy in the package.
        if (!package_) {
            rows = working_.exec(insertSelect(tableNo, columns, QStringLiteral("pkg.") + table, table,
                                              QStringLiteral("r"), where, CopyMode::Insert),
                                 params);
        } else {
            // The alias r is the same as in the attached case, so one condition text serves both
            // ways.
            QStringList selected;
            for (const QString& c : columns)
                selected << QStringLiteral("r.") + c;
            rows = copyRows(working_,
                            QStringLiteral("SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                table + QStringLiteral(" r WHERE ") + where,
                            params, *package_, tableNo, columns, CopyMode::Insert);
        }
        // Added rather than assigned, because a table can be filled in several steps: SysIni gets
        // the central settings and then single rows from putSetting.
        counts_[table] += rows;
    }

    // "UPDATE table " + `change` on the package's copy.
    void update(int tableNo, const QString& change)
    {
        const QString table = tableName(tableNo);
        // The pkg prefix is essential when attached: without it the statement would change the
        // working database's own table.
        const QString sql =
            QStringLiteral("UPDATE ") + (package_ ? table : QStringLiteral("pkg.") + table) + QLatin1Char(' ') + change;
        (package_ ? *package_ : working_).exec(sql);
    }

    // Writes one SysIni row into the package by whichever way is in use and counts it with the
    // copied rows. Settings without a time pass a null date.
    void putSetting(const QString& key, int value, const QDateTime& date)
    {
        const QVariantMap row{{"INIItem", key}, {"INIInt", value}, {"INIDate", date}};
        if (package_)
            package_->insertRow(QStringLiteral("SysIni"), row);
        else
            working_.exec(QStringLiteral("INSERT INTO pkg.SysIni (INIItem, INIInt, INIDate) VALUES (:INIItem, "
                                         ":INIInt, :INIDate)"),
                          row);
        ++counts_[QStringLiteral("SysIni")];
    }

private:
    db::Engine& working_;
    db::Engine* package_;
    int toDepartment_;
    // A reference to the caller's counts, so a filler passed by value still adds to the same
    // result.
    TableCounts& counts_;
};

// Rows of an invoice (columns InvNo, DepNo of alias r) or a product (and OrdNo)
// logged as sent to :ToDep and not confirmed.
QString ofUnconfirmedInvoice()
{
    // The log marks an invoice by OrdNo=-1. The condition reads ChnInf, so logSent has to run
    // before any copy that uses it, or newly chosen invoices would lose their dependent rows.
    return QStringLiteral("EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND c.Typ=1 AND c.InvNo=r.InvNo AND "
                          "c.DepNo=r.DepNo AND c.OrdNo=-1 AND c.Podt=0)");
}

QString ofUnconfirmedProduct()
{
    // Here OrdNo must match as well: product 2 of invoice 12 needs its own log row, and the
    // invoice's row with OrdNo=-1 does not let it through.
    return QStringLiteral("EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND c.Typ=2 AND c.InvNo=r.InvNo AND "
                          "c.DepNo=r.DepNo AND c.OrdNo=r.OrdNo AND c.Podt=0)");
}

// Which products go, by the flags.
QString productSelection(bool invoices, bool system, bool finished)
{
    // The caller sets at least one flag, and never invoices together with finished. A product with
    // Made=1 and InvNum=5 goes whenever invoices is set, but not with system and finished, where
    // Made must be 2 or more. One with Made=0 and InvNum=0 goes only when system is set.
    if (invoices && system)
        return QStringLiteral("(r.Made>=1 OR r.InvNum=0)");
    if (system && finished)
        return QStringLiteral("(r.Made>=2 OR r.InvNum=0)");
    if (finished)
        return QStringLiteral("r.Made>=2");
    if (system)
        return QStringLiteral("r.InvNum=0");
    // Only invoices is left here. Products with InvNum=0 stay out even when made, since they go
    // with the reference data.
    return QStringLiteral("r.Made>=1 AND r.InvNum<>0");
}

// Which templates go: common ones (Def > 0) with reference data, those of kind 1
// with invoices.
QString documentSelection(bool invoices, bool system)
{
    if (invoices && system)
        return QStringLiteral("(r.Def>0 OR r.DocTyp=1)");
    if (system)
        return QStringLiteral("r.Def>0");
    // COALESCE makes a null Def count as 0; a bare comparison with null would drop such a
    // template. Those with Def above 0 are held back because they go with the reference data.
    return QStringLiteral("COALESCE(r.Def,0)<=0 AND r.DocTyp=1");
}

// The callback is optional; without one the progress texts are dropped.
void status(Installation& inst, const QString& text)
{
    if (inst.status)
        inst.status(text);
}

// Records of the own department that exist again are no longer deleted.
void forgetRestoredDeletions(db::Engine& engine)
{
    // Must run before DelDocs is copied, or the package would carry the deletion of a record that
    // exists. Typ decides what InvNo holds: an invoice number here, a client, stock move or
    // warehouse order number in the statements below.
    engine.tryExec(QStringLiteral("DELETE FROM DelDocs WHERE Typ=2 AND EXISTS (SELECT 1 FROM InvSpec s WHERE "
                                  "s.InvNum=DelDocs.InvNo AND s.Department=DelDocs.DepNo AND s.OrdNo=DelDocs.OrdNo)"));
    engine.tryExec(QStringLiteral("DELETE FROM DelDocs WHERE Typ=1 AND EXISTS (SELECT 1 FROM Invoices i WHERE "
                                  "i.InvNum=DelDocs.InvNo AND i.Department=DelDocs.DepNo)"));
    engine.tryExec(QStringLiteral("DELETE FROM DelDocs WHERE Typ=8 AND EXISTS (SELECT 1 FROM Clients k WHERE "
                                  "k.ClNum=DelDocs.InvNo AND k.ClDep=DelDocs.DepNo)"));
    // Stock moves are matched by number alone; DepNo is not compared.
    engine.tryExec(QStringLiteral("DELETE FROM DelDocs WHERE Typ=6 AND EXISTS (SELECT 1 FROM MoveWhs m WHERE "
                                  "m.MoveNo=DelDocs.InvNo)"));
    engine.tryExec(QStringLiteral("DELETE FROM DelDocs WHERE Typ=3 AND EXISTS (SELECT 1 FROM OrdWhs o WHERE "
                                  "o.WhOrdNo=DelDocs.InvNo AND o.DepNo=DelDocs.DepNo)"));
}

void writePackageSettings(db::Engine& working, PackageFiller& fill, int from, int to, bool system,
                          const QDateTime& runTime)
{
    if (system) {
        // One named parameter per key, :K0 to :K5 for the six central settings, so keys with
        // spaces, brackets and percent signs need no quoting.
        QStringList marks;
        QVariantMap params;
        for (int i = 0; i < centralSettings().size(); ++i) {
            marks << QStringLiteral(":K") + QString::number(i);
            params.insert(QStringLiteral("K") + QString::number(i), centralSettings()[i]);
        }
        fill.copy(24, QStringLiteral("r.INIItem IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), params);
    }
    // The date of this row carries the run time of the package, the same one the log rows get.
    fill.putSetting(package_key::FromDepartment, from, runTime);
    fill.putSetting(package_key::ForDepartment, to, {});
    fill.putSetting(package_key::Version, PackageVersion, {});
    fill.putSetting(package_key::Format, PackageFormat, {});
    // Sends back the date kept here under the partner's key. Only the date matters, the value is a
    // plain 0, and without a valid date the row is left out.
    const QDateTime received = db::readSettingDate(working, receivedKey(to));
    if (received.isValid())
        fill.putSetting(receivedKey(to), 0, received);
}

// Every step of a package after the pair settings were read, in the order the
// receiver reads them back.
void fillPackage(Installation& inst, const PairSettings& pair, int to, bool all, WriteResult& result,
                 PackageFiller fill)
{
    db::Engine& engine = inst.engine;
    const bool invoices = pair.invOut;
    // Finished products are a subset of those sent with invoices (Made>=2 against Made>=1), so
    // this flag counts only when invoices are not sent. With both settings on, finished is false.
    const bool finished = pair.finInvOut && !invoices;
    const bool system = pair.sysOut;
    // Prices are hidden unless the setting for this department begins with Д in either case,
    // spaces ignored. An empty text therefore hides them.
    const bool hidePurchasePrices =
        !db::readSettingText(engine, QStringLiteral("Зак.цена в отделе ") + QString::number(to))
             .trimmed()
             .startsWith(QChar(u'Д'), Qt::CaseInsensitive);
    // Dropping the partner's log also drops its confirmations, so records confirmed earlier are
    // logged and sent again. This happens inside the caller's transaction, so a failed run keeps
    // the old log.
    if (all)
        engine.exec(QStringLiteral("DELETE FROM ChnInf WHERE ToDep=:ToDep"), {{"ToDep", to}});
    forgetRestoredDeletions(engine);
    // insertSelect and the row-by-row select both write a WHERE, so taking the whole table still
    // needs a condition.
    const QString always = QStringLiteral("1=1");

    if (invoices) {
        status(inst, QStringLiteral("Вывод информации: клиенты"));
        // Logging comes before copying here and in the steps below, because the copy chooses its
        // rows by the log. Clients of the receiving department itself are not sent back to it.
        logSent(engine, ClientRecords, QStringLiteral("r.ClDep<>:ToDep"), to, result.runTime);
        fill.copy(3, QStringLiteral("r.ClDep<>:ToDep AND ") + unconfirmedCondition(ClientRecords));
    }
    // Deletions go whole and are not logged. A package of the stock table alone, with only whsOut
    // set, carries none.
    if (invoices || system || finished || pair.whSpOut)
        fill.copy(43, always);
    if (invoices || system || finished) {
        status(inst, QStringLiteral("Вывод информации: счета"));
        if (invoices || finished) {
            logSent(engine, InvoiceRecords, QStringLiteral("r.InvState>1"), to, result.runTime);
            fill.copy(16, unconfirmedCondition(InvoiceRecords));
            // Dependent rows follow the log and not InvState, so they go for each invoice still
            // unconfirmed, including one logged by an earlier run.
            fill.copy(9, ofUnconfirmedInvoice());
            fill.copy(45, ofUnconfirmedInvoice());
            fill.copy(34, QStringLiteral("r.Typ=1 AND ") + ofUnconfirmedInvoice());
            fill.copy(35, QStringLiteral("r.Typ=1 AND ") + ofUnconfirmedInvoice());
        }
        // Runs for reference data alone too, since products with InvNum=0 belong to it.
        logSent(engine, ProductRecords, productSelection(invoices, system, finished), to, result.runTime);
        fill.copy(18, unconfirmedCondition(ProductRecords));
        for (int tableNo : {22, 19, 21, 20})
            fill.copy(tableNo, ofUnconfirmedProduct());
        // With reference data alone table 23 stays empty, though the products and their other four
        // tables are sent.
        if (invoices || finished)
            fill.copy(23, ofUnconfirmedProduct());
        // Has to follow the copy of table 18. Only the package's rows change; the working database
        // keeps its prices.
        if (hidePurchasePrices)
            fill.update(18, QStringLiteral("SET PriceDeal=0"));
    }
    if (system) {
        status(inst, QStringLiteral("Вывод информации: системная"));
        for (int tableNo : systemTables()) {
            // These tables are tracked as a whole, not row by row: a confirmed one is skipped, any
            // other is sent complete.
            if (isTableConfirmed(engine, tableNo, to))
                continue;
            fill.copy(tableNo, always);
            logTableSent(engine, tableNo, to, result.runTime);
        }
        // If table 27 was skipped as confirmed, its copy in the package is empty and this changes
        // nothing.
        if (hidePurchasePrices)
            fill.update(27, QStringLiteral("SET DealPrice=Price, Ratio=1, Pr1=Price, RatA=1"));
    }
    if (invoices || system) {
        status(inst, QStringLiteral("Вывод информации: документы"));
        // The same condition limits both the logging and the copy, so a template logged earlier
        // that no longer meets it stays out. Templates of the receiving department are not
        // returned to it.
        const QString where = QStringLiteral("r.DepNo<>:ToDep AND ") + documentSelection(invoices, system);
        logSent(engine, DocumentRecords, where, to, result.runTime);
        fill.copy(7, where + QStringLiteral(" AND ") + unconfirmedCondition(DocumentRecords));
    }
    if (pair.whsOut || pair.whSpOut) {
        status(inst, QStringLiteral("Вывод информации: склад"));
        // The stock table goes whole, like a reference table, and is skipped once confirmed.
        if (pair.whsOut && !isTableConfirmed(engine, 31, to)) {
            fill.copy(31, always);
            logTableSent(engine, 31, to, result.runTime);
        }
        if (pair.whSpOut) {
            logSent(engine, StockNoteRecords, always, to, result.runTime);
            fill.copy(32, unconfirmedCondition(StockNoteRecords));
            // Lines of a stock move follow the log row of their move, which is logged by number
            // with DepNo and OrdNo both 0.
            fill.copy(33, QStringLiteral("EXISTS (SELECT 1 FROM ChnInf c WHERE c.ToDep=:ToDep AND c.Typ=6 AND "
                                         "c.InvNo=r.MoveNo AND c.DepNo=0 AND c.OrdNo=0 AND c.Podt=0)"));
        }
    }
    // Written whatever the flags are, so even a package without data names its sender, receiver
    // and time.
    writePackageSettings(engine, fill, inst.department, to, system, result.runTime);
}

} // namespace

// For department 7 the key is "7 Отдел обновл.". It is used both to read the stored date and to
// name the row in the package, so a changed text would no longer find dates already stored.
QString receivedKey(int department) { return QString::number(department) + QStringLiteral(" Отдел обновл."); }

const QStringList& centralSettings()
{
    static const QStringList keys{db::key::CentralDepartment,
                                  db::key::WarehouseDepartment,
                                  QStringLiteral("Коэфф.ароч.окон(%)"),
                                  QStringLiteral("Коэфф.непрям.окон(%)"),
                                  QStringLiteral("К-ф.ароч.ств.окон(%)"),
                                  QStringLiteral("К-ф.ароч. ств.(%)")};
    return keys;
}

// Checks the request, creates the package tables, fills them while logging what was sent, then
// closes and packs them. Both UserErrors below come before the work directory is touched.
WriteResult writePackage(Installation& inst, int to, bool all, const QString& workDir, const QString& packageFile,
                         const VolumeOptions& volumes)
{
    if (to <= 0)
        throw UserError(QStringLiteral("Введите номер отдела, с которым происходит обмен информации"));
    db::Engine& engine = inst.engine;
    const auto pair = readPairSettings(engine, inst.department, to);
    if (!pair)
        throw UserError(QStringLiteral("Не задана конфигурация обмена ") + QString::number(inst.department) +
                        QStringLiteral("->") + QString::number(to));
    WriteResult result;
    // Taken once, so the log rows and the package's own settings carry the same time.
    result.runTime = inst.now();
    auto package = createPackageDatabase(workDir);
    const bool attach = AttachedPackage::possible(engine);
    // Closes the file before it is attached and leaves the pointer null, which is how
    // PackageFiller knows to write through pkg.
    if (attach)
        package.reset();
    {
        // The order of declaration matters: locals are destroyed in reverse, so the transactions
        // end before the package is detached, also when an exception leaves the block.
        std::optional<AttachedPackage> attached;
        std::optional<db::Transaction> packageTransaction;
        if (attach)
            attached.emplace(engine, workDir);
        else
            packageTransaction.emplace(*package);
        db::Transaction transaction(engine);
        fillPackage(inst, *pair, to, all, result, PackageFiller(engine, package.get(), to, result.rows));
        // The separate package commits before the log. If this commit fails, the log is rolled
        // back and nothing counts as sent. When attached, the one transaction below covers both.
        if (packageTransaction)
            packageTransaction->commit();
        // The log commits before the file is packed: a record logged as sent but
        // never delivered stays unconfirmed, so it goes again with the next package.
        transaction.commit();
    }
    package.reset();

    status(inst, QStringLiteral("Вывод информации: копирование"));
    // By now the file is closed either way, detached at the end of the block or released by the
    // reset, so its contents are complete when packed.
    result.volumes = packDirectory(workDir, packageFile, inst.messages, volumes);
    return result;
}

} // namespace velaris::exchange
