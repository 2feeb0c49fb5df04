// Backup and restore of the working database: every table of the schema copied
// into a local database in the archive directory, and back.
//
// A backup is built in a new file beside the previous one and replaces it only when
// every table was copied, so a failed run never leaves a broken or half-new copy.
// A restore first checks that the archive is a complete database of this version,
// then replaces the working rows in one transaction, so a wrong archive leaves the
// working database as it was.
#pragma once

#include "db/engine.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velaris::db {

// Progress of a backup or restore: a status line and one step per table.
struct BackupObserver {
    std::function<void(const QString& status)> status;
    std::function<void(int done, int total)> step;
    // Row counter of the table being copied ("Скопировано " + rows).
    std::function<void(qint64 rows)> rows;
};

struct BackupResult {
    int tablesCopied = 0;
    QStringList failedTables; // names, in table order, with the engine's text
    bool complete() const { return failedTables.isEmpty(); }
};

// A value read from one driver in the form the other driver stores (timestamps as the
// data layer's text, so neither applies a time zone).
QVariant portableValue(const QVariant& value, ColumnKind kind);

// The file of the local database in a directory (the archive or a working directory).
QString localDatabaseFile(const QString& dir);

// Copies every table of `working` into the archive directory (created when
// missing). Throws UserError when the directory is not set, is the working database's
// directory (links resolved), cannot be created, another backup
// into it is running, or the archive cannot be opened. Tables that fail are reported in the result; the
// previous copy is then kept.
BackupResult backupDatabase(Engine& working, const QString& archiveDir, const BackupObserver& observer = {});

// The message that ends a backup: "Копирование завершено. Скопировано N таблиц." or
// why the backup was not made.
QString backupReport(const BackupResult& result);

// Throws UserError unless the directory holds a complete backup of this schema
// version for `working`: every table with every column, and "Версия" equal to the
// program's, in a directory other than the working database's.
void checkArchive(const Engine& working, const QString& archiveDir);

struct RestoreResult {
    int tables = 0;
    qint64 rows = 0;
};

// Replaces every row of the working database by the archive's, in one
// transaction. Throws UserError (working database unchanged) when the archive is
// not a complete backup or a table cannot be copied.
RestoreResult restoreDatabase(Engine& working, const QString& archiveDir, const BackupObserver& observer = {});

} // namespace velaris::db
