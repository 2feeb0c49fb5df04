// The engine layer over Qt's SQLite and PostgreSQL drivers: connection, statements,
// catalogue reads and write transactions.
#include "db/engine.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>
#include <initializer_list>
#include <QtDebug>

namespace velaris::db {

namespace {

// Fixed width with the largest unit first, so stored texts sort in time order, for example
// 2024-03-05 14:07:09.250.
const QString TimestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Names reach SQL text only from the schema constants and the engine's catalogue;
// anything else is refused before it can become part of a statement.
void checkName(const QString& name)
{
    // One letter or underscore and up to 62 more characters make 63, PostgreSQL's limit for an
    // identifier. Names need this check because SQL has no placeholder for them: they are pasted
    // into the text unquoted.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!valid.match(name).hasMatch())
        throw DbError(DbError::Kind::Other, QStringLiteral("Недопустимое имя объекта базы данных: ") + name);
}

// Dates travel as text in local time, so both engines get the same form: the day 5 March 2024
// becomes 2024-03-05 00:00:00.000. An invalid date or time becomes a null of string type. Other
// types pass unchanged.
QVariant bindable(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toLocalTime().toString(TimestampFormat))
                                        : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().startOfDay().toString(TimestampFormat))
                                    : QVariant(QMetaType(QMetaType::QString));
    default:
        return v;
    }
}

// The statement's first word: "INSERT", "CREATE", ...
QStringView leadingVerb(const QString& sql)
{
    // Opening brackets are skipped along with spaces, so "(SELECT ..." yields SELECT. The result
    // is a view into `sql` and must not outlive it.
    qsizetype i = 0;
    while (i < sql.size() && (sql.at(i).isSpace() || sql.at(i) == QLatin1Char('(')))
        ++i;
    qsizetype end = i;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    return QStringView(sql).mid(i, end - i);
}

bool verbIsOneOf(const QString& sql, std::initializer_list<const char*> verbs)
{
    const QStringView head = leadingVerb(sql);
    for (const char* verb : verbs)
        if (head.compare(QLatin1String(verb), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only these statements change rows; Qt's SQLite driver reports the count of the
// last such statement for any other one.
bool changesRows(const QString& sql) { return verbIsOneOf(sql, {"INSERT", "UPDATE", "DELETE", "REPLACE"}); }

// A changed table may change what a kept statement returns (PostgreSQL refuses to run
// a prepared SELECT whose columns changed type), so the kept ones go.
bool changesSchema(const QString& sql) { return verbIsOneOf(sql, {"CREATE", "DROP", "ALTER", "ATTACH", "DETACH"}); }

// Enough for every statement text of the program; only generated texts could pass it.
constexpr size_t MaxCachedStatements = 256;

// Takes the first number after the bracket: VARCHAR(40) gives 40, TEXT gives 0, which fitValue()
// reads as no limit.
int sizeIn(const QString& type)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Maps a declared type back to its kind; `native` tells whether it is exactly the
// type this driver writes.
void classify(Driver driver, const QString& declared, ColumnInfo& c)
{
    // PostgreSQL's format_type answers in lower case, hence the upper-casing: "character
    // varying(40)" becomes a native Char of size 40. The names compared below must therefore be
    // written in capitals.
    const QString t = declared.trimmed().toUpper();
    const bool local = driver == Driver::Local;
    c.size = 0;
    auto set = [&](ColumnKind kind, bool native) {
        c.kind = kind;
        c.native = native;
    };
    // The longer spellings come first where prefixes overlap: CHARACTER VARYING must be tested
    // before CHAR, which would match it too and mark it as not native. A type no branch knows ends
    // as a Blob that is not native.
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("INT4"))
        set(ColumnKind::Integer, t == QLatin1String("INTEGER"));
    else if (t == QLatin1String("BIGINT") || t == QLatin1String("INT8"))
        set(ColumnKind::Integer, false);
    else if (t == QLatin1String("SMALLINT") || t == QLatin1String("INT2"))
        set(ColumnKind::SmallInt, t == QLatin1String("SMALLINT"));
    else if (t == QLatin1String("REAL") || t == QLatin1String("DOUBLE PRECISION") || t == QLatin1String("DOUBLE") ||
             t == QLatin1String("FLOAT") || t.startsWith(QLatin1String("NUMERIC")) ||
             t.startsWith(QLatin1String("DECIMAL")))
        set(ColumnKind::Number, local ? t == QLatin1String("REAL") : t == QLatin1String("DOUBLE PRECISION"));
    else if (t.startsWith(QLatin1String("VARCHAR")) || t.startsWith(QLatin1String("CHARACTER VARYING"))) {
        set(ColumnKind::Char, true);
        c.size = sizeIn(t);
    } else if (t.startsWith(QLatin1String("CHAR")) || t == QLatin1String("TEXT") ||
               t.startsWith(QLatin1String("NCHAR"))) {
        set(ColumnKind::Char, false);
        c.size = sizeIn(t);
    } else if (t.startsWith(QLatin1String("BLOB")) || t == QLatin1String("BYTEA") || t.isEmpty())
        set(ColumnKind::Blob, local ? t == QLatin1String("BLOB") : t == QLatin1String("BYTEA"));
    else if (t.startsWith(QLatin1String("TIMESTAMP")) || t == QLatin1String("DATE") ||
             t.startsWith(QLatin1String("DATETIME")))
        set(ColumnKind::DateTime,
            local ? t == QLatin1String("TIMESTAMP")
                  : t == QLatin1String("TIMESTAMP(3) WITHOUT TIME ZONE") || t == QLatin1String("TIMESTAMP(3)"));
    else
        set(ColumnKind::Blob, false);
}

// Part of each connection's name. Qt keeps connections in one registry for the whole process, so
// two engines must not share a name; atomic because engines may be made on different threads.
QAtomicInt connectionCounter;
// The sum over all engines of the process, while roundTrips_ counts for one engine.
QAtomicInteger<qint64> allRoundTrips;

} // namespace

// --- ConnectionTarget

QString ConnectionTarget::host() const
{
    QString hp = path.section(QLatin1Char('/'), 0, 0);
    return hp.section(QLatin1Char(':'), 0, 0);
}

// A server path has the form host:port/database, so db1:5433/shop gives port 5433. A port that is
// absent or not a number falls back to 5432, PostgreSQL's default.
int ConnectionTarget::port() const
{
    QString hp = path.section(QLatin1Char('/'), 0, 0);
    bool ok = false;
    int p = hp.section(QLatin1Char(':'), 1, 1).toInt(&ok);
    return ok ? p : 5432;
}

QString ConnectionTarget::databaseName() const { return path.section(QLatin1Char('/'), 1); }

// Only the two URL prefixes select the server; any other text is taken as a directory, and whether
// it exists is not known before open(). The URL is flattened into the form host() and port() split
// again: host db1 with database shop and no port becomes db1:5432/shop, the slash coming from the
// URL's own path.
ConnectionTarget ConnectionTarget::parse(const QString& dirOrUrl)
{
    ConnectionTarget t;
    if (dirOrUrl.startsWith(QLatin1String("postgresql://")) || dirOrUrl.startsWith(QLatin1String("postgres://"))) {
        QUrl url(dirOrUrl);
        t.driver = Driver::Server;
        t.user = url.userName();
        t.password = url.password();
        t.path = url.host() + QLatin1Char(':') + QString::number(url.port(5432)) + url.path();
        return t;
    }
    t.driver = Driver::Local;
    t.path = dirOrUrl;
    return t;
}

// --- DbError

DbError::DbError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), kind_(kind), text_(text) {}

// --- Engine

Engine::Engine(const ConnectionTarget& target)
    : target_(target), connectionName_(QStringLiteral("velaris-%1-%2")
                                           .arg(connectionCounter.fetchAndAddRelaxed(1))
                                           .arg(QUuid::createUuid().toString(QUuid::Id128)))
{
}

Engine::~Engine() { close(); }

// Fetches the handle by name on each call instead of keeping it in a member, because a connection
// can be removed cleanly only when no handle to it is left. The `false` keeps Qt from opening the
// connection as a side effect.
QSqlDatabase Engine::database() const { return QSqlDatabase::database(connectionName_, false); }

bool Engine::isOpen() const { return QSqlDatabase::contains(connectionName_) && database().isOpen(); }

// Looks at the file before SQLite does: SQLite would turn an empty or foreign file
// into a database of its own on the first write, and create a missing one.
void Engine::checkLocalFile(OpenMode mode) const
{
    if (target_.path.isEmpty() || !QDir(target_.path).exists())
        throw DbError(DbError::Kind::Connection, QStringLiteral("Не найден директорий ") + target_.path);
    const QString path = QDir(target_.path).filePath(QStringLiteral("WinData.db"));
    QFile file(path);
    if (!file.exists()) {
        // NewOnly makes this fail if another process created the file since the check above,
        // rather than truncating that file.
        if (mode == OpenMode::Create) {
            // Made here so that it is the owner's alone; SQLite gives its journals the same mode.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw DbError(DbError::Kind::Connection, QStringLiteral("Не могу создать файл ") + path);
            return;
        }
        throw DbError(DbError::Kind::Connection, QStringLiteral("Не найдена база данных ") + path);
    }
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Connection, QStringLiteral("Не могу прочитать файл ") + path);
    const QByteArray head = file.read(16);
    if (head.isEmpty() && mode == OpenMode::Create)
        return; // made by a run that stopped before its first write
    // The length is given because the signature ends in a zero byte that counts as its 16th; a
    // literal without it would stop at 15. A file shorter than 16 bytes fails the comparison as
    // well.
    if (head != QByteArray("SQLite format 3\0", 16))
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("Файл ") + path + QStringLiteral(" не является базой данных Velaris"));
}

void Engine::open(OpenMode mode)
{
    // Opening again starts afresh: kept statements and the old connection go first, so the same
    // name can be registered once more.
    close();
    mode_ = mode;
    QSqlDatabase db;
    if (target_.driver == Driver::Local) {
        // Throws before addDatabase(), so a refused file leaves no registered connection behind.
        checkLocalFile(mode);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(QDir(target_.path).filePath(QStringLiteral("WinData.db")));
        // A statement that meets another process's lock waits up to 10000 ms before it fails as
        // busy.
        db.setConnectOptions(mode == OpenMode::ReadOnly
                                 ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db.setHostName(target_.host());
        db.setPort(target_.port());
        db.setDatabaseName(target_.databaseName());
        db.setUserName(target_.user);
        db.setPassword(target_.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db.open()) {
        // The error is copied before the handle is reset, because the handle owns it. The reset in
        // turn must come before removeDatabase(), which warns about a connection still in use.
        DbError e(DbError::Kind::Connection,
                  db.lastError().databaseText().isEmpty() ? db.lastError().text() : db.lastError().databaseText());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw e;
    }
    db = QSqlDatabase(); // close() below must find no handle still in use
    try {
        // A valid SQLite file may still belong to another program, so the table SysIni serves as
        // proof. Create skips the test, since a new database has no tables yet. A failure here or
        // in the settings below closes the connection again.
        if (mode != OpenMode::Create && target_.driver == Driver::Local && !tableExists(QStringLiteral("SysIni")))
            throw DbError(DbError::Kind::Connection, QStringLiteral("Файл ") + database().databaseName() +
                                                         QStringLiteral(" не является базой данных Velaris"));
        if (target_.driver == Driver::Local) {
            // WAL lets readers of other processes work during a write; NORMAL sync is
            // safe with WAL (a power cut may lose only the last commits, never corrupt).
            if (mode != OpenMode::ReadOnly)
                raw(QStringLiteral("PRAGMA journal_mode=WAL"));
            raw(QStringLiteral("PRAGMA synchronous=NORMAL"));
        } else {
            raw(QStringLiteral("SET client_min_messages TO warning"));
            // Holds for every later transaction of the session, so the server itself refuses
            // writes; for SQLite the connect option above does the same.
            if (mode == OpenMode::ReadOnly)
                raw(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        }
    } catch (const DbError&) {
        close();
        throw;
    }
    depth_ = 0;
}

void Engine::close()
{
    // The kept queries belong to this connection and must be destroyed before it is removed. The
    // block below ends the life of the local handle for the same reason.
    clearCache();
    if (!QSqlDatabase::contains(connectionName_))
        return;
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    depth_ = 0;
}

// Turns the driver's error into a DbError whose kind callers can act on. It must run before
// another statement replaces the error.
DbError Engine::errorOf(const QSqlError& error) const
{
    const QString code = error.nativeErrorCode();
    // The engine's own message, without PostgreSQL's "ERROR:" prefix and query excerpt.
    QString text = error.databaseText().trimmed().section(QLatin1Char('\n'), 0, 0);
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    auto kind = DbError::Kind::Other;
    if (target_.driver == Driver::Local) {
        bool ok = false;
        const int c = code.toInt(&ok);
        // SQLite may report an extended code with the primary one in its low byte: 2067 (unique)
        // and 1555 (primary key) both give 19. A missing table has no code of its own, so it is
        // told by the message.
        if (ok && (c & 0xff) == 19) // SQLITE_CONSTRAINT
            kind = DbError::Kind::KeyViolation;
        else if (text.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            kind = DbError::Kind::TableAbsent;
    } else {
        // These are SQLSTATE codes: 23505 is a unique violation, 42P01 an undefined table, and
        // class 08 covers connection errors. A connection found closed counts as a connection
        // error whatever the code.
        if (code == QLatin1String("23505"))
            kind = DbError::Kind::KeyViolation;
        else if (code == QLatin1String("42P01"))
            kind = DbError::Kind::TableAbsent;
        else if (code.startsWith(QLatin1String("08")) || !database().isOpen())
            kind = DbError::Kind::Connection;
    }
    return DbError(kind, text);
}

void Engine::counted(int statements)
{
    roundTrips_ += statements;
    allRoundTrips.fetchAndAddRelaxed(statements);
}

qint64 Engine::totalRoundTrips() { return allRoundTrips.loadRelaxed(); }

void Engine::clearCache() { cache_.clear(); }

// Runs transaction control and session settings directly, past the statement cache and the open
// check. It does not clear the cache, so schema changes belong in exec() instead.
void Engine::raw(const QString& sql)
{
    counted(1);
    QSqlQuery q(database());
    if (!q.exec(sql))
        throw errorOf(q.lastError());
}

// A kept statement for `sql`, prepared on first use. On PostgreSQL Qt's driver sends
// PREPARE here and DEALLOCATE when the query goes; both are counted now.
QSqlQuery& Engine::cached(const QString& sql, const QVariantMap& params)
{
    // The keys of a QVariantMap come sorted, so the order in which a caller lists the parameters
    // makes no difference. The same text with another set of names is prepared anew.
    const QStringList names = params.keys();
    if (auto it = cache_.find(sql); it != cache_.end()) {
        if (it->second.names == names)
            return it->second.query;
        cache_.erase(it);
    }
    // At the limit the whole cache goes, not just its oldest entry. A reference returned earlier
    // would then dangle, so a caller must be done with it before running another statement.
    if (cache_.size() >= MaxCachedStatements)
        clearCache();
    // A server statement costs three round trips on its first use, two counted here for PREPARE
    // and DEALLOCATE and one in bindAndRun() for the run; each repeat costs one.
    const bool server = target_.driver == Driver::Server;
    QSqlQuery q(database());
    q.setForwardOnly(!server);
    if (server)
        counted(1);
    if (!q.prepare(sql))
        throw errorOf(q.lastError());
    if (server)
        counted(1);
    // Stored only after a successful prepare, so a failed statement leaves nothing in the cache.
    return cache_.emplace(sql, CachedStatement{std::move(q), names}).first->second.query;
}

void Engine::bindAndRun(QSqlQuery& q, const QVariantMap& params)
{
    // Callers give parameter names without the colon the SQL text has; it is added here. Each
    // value passes bindable(), so date values reach both engines as text.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
    counted(1);
    if (!q.exec())
        throw errorOf(q.lastError());
}

void Engine::requireOpen(const QString& sql)
{
    // Checked before the cache is touched: a kept query needs a live connection. For a schema
    // statement the cache is emptied before it runs, so it is empty even if the statement then
    // fails.
    if (!isOpen())
        throw DbError(DbError::Kind::Connection, QStringLiteral("Нет подключения к базе данных"));
    if (changesSchema(sql))
        clearCache();
}

QSqlQuery Engine::run(const QString& sql, const QVariantMap& params)
{
    requireOpen(sql);
    const bool server = target_.driver == Driver::Server;
    QSqlQuery q(database());
    // Forward-only on PostgreSQL streams rows one by one, and any other statement run
    // while the caller reads them would lose the rest; SQLite has no such limit.
    q.setForwardOnly(!server);
    // Without parameters there is nothing to prepare, so the statement goes out in one round trip
    // instead of three.
    if (params.isEmpty()) {
        counted(1);
        if (!q.exec(sql))
            throw errorOf(q.lastError());
        return q;
    }
    // PREPARE, then EXECUTE, then DEALLOCATE when the caller drops the query.
    if (server)
        counted(1);
    if (!q.prepare(sql))
        throw errorOf(q.lastError());
    if (server)
        counted(1);
    bindAndRun(q, params);
    return q;
}

// Runs `sql` on its kept statement (a statement without parameters needs none) and
// hands it to `read`, which must take what it needs before the statement is reset.
template <typename Read>
auto Engine::runKept(const QString& sql, const QVariantMap& params, Read read)
{
    // Here the query is local and dies on return, so `read` must hand back a value of its own,
    // never something that refers to the query.
    if (params.isEmpty()) {
        QSqlQuery q = run(sql, params);
        return read(q);
    }
    requireOpen(sql);
    QSqlQuery& q = cached(sql, params);
    bindAndRun(q, params);
    // The result is taken first because finish() discards the current row. finish() keeps the
    // statement prepared but ends the read, so an idle kept statement does not hold a lock on a
    // SQLite database.
    auto result = read(q);
    q.finish();
    return result;
}

int Engine::execute(const QString& sql, const QVariantMap& params)
{
    // Qt reports -1 when the number of rows is unknown, which becomes 0. Callers such as
    // deleteProduct() test the result with `> 0`.
    return runKept(sql, params,
                   [&sql](QSqlQuery& q) { return changesRows(sql) ? std::max(0, q.numRowsAffected()) : 0; });
}

int Engine::exec(const QString& sql, const QVariantMap& params) { return execute(sql, params); }

int Engine::tolerantExec(const QString& sql, const QVariantMap& params)
{
    // SQLite keeps a failure to its statement by itself.
    if (target_.driver == Driver::Local || depth_ == 0)
        return execute(sql, params);
    // After an error PostgreSQL refuses everything in a transaction until it is rolled back. The
    // savepoint limits that to this one statement. Its name can be fixed, because it is released
    // before the function returns.
    raw(QStringLiteral("SAVEPOINT velaris_statement"));
    try {
        const int rows = execute(sql, params);
        raw(QStringLiteral("RELEASE SAVEPOINT velaris_statement"));
        return rows;
    } catch (const DbError&) {
        // ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE must follow. A
        // failure of this cleanup is swallowed so that the caller sees the statement's own error,
        // rethrown below.
        try {
            raw(QStringLiteral("ROLLBACK TO SAVEPOINT velaris_statement"));
            raw(QStringLiteral("RELEASE SAVEPOINT velaris_statement"));
        } catch (const DbError&) {
        }
        throw;
    }
}

// A result of 0 can mean a failure as well as no changed rows, so this suits only statements whose
// outcome does not matter. Errors other than DbError still pass through.
int Engine::tryExec(const QString& sql, const QVariantMap& params)
{
    try {
        return tolerantExec(sql, params);
    } catch (const DbError& e) {
        qWarning().noquote() << "Statement failed (ignored):" << sql.left(60) << "-" << e.text();
        return 0;
    }
}

QSqlQuery Engine::query(const QString& sql, const QVariantMap& params) { return run(sql, params); }

QVariant Engine::scalar(const QString& sql, const QVariantMap& params)
{
    // No row gives an invalid QVariant and a NULL value gives a null one; toInt() turns both into
    // 0, which the count checks rely on.
    return runKept(sql, params, [](QSqlQuery& q) { return q.next() ? q.value(0) : QVariant(); });
}

// --- Catalogue

QStringList Engine::tableNames()
{
    // The underscore is a wildcard in LIKE, hence the escape: without it a table whose name merely
    // has some character in that place would be hidden too. On the server 'r' and 'p' are ordinary
    // and partitioned tables.
    QSqlQuery q = query(target_.driver == Driver::Local
                            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                             "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                            : QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                             "n.oid=c.relnamespace WHERE n.nspname=current_schema() AND c.relkind "
                                             "IN ('r','p') ORDER BY c.relname"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

namespace {
// The name is lowered because PostgreSQL folds unquoted names: Ords is stored as ords. For an
// absent table the subquery is NULL, no comparison with it holds, and the callers get no rows
// instead of an error.
const QString PgTableOid = QStringLiteral(
    "(SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname=current_schema() "
    "AND c.relkind IN ('r','p') AND c.relname=lower(:t))");
}

// SQLite keeps the name as it was written but treats it without regard to case, so the comparison
// does the same.
bool Engine::tableExists(const QString& table)
{
    if (target_.driver == Driver::Local)
        return scalar(
                   QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=:t COLLATE NOCASE"),
                   {{QStringLiteral("t"), table}})
                   .toInt() > 0;
    return scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE oid=") + PgTableOid,
                  {{QStringLiteral("t"), table}})
               .toInt() > 0;
}

// Positive attnum values leave out PostgreSQL's system columns; dropped columns stay in the
// catalogue and must be filtered out by their flag. An absent table gives an empty list on both
// engines. Order is that of the table itself.
std::vector<ColumnInfo> Engine::columns(const QString& table)
{
    QSqlQuery q = query(target_.driver == Driver::Local
                            ? QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(:t) ORDER BY cid")
                            : QStringLiteral("SELECT attname, format_type(atttypid, atttypmod), attnotnull FROM "
                                             "pg_attribute WHERE attnum > 0 AND NOT attisdropped AND attrelid=") +
                                  PgTableOid + QStringLiteral(" ORDER BY attnum"),
                        {{QStringLiteral("t"), table}});
    std::vector<ColumnInfo> list;
    while (q.next()) {
        ColumnInfo c;
        c.name = q.value(0).toString();
        c.declaredType = q.value(1).toString();
        c.notNull = q.value(2).toBool();
        classify(target_.driver, c.declaredType, c);
        list.push_back(c);
    }
    return list;
}

std::vector<IndexInfo> Engine::indexes(const QString& table)
{
    const QVariantMap t{{QStringLiteral("t"), table}};
    std::vector<IndexInfo> list;
    if (target_.driver == Driver::Local) {
        // The primary key of a rowid table has no index entry of its own: its columns
        // come from the pk positions of table_info.
        IndexInfo primary;
        // The placeholder name stays only when SQLite reports no index of origin "pk", as for an
        // INTEGER PRIMARY KEY; otherwise the loop over the index list puts in the real one.
        // Without key columns no primary entry is listed.
        primary.primary = true;
        primary.name = QStringLiteral("PRIMARY");
        QSqlQuery pk = query(QStringLiteral("SELECT name FROM pragma_table_info(:t) WHERE pk > 0 ORDER BY pk"), t);
        while (pk.next())
            primary.columns << pk.value(0).toString();
        QStringList secondary;
        QSqlQuery il = query(QStringLiteral("SELECT name, origin FROM pragma_index_list(:t) ORDER BY name"), t);
        while (il.next()) {
            if (il.value(1).toString() == QLatin1String("pk"))
                primary.name = il.value(0).toString();
            else
                secondary << il.value(0).toString();
        }
        if (!primary.columns.isEmpty())
            list.push_back(primary);
        for (const QString& name : secondary) {
            IndexInfo info;
            info.name = name;
            QSqlQuery ii = query(QStringLiteral("SELECT name FROM pragma_index_info(:i) ORDER BY seqno"),
                                 {{QStringLiteral("i"), name}});
            while (ii.next())
                info.columns << ii.value(0).toString();
            list.push_back(info);
        }
        return list;
    }
    // unnest WITH ORDINALITY numbers the key columns, so their order within the index survives the
    // join; the order matters, since (A, B) and (B, A) are different indexes. The primary key
    // sorts first, as in the SQLite branch.
    QSqlQuery q = query(QStringLiteral("SELECT ic.relname, x.indisprimary, a.attname FROM pg_index x "
                                       "JOIN pg_class ic ON ic.oid = x.indexrelid "
                                       "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
                                       "JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum "
                                       "WHERE x.indrelid = ") +
                            PgTableOid + QStringLiteral(" ORDER BY x.indisprimary DESC, ic.relname, k.ord"),
                        t);
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Each row is one column of one index, and the ORDER BY keeps the rows of an index
        // together. Two rows of one index with columns A and B thus become one entry holding A, B.
        if (list.empty() || list.back().name != name) {
            IndexInfo info;
            info.name = name;
            info.primary = q.value(1).toBool();
            list.push_back(info);
        }
        list.back().columns << q.value(2).toString();
    }
    return list;
}

// The spelling under which tableNames() lists the table, for comparing a schema name with the
// catalogue.
QString Engine::catalogName(const QString& table) const
{
    return target_.driver == Driver::Server ? table.toLower() : table;
}

int Engine::rowCount(const QString& table)
{
    checkName(table);
    return scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

// Goes through exec() rather than raw(), so that the kept statements are dropped along with the
// table.
void Engine::dropTable(const QString& table)
{
    checkName(table);
    exec(QStringLiteral("DROP TABLE ") + table);
}

void Engine::renameTable(const QString& from, const QString& to)
{
    checkName(from);
    checkName(to);
    QString primaryIndex;
    if (target_.driver == Driver::Server) {
        // Read before the rename, because the lookup goes by the old table name.
        for (const IndexInfo& i : indexes(from))
            if (i.primary)
                primaryIndex = i.name;
    }
    exec(QStringLiteral("ALTER TABLE ") + from + QStringLiteral(" RENAME TO ") + to);
    // PostgreSQL leaves the key's index under its old name when the table is renamed. Moving
    // TempTbl to Ords also turns temptbl_pkey into ords_pkey. These are two statements, so a
    // caller that needs both or neither must hold a transaction.
    if (!primaryIndex.isEmpty()) {
        checkName(primaryIndex);
        exec(QStringLiteral("ALTER INDEX ") + primaryIndex + QStringLiteral(" RENAME TO ") + to +
             QStringLiteral("_pkey"));
    }
}

void Engine::dropIndex(const QString& index)
{
    checkName(index);
    exec(QStringLiteral("DROP INDEX ") + index);
}

// The counterpart of classify(): each type written here must be one that classify() calls native,
// or a table just created would read back as differing. TIMESTAMP(3), for instance, comes back as
// "timestamp(3) without time zone", and both forms are accepted there. The size is used for Char
// only.
QString Engine::typeName(ColumnKind kind, int size) const
{
    const bool local = target_.driver == Driver::Local;
    switch (kind) {
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::SmallInt:
        return QStringLiteral("SMALLINT");
    case ColumnKind::Number:
        return local ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
    case ColumnKind::Char:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case ColumnKind::Blob:
        return local ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    case ColumnKind::DateTime:
        return local ? QStringLiteral("TIMESTAMP") : QStringLiteral("TIMESTAMP(3)");
    }
    return {};
}

// --- Rows

QVariant Engine::fitValue(const ColumnDef& column, const QVariant& value)
{
    if (value.isNull())
        return value;
    // Text longer than the column is cut: size 3 turns ABCD into ABC. PostgreSQL would refuse the
    // longer value, while SQLite would store it whole, so cutting here keeps the two alike. Byte
    // arrays are not passed through a text conversion.
    if (column.kind == ColumnKind::Char && value.typeId() != QMetaType::QByteArray) {
        const QString s = value.toString();
        return column.size > 0 && s.size() > column.size ? QVariant(s.left(column.size)) : QVariant(s);
    }
    return bindable(value);
}

// Removes spaces at the end only, so "AB  " gives "AB" while leading spaces and tabs stay. A null
// value gives an empty string.
QString Engine::readString(const QVariant& value)
{
    QString s = value.toString();
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

QDate Engine::readDay(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QDate:
        return value.toDate();
    default:
        // Timestamps stored as text start with the day: the first ten characters of 2024-03-05
        // 14:07:09.250 are 2024-03-05. Text that is no date gives an invalid QDate, which the
        // caller has to test for.
        return QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
}

int Engine::insertRow(const QString& table, const QVariantMap& values)
{
    const TableDef* def = findTable(table.toUtf8().constData());
    if (!def)
        throw DbError(DbError::Kind::TableAbsent, QStringLiteral("Таблица ") + table + QStringLiteral(" не описана"));
    QStringList names, marks;
    QVariantMap params;
    int i = 0;
    // Column names in the SQL come from the schema, never from the caller's keys, which are only
    // compared without regard to case. Going through the columns in schema order also gives the
    // same statement text for the same set of columns, so the kept statement is reused.
    for (const ColumnDef& c : columnsOf(def->no)) {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.key().compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0)
                continue;
            const QString p = QStringLiteral("p%1").arg(i++);
            names << QLatin1String(c.name);
            marks << QLatin1Char(':') + p;
            params.insert(p, fitValue(c, it.value()));
        }
    }
    // A key that matches no column adds no name, so the counts differ and the insert is refused
    // instead of silently losing the value.
    if (names.size() != values.size())
        throw DbError(DbError::Kind::Other, QStringLiteral("Неизвестный столбец таблицы ") + table);
    return exec(QStringLiteral("INSERT INTO ") + QLatin1String(def->name) + QStringLiteral(" (") +
                    names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                    QLatin1Char(')'),
                params);
}

// --- Transactions

void Engine::lockKey(int a, int b)
{
    // The advisory lock ends with the transaction, so outside one it would be gone at once and
    // protect nothing. On SQLite no lock is needed, since BEGIN IMMEDIATE already keeps other
    // writers out.
    if (depth_ == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("Нет начатой транзакции"));
    if (target_.driver != Driver::Local)
        scalar(QStringLiteral("SELECT pg_advisory_xact_lock(:A, :B)"),
               {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}});
}

void Engine::begin()
{
    // The first begin() opens the transaction, further ones set savepoints: the second, at depth
    // 1, makes velaris_level_1. IMMEDIATE takes SQLite's write lock at the start, so the wait for
    // another writer comes here and not halfway through the work.
    if (depth_ == 0)
        raw(target_.driver == Driver::Local ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        raw(QStringLiteral("SAVEPOINT velaris_level_%1").arg(depth_));
    // Raised only after the statement succeeded, so a failed begin() leaves the depth as it was.
    ++depth_;
}

void Engine::commit()
{
    if (depth_ == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("Нет начатой транзакции"));
    // An inner commit only merges its work into the level outside; nothing is permanent before the
    // outermost COMMIT. At depth 2 it releases velaris_level_1, the name begin() gave. If that
    // throws, the depth is unchanged and rollback() can still undo the level.
    if (depth_ > 1) {
        raw(QStringLiteral("RELEASE SAVEPOINT velaris_level_%1").arg(depth_ - 1));
        --depth_;
        return;
    }
    // Cleared before COMMIT, so a rollback() that follows a failed commit does nothing. The
    // ROLLBACK is sent here instead, because a COMMIT that SQLite refuses as busy leaves the
    // transaction open.
    depth_ = 0;
    try {
        raw(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        try {
            raw(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
        throw;
    }
}

void Engine::rollback()
{
    if (depth_ == 0)
        return;
    // Lowered first, so the depth falls by one even if the statements fail, and the new value is
    // the number in the savepoint's name: from depth 2 it is velaris_level_1.
    --depth_;
    try {
        if (depth_ > 0) {
            // Rolling back to a savepoint does not remove it; RELEASE does, leaving the outer
            // level ready to go on.
            raw(QStringLiteral("ROLLBACK TO SAVEPOINT velaris_level_%1").arg(depth_));
            raw(QStringLiteral("RELEASE SAVEPOINT velaris_level_%1").arg(depth_));
        } else {
            raw(QStringLiteral("ROLLBACK"));
        }
    } catch (const DbError& e) {
        // A DbError is logged and not thrown on, so rollback() can be called while another error
        // is being handled without hiding it.
        qWarning().noquote() << "Rollback failed:" << e.text();
    }
}

} // namespace velaris::db
