// The central data module: the database connection of the program, the run-time
// values (current employee, departments, rights) and the shared data services,
// bound to them. Created before any window and kept for the whole run.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "db/deletes.h"
#include "db/locks.h"
#include "db/lookups.h"
#include "db/numbering.h"
#include "db/password.h"
#include "db/server_password.h"
#include "db/settings.h"
#include "db/window_layout.h"
#include "platform/registry.h"

namespace velaris {
class Messages;
}

namespace velaris::db {

class Engine;
struct ConnectionTarget;

// The five rights of an employee (Employer columns above 0).
struct Rights {
    bool invoices = false;      // NewInv: work with invoices
    bool paidInvoices = false;  // PayInv: change paid invoices
    bool otherInvoices = false; // OtherInv: change other employees' invoices
    bool warehouse = false;     // Whs: work with the warehouse
    bool administrator = false; // ChangeCac: change reference data
};

class TMainData {
public:
    // `messages` answers for every service; it must outlive the module.
    explicit TMainData(Messages& messages);
    ~TMainData();
    TMainData(const TMainData&) = delete;
    TMainData& operator=(const TMainData&) = delete;

    // --- Connection. The module starts disconnected; the start-up check connects it.
    void connect(std::unique_ptr<Engine> engine); // an open engine; replaces any previous one
    std::unique_ptr<Engine> disconnect();
    bool isConnected() const;
    // The working database. Throws SettingsUnavailable when not connected.
    Engine& engine() const;

    Messages& messages() const { return messages_; }
    Registry& registry() { return registry_; }
    const Registry& registry() const { return registry_; }

    // --- Run-time values.
    QString employee;            // current employee (empty before log-on)
    int department = 0;          // "Отдел"
    int centralDepartment = 0;   // "Главный отдел"
    int warehouseDepartment = 0; // "Склад: отдел №"
    bool detailedDrawing = true; // "Детальн.прорисовка" is not "Нет"
    Rights rights;               // all off before log-on

    bool isCentral() const { return department != 0 && department == centralDepartment; }
    bool keepsStock() const { return department != 0 && department == warehouseDepartment; }

    // Reads department, central and warehouse department and detailed drawing from
    // the settings.
    void loadRunTimeValues();
    // Loads the rights of the current employee; with no Employer row of that name shows
    // "В меню Справочники -> Системные данные -> Сотрудник\nуказанной фамилии и инициалов
    // нет в списке сотрудников" and turns all rights off. Returns whether the row exists.
    bool loadRights();

    // --- Employee passwords.
    // On a match the current employee becomes the row's name and the rights are
    // loaded. The caller waits 3 seconds after a failure.
    bool logOn(const QString& name, const QString& password);
    bool changePassword(const QString& name, const QString& newPassword);

    // --- Settings (SysIni).
    Setting readSetting(const QString& key) const;
    QString readText(const QString& key) const;
    int readInt(const QString& key) const;
    QDateTime readDate(const QString& key) const;
    void writeSetting(const QString& key, const QString& text, const QDateTime& date = {}, int integer = 0);

    // --- Registry values; failures show "Ошибка обращения к реестру".
    QString readRegistry(Hive hive, const QString& name) const { return registry_.readText(hive, name); }
    void writeRegistry(Hive hive, const QString& name, const QString& value) { registry_.writeText(hive, name, value); }

    // --- Record locks of the current employee.
    LockResult setLock(int record, int department, int kind);
    void clearLock(int record, int department, int kind);
    void releaseAllLocks();
    QString lockHolders() const;

    // --- Numbering in the current department.
    int newInvoice(int paymentKind, int wanted = 0);
    int nextShownNumber(int department) const;

    // --- Deletion and change log, on the working database.
    bool deleteProduct(int invoice, int department, int product);
    bool deleteInvoice(int invoice, int department, bool withProducts);
    void logDeletion(int kind, int invoice, int product, int department);
    void markTableChanged(int tableNo);
    int completeClientNumbering();

    // --- Look-ups.
    // Sets `artikl` to the system's default article of the element type; leaves it
    // unchanged (and returns false) when there is none.
    bool defaultArticle(int sysNo, int elementType, QString& artikl) const;
    QStringList systemPath(int sysNo) const;
    QString topGroupName(int sysNo) const;

    // --- Window layout memory.
    void saveLayout(const QString& windowName, const WindowLayout& layout);
    std::optional<WindowLayout> restoreLayout(const QString& windowName, const std::vector<GridShape>& grids) const;

    // --- Server password of a connection target (its host, port, database, user).
    bool storeServerPassword(const ConnectionTarget& target, const QString& password);
    QString readServerPassword(const ConnectionTarget& target) const;

private:
    Messages& messages_;
    Registry registry_;
    std::unique_ptr<Engine> engine_;
    RecordLocks locks_;
};

} // namespace velaris::db
