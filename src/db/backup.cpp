#include "db/backup.h"

#include "db/bootstrap_tables.h"
#include "platform/messages.h"
#include "platform/user_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QSet>
#include <QSqlError>
#include <filesystem>
#include <memory>
#include <system_error>

namespace velaris::db {

namespace {

const QString DatabaseFileName = QStringLiteral("WinData.db");
// Each run builds its new copy in a directory of its own, beside the previous copy,
// and moves it over that copy at the end; the lock file lets one run at a time do so.
const QString StagingPrefix = QStringLiteral(".velaris-backup-");
const QString LockFileName = QStringLiteral(".velaris-backup.lock");
const QString TimestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

void report(const std::function<void(const QString&)>& f, const QString& text)
{
    if (f)
        f(text);
}

QStringList columnNames(const TableDef& table)
{
    QStringList names;
    for (const ColumnDef& c : columnsOf(table.no))
        names << QString::fromLatin1(c.name);
    return names;
}

// A value read from one driver in the form the other driver stores: timestamps as
// the data layer's text on both drivers, so neither applies a time zone.
QVariant portable(const QVariant& value, ColumnKind kind)
{
    if (value.isNull())
        return QVariant();
    switch (kind) {
    case ColumnKind::DateTime: {
        QDateTime dt = value.typeId() == QMetaType::QDateTime
                           ? value.toDateTime()
                           : QDateTime::fromString(value.toString(), TimestampFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt.toString(TimestampFormat)) : value;
    }
    case ColumnKind::Blob:
        return value.toByteArray();
    case ColumnKind::Char:
        return value.toString();
    case ColumnKind::Integer:
    case ColumnKind::SmallInt:
        return value.toLongLong();
    case ColumnKind::Number:
        return value.toDouble();
    }
    return value;
}

// An archive is a plain SQLite file that keeps whatever was written into it: a value
// that does not fit its column's kind and size is refused, not stored. Throws DbError.
void checkArchiveValue(const ColumnDef& column, const QVariant& value)
{
    const QString where = QStringLiteral("поле ") + QString::fromLatin1(column.name) + QStringLiteral(": ");
    if (value.isNull()) {
        if (column.key)
            throw DbError(DbError::Kind::Other, where + QStringLiteral("пустое значение в ключе"));
        return;
    }
    bool ok = true;
    switch (column.kind) {
    case ColumnKind::Integer:
    case ColumnKind::SmallInt: {
        const QMetaType::Type type = QMetaType::Type(value.typeId());
        ok = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong ||
             type == QMetaType::UInt;
        ok = ok && integerRange(column.kind).contains(value.toLongLong());
        break;
    }
    case ColumnKind::Number:
        value.toDouble(&ok);
        ok = ok && value.typeId() != QMetaType::QString;
        break;
    case ColumnKind::Char:
        ok = value.toString().size() <= column.size;
        break;
    case ColumnKind::DateTime:
    case ColumnKind::Blob:
        break;
    }
    if (!ok)
        throw DbError(DbError::Kind::Other,
                      where + QStringLiteral("значение не подходит полю: ") + value.toString().left(40));
}

// Copies every row of `table` from one connection into the same (empty) table of the
// other, by the schema's columns, checking each value when `checkValues`. Throws DbError.
qint64 copyRows(Engine& from, Engine& to, const TableDef& table, const BackupObserver& observer,
                bool checkValues = false)
{
    const auto cols = columnsOf(table.no);
    const QStringList names = columnNames(table);
    const QString tableName = QString::fromLatin1(table.name);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");

    QSqlQuery source =
        from.query(QStringLiteral("SELECT ") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tableName);
    QSqlQuery insert(to.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO ") + tableName + QStringLiteral(" (") +
                        names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')')))
        throw DbError(DbError::Kind::Other, insert.lastError().text());
    qint64 rows = 0;
    while (source.next()) {
        for (int i = 0; i < names.size(); ++i) {
            if (checkValues)
                checkArchiveValue(cols[i], source.value(i));
            insert.bindValue(i, portable(source.value(i), cols[i].kind));
        }
        if (!insert.exec())
            throw DbError(DbError::Kind::Other, insert.lastError().text());
        ++rows;
        if (observer.rows && rows % 100 == 0)
            observer.rows(rows);
    }
    if (source.lastError().isValid())
        throw DbError(DbError::Kind::Other, source.lastError().text());
    if (observer.rows)
        observer.rows(rows);
    return rows;
}

// The archive holds the rows only; it needs no secondary indexes.
void createArchiveTable(Engine& archive, const TableDef& table)
{
    RecordingMessages quiet;
    archive.exec(TableBuilder(archive, quiet).createStatement(table));
}

// A working table that is missing altogether is made anew, as the bootstrap makes it.
void ensureWorkingTable(Engine& working, const TableDef& table)
{
    if (working.tableExists(QString::fromLatin1(table.name)))
        return;
    RecordingMessages quiet(false, false);
    if (!TableBuilder(working, quiet).create(table))
        throw DbError(DbError::Kind::Other, quiet.asked.join(QLatin1Char(' ')) + quiet.shown.join(QLatin1Char(' ')));
}

// The working tables are read from one snapshot, so rows that colleagues write during
// the backup never leave, say, an invoice without its products in the copy. Each
// table's read runs under a savepoint: a failed table must not spoil the snapshot
// for the tables after it.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Engine& engine) : engine_(engine)
    {
        if (engine.inTransaction())
            return; // the caller's transaction already gives one view
        try {
            engine.exec(engine.driver() == Driver::Server
                            ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                            : QStringLiteral("BEGIN DEFERRED"));
            active_ = true;
        } catch (const DbError& e) {
            qWarning("backup without a snapshot: %s", qPrintable(e.text()));
        }
    }
    ~ReadSnapshot()
    {
        if (active_)
            quietly(QStringLiteral("COMMIT"));
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    template <class F>
    void read(F&& f)
    {
        if (active_)
            engine_.exec(QStringLiteral("SAVEPOINT velaris_backup"));
        try {
            f();
        } catch (...) {
            if (active_)
                quietly(QStringLiteral("ROLLBACK TO SAVEPOINT velaris_backup"));
            throw;
        }
        if (active_)
            engine_.exec(QStringLiteral("RELEASE SAVEPOINT velaris_backup"));
    }

private:
    void quietly(const QString& sql)
    {
        try {
            engine_.exec(sql);
        } catch (const DbError& e) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(e.text()));
        }
    }

    Engine& engine_;
    bool active_ = false;
};

std::unique_ptr<Engine> openArchive(const QString& dir, OpenMode mode)
{
    ConnectionTarget target;
    target.driver = Driver::Local;
    target.path = dir;
    auto engine = std::make_unique<Engine>(target);
    try {
        engine->open(mode);
    } catch (const DbError& e) {
        qWarning("archive database %s: %s", qPrintable(dir), qPrintable(e.text()));
        throw UserError(QStringLiteral("Не могу подключиться к архивной базе данных"));
    }
    return engine;
}

// The path with every link resolved, also for a directory not made yet: its nearest
// existing parent is resolved and the rest appended.
QString resolvedPath(const QString& path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest);
}

// A copy written into the working database's own directory would replace the live
// file. A directory beside or below it (the usual "ARC" inside the database
// directory) holds its own WinData.db and is fine.
void requireSeparateDirectories(const Engine& working, const QString& archiveDir)
{
    if (working.driver() != Driver::Local)
        return;
    if (resolvedPath(archiveDir) == resolvedPath(working.target().path))
        throw UserError(QStringLiteral("Директорий архивации ") + archiveDir +
                        QStringLiteral(" совпадает с директорием базы данных: резервная копия заменила бы "
                                       "рабочую базу данных. Выберите другой директорий."));
}

QString requireArchiveDir(const Engine& working, const QString& archiveDir)
{
    if (archiveDir.trimmed().isEmpty())
        throw UserError(QStringLiteral("Не задан директорий архивации"));
    requireSeparateDirectories(working, archiveDir);
    return QDir::cleanPath(archiveDir);
}

// Directories left by runs that were killed; only called while holding the lock.
void removeStaleStaging(const QString& dir)
{
    for (const QString& name :
         QDir(dir).entryList({StagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(QDir(dir).filePath(name)).removeRecursively();
}

void removeFile(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qWarning("cannot remove %s", qPrintable(path));
}

// Moves the finished copy over the previous one. rename() replaces the target in one
// step, so the archive always holds either the old or the new copy.
void replaceArchive(const QString& staging, const QString& dir)
{
    const QString target = localDatabaseFile(dir);
    // A journal left by the previous copy would be applied to the new file.
    removeFile(target + QStringLiteral("-wal"));
    removeFile(target + QStringLiteral("-shm"));
    std::error_code ec;
    std::filesystem::rename(localDatabaseFile(staging).toStdString(), target.toStdString(), ec);
    if (ec)
        throw UserError(QStringLiteral("Не могу записать резервную копию в ") + target + QStringLiteral(": ") +
                        QString::fromStdString(ec.message()));
}

} // namespace

QVariant portableValue(const QVariant& value, ColumnKind kind) { return portable(value, kind); }

QString localDatabaseFile(const QString& dir) { return QDir(dir).filePath(DatabaseFileName); }

BackupResult backupDatabase(Engine& working, const QString& archiveDir, const BackupObserver& observer)
{
    const QString dir = requireArchiveDir(working, archiveDir);
    if (!QDir().mkpath(dir))
        throw UserError(QStringLiteral("Не могу создать директорий ") + archiveDir);
    QLockFile lock(QDir(dir).filePath(LockFileName));
    if (!lock.tryLock(0))
        throw UserError(lock.error() == QLockFile::LockFailedError
                            ? QStringLiteral("В директорий ") + dir +
                                  QStringLiteral(" уже создается резервная копия другой программой. "
                                                 "Повторите, когда она закончит.")
                            : QStringLiteral("Не могу записать в директорий ") + dir);
    removeStaleStaging(dir);
    QTemporaryDir stagingDir(QDir(dir).filePath(StagingPrefix + QStringLiteral("XXXXXX")));
    if (!stagingDir.isValid())
        throw UserError(QStringLiteral("Не могу создать директорий в ") + dir);
    const QString staging = stagingDir.path();

    BackupResult result;
    {
        auto archive = openArchive(staging, OpenMode::Create);
        // One self-contained file: no journal beside it to lose when it is moved.
        archive->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        ReadSnapshot snapshot(working);
        const auto all = tables();
        int done = 0;
        for (const TableDef& table : all) {
            const QString name = QString::fromLatin1(table.name);
            report(observer.status, QStringLiteral("Копируется таблица ") + name);
            try {
                Transaction tx(*archive);
                createArchiveTable(*archive, table);
                snapshot.read([&] { copyRows(working, *archive, table, observer); });
                tx.commit();
                ++result.tablesCopied;
            } catch (const DbError& e) {
                qWarning("backup of %s failed: %s", table.name, qPrintable(e.text()));
                result.failedTables << name + QStringLiteral(" (") + e.text() + QLatin1Char(')');
            }
            if (observer.step)
                observer.step(++done, int(all.size()));
        }
    }
    if (result.complete())
        replaceArchive(staging, dir);
    return result;
}

QString backupReport(const BackupResult& result)
{
    if (result.complete())
        return QStringLiteral("Копирование завершено. Скопировано ") + QString::number(result.tablesCopied) +
               QStringLiteral(" таблиц.");
    return QStringLiteral("Резервная копия не создана: не скопированы таблицы ") +
           result.failedTables.join(QStringLiteral(", ")) + QStringLiteral(". Прежняя резервная копия сохранена.");
}

namespace {

void checkOpenArchive(Engine& archive, const QString& dir)
{
    for (const TableDef& table : tables()) {
        const QString name = QString::fromLatin1(table.name);
        if (!archive.tableExists(name))
            throw UserError(QStringLiteral("Резервная копия в ") + dir + QStringLiteral(" неполна: нет таблицы ") +
                            name);
        QSet<QString> present;
        for (const ColumnInfo& c : archive.columns(name))
            present.insert(c.name.toLower());
        for (const ColumnDef& c : columnsOf(table.no)) {
            if (!present.contains(QString::fromLatin1(c.name).toLower()))
                throw UserError(QStringLiteral("Резервная копия в ") + dir + QStringLiteral(" неполна: в таблице ") +
                                name + QStringLiteral(" нет поля ") + QString::fromLatin1(c.name));
        }
    }
    const QVariant version = archive.scalar(QStringLiteral("SELECT INIInt FROM SysIni WHERE INIItem = :INIItem"),
                                            {{QStringLiteral("INIItem"), QStringLiteral("Версия")}});
    if (!version.isValid() || version.toInt() != SchemaVersion)
        throw UserError(QStringLiteral("Резервная копия в ") + dir + QStringLiteral(" имеет версию ") +
                        (version.isValid() ? version.toString() : QStringLiteral("0")) +
                        QStringLiteral(", программа принимает только версию ") + QString::number(SchemaVersion));
}

std::unique_ptr<Engine> openCheckedArchive(const Engine& working, const QString& archiveDir)
{
    const QString dir = requireArchiveDir(working, archiveDir);
    // Opening a missing file would create an empty database in the wrong place.
    if (!QFileInfo(localDatabaseFile(dir)).isFile())
        throw UserError(QStringLiteral("В директории ") + dir + QStringLiteral(" нет резервной копии базы данных"));
    // Read only: the restore must not change the archive it reads, nor need to.
    auto archive = openArchive(dir, OpenMode::ReadOnly);
    try {
        checkOpenArchive(*archive, dir);
    } catch (const DbError& e) {
        throw UserError(QStringLiteral("Резервная копия в ") + dir + QStringLiteral(" не читается: ") + e.text());
    }
    return archive;
}

} // namespace

void checkArchive(const Engine& working, const QString& archiveDir) { openCheckedArchive(working, archiveDir); }

RestoreResult restoreDatabase(Engine& working, const QString& archiveDir, const BackupObserver& observer)
{
    report(observer.status, QStringLiteral("Проверяется резервная копия ..."));
    auto archive = openCheckedArchive(working, archiveDir);

    RestoreResult result;
    Transaction tx(working);
    const auto all = tables();
    for (const TableDef& table : all) {
        const QString name = QString::fromLatin1(table.name);
        report(observer.status, QStringLiteral("Копируется таблица ") + name);
        try {
            ensureWorkingTable(working, table);
            working.exec(QStringLiteral("DELETE FROM ") + name);
            result.rows += copyRows(*archive, working, table, observer, true);
        } catch (const DbError& e) {
            qWarning("restore of %s failed: %s", table.name, qPrintable(e.text()));
            throw UserError(QStringLiteral("Не могу восстановить таблицу ") + name + QStringLiteral(": ") + e.text() +
                            QStringLiteral("\nДанные рабочей базы данных не изменены."));
        }
        ++result.tables;
        if (observer.step)
            observer.step(result.tables, int(all.size()));
    }
    tx.commit();
    return result;
}

} // namespace velaris::db
