/*
 * Runs bulk inserts and backups through SQLite's C interface on a connection that Qt opened and
 * goes on owning. connectionOf yields the raw handle that the other functions work on, and none of
 * them closes it. Both insert paths prepare one statement, then bind, step and reset it for each
 * row; execRows takes variants in one flat list, while TextRowInserter converts text by column
 * type. Neither opens a transaction, so rows written before a failing one stay unless the caller
 * rolls back.
 */
#include "db/sqlite_native.h"

#include <QSqlDriver>
#include <QVariant>
#include <charconv>
#include <sqlite3.h>

namespace velaris::db::lite {

namespace {

// SQLite keeps only the latest error of a connection, so call this before any further call on the
// same handle can replace it.
Failure failureOf(sqlite3* db)
{
    return {QString::number(sqlite3_extended_errcode(db)), QString::fromUtf8(sqlite3_errmsg(db))};
}

// Parameter numbers start at 1. Types without a case of their own, dates among them, are bound as
// their toString() text.
int bind(sqlite3_stmt* s, int i, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(s, i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return sqlite3_bind_int64(s, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(s, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local array is gone before the
        // statement is stepped.
        return sqlite3_bind_blob64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(s, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

} // namespace

sqlite3* connectionOf(const QSqlDatabase& database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The cast below is valid only for this exact handle type, so a connection of another driver
    // gives nullptr.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a sqlite3*.
    return *static_cast<sqlite3* const*>(handle.constData());
}

int execRows(sqlite3* db, const QString& sql, int width, const QVariantList& values, Failure& failure)
{
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        failure = failureOf(db);
        return -1;
    }
    int rows = 0;
    // Only full rows are run: 7 values at width 3 write two rows and leave the seventh value out.
    // width must be above 0, or first would never advance.
    for (qsizetype first = 0; first + width <= values.size(); first += width) {
        int rc = SQLITE_OK;
        for (int c = 0; c < width && rc == SQLITE_OK; ++c)
            rc = bind(s, c + 1, values[first + c]);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) {
            failure = failureOf(db);
            sqlite3_finalize(s);
            return -1;
        }
        // A stepped statement must be reset before it accepts new values. Old bindings survive the
        // reset, but the next row overwrites each of them.
        sqlite3_reset(s);
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

TextRowInserter::TextRowInserter(sqlite3* db, const QString& sql, std::vector<Type> types)
    : db_(db), types_(std::move(types))
{
    // A constructor has no result to return, so the error is saved here and handed out by
    // prepared() and by each insert().
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement_, nullptr) != SQLITE_OK)
        prepareFailure_ = failureOf(db);
}

TextRowInserter::~TextRowInserter() { sqlite3_finalize(statement_); }

bool TextRowInserter::prepared(Failure& failure) const
{
    if (statement_ != nullptr)
        return true;
    failure = prepareFailure_;
    return false;
}

// A refused row leaves the statement reset, so the inserter can take another row afterwards.
bool TextRowInserter::insert(const std::vector<Field>& fields, Failure& failure)
{
    if (!prepared(failure))
        return false;
    int rc = SQLITE_OK;
    for (size_t i = 0; i < types_.size() && rc == SQLITE_OK; ++i) {
        const int n = int(i) + 1;
        // The column types set the number of parameters: missing fields at the end of a row are
        // bound as null, and surplus ones are ignored.
        const Field f = i < fields.size() ? fields[i] : Field{};
        // Null is told by the pointer, not the size: an empty text with a non-null pointer is
        // stored as an empty string.
        if (f.data == nullptr) {
            rc = sqlite3_bind_null(statement_, n);
            continue;
        }
        const char* end = f.data + f.size;
        switch (types_[i]) {
        case Type::Integer: {
            long long v = 0;
            const auto r = std::from_chars(f.data, end, v);
            // The whole field must be consumed: "12a" stops at the "a" and is refused, as are an
            // empty field and one with a leading space.
            if (r.ec != std::errc() || r.ptr != end) {
                // The code stays empty because this error does not come from SQLite.
                failure = {QString(), QStringLiteral("не число: ") + QString::fromUtf8(f.data, f.size)};
                sqlite3_reset(statement_);
                return false;
            }
            rc = sqlite3_bind_int64(statement_, n, v);
            break;
        }
        case Type::Real: {
            double v = 0;
            const auto r = std::from_chars(f.data, end, v);
            if (r.ec != std::errc() || r.ptr != end) {
                failure = {QString(), QStringLiteral("не число: ") + QString::fromUtf8(f.data, f.size)};
                sqlite3_reset(statement_);
                return false;
            }
            rc = sqlite3_bind_double(statement_, n, v);
            break;
        }
        case Type::Text:
            rc = sqlite3_bind_text64(statement_, n, f.data, sqlite3_uint64(f.size), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Type::HexBlob: {
            // fromRawData wraps the field without copying it, and fromHex skips characters that
            // are not hex digits, so "\x4142" gives the two bytes 41 and 42.
            const QByteArray bytes = QByteArray::fromHex(QByteArray::fromRawData(f.data, f.size));
            rc = sqlite3_bind_blob64(statement_, n, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement_);
    sqlite3_reset(statement_);
    if (rc != SQLITE_DONE) {
        failure = failureOf(db_);
        return false;
    }
    return true;
}

bool backupTo(sqlite3* source, const QString& target, Failure& failure)
{
    sqlite3* dest = nullptr;
    const QByteArray path = target.toUtf8();
    if (sqlite3_open_v2(path.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        failure = failureOf(dest);
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(dest);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (b == nullptr) {
        // Errors of the backup setup are recorded on the destination connection, not on the
        // source.
        failure = failureOf(dest);
        sqlite3_close(dest);
        return false;
    }
    int rc = SQLITE_OK;
    // -1 asks for all remaining pages in one call. Busy or locked results are retried up to 500
    // times with 20 ms between, about 10 seconds in all; any other result ends the loop.
    for (int tries = 0; tries < 500; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(20); // a writer of another connection holds the file for a moment
    }
    // The backup must be finished before dest is closed, and finishing also leaves its outcome in
    // the error code of dest, which is checked next.
    sqlite3_backup_finish(b);
    const bool ok = rc == SQLITE_DONE && sqlite3_errcode(dest) == SQLITE_OK;
    if (!ok)
        failure = {QString::number(rc), QString::fromUtf8(sqlite3_errstr(rc))};
    sqlite3_close(dest);
    return ok;
}

} // namespace velaris::db::lite
