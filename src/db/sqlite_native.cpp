#include "db/sqlite_native.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace velaris::db::lite {

namespace {

Failure failureOf(sqlite3* db)
{
    return {QString::number(sqlite3_extended_errcode(db)), QString::fromUtf8(sqlite3_errmsg(db))};
}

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
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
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
        sqlite3_reset(s);
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

bool backupTo(sqlite3* source, const QString& target, Failure& failure)
{
    sqlite3* dest = nullptr;
    const QByteArray path = target.toUtf8();
    if (sqlite3_open_v2(path.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        failure = failureOf(dest);
        sqlite3_close(dest);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (b == nullptr) {
        failure = failureOf(dest);
        sqlite3_close(dest);
        return false;
    }
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 500; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(20); // a writer of another connection holds the file for a moment
    }
    sqlite3_backup_finish(b);
    const bool ok = rc == SQLITE_DONE && sqlite3_errcode(dest) == SQLITE_OK;
    if (!ok)
        failure = {QString::number(rc), QString::fromUtf8(sqlite3_errstr(rc))};
    sqlite3_close(dest);
    return ok;
}

} // namespace velaris::db::lite
