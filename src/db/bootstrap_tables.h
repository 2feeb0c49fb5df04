// Create-or-check of the schema's tables: creation with indexes, the structure
// comparison, the rebuild that keeps a table's rows, the repair of a TempTbl left by
// an interrupted rebuild, and the grants on the server.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/schema.h"

namespace velaris {
class Messages;
}

namespace velaris::db {

class Engine;

inline const QString TempTable = QStringLiteral("TempTbl");

// What a long database step shows while it runs; the dialog's status line and
// progress bar, or nothing.
class BootstrapProgress {
public:
    virtual ~BootstrapProgress() = default;
    virtual void status(const QString& text) { (void)text; }
    virtual void setRange(int maximum) { (void)maximum; }
    virtual void advance(int by) { (void)by; }
    // The window was closed: the remaining steps stop.
    virtual bool closed() { return false; }
};

// What a walk of createOrCheck() found: the tables checked, created and rebuilt.
struct TableReport {
    int checked = 0;
    QStringList created;
    QStringList rebuilt;
    QStringList indexed; // "table.index" of listed indexes added to existing tables
};

class TableBuilder {
public:
    // Bound to any open engine (the working database, the archive, a restore).
    TableBuilder(Engine& engine, Messages& messages, BootstrapProgress* progress = nullptr);

    // Set by any failure; the remaining steps are skipped.
    bool stopped() const { return stop_; }
    void setStopped(bool stop) { stop_ = stop; }
    // Set once the user agreed to create a missing table; later ones are created
    // without asking.
    bool createAll() const { return createAll_; }
    void setCreateAll(bool createAll) { createAll_ = createAll; }

    // The tables the database holds, read once before a walk over many tables;
    // without it each check asks the engine.
    void setExistingTables(const QStringList& names);

    // Opens the table, asks to create it when missing, rebuilds it when its structure
    // differs. Returns success.
    bool createOrCheck(const TableDef& table);
    const TableReport& report() const { return report_; }

    // Whether the table's columns and indexes are exactly those of the lists. With
    // `missing`, listed indexes the table lacks are collected there instead of
    // failing the match: adding an index to the list needs no rebuild.
    bool matches(const TableDef& table, std::vector<const IndexDef*>* missing = nullptr);
    // Creates the table with its indexes ("Не могу создать таблицу ..." asks Retry/Cancel).
    bool create(const TableDef& table);
    // Rebuilds the table in one transaction, keeping its rows; on any failure the
    // table stays as it was and the stop flag is set.
    bool rebuild(const TableDef& table);
    // One listed index on the table; an error sets the stop flag.
    bool createIndex(const IndexDef& index);

    // A TempTbl found before the check: dropped when empty or when its table holds the
    // copied rows; moved back into place when it is the only full copy of a table's
    // rows; kept (and the check stopped) when its table cannot be told.
    bool repairTempTable();

    // Server only: grants every table to `role` (created when missing; the step is
    // skipped with a log line when the role cannot be had).
    void grantAll(const QString& role);

    // The statement that creates the table on this engine.
    QString createStatement(const TableDef& table) const;

private:
    bool copyRows(const TableDef& table);
    void status(const QString& text);

    Engine& engine_;
    Messages& messages_;
    BootstrapProgress* progress_;
    bool stop_ = false;
    bool createAll_ = false;
    std::optional<QSet<QString>> existing_; // lower-case names
    TableReport report_;
};

} // namespace velaris::db
