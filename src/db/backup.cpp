#include "db/backup.h"

#include "db/batch_insert.h"
#include "db/bootstrap_tables.h"
#include "db/libpq.h"
#include "db/sqlite_native.h"
#include "platform/messages.h"
#include "platform/user_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QSet>
#include <QSqlError>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <memory>
#include <system_error>
#include <unistd.h>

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

// What a database lacks of a schema table ("нет таблицы", "нет поля X"), or nothing.
QString missingPart(Engine& database, const TableDef& table)
{
    const QString name = QString::fromLatin1(table.name);
    if (!database.tableExists(name))
        return QStringLiteral("нет таблицы ") + name;
    QSet<QString> present;
    for (const ColumnInfo& c : database.columns(name))
        present.insert(c.name.toLower());
    for (const ColumnDef& c : columnsOf(table.no))
        if (!present.contains(QString::fromLatin1(c.name).toLower()))
            return QStringLiteral("в таблице ") + name + QStringLiteral(" нет поля ") + QString::fromLatin1(c.name);
    return {};
}

// Tables added to the layout after backups were first made: an older backup has none
// of them, and the restore leaves them empty instead of refusing the backup.
bool addedAfterOlderBackups(const TableDef& table) { return qstrcmp(table.name, "OffWhs") == 0; }

// The tables a backup may lack that it does lack.
QSet<QString> absentLaterTables(Engine& archive)
{
    QSet<QString> absent;
    for (const TableDef& table : tables())
        if (addedAfterOlderBackups(table) && !archive.tableExists(QString::fromLatin1(table.name)))
            absent.insert(QString::fromLatin1(table.name));
    return absent;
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

// One field of a row in COPY's text format with its escapes undone into `out`.
void unescapeCopyField(const char* p, const char* end, QByteArray& out)
{
    out.clear();
    while (p < end) {
        if (*p != '\\' || p + 1 == end) {
            out += *p++;
            continue;
        }
        const char c = *++p;
        ++p;
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        default:
            out += c;
        }
    }
}

lite::TextRowInserter::Type archiveType(ColumnKind kind)
{
    using Type = lite::TextRowInserter::Type;
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::SmallInt:
        return Type::Integer;
    case ColumnKind::Number:
        return Type::Real;
    case ColumnKind::Blob:
        return Type::HexBlob;
    case ColumnKind::Char:
    case ColumnKind::DateTime:
        break;
    }
    return Type::Text;
}

// The server's rows of a table, as COPY reads them for the archive.
QString copySelect(const TableDef& table)
{
    QStringList exprs;
    for (const ColumnDef& c : columnsOf(table.no)) {
        const QString name = QString::fromLatin1(c.name);
        if (c.kind == ColumnKind::DateTime)
            exprs << QStringLiteral("to_char(") + name + QStringLiteral(", 'YYYY-MM-DD HH24:MI:SS.MS')");
        else if (c.kind == ColumnKind::Blob)
            exprs << QStringLiteral("encode(") + name + QStringLiteral(", 'hex')");
        else
            exprs << name;
    }
    return QStringLiteral("COPY (SELECT ") + exprs.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
           QString::fromLatin1(table.name) + QStringLiteral(") TO STDOUT");
}

// Streams one table of the server into the archive: COPY hands over row after row,
// each bound straight from its text into one prepared INSERT of the archive, so no
// table is ever held whole. Throws DbError.
qint64 copyServerTable(Engine& from, Engine& to, const TableDef& table, const BackupObserver& observer)
{
    PGconn* conn = pq::connectionOf(from.database());
    sqlite3* archive = lite::connectionOf(to.database());
    if (conn == nullptr || archive == nullptr)
        throw DbError(DbError::Kind::Connection, QStringLiteral("Нет подключения к базе данных"));
    const auto cols = columnsOf(table.no);
    std::vector<lite::TextRowInserter::Type> types;
    QStringList marks;
    for (const ColumnDef& c : cols) {
        types.push_back(archiveType(c.kind));
        marks << QStringLiteral("?");
    }
    lite::TextRowInserter insert(archive,
                                 QStringLiteral("INSERT INTO ") + QString::fromLatin1(table.name) +
                                     QStringLiteral(" (") + columnNames(table).join(QLatin1Char(',')) +
                                     QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                 std::move(types));
    lite::Failure refused;
    if (!insert.prepared(refused))
        throw DbError(DbError::Kind::Other, refused.text);
    qint64 rows = 0;
    bool failed = false;
    std::vector<lite::TextRowInserter::Field> fields(cols.size());
    std::vector<QByteArray> unescaped(cols.size());
    pq::Failure failure;
    const bool ok = pq::copyOut(
        conn, copySelect(table),
        [&](const char* line, int size) {
            const char* end = line + size;
            if (end > line && end[-1] == '\n')
                --end;
            const char* field = line;
            for (size_t i = 0; i < cols.size(); ++i) {
                const char* stop = std::find(field, end, '\t');
                if (stop - field == 2 && field[0] == '\\' && field[1] == 'N') {
                    fields[i] = {};
                } else if (std::find(field, stop, '\\') == stop) {
                    fields[i] = {field, stop - field};
                } else {
                    unescapeCopyField(field, stop, unescaped[i]);
                    fields[i] = {unescaped[i].constData(), unescaped[i].size()};
                }
                field = stop + 1;
            }
            if (!insert.insert(fields, refused)) {
                failed = true;
                return false;
            }
            if (++rows % 1000 == 0 && observer.rows)
                observer.rows(rows);
            return true;
        },
        failure);
    if (failed)
        throw DbError(DbError::Kind::Other, refused.text);
    if (!ok)
        throw DbError(DbError::Kind::Other, failure.text);
    if (observer.rows)
        observer.rows(rows);
    return rows;
}

// The archive holds the rows only: no index, not even the key's, which would make
// every row be written twice. The working tables' keys check the rows on restore.
void createArchiveTable(Engine& archive, const TableDef& table)
{
    QStringList parts;
    for (const ColumnDef& c : columnsOf(table.no))
        parts << QLatin1String(c.name) + QLatin1Char(' ') + archive.typeName(c.kind, c.size) +
                     (c.key ? QStringLiteral(" NOT NULL") : QString());
    archive.exec(QStringLiteral("CREATE TABLE ") + QLatin1String(table.name) + QStringLiteral(" (") +
                 parts.join(QLatin1Char(',')) + QLatin1Char(')'));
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
    QFile copy(localDatabaseFile(staging));
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        throw UserError(QStringLiteral("Не могу записать резервную копию в ") + copy.fileName());
    copy.close();
    // A journal left by the previous copy would be applied to the new file.
    removeFile(target + QStringLiteral("-wal"));
    removeFile(target + QStringLiteral("-shm"));
    std::error_code ec;
    std::filesystem::rename(localDatabaseFile(staging).toStdString(), target.toStdString(), ec);
    if (ec)
        throw UserError(QStringLiteral("Не могу записать резервную копию в ") + target + QStringLiteral(": ") +
                        QString::fromStdString(ec.message()));
}

// SQLite's online backup copies the working file page by page from one read
// snapshot; the copy is then checked table by table as the restore will check it.
BackupResult copyLocalDatabase(Engine& working, const QString& staging, const BackupObserver& observer)
{
    BackupResult result;
    report(observer.status, QStringLiteral("Копируется база данных"));
    sqlite3* source = lite::connectionOf(working.database());
    lite::Failure failure;
    // The copy holds password hashes: made here so that it is the owner's alone.
    QFile file(localDatabaseFile(staging));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw UserError(QStringLiteral("Не могу создать файл ") + file.fileName());
    file.close();
    if (source == nullptr || !lite::backupTo(source, file.fileName(), failure)) {
        qWarning("backup of the local database failed: %s", qPrintable(failure.text));
        result.failedTables << DatabaseFileName + QStringLiteral(" (") + failure.text + QLatin1Char(')');
        return result;
    }
    auto archive = openArchive(staging, OpenMode::Existing);
    // One self-contained file: no journal beside it to lose when it is moved.
    archive->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    const auto all = tables();
    int done = 0;
    for (const TableDef& table : all) {
        const QString name = QString::fromLatin1(table.name);
        report(observer.status, QStringLiteral("Проверяется таблица ") + name);
        const QString missing = missingPart(*archive, table);
        if (missing.isEmpty())
            ++result.tablesCopied;
        else
            result.failedTables << name + QStringLiteral(" (") + missing + QLatin1Char(')');
        if (observer.step)
            observer.step(++done, int(all.size()));
    }
    return result;
}

// Table after table from one snapshot of the server into a new archive file.
BackupResult copyServerDatabase(Engine& working, const QString& staging, const BackupObserver& observer)
{
    BackupResult result;
    auto archive = openArchive(staging, OpenMode::Create);
    archive->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // The new copy replaces the old only once complete, and is made durable then
    // (replaceArchive): no need to wait for the disk after every table.
    archive->exec(QStringLiteral("PRAGMA synchronous=OFF"));
    ReadSnapshot snapshot(working);
    const auto all = tables();
    int done = 0;
    for (const TableDef& table : all) {
        const QString name = QString::fromLatin1(table.name);
        report(observer.status, QStringLiteral("Копируется таблица ") + name);
        try {
            Transaction tx(*archive);
            createArchiveTable(*archive, table);
            snapshot.read([&] { copyServerTable(working, *archive, table, observer); });
            tx.commit();
            ++result.tablesCopied;
        } catch (const DbError& e) {
            qWarning("backup of %s failed: %s", table.name, qPrintable(e.text()));
            result.failedTables << name + QStringLiteral(" (") + e.text() + QLatin1Char(')');
        }
        if (observer.step)
            observer.step(++done, int(all.size()));
    }
    return result;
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

    const BackupResult result = working.driver() == Driver::Local ? copyLocalDatabase(working, staging, observer)
                                                                  : copyServerDatabase(working, staging, observer);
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
    const QSet<QString> absent = absentLaterTables(archive);
    for (const TableDef& table : tables()) {
        if (absent.contains(QString::fromLatin1(table.name)))
            continue;
        const QString missing = missingPart(archive, table);
        if (!missing.isEmpty())
            throw UserError(QStringLiteral("Резервная копия в ") + dir + QStringLiteral(" неполна: ") + missing);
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

namespace {

[[noreturn]] void restoreFailure(const TableDef& table, const QString& text)
{
    qWarning("restore of %s failed: %s", table.name, qPrintable(text));
    throw UserError(QStringLiteral("Не могу восстановить таблицу ") + QString::fromLatin1(table.name) +
                    QStringLiteral(": ") + text + QStringLiteral("\nДанные рабочей базы данных не изменены."));
}

// The archive's rows of a table streamed into the server by COPY, each value checked
// against its column first. Throws DbError.
qint64 copyIntoServer(Engine& archive, Engine& working, const TableDef& table, const BackupObserver& observer)
{
    PGconn* conn = pq::connectionOf(working.database());
    if (conn == nullptr)
        throw DbError(DbError::Kind::Connection, QStringLiteral("Нет подключения к базе данных"));
    const auto cols = columnsOf(table.no);
    const QString names = columnNames(table).join(QLatin1Char(','));
    const QString tableName = QString::fromLatin1(table.name);
    QSqlQuery source = archive.query(QStringLiteral("SELECT ") + names + QStringLiteral(" FROM ") + tableName);
    qint64 rows = 0;
    std::optional<DbError> refused;
    pq::Failure failure;
    const qint64 copied = pq::copyIn(
        conn, QStringLiteral("COPY ") + tableName + QStringLiteral(" (") + names + QStringLiteral(") FROM STDIN"),
        [&](QByteArray& buffer) {
            // A few hundred rows per call keep the buffer near its send size.
            for (int n = 0; n < 256; ++n) {
                if (!source.next())
                    return false;
                for (size_t i = 0; i < cols.size(); ++i) {
                    const QVariant v = source.value(int(i));
                    try {
                        checkArchiveValue(cols[i], v);
                    } catch (const DbError& e) {
                        refused = e;
                        return false;
                    }
                    if (i > 0)
                        buffer += '\t';
                    pq::appendCopyField(buffer, portable(v, cols[i].kind));
                }
                buffer += '\n';
                if (observer.rows && ++rows % 1000 == 0)
                    observer.rows(rows);
            }
            return true;
        },
        failure);
    if (refused)
        throw *refused; // the rows sent so far go with the transaction
    if (copied < 0)
        throw DbError(DbError::Kind::Other, failure.text);
    if (source.lastError().isValid())
        throw DbError(DbError::Kind::Other, source.lastError().text());
    if (observer.rows)
        observer.rows(copied);
    return copied;
}

RestoreResult restoreIntoServer(Engine& working, Engine& archive, const BackupObserver& observer)
{
    RestoreResult result;
    const QSet<QString> absent = absentLaterTables(archive);
    Transaction tx(working);
    const auto all = tables();
    for (const TableDef& table : all) {
        const QString name = QString::fromLatin1(table.name);
        report(observer.status, QStringLiteral("Копируется таблица ") + name);
        try {
            ensureWorkingTable(working, table);
            working.exec(QStringLiteral("DELETE FROM ") + name);
            if (!absent.contains(name))
                result.rows += copyIntoServer(archive, working, table, observer);
        } catch (const DbError& e) {
            restoreFailure(table, e.text());
        }
        ++result.tables;
        if (observer.step)
            observer.step(result.tables, int(all.size()));
    }
    tx.commit();
    return result;
}

const QString AttachedArchive = QStringLiteral("velaris_archive");

// The first value of an attached archive table that does not fit its column, as the
// restore's refusal says it, or nothing. One pass over the table in SQL, with the
// checks the server's copy makes value by value.
QString firstUnfitValue(Engine& working, const TableDef& table)
{
    QStringList cases;
    for (const ColumnDef& c : columnsOf(table.no)) {
        const QString n = QString::fromLatin1(c.name);
        const QString field = QStringLiteral("'поле ") + n + QStringLiteral(": ");
        if (c.key)
            cases << QStringLiteral("WHEN ") + n + QStringLiteral(" IS NULL THEN ") + field +
                         QStringLiteral("пустое значение в ключе'");
        QString bad;
        switch (c.kind) {
        case ColumnKind::Integer:
        case ColumnKind::SmallInt: {
            const IntegerRange r = integerRange(c.kind);
            bad = QStringLiteral("typeof(%1) <> 'integer' OR %1 < %2 OR %1 > %3").arg(n).arg(r.min).arg(r.max);
            break;
        }
        case ColumnKind::Number:
            bad = QStringLiteral("typeof(%1) NOT IN ('integer', 'real')").arg(n);
            break;
        case ColumnKind::Char:
            bad = QStringLiteral("length(%1) > %2").arg(n).arg(c.size);
            break;
        case ColumnKind::DateTime:
        case ColumnKind::Blob:
            break;
        }
        if (!bad.isEmpty())
            cases << QStringLiteral("WHEN ") + n + QStringLiteral(" IS NOT NULL AND (") + bad +
                         QStringLiteral(") THEN ") + field +
                         QStringLiteral("значение не подходит полю: ' || CAST(substr(") + n +
                         QStringLiteral(", 1, 40) AS TEXT)");
    }
    if (cases.isEmpty())
        return {};
    const QVariant found =
        working.scalar(QStringLiteral("SELECT bad FROM (SELECT CASE ") + cases.join(QLatin1Char(' ')) +
                       QStringLiteral(" END AS bad FROM ") + AttachedArchive + QLatin1Char('.') +
                       QString::fromLatin1(table.name) + QStringLiteral(") WHERE bad IS NOT NULL LIMIT 1"));
    return found.isValid() ? found.toString() : QString();
}

// The archive file attached to the working connection for as long as the restore runs.
class AttachedFile {
public:
    AttachedFile(Engine& engine, const QString& file) : engine_(engine)
    {
        engine.exec(QStringLiteral("ATTACH DATABASE :file AS ") + AttachedArchive, {{QStringLiteral("file"), file}});
    }
    ~AttachedFile()
    {
        try {
            engine_.exec(QStringLiteral("DETACH DATABASE ") + AttachedArchive);
        } catch (const DbError& e) {
            qWarning("detach of the archive failed: %s", qPrintable(e.text()));
        }
    }
    AttachedFile(const AttachedFile&) = delete;
    AttachedFile& operator=(const AttachedFile&) = delete;

private:
    Engine& engine_;
};

// SQLite into SQLite: the archive attached, checked and copied by INSERT … SELECT
// inside the engine, with timestamps brought to the data layer's text.
RestoreResult restoreIntoLocal(Engine& working, const QString& archiveFile, const QSet<QString>& absent,
                               const BackupObserver& observer)
{
    RestoreResult result;
    std::optional<AttachedFile> attached;
    try {
        attached.emplace(working, archiveFile);
    } catch (const DbError& e) {
        throw UserError(QStringLiteral("Не могу подключиться к архивной базе данных: ") + e.text());
    }
    Transaction tx(working);
    const auto all = tables();
    for (const TableDef& table : all) {
        const QString name = QString::fromLatin1(table.name);
        report(observer.status, QStringLiteral("Копируется таблица ") + name);
        try {
            if (absent.contains(name)) {
                ensureWorkingTable(working, table);
                working.exec(QStringLiteral("DELETE FROM ") + name);
                ++result.tables;
                continue;
            }
            const QString unfit = firstUnfitValue(working, table);
            if (!unfit.isEmpty())
                restoreFailure(table, unfit);
            ensureWorkingTable(working, table);
            working.exec(QStringLiteral("DELETE FROM ") + name);
            QStringList values;
            for (const ColumnDef& c : columnsOf(table.no)) {
                const QString n = QString::fromLatin1(c.name);
                values << (c.kind == ColumnKind::DateTime
                               ? QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN coalesce(strftime('%Y-%m-%d "
                                                "%H:%M:%f', %1), %1) ELSE %1 END")
                                     .arg(n)
                               : n);
            }
            const qint64 rows = working.exec(QStringLiteral("INSERT INTO main.") + name + QStringLiteral(" (") +
                                             columnNames(table).join(QLatin1Char(',')) + QStringLiteral(") SELECT ") +
                                             values.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                             AttachedArchive + QLatin1Char('.') + name);
            result.rows += rows;
            if (observer.rows)
                observer.rows(rows);
        } catch (const DbError& e) {
            restoreFailure(table, e.text());
        }
        ++result.tables;
        if (observer.step)
            observer.step(result.tables, int(all.size()));
    }
    tx.commit();
    return result;
}

} // namespace

RestoreResult restoreDatabase(Engine& working, const QString& archiveDir, const BackupObserver& observer)
{
    report(observer.status, QStringLiteral("Проверяется резервная копия ..."));
    auto archive = openCheckedArchive(working, archiveDir);
    if (working.driver() == Driver::Server)
        return restoreIntoServer(working, *archive, observer);
    const QSet<QString> absent = absentLaterTables(*archive);
    archive.reset();
    return restoreIntoLocal(working, localDatabaseFile(QDir::cleanPath(archiveDir)), absent, observer);
}

} // namespace velaris::db
