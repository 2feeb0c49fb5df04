// The stored connection settings (DriverName, MainBasePath, UserName) and Connect:
// opening the database they name.
#pragma once

#include <QString>
#include <memory>

#include "db/engine.h"

namespace velaris {
class Messages;
class Registry;
} // namespace velaris

namespace velaris::db {

inline const QString LocalDriverName = QStringLiteral("STANDARD");
inline const QString ServerDriverName = QStringLiteral("INTRBASE");
// Machine-hive value naming the server role that the tables are granted to.
inline const QString GrantRoleValue = QStringLiteral("GrantRole");

struct ConnectionSettings {
    bool server = false; // DriverName "INTRBASE"; empty or anything else is the local driver
    QString path;        // MainBasePath: a directory, or "host:port/dbname" on the server
    QString user;        // UserName

    static ConnectionSettings read(const Registry& registry);
    // The server password is not part of it: libpq reads it from the password file.
    ConnectionTarget target(const QString& password = {}) const;
};

// $XDG_DATA_HOME/velaris (default ~/.local/share/velaris): where a first database goes.
QString defaultDatabaseDirectory();

// The role granted the server tables: the machine value GrantRole, else velaris_users.
QString grantRole(const Registry& registry);

// Connect: opens the database of the stored settings. Returns null when there is none
// (empty path, missing directory: silently) or it cannot be opened (after the
// message "Не могу подключиться к базе данных!..." or "Ошибка конфигурации BDE").
std::unique_ptr<Engine> connectDatabase(const Registry& registry, Messages& messages, const QString& password = {});

} // namespace velaris::db
