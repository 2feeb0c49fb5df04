// The database bootstrap: what "Создать"/"Перестроить" and "&Проверка базы данных" do on
// an open database — check every table, run the upgrade statements, insert the first
// employee, write the version and the layout stamp.
#pragma once

#include <QString>

#include "db/bootstrap_tables.h"

namespace velaris {
class Messages;
}

namespace velaris::db {

class Engine;

// The layout stamp "Версия: тип": 32 plus seventeen power-of-two codes of this build.
int currentLayoutStamp();
// Whether a stored stamp carries every code of the current layout.
bool carriesFullLayout(int stamp);

// The role that the server tables are granted to, when no setting names another.
inline const QString DefaultGrantRole = QStringLiteral("velaris_users");

// What the database says about itself before any work.
struct StoredState {
    bool hasSettings = false; // SysIni opens and holds rows
    int version = 0;          // "Версия", 0 when there is none
    int stamp = 0;            // "Версия: тип"
    int department = 0;       // "Отдел"
    bool current() const { return hasSettings && version == SchemaVersion && carriesFullLayout(stamp); }
};
StoredState readStoredState(Engine& engine);

struct BootstrapOptions {
    QString employee;       // the first employee, inserted only into an empty Employer
    int department = 1;     // "Отдел" written at the end
    bool checkMode = false; // check every table even when the version is current
    bool pack = true;       // "упаковать таблицы" (local driver: VACUUM after the work)
    QString grantRole = DefaultGrantRole;
};

enum class BootstrapResult {
    Done,         // tables checked, upgrades run, version written
    Stopped,      // a step failed or the user stopped: the version was not written
    NewerVersion, // the database belongs to a newer program: nothing was changed
};

// What a run did, for the message that ends "Проверка базы данных".
struct BootstrapReport {
    TableReport tables;
    int upgradesRun = 0;  // upgrade statements tried
    int upgradesDone = 0; // of them, those that applied (the others were in already)
    QString text() const;
};

class Bootstrap {
public:
    Bootstrap(Engine& engine, Messages& messages, BootstrapProgress* progress = nullptr);

    // Steps 2-5 of "Создать"/"Перестроить" on the connected engine.
    BootstrapResult run(const BootstrapOptions& options);

    // The pieces of run(), usable on their own (backup restore, archive).
    // Returns false when the stop flag was set.
    bool checkAllTables(const BootstrapOptions& options);
    void runUpgrades(int storedVersion, const BootstrapOptions& options);
    void writeVersion();

    TableBuilder& tables() { return builder_; }
    bool stopped() const { return builder_.stopped(); }
    BootstrapReport report() const;

private:
    void status(const QString& text);
    void advance(int by);

    Engine& engine_;
    Messages& messages_;
    BootstrapProgress* progress_;
    TableBuilder builder_;
    int upgradesRun_ = 0;
    int upgradesDone_ = 0;
};

} // namespace velaris::db
