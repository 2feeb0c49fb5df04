// Direct use of libpq on the connection Qt's PostgreSQL driver opened: bound
// execution in one round trip and COPY, which Qt's driver does not offer.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

typedef struct pg_conn PGconn;

namespace velaris::db::pq {

// The engine's failure as libpq reports it: SQLSTATE and the primary message.
struct Failure {
    QString code;
    QString text;
};

// The libpq connection behind an open QPSQL connection, or nullptr.
PGconn* connectionOf(const QSqlDatabase& database);

// Executes `sql` with `values` as $1…$n (text, QByteArray as binary bytea, null as
// NULL) in one round trip; returns the affected rows, or -1 with `failure` set.
int execParams(PGconn* conn, const QString& sql, const QVariantList& values, Failure& failure);

// `sql` with its named parameters (":InvNo") written as $1…$n, one number per name;
// `values` receives their values in that order (null for a name without one).
QString positionalStatement(const QString& sql, const QVariantMap& params, QVariantList& values);

// Runs a statement with $1…$n parameters in one round trip and hands its whole result
// to a QSqlQuery (values converted as Qt's driver converts them). A failed statement
// returns an invalid query with `failure` set.
QSqlQuery query(const QSqlDatabase& database, const QString& sql, const QVariantList& values, Failure& failure);

// COPY … FROM STDIN: `produce` appends rows in COPY's text format to its buffer and
// returns false when there are no more; the buffer is sent whenever it grows large.
// Returns the rows copied, or -1 with `failure` set (the statement then failed whole).
qint64 copyIn(PGconn* conn, const QString& sql, const std::function<bool(QByteArray& buffer)>& produce,
              Failure& failure);

// COPY … TO STDOUT: `consume` gets each row's line in COPY's text format (with its
// newline) and may return false to stop. Returns false with `failure` set on failure.
bool copyOut(PGconn* conn, const QString& sql, const std::function<bool(const char* line, int size)>& consume,
             Failure& failure);

// A value as COPY's text format writes it into a row: \N for null, backslash escapes,
// bytea as \\x hex.
void appendCopyField(QByteArray& row, const QVariant& value);

} // namespace velaris::db::pq
