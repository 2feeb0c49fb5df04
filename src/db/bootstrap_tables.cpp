// Creation, structure check and row-keeping rebuild of the schema's tables.
#include "db/bootstrap_tables.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSqlRecord>
#include <QtDebug>
#include <optional>

#include "db/engine.h"
#include "platform/messages.h"
#include "platform/rounding.h"

namespace velaris::db {

namespace {

// Brings the schema's tables to their defined layout: absent tables are created, missing indexes
// added, and tables that differ otherwise are rebuilt by moving them to TempTable and copying
// their rows through a generated SELECT. createOrCheck handles one table and lets matches decide
// between these paths; rebuild then uses create and copyRows inside one transaction. A refusal or
// failure that must end the run sets stop_ and returns false, while createAll_ and report_ carry
// over from table to table. Since rebuild refuses to start when TempTable exists, repairTempTable
// has to deal with a leftover one beforehand.
QString nameOf(const TableDef& t) { return QString::fromLatin1(t.name); }

// Case is ignored because identifiers are written into SQL unquoted, and a database may fold them;
// PostgreSQL lists them in lower case.
bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool isNumber(ColumnKind k) { return k == ColumnKind::Integer || k == ColumnKind::SmallInt || k == ColumnKind::Number; }

// Number kinds convert into each other; any other change of kind makes copyExpression drop the old
// value in favour of the default.
bool compatible(ColumnKind from, ColumnKind to) { return from == to || (isNumber(from) && isNumber(to)); }

// The order of columnsOf becomes the column order of the primary key, both when it is created and
// when matches compares it.
QStringList keyColumns(const TableDef& t)
{
    QStringList keys;
    for (const ColumnDef& c : columnsOf(t.no))
        if (c.key)
            keys << QLatin1String(c.name);
    return keys;
}

QString numberLiteral(const ColumnDef& c)
{
    // Seventeen significant digits bring a double back unchanged; 0.1 is written as
    // 0.10000000000000001. QString::number writes a decimal point whatever the locale, as SQL
    // needs.
    if (c.kind == ColumnKind::Number)
        return QString::number(c.defaultValue, 'g', 17);
    return QString::number(Round(c.defaultValue));
}

// The value of a new column when the old row gives none.
QString defaultExpression(const ColumnDef& c)
{
    if (isNumber(c.kind))
        return numberLiteral(c);
    // Key columns are created NOT NULL, so a text key gets an empty string where other columns get
    // NULL.
    if (c.kind == ColumnKind::Char && c.key)
        return QStringLiteral("''");
    return QStringLiteral("NULL");
}

// The old column a new column takes its values from: the same name, or for Size1,
// No1 and Length1 the name without the final "1" when no column of the full name exists.
std::optional<ColumnInfo> sourceColumn(const ColumnDef& c, const std::vector<ColumnInfo>& old)
{
    for (const ColumnInfo& o : old)
        if (sameName(o.name, c.name))
            return o;
    const QString name = QLatin1String(c.name);
    if (name == QLatin1String("Size1") || name == QLatin1String("No1") || name == QLatin1String("Length1")) {
        const QString shorter = name.chopped(1);
        for (const ColumnInfo& o : old)
            if (o.name.compare(shorter, Qt::CaseInsensitive) == 0)
                return o;
    }
    return std::nullopt;
}

// The SELECT expression that maps the old row onto a new column. Old names come from
// the engine's catalogue and are checked before they are written into SQL.
QString copyExpression(const ColumnDef& c, const std::vector<ColumnInfo>& old)
{
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    auto o = sourceColumn(c, old);
    // No source column, a kind that cannot be converted or a name unfit for unquoted SQL all end
    // the same way: each row gets the default.
    if (!o || !compatible(o->kind, c.kind) || !validName.match(o->name).hasMatch())
        return defaultExpression(c);
    QString e = o->name;
    // The expression grows from the inside out. An old Number column Qty going into an Integer
    // column with default 0 gives COALESCE(CAST(ROUND(Qty) AS INTEGER),0), so an old NULL turns
    // into the default.
    if (isNumber(c.kind)) {
        if (c.kind != ColumnKind::Number && o->kind == ColumnKind::Number)
            e = QStringLiteral("CAST(ROUND(%1) AS INTEGER)").arg(e);
        return QStringLiteral("COALESCE(%1,%2)").arg(e, numberLiteral(c));
    }
    if (c.kind == ColumnKind::Char) {
        if (!o->native) // CHAR(n) pads with blanks
            e = QStringLiteral("RTRIM(%1)").arg(e);
        // Trimming is already inside, so a padded column of size 30 going into size 20 gives
        // SUBSTR(RTRIM(Name),1,20). Size 0 is treated as possibly too long and cut as well.
        if (o->size == 0 || o->size > c.size)
            e = QStringLiteral("SUBSTR(%1,1,%2)").arg(e).arg(c.size);
        return c.key ? QStringLiteral("COALESCE(%1,'')").arg(e) : e;
    }
    return e;
}

} // namespace

TableBuilder::TableBuilder(Engine& engine, Messages& messages, BootstrapProgress* progress)
    : engine_(engine), messages_(messages), progress_(progress)
{
}

void TableBuilder::status(const QString& text)
{
    if (progress_)
        progress_->status(text);
}

// Once this is called, even with an empty list, createOrCheck looks in the set instead of asking
// the engine for each table. The set is a snapshot that create does not extend.
void TableBuilder::setExistingTables(const QStringList& names)
{
    existing_.emplace();
    for (const QString& n : names)
        existing_->insert(n.toLower());
}

bool TableBuilder::createOrCheck(const TableDef& table)
{
    const QString name = nameOf(table);
    bool exists = false;
    try {
        exists = existing_ ? existing_->contains(name.toLower()) : engine_.tableExists(name);
    } catch (const DbError& e) {
        qWarning().noquote() << "Cannot read the catalogue for" << name << "-" << e.text();
    }
    if (!exists) {
        // The question is put once. A yes sets createAll_, and later missing tables are created
        // without asking.
        if (!createAll_) {
            if (!messages_.offer(QStringLiteral("Таблица ") + name +
                                 QStringLiteral(" не обнаружена. Создать ее и другие ненайденные таблицы?"))) {
                stop_ = true;
                return false;
            }
            createAll_ = true;
        }
        if (!create(table))
            return false;
        report_.created << name;
        return true;
    }
    status(QStringLiteral("Проверяется структура таблицы ") + name);
    ++report_.checked;
    // Filled by matches and used only when it returns true; on false the whole table is rebuilt
    // and create makes all its indexes.
    std::vector<const IndexDef*> missing;
    if (matches(table, &missing)) {
        // text is UTF-8 and there is no per-table language: nothing else to ensure
        for (const IndexDef* d : missing) {
            status(QStringLiteral("Создается индекс ") + QLatin1String(d->name));
            if (!createIndex(*d))
                return false;
            report_.indexed << name + QLatin1Char('.') + QLatin1String(d->name);
        }
        return true;
    }
    if (!rebuild(table))
        return false;
    report_.rebuilt << name;
    return true;
}

// True means the table can stay, possibly after adding the indexes put into missing. Without that
// list, an absent index counts as a mismatch.
bool TableBuilder::matches(const TableDef& table, std::vector<const IndexDef*>* missing)
{
    const QString name = nameOf(table);
    const auto listed = columnsOf(table.no);
    std::vector<ColumnInfo> cols;
    std::vector<IndexInfo> idx;
    try {
        cols = engine_.columns(name);
        idx = engine_.indexes(name);
    } catch (const DbError& e) {
        qWarning().noquote() << "Cannot read the structure of" << name << "-" << e.text();
        return false;
    }
    // Equal counts also keep listed[i] in range in the loop below.
    if (cols.size() != listed.size())
        return false;
    // Columns are compared by position, so the right columns in another order still lead to a
    // rebuild.
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnDef& c = listed[i];
        const ColumnInfo& o = cols[i];
        if (!sameName(o.name, c.name) || o.kind != c.kind || !o.native)
            return false;
        if (c.kind == ColumnKind::Char && o.size != c.size)
            return false;
        // Only key columns are checked for NOT NULL, in line with createStatement, which writes it
        // for those alone.
        if (c.key && !o.notNull)
            return false;
    }
    const QStringList keys = keyColumns(table);
    int secondary = 0;
    bool primarySeen = false;
    // Each secondary index found must be listed for this table with the same columns in the same
    // order. An unknown or differing one forces a rebuild, since createOrCheck can add indexes but
    // not drop them.
    for (const IndexInfo& i : idx) {
        if (i.primary) {
            primarySeen = true;
            if (i.columns.join(QLatin1Char(',')).compare(keys.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
                return false;
            continue;
        }
        ++secondary;
        bool found = false;
        for (const IndexDef& d : indexes())
            if (d.tableNo == table.no && sameName(i.name, d.name))
                found = i.columns.join(QLatin1Char(',')).compare(QLatin1String(d.columns), Qt::CaseInsensitive) == 0;
        if (!found)
            return false;
    }
    // A table with key columns must have a primary index, and one without them must have none.
    if (primarySeen != !keys.isEmpty())
        return false;
    int listedIndexes = 0;
    for (const IndexDef& d : indexes()) {
        if (d.tableNo != table.no)
            continue;
        ++listedIndexes;
        const bool present = std::any_of(idx.begin(), idx.end(),
                                         [&](const IndexInfo& i) { return !i.primary && sameName(i.name, d.name); });
        // Taking a missing index off the count keeps the final comparison true. With three listed
        // and two present, one goes into missing, the count drops to 2 and equals secondary;
        // without the list it would stay 3 and fail.
        if (!present && missing) {
            missing->push_back(&d);
            --listedIndexes;
        }
    }
    return secondary == listedIndexes;
}

// What is written here has to agree with what matches tests. A difference in order, type or NOT
// NULL would make a freshly created table fail its next check and be rebuilt each time.
QString TableBuilder::createStatement(const TableDef& table) const
{
    QStringList parts;
    for (const ColumnDef& c : columnsOf(table.no))
        parts << QLatin1String(c.name) + QLatin1Char(' ') + engine_.typeName(c.kind, c.size) +
                     (c.key ? QStringLiteral(" NOT NULL") : QString());
    const QStringList keys = keyColumns(table);
    if (!keys.isEmpty())
        parts << QStringLiteral("PRIMARY KEY(") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE ") + nameOf(table) + QStringLiteral(" (") + parts.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

bool TableBuilder::create(const TableDef& table)
{
    const QString name = nameOf(table);
    status(QStringLiteral("Создается ") + name);
    const QString sql = createStatement(table);
    // Success leaves through break and a refused retry through return, so the user may try any
    // number of times.
    for (;;) {
        try {
            engine_.tolerantExec(sql);
            break;
        } catch (const DbError& e) {
            if (!messages_.askRetryCancel(QStringLiteral("Не могу создать таблицу ") + name +
                                          QStringLiteral("  Сообщение BDE: ") + e.text() +
                                          QStringLiteral("\nПопробовать еще раз?"))) {
                stop_ = true;
                return false;
            }
        }
    }
    // createIndex reports its own failure and sets stop_, so nothing is added here. During a
    // rebuild the false result also leads to the rollback.
    for (const IndexDef& d : indexes())
        if (d.tableNo == table.no && !createIndex(d))
            return false;
    return true;
}

bool TableBuilder::createIndex(const IndexDef& d)
{
    // Table numbers start at 1 and index straight into tables(): number 1 is element 0. The list
    // must therefore stay ordered by number without gaps.
    const QString name = nameOf(tables()[size_t(d.tableNo - 1)]);
    try {
        engine_.tolerantExec(QStringLiteral("CREATE INDEX ") + QLatin1String(d.name) + QStringLiteral(" ON ") + name +
                             QStringLiteral(" (") + QLatin1String(d.columns) + QLatin1Char(')'));
    } catch (const DbError& e) {
        qWarning().noquote() << "CREATE INDEX" << d.name << "failed:" << e.text();
        messages_.error(QStringLiteral("Не могу создать индекс ") + QLatin1String(d.name) +
                        QStringLiteral(" для таблицы ") + name);
        stop_ = true;
        return false;
    }
    return true;
}

bool TableBuilder::rebuild(const TableDef& table)
{
    const QString name = nameOf(table);
    // Moving the old table aside, creating the new one, copying and dropping the old
    // rows are one transaction: whatever fails, the old table stays as it was.
    Transaction t(engine_);
    try {
        status(QStringLiteral("Переименовывается ") + name);
        // An existing TempTable may hold the only copy of some table's rows, so it is neither
        // reused nor overwritten.
        if (engine_.tableExists(TempTable)) {
            messages_.error(QStringLiteral("Не могу перестроить таблицу ") + name +
                            QStringLiteral(": таблица TempTbl уже существует"));
            stop_ = true;
            return false;
        }
        engine_.renameTable(name, TempTable);
        // The indexes follow the renamed table and keep their names, which create needs for the
        // new table's indexes. The primary one is left to disappear with the table.
        for (const IndexInfo& i : engine_.indexes(TempTable))
            if (!i.primary)
                engine_.dropIndex(i.name);
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Не могу перестроить таблицу ") + name + QStringLiteral("  Сообщение BDE: ") +
                        e.text());
        stop_ = true;
        return false;
    }
    // Both report their own errors. Returning here skips the commit, which is what brings the old
    // table back.
    if (!create(table) || !copyRows(table)) {
        stop_ = true;
        return false;
    }
    try {
        // The old rows are dropped only after copyRows has succeeded or the user has accepted the
        // loss.
        engine_.dropTable(TempTable);
        t.commit();
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Не могу удалить таблицу ") + TempTable + QStringLiteral("  Сообщение BDE: ") +
                        e.text());
        stop_ = true;
        return false;
    }
    return true;
}

bool TableBuilder::copyRows(const TableDef& table)
{
    const QString name = nameOf(table);
    const QString prefix = QStringLiteral("Обновляются записи в ") + name + QStringLiteral(": ");
    status(prefix);
    std::vector<ColumnInfo> old;
    int total = 0;
    try {
        // The old layout is read from TempTable because the table's own name already belongs to
        // the new, empty one.
        old = engine_.columns(TempTable);
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Не могу обновить таблицу ") + name + QStringLiteral("  Сообщение BDE: ") +
                        e.text());
        return false;
    }
    // The two lists run in parallel: position i links a column, its expression and, in the
    // row-by-row copy, the placeholder :v followed by i.
    QStringList names, exprs;
    for (const ColumnDef& c : columnsOf(table.no)) {
        names << QLatin1String(c.name);
        exprs << copyExpression(c, old);
    }
    const QString select =
        QStringLiteral("SELECT ") + exprs.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + TempTable;
    const QString into =
        QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
    auto progressText = [&](int done) {
        return prefix + QString::number(done) + QStringLiteral(" из ") + QString::number(total) +
               QStringLiteral(" записей");
    };
    // All rows at once; the engine does the mapping itself.
    try {
        // progressText captures total by reference, so the number of copied rows appears as both
        // figures, such as 250 of 250.
        total = engine_.tolerantExec(into + QLatin1Char(' ') + select);
        status(progressText(total));
        return true;
    } catch (const DbError& e) {
        // Carrying on from here relies on the failed statement having left no rows behind and the
        // enclosing transaction still being usable.
        qWarning().noquote() << "Bulk copy into" << name << "failed, copying row by row:" << e.text();
    }
    // Some row does not fit (a duplicate key, say): row by row, then one question that
    // says how many rows would be lost.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral(":v%1").arg(i);
    const QString insert = into + QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    try {
        total = engine_.rowCount(TempTable);
        // The same SELECT is used, so values arrive already converted and need no mapping before
        // the insert.
        QSqlQuery rows = engine_.query(select);
        int done = 0, lost = 0;
        QString firstError;
        while (rows.next()) {
            QVariantMap values;
            for (int i = 0; i < names.size(); ++i)
                values.insert(QStringLiteral("v%1").arg(i), rows.value(i));
            try {
                engine_.tolerantExec(insert, values);
            } catch (const DbError& e) {
                qWarning().noquote() << "Row not copied into" << name << "-" << e.text();
                // Only the first error text is kept for the question; the others go to the log.
                if (lost++ == 0)
                    firstError = e.text();
            }
            if (++done % 10 == 0)
                status(progressText(done));
        }
        // Shows the final figure when the count is not a multiple of ten: 23 rows report 10, 20
        // and then 23.
        status(progressText(done));
        // No keeps the old table: the caller rolls the rebuild back.
        return lost == 0 || messages_.askLoss(QStringLiteral("Не могу обновить таблицу ") + name +
                                              QStringLiteral("! Не переносятся %1 из %2 записей, они будут потеряны "
                                                             "(Сообщение BDE: %3). Продолжить?")
                                                  .arg(lost)
                                                  .arg(total)
                                                  .arg(firstError));
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Не могу обновить таблицу ") + name + QStringLiteral("  Сообщение BDE: ") +
                        e.text());
        return false;
    }
}

// True means that TempTable is out of the way, either because it was absent or because it was
// dropped or renamed back. Each false return sets stop_.
bool TableBuilder::repairTempTable()
{
    try {
        if (!engine_.tableExists(TempTable))
            return true;
        const int rows = engine_.rowCount(TempTable);
        // An empty leftover has no rows to save, so its owner need not be found.
        if (rows == 0) {
            engine_.dropTable(TempTable);
            return true;
        }
        // Whose rows are these? The schema table sharing most of TempTbl's column names.
        const auto old = engine_.columns(TempTable);
        const TableDef* owner = nullptr;
        int best = 0;
        bool tie = false;
        for (const TableDef& t : tables()) {
            int shared = 0;
            // The temporary from toLatin1 lives until the end of this statement, long enough for
            // the pointer passed to findColumn.
            for (const ColumnInfo& o : old)
                shared += findColumn(t.no, o.name.toLatin1().constData()) ? 1 : 0;
            // A better score clears an earlier tie. Scores of 6, 6 and 8 end with the third table
            // as sole owner, while 6, 8 and 8 end in a tie.
            if (shared > best) {
                best = shared;
                owner = &t;
                tie = false;
            } else if (shared == best && shared > 0) {
                tie = true;
            }
        }
        // The owner must be unique and share at least half of the leftover's columns. Of 10
        // columns, 5 shared are enough (10 against 10) and 4 are not (8 against 10). With no
        // shared column, owner is null.
        if (!owner || tie || best * 2 < int(old.size())) {
            messages_.error(
                QStringLiteral("Таблица TempTbl, оставшаяся от прерванной перестройки, содержит ") +
                QString::number(rows) +
                QStringLiteral(" записей неизвестной таблицы и не удалена. Проверка базы данных остановлена."));
            stop_ = true;
            return false;
        }
        const QString name = nameOf(*owner);
        // Dropping a partial table and renaming TempTable into its place must succeed together, or
        // the rows could end up under neither name.
        Transaction t(engine_);
        // With 120 leftover rows, a table holding 120 or more is taken as the finished copy, while
        // one holding 80 is replaced by the leftover.
        if (engine_.tableExists(name) && engine_.rowCount(name) >= rows) {
            // The copy was complete; only the drop of TempTbl was missing.
            engine_.dropTable(TempTable);
        } else {
            if (engine_.tableExists(name))
                engine_.dropTable(name);
            // The restored table has its layout from before the rebuild, so a later createOrCheck
            // still has to compare it and rebuild it if needed.
            engine_.renameTable(TempTable, name);
            messages_.inform(QStringLiteral("Таблица ") + name +
                             QStringLiteral(" восстановлена из TempTbl, оставшейся от прерванной перестройки"));
        }
        t.commit();
        return true;
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Не могу удалить таблицу ") + TempTable + QStringLiteral("  Сообщение BDE: ") +
                        e.text());
        stop_ = true;
        return false;
    }
}

// Works on PostgreSQL only, as it looks roles up in pg_roles. Whatever fails here is logged or
// passed over, and stop_ is left alone.
void TableBuilder::grantAll(const QString& role)
{
    // A role name cannot be bound as a parameter and is joined into the SQL text, so only plain
    // lower-case names pass. One character plus up to 62 more gives PostgreSQL's limit of 63.
    static const QRegularExpression validRole(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    const QString r = role.trimmed().toLower();
    if (!validRole.match(r).hasMatch()) {
        qWarning().noquote() << "Grants skipped: not a role name:" << role;
        return;
    }
    const QVariantMap p{{QStringLiteral("r"), r}};
    const QString exists = QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = :r");
    try {
        if (engine_.scalar(exists, p).toInt() == 0)
            engine_.tryExec(QStringLiteral("CREATE ROLE ") + r + QStringLiteral(" NOLOGIN"));
        // The role is looked up again instead of relying on the result of CREATE ROLE, so one that
        // appeared in the meantime by other means is accepted too.
        if (engine_.scalar(exists, p).toInt() == 0) {
            qWarning().noquote() << "Grants skipped: role" << r << "does not exist and cannot be created";
            return;
        }
    } catch (const DbError& e) {
        qWarning().noquote() << "Grants skipped:" << e.text();
        return;
    }
    // The results of the grants are not used, so a table that refuses its grant does not keep the
    // following ones from being tried.
    for (const TableDef& t : tables()) {
        status(QStringLiteral("Обновляется маска прав таблицы ") + nameOf(t));
        engine_.tryExec(QStringLiteral("GRANT ALL ON ") + nameOf(t) + QStringLiteral(" TO ") + r);
    }
}

} // namespace velaris::db
