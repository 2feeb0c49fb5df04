#include "db/libpq.h"

#include <QSqlDriver>
#include <QVariant>
#include <cmath>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace velaris::db::pq {

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

Failure failureOf(PGconn* conn, const PGresult* r)
{
    Failure f;
    if (r) {
        f.code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        f.text = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    }
    if (f.text.isEmpty())
        f.text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return f;
}

QByteArray numberText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    return QByteArray::number(d, 'g', 17);
}

// A bound value as PostgreSQL's text input reads it.
QByteArray textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble());
    case QMetaType::QString:
        return v.toString().toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// Drains the results after a COPY, keeping the first failure.
bool finishCommand(PGconn* conn, Failure& failure, qint64* rows = nullptr)
{
    bool ok = true;
    while (Result r{PQgetResult(conn)}) {
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            if (ok)
                failure = failureOf(conn, r.get());
            ok = false;
        } else if (rows) {
            *rows = QByteArray(PQcmdTuples(r.get())).toLongLong();
        }
    }
    return ok;
}

} // namespace

PGconn* connectionOf(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

int execParams(PGconn* conn, const QString& sql, const QVariantList& values, Failure& failure)
{
    const int n = int(values.size());
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char*> pointers(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        if (v.typeId() == QMetaType::QByteArray) {
            texts[size_t(i)] = v.toByteArray();
            formats[size_t(i)] = 1; // bytea in binary: no escaping
        } else {
            texts[size_t(i)] = textOf(v);
        }
        pointers[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    Result r{
        PQexecParams(conn, sql.toUtf8().constData(), n, nullptr, pointers.data(), lengths.data(), formats.data(), 0)};
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failure = failureOf(conn, r.get());
        return -1;
    }
    return QByteArray(PQcmdTuples(r.get())).toInt();
}

qint64 copyIn(PGconn* conn, const QString& sql, const std::function<bool(QByteArray& buffer)>& produce,
              Failure& failure)
{
    {
        Result r{PQexec(conn, sql.toUtf8().constData())};
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) {
            failure = failureOf(conn, r.get());
            finishCommand(conn, failure);
            return -1;
        }
    }
    constexpr qsizetype SendSize = 256 * 1024;
    QByteArray buffer;
    buffer.reserve(SendSize + 4096);
    bool sent = true;
    for (bool more = true; more && sent;) {
        more = produce(buffer);
        if (buffer.size() >= SendSize || (!more && !buffer.isEmpty())) {
            sent = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (!sent) {
        failure = failureOf(conn, nullptr);
        PQputCopyEnd(conn, "send failed");
        finishCommand(conn, failure);
        return -1;
    }
    if (PQputCopyEnd(conn, nullptr) != 1) {
        failure = failureOf(conn, nullptr);
        return -1;
    }
    qint64 rows = 0;
    return finishCommand(conn, failure, &rows) ? rows : -1;
}

bool copyOut(PGconn* conn, const QString& sql, const std::function<bool(const char* line, int size)>& consume,
             Failure& failure)
{
    {
        Result r{PQexec(conn, sql.toUtf8().constData())};
        if (PQresultStatus(r.get()) != PGRES_COPY_OUT) {
            failure = failureOf(conn, r.get());
            finishCommand(conn, failure);
            return false;
        }
    }
    bool wanted = true;
    for (;;) {
        char* line = nullptr;
        const int size = PQgetCopyData(conn, &line, 0);
        if (size < 0)
            break; // -1: all rows read; -2: failure, reported by the result below
        // After a refusal the rest is read and dropped: libpq has no way to cancel
        // a COPY other than a cancel request, and the connection must stay usable.
        if (wanted)
            wanted = consume(line, size);
        PQfreemem(line);
    }
    const bool ok = finishCommand(conn, failure);
    if (!ok && failure.text.isEmpty())
        failure = failureOf(conn, nullptr);
    return ok && wanted;
}

void appendCopyField(QByteArray& row, const QVariant& value)
{
    if (value.isNull()) {
        row += "\\N";
        return;
    }
    if (value.typeId() == QMetaType::QByteArray) {
        row += "\\\\x";
        row += value.toByteArray().toHex();
        return;
    }
    const QByteArray text = textOf(value);
    for (const char c : text) {
        switch (c) {
        case '\\':
            row += "\\\\";
            break;
        case '\n':
            row += "\\n";
            break;
        case '\r':
            row += "\\r";
            break;
        case '\t':
            row += "\\t";
            break;
        default:
            row += c;
        }
    }
}

} // namespace velaris::db::pq
