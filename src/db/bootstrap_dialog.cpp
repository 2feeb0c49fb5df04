// The database dialog's logic over the bootstrap.
#include "db/bootstrap_dialog.h"

#include <QDir>
#include <QtDebug>

#include "db/bootstrap_connection.h"
#include "db/engine.h"
#include "db/server_password.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace velaris::db {

namespace {
// Turns the stored settings and the open engine into the dialog's entries and texts, and carries
// out its buttons. Both buttons take the same path: validate the entries and write them to the
// registry, reconnect from what the registry now holds, then act on the state read from the opened
// engine. The registry is the hand-over between entries and connection, so validation has to come
// before connecting. The engine is owned here until it is moved out or reset.
QString withSeparator(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }
} // namespace

CrDatModel::CrDatModel(Registry& registry, Messages& messages, std::unique_ptr<Engine> current, bool checkMode)
    : registry_(registry), messages_(messages), engine_(std::move(current)), checkMode_(checkMode)
{
    const ConnectionSettings s = ConnectionSettings::read(registry_);
    server = s.server;
    // The default directory is offered to the local driver alone; an empty server address stays
    // empty, since a directory could not stand for it.
    path = s.path.isEmpty() && !s.server ? defaultDatabaseDirectory() : s.path;
    user = s.user;
    // The mask is display text. It counts as a password only once passwordTyped is set, and until
    // then neither the password file nor the connection sees it.
    password = PasswordMask;
    employee = registry_.readText(Hive::User, QLatin1String(reg::Employer));

    int dep = 1;
    text_ = QStringLiteral("База данных не обнаружена!  Введите параметры для подключения к существующей базе "
                           "данных или для ее создания.");
    caption_ = QStringLiteral("Создание базы данных");
    if (engine_ && engine_->isOpen()) {
        const StoredState stored = readStoredState(*engine_);
        if (stored.hasSettings) {
            rebuild_ = true;
            text_ = QStringLiteral("Версия базы данных отличается от версии программы. Перестроить базу данных без "
                                   "потери информации?");
            caption_ = QStringLiteral("Перестраивание");
            // A stored number of zero or below falls back to 1, which also turns central on below;
            // a stored 3 gives "3" and central off.
            dep = stored.department > 0 ? stored.department : 1;
            if (checkMode_) {
                text_ = QStringLiteral("Проверяется состояние таблиц базы данных");
                caption_ = QStringLiteral("Проверка таблиц");
            }
        }
    }
    department = QString::number(dep);
    central = dep == 1;
}

CrDatModel::~CrDatModel() = default;

// Other numbers survive unchecking: "5" stays "5". Checking overwrites the entry, so going on and
// off again turns "5" into "1" and then "2".
void CrDatModel::setCentral(bool on)
{
    central = on;
    if (on)
        department = QStringLiteral("1");
    else if (department.trimmed() == QLatin1String("1"))
        department = QStringLiteral("2");
}

// Unparsable text gives 0 here, so the result is meaningful only after validate has accepted the
// entry.
int CrDatModel::departmentNumber() const { return central ? 1 : department.trimmed().toInt(); }

std::unique_ptr<Engine> CrDatModel::takeEngine() { return std::move(engine_); }

void CrDatModel::cancel() { engine_.reset(); }

// Each value is stored once its own check has passed, so a false return can leave earlier entries,
// such as the employee, already written.
bool CrDatModel::validate(Outcome& failure)
{
    failure = Outcome::Stay;
    bool ok = false;
    const int dep = central ? 1 : department.trimmed().toInt(&ok);
    if (!central && !ok) {
        messages_.error(QStringLiteral("Вы неверно ввели номер отдела!"));
        return false;
    }
    if (employee.trimmed().isEmpty()) {
        messages_.error(QStringLiteral("Вы забыли ввести имя сотрудника!"));
        return false;
    }
    registry_.writeText(Hive::User, QLatin1String(reg::Employer), employee.trimmed());
    if (dep == 1 && !central) {
        messages_.error(QStringLiteral("Центральный отдел имеет номер 1, а удаленный должен иметь другой номер!"));
        return false;
    }
    if (server) {
        // A postgresql:// address is accepted too and kept as host:port/dbname.
        if (path.trimmed().startsWith(QLatin1String("postgres"))) {
            // A user named in the address replaces the entered one; an address without a user
            // leaves the entry alone.
            const ConnectionTarget t = ConnectionTarget::parse(path.trimmed());
            path = t.path;
            if (!t.user.isEmpty())
                user = t.user;
        }
        registry_.writeText(Hive::Machine, QLatin1String(reg::DriverName), ServerDriverName);
        registry_.writeText(Hive::User, QLatin1String(reg::UserName), user.trimmed());
        registry_.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), path.trimmed());
        if (passwordTyped) {
            // The target is read back from the registry so that the password is filed under
            // exactly the host, port, database and user that connect will use. This has to follow
            // the three writes above.
            const ConnectionTarget t = ConnectionSettings::read(registry_).target();
            // A failure is only logged, because connect passes a typed password directly and does
            // not need the file for this run.
            if (!storeServerPassword({t.host(), t.port(), t.databaseName(), t.user}, password))
                qWarning("The server password could not be stored in the password file");
        }
        return true;
    }
    registry_.writeText(Hive::Machine, QLatin1String(reg::DriverName), LocalDriverName);
    // "/data//db/" becomes "/data/db/". An empty entry becomes "/", which exists, so the test
    // below checks the entry itself as well.
    const QString dir = withSeparator(QDir::cleanPath(path.trimmed()));
    QDir().mkpath(dir);
    if (path.trimmed().isEmpty() || !QDir(dir).exists()) {
        messages_.error(QStringLiteral("Не могу открыть директорий ") + dir);
        failure = Outcome::EndProgram;
        return false;
    }
    // Paths that are already set are kept; only empty ones get a subdirectory, for example
    // "/data/db/ARC/".
    for (auto [name, sub] : {std::pair{reg::ArchivePath, "ARC/"}, std::pair{reg::TempPath, "TMP/"}}) {
        if (!registry_.readText(Hive::Machine, QLatin1String(name)).isEmpty())
            continue;
        QDir().mkpath(dir + QLatin1String(sub));
        registry_.writeText(Hive::Machine, QLatin1String(name), dir + QLatin1String(sub));
    }
    registry_.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), dir);
    return true;
}

bool CrDatModel::connect()
{
    // The old connection is closed before the new one opens, so a failed attempt leaves the model
    // without an engine.
    engine_.reset();
    engine_ = connectDatabase(registry_, messages_, server && passwordTyped ? password : QString());
    return engine_ != nullptr;
}

CrDatModel::Outcome CrDatModel::pressConnect(BootstrapProgress* progress)
{
    Outcome failure;
    if (!validate(failure))
        return failure;
    if (!connect())
        return Outcome::Stay;
    const StoredState stored = readStoredState(*engine_);
    if (!stored.hasSettings) {
        messages_.error(QStringLiteral("Таблицы базы данных не обнаружены"));
        return Outcome::Stay;
    }
    if (stored.current())
        return Outcome::Accepted;
    // Past this test the database is not current, yet not newer than the program, which is the
    // case a rebuild can handle.
    if (stored.version > SchemaVersion) {
        messages_.error(QStringLiteral("У вас старая версия программы!"));
        return Outcome::Stay;
    }
    if (messages_.askYesNo(
            QStringLiteral("Версия базы данных отличается от версии программы. Перестроить базу данных?"),
            QStringLiteral("Перестраивание")))
        return pressCreate(progress);
    return Outcome::Stay;
}

CrDatModel::Outcome CrDatModel::pressCreate(BootstrapProgress* progress)
{
    Outcome failure;
    if (!validate(failure))
        return failure;
    if (!connect())
        return Outcome::Stay;
    BootstrapOptions o;
    o.employee = employee.trimmed();
    o.department = departmentNumber();
    o.checkMode = checkMode_;
    o.pack = pack && !server;
    o.grantRole = grantRole(registry_);
    Bootstrap bootstrap(*engine_, messages_, progress);
    // A stopped run still closes the dialog: the start-up check then finds the
    // version unwritten and says so.
    const BootstrapResult result = bootstrap.run(o);
    // Any other result leaves report_ as it was, including a report from an earlier run.
    if (result == BootstrapResult::Done)
        report_ = bootstrap.report();
    return result == BootstrapResult::NewerVersion ? Outcome::Stay : Outcome::Accepted;
}

} // namespace velaris::db
