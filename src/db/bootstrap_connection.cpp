// Connect over the stored connection settings.
#include "db/bootstrap_connection.h"

#include <QDir>
#include <QStandardPaths>

#include "db/bootstrap.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace velaris::db {

ConnectionSettings ConnectionSettings::read(const Registry& registry)
{
    ConnectionSettings s;
    // Any text other than the server driver's name selects the local driver.
    s.server = registry.readText(Hive::Machine, QLatin1String(reg::DriverName)) == ServerDriverName;
    s.path = registry.readText(Hive::Machine, QLatin1String(reg::MainBasePath));
    s.user = registry.readText(Hive::User, QLatin1String(reg::UserName));
    return s;
}

ConnectionTarget ConnectionSettings::target(const QString& password) const
{
    ConnectionTarget t;
    t.driver = server ? Driver::Server : Driver::Local;
    t.path = path;
    // A local target carries no user or password, even if a password was passed in.
    if (server) {
        t.user = user;
        t.password = password;
    }
    return t;
}

QString defaultDatabaseDirectory()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset and an empty variable are treated alike; a value of /data gives /data/velaris.
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(base).filePath(QStringLiteral("velaris"));
}

QString grantRole(const Registry& registry)
{
    const QString role = registry.readText(Hive::Machine, GrantRoleValue).trimmed();
    // A value of spaces only counts as unset, because it is trimmed first.
    return role.isEmpty() ? DefaultGrantRole : role;
}

// Returns an open engine owned by the caller, or null when neither driver could be opened. A
// server failure is reported and then falls through to the local attempt, so an error message may
// precede a usable engine.
std::unique_ptr<Engine> connectDatabase(const Registry& registry, Messages& messages, const QString& password)
{
    ConnectionSettings s = ConnectionSettings::read(registry);
    if (s.server) {
        auto engine = std::make_unique<Engine>(s.target(password));
        try {
            engine->open();
            return engine;
        } catch (const DbError& e) {
            messages.error(QStringLiteral("Не могу подключиться к базе данных!\n\nСообщение BDE ") + e.text());
        }
    }
    // The local driver, also as the fallback of a server that did not answer.
    if (s.path.isEmpty() || !QDir(s.path).exists())
        return nullptr;
    // Makes target() build a local target from the same stored path, leaving out the user name.
    s.server = false;
    auto engine = std::make_unique<Engine>(s.target());
    try {
        engine->open();
        return engine;
    } catch (const DbError&) {
        messages.error(QStringLiteral("Ошибка конфигурации BDE"));
        return nullptr;
    }
}

} // namespace velaris::db
