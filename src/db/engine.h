// The database engine layer: one connection to the database WinData over one of two
// drivers — the local driver (SQLite, one file WinData.db in the database directory)
// and the server driver (PostgreSQL). This is the only code that knows which Qt
// driver is behind the connection.
#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "db/schema.h"

namespace velaris::db {

enum class Driver {
    Local,  // SQLite in a directory
    Server, // PostgreSQL
};

// Where the database is: a directory for the local driver, or
// "postgresql://USER[:PASSWORD]@HOST:PORT/DBNAME" / "host:port/dbname" for the server.
struct ConnectionTarget {
    Driver driver = Driver::Local;
    QString path;     // local: directory; server: "host:port/dbname"
    QString user;     // server only
    QString password; // server only; never logged
    QString host() const;
    int port() const;
    QString databaseName() const;

    // Accepts a directory or a postgresql:// URL (a command-line --db value).
    static ConnectionTarget parse(const QString& dirOrUrl);
};

// An engine error. `texts` are the engine's message texts shown after "Сообщение BDE".
class DbError : public std::runtime_error {
public:
    enum class Kind { Other, KeyViolation, TableAbsent, Connection };
    DbError(Kind kind, const QString& text);
    Kind kind() const { return kind_; }
    bool isKeyViolation() const { return kind_ == Kind::KeyViolation; }
    bool isTableAbsent() const { return kind_ == Kind::TableAbsent; }
    const QString& text() const { return text_; }

private:
    Kind kind_;
    QString text_;
};

// A column definition as the engine reports it back. Names come back as the engine
// keeps them (lower case on PostgreSQL): compare them case-insensitively.
struct ColumnInfo {
    QString name;
    ColumnKind kind;
    int size = 0; // characters for strings
    bool notNull = false;
    QString declaredType; // the engine's own type text, e.g. "VARCHAR(20)"
    // The declared type is exactly what this driver writes for `kind` (and size);
    // false for older or foreign types that only resemble the kind (NUMERIC, CHAR(n)).
    bool native = true;
};

struct IndexInfo {
    QString name;
    QStringList columns;
    bool primary = false;
};

// How a connection may touch the database.
enum class OpenMode {
    Create,   // the local file is made when missing (init, "Создать", tests)
    Existing, // the database must be there already; it is written
    ReadOnly, // the database must be there; nothing is written, the journal mode kept
};

class Engine {
public:
    explicit Engine(const ConnectionTarget& target);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens the connection; throws DbError (Kind::Connection) with the engine's text.
    // A local file that is not an SQLite database is refused unchanged in every mode;
    // Existing and ReadOnly also refuse a missing or empty file and one without the
    // settings table "SysIni" (not a Velaris database).
    void open(OpenMode mode = OpenMode::Create);
    OpenMode openMode() const { return mode_; }
    void close();
    bool isOpen() const;

    Driver driver() const { return target_.driver; }
    const QString& connectionName() const { return connectionName_; }
    const ConnectionTarget& target() const { return target_; }
    QSqlDatabase database() const;

    // Executes a statement with named parameters (":InvNo"); returns the number of
    // affected rows (0 for statements other than INSERT/UPDATE/DELETE). Throws DbError
    // on failure. Identifiers are written unquoted, so both engines treat table and
    // column names case-insensitively. QDateTime/QDate values are bound as
    // "yyyy-MM-dd HH:mm:ss.zzz" local time; bind QByteArray for BLOB columns.
    // A statement with parameters is prepared once per connection and kept for its
    // next run. On PostgreSQL a failed statement spoils the enclosing transaction:
    // a caller that goes on after a failure uses tolerantExec.
    int exec(const QString& sql, const QVariantMap& params = {});
    // Like exec, for a statement whose failure the caller catches and goes on from:
    // inside a transaction a savepoint on PostgreSQL keeps the failure to it.
    int tolerantExec(const QString& sql, const QVariantMap& params = {});
    // Like tolerantExec, for steps whose failure is ignored: logs it and counts 0 rows.
    int tryExec(const QString& sql, const QVariantMap& params = {});
    // Executes a statement and returns the active query positioned before the first row.
    // Other statements may run while its rows are read. Column names come back in lower
    // case on PostgreSQL; QSqlQuery::value("InvNo") finds them regardless of case.
    QSqlQuery query(const QString& sql, const QVariantMap& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Inside a transaction: waits until no other connection holds the key (a, b) and
    // holds it until the transaction ends, so that writers of one object take turns.
    // On SQLite BEGIN IMMEDIATE already lets one writer at a time in.
    void lockKey(int a, int b);

    // Statements sent to the server since the engine was made (on SQLite: statements
    // run), counting PREPARE and DEALLOCATE, savepoints and transaction ends.
    qint64 roundTrips() const { return roundTrips_; }
    // The same over every engine of this process.
    static qint64 totalRoundTrips();

    // Catalogue: tables, columns and indexes read from the engine itself.
    QStringList tableNames();
    bool tableExists(const QString& table);
    std::vector<ColumnInfo> columns(const QString& table);
    std::vector<IndexInfo> indexes(const QString& table);
    // The table's name as the catalogue keeps it, for Qt classes that quote the names
    // they are given (QSqlTableModel::setTable): lower case on PostgreSQL.
    QString catalogName(const QString& table) const;

    // Number of rows of a table (throws DbError, Kind::TableAbsent when absent).
    int rowCount(const QString& table);
    void dropTable(const QString& table);
    // Renames a table with its indexes (on PostgreSQL the primary-key index is renamed
    // after the table, so a new table of the old name can take its key).
    void renameTable(const QString& from, const QString& to);
    void dropIndex(const QString& index);

    // Writes a row into a table of the schema list: strings are cut to their column's
    // size, values of columns not given stay null. Returns the affected rows.
    int insertRow(const QString& table, const QVariantMap& values);
    // A value fitted to a column of the schema list before it is written: strings
    // cut to the column size; dates as the engine's timestamp text.
    static QVariant fitValue(const ColumnDef& column, const QVariant& value);
    // Strings read from the engine without trailing blanks (old CHAR(n) columns pad).
    static QString readString(const QVariant& value);
    // The day of a timestamp as read back: the local text form is cut to its date,
    // without the local-time conversion a QDateTime needs (a null gives an invalid day).
    static QDate readDay(const QVariant& value);

    // SQL type name of a column kind on this driver (e.g. "VARCHAR(20)").
    QString typeName(ColumnKind kind, int size) const;

    // Write transactions; on SQLite they start with BEGIN IMMEDIATE. Nested
    // begin/commit/rollback work on savepoints: an inner rollback undoes only what
    // was written since its begin; only the outermost commit makes it durable.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

private:
    QSqlQuery run(const QString& sql, const QVariantMap& params);
    template <typename Read>
    auto runKept(const QString& sql, const QVariantMap& params, Read read);
    QSqlQuery& cached(const QString& sql, const QVariantMap& params);
    void bindAndRun(QSqlQuery& q, const QVariantMap& params);
    void requireOpen(const QString& sql);
    int execute(const QString& sql, const QVariantMap& params);
    void raw(const QString& sql);
    void counted(int statements);
    void clearCache();
    DbError errorOf(const QSqlError& error) const;

    void checkLocalFile(OpenMode mode) const;

    struct CachedStatement {
        QSqlQuery query;
        QStringList names; // the parameters it was prepared for
    };

    ConnectionTarget target_;
    QString connectionName_;
    OpenMode mode_ = OpenMode::Create;
    int depth_ = 0;
    qint64 roundTrips_ = 0;
    // Prepared statements of exec and scalar, by text; query() prepares its own,
    // since its caller may still read rows when the same text runs again.
    std::unordered_map<QString, CachedStatement> cache_;
};

// RAII write transaction: commits with commit(), rolls back when destroyed without.
class Transaction {
public:
    explicit Transaction(Engine& engine) : engine_(engine) { engine_.begin(); }
    ~Transaction()
    {
        if (!done_)
            engine_.rollback();
    }
    void commit()
    {
        engine_.commit();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Engine& engine_;
    bool done_ = false;
};

} // namespace velaris::db
