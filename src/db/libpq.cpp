#include "db/libpq.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <limits>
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

// Bound values as libpq takes them: text, binary for bytea, null pointers for null.
struct Parameters {
    explicit Parameters(const QVariantList& values)
        : texts(static_cast<size_t>(values.size())), pointers(texts.size(), nullptr), lengths(texts.size(), 0),
          formats(texts.size(), 0)
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            const QVariant& v = values[qsizetype(i)];
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::QByteArray) {
                texts[i] = v.toByteArray();
                formats[i] = 1; // bytea in binary: no escaping
            } else {
                texts[i] = textOf(v);
            }
            pointers[i] = texts[i].constData();
            lengths[i] = int(texts[i].size());
        }
    }
    PGresult* exec(PGconn* conn, const QString& sql) const
    {
        return PQexecParams(conn, sql.toUtf8().constData(), int(texts.size()), nullptr, pointers.data(), lengths.data(),
                            formats.data(), 0);
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// Type oids of the built-in types the schema uses (pg_type.h).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

QMetaType::Type metaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case ByteaOid:
        return QMetaType::QByteArray;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
        return QMetaType::Int;
    case OidOid:
        return QMetaType::UInt;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QMetaType::Double;
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    default:
        return QMetaType::QString;
    }
}

// A whole result of PQexecParams as the rows of a QSqlQuery.
class WholeResult : public QSqlResult {
public:
    WholeResult(const QSqlDriver* driver, Result result) : QSqlResult(driver), result_(std::move(result))
    {
        rows_ = PQntuples(result_.get());
        setSelect(PQresultStatus(result_.get()) == PGRES_TUPLES_OK);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }

protected:
    QVariant data(int field) override
    {
        if (at() < 0 || at() >= rows_ || field < 0 || field >= PQnfields(result_.get()))
            return {};
        const QMetaType::Type type = metaTypeOf(PQftype(result_.get(), field));
        if (PQgetisnull(result_.get(), at(), field))
            return QVariant(QMetaType(type));
        const char* text = PQgetvalue(result_.get(), at(), field);
        switch (type) {
        case QMetaType::Bool:
            return QVariant(text[0] == 't');
        case QMetaType::Int:
            return QVariant(QByteArray(text).toInt());
        case QMetaType::UInt:
            return QVariant(QByteArray(text).toUInt());
        case QMetaType::LongLong:
            return QVariant(QByteArray(text).toLongLong());
        case QMetaType::Double: {
            const QByteArray t(text);
            if (t == "NaN")
                return QVariant(std::numeric_limits<double>::quiet_NaN());
            if (t == "Infinity" || t == "-Infinity")
                return QVariant(t.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                                  : std::numeric_limits<double>::infinity());
            return QVariant(t.toDouble());
        }
        case QMetaType::QByteArray: {
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            const QByteArray b(reinterpret_cast<const char*>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return QVariant(b);
        }
        case QMetaType::QDate:
            return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
        case QMetaType::QTime:
            return QVariant(QTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs));
        case QMetaType::QDateTime: {
            // As Qt's driver reads it: ISO text, a bare hour offset completed.
            QString t = QString::fromLatin1(text);
            if (t.size() < 10)
                return QVariant(QDateTime());
            const QChar sign = t.at(t.size() - 3);
            if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
                t += QStringLiteral(":00");
            return QVariant(QDateTime::fromString(t, Qt::ISODateWithMs).toLocalTime());
        }
        default:
            return QVariant(QString::fromUtf8(text));
        }
    }
    bool isNull(int field) override
    {
        return at() < 0 || at() >= rows_ || PQgetisnull(result_.get(), at(), field) != 0;
    }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override
    {
        if (i < 0 || i >= rows_)
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(rows_ - 1); }
    int size() override { return isSelect() ? rows_ : -1; }
    int numRowsAffected() override { return QByteArray(PQcmdTuples(result_.get())).toInt(); }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        for (int i = 0; i < PQnfields(result_.get()); ++i) {
            QSqlField f(QString::fromUtf8(PQfname(result_.get(), i)), QMetaType(metaTypeOf(PQftype(result_.get(), i))));
            if (at() >= 0 && at() < rows_)
                f.setValue(const_cast<WholeResult*>(this)->data(i));
            r.append(f);
        }
        return r;
    }

private:
    Result result_;
    int rows_ = 0;
};

} // namespace

QString positionalStatement(const QString& sql, const QVariantMap& params, QVariantList& values)
{
    QString out;
    out.reserve(sql.size() + 16);
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        const bool starts = c == QLatin1Char(':') && i + 1 < sql.size() &&
                            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
                            (i == 0 || sql.at(i - 1) != QLatin1Char(':'));
        if (!starts) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        qsizetype n = names.indexOf(name);
        if (n < 0) {
            n = names.size();
            names << name;
            values << params.value(name);
        }
        out += QLatin1Char('$') + QString::number(n + 1);
        i = end - 1;
    }
    return out;
}

QSqlQuery query(const QSqlDatabase& database, const QString& sql, const QVariantList& values, Failure& failure)
{
    PGconn* conn = connectionOf(database);
    if (conn == nullptr) {
        failure = {QString(), QStringLiteral("Нет подключения к базе данных")};
        return QSqlQuery();
    }
    Result r{Parameters(values).exec(conn, sql)};
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failure = failureOf(conn, r.get());
        return QSqlQuery();
    }
    return QSqlQuery(new WholeResult(database.driver(), std::move(r)));
}

PGconn* connectionOf(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

int execParams(PGconn* conn, const QString& sql, const QVariantList& values, Failure& failure)
{
    Result r{Parameters(values).exec(conn, sql)};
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
