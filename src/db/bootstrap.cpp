// The bootstrap procedure over an open database.
#include "db/bootstrap.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QtDebug>

#include "db/engine.h"
#include "db/settings.h"
#include "platform/messages.h"

namespace velaris::db {

namespace {

// Seventeen codes of this build's layout: 2^8 ... 2^24. A change of the table layout
// moves them up by one, so a database stamped by an older build lacks the highest
// code and is checked (2^6 ... 2^22 before the offcut table OffWhs, 2^7 ... 2^23
// before the date indexes).
constexpr int FirstLayoutBit = 8;
constexpr int LayoutCodes = 17;

constexpr int ProgressPerTable = 3;

// Upgrade statements that fail because their change is in already are expected on
// every run of an up-to-date database: logged at debug level only
// (QT_LOGGING_RULES="velaris.upgrade.debug=true" shows them).
Q_LOGGING_CATEGORY(lcUpgrade, "velaris.upgrade", QtInfoMsg)

} // namespace

QString BootstrapReport::text() const
{
    QStringList lines;
    lines << QStringLiteral("Проверено таблиц: %1.").arg(tables.checked + tables.created.size());
    if (tables.created.isEmpty() && tables.rebuilt.isEmpty() && tables.indexed.isEmpty())
        lines << QStringLiteral("Все таблицы в порядке.");
    if (!tables.created.isEmpty())
        lines << QStringLiteral("Созданы таблицы: ") + tables.created.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!tables.rebuilt.isEmpty())
        lines << QStringLiteral("Перестроены таблицы: ") + tables.rebuilt.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!tables.indexed.isEmpty())
        lines << QStringLiteral("Созданы индексы: ") + tables.indexed.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (upgradesRun > 0)
        lines << QStringLiteral("Обновления данных: применено %1 из %2, остальные уже были внесены.")
                     .arg(upgradesDone)
                     .arg(upgradesRun);
    return lines.join(QLatin1Char('\n'));
}

BootstrapReport Bootstrap::report() const { return {builder_.report(), upgradesRun_, upgradesDone_}; }

int currentLayoutStamp()
{
    int stamp = 32;
    for (int i = 0; i < LayoutCodes; ++i)
        stamp += 1 << (FirstLayoutBit + i);
    return stamp;
}

bool carriesFullLayout(int stamp)
{
    if ((stamp & 32) == 0)
        return false;
    for (int i = 0; i < LayoutCodes; ++i)
        if ((stamp & (1 << (FirstLayoutBit + i))) == 0)
            return false;
    return true;
}

StoredState readStoredState(Engine& engine)
{
    StoredState s;
    try {
        if (!engine.tableExists(QStringLiteral("SysIni")) || engine.rowCount(QStringLiteral("SysIni")) == 0)
            return s;
        s.hasSettings = true;
        auto intOf = [&](const QString& key) {
            return engine
                .scalar(QStringLiteral("SELECT INIInt FROM SysIni WHERE INIItem = :k"), {{QStringLiteral("k"), key}})
                .toInt();
        };
        s.version = intOf(key::Version);
        s.stamp = intOf(key::LayoutStamp);
        s.department = intOf(key::Department);
    } catch (const DbError& e) {
        qWarning().noquote() << "Cannot read the stored version:" << e.text();
        s = StoredState{};
    }
    return s;
}

Bootstrap::Bootstrap(Engine& engine, Messages& messages, BootstrapProgress* progress)
    : engine_(engine), messages_(messages), progress_(progress), builder_(engine, messages, progress)
{
}

void Bootstrap::status(const QString& text)
{
    if (progress_)
        progress_->status(text);
}

void Bootstrap::advance(int by)
{
    if (progress_)
        progress_->advance(by);
}

BootstrapResult Bootstrap::run(const BootstrapOptions& options)
{
    const StoredState stored = readStoredState(engine_);
    // A newer program's database is left alone: writing 2045 over it would hide
    // columns and data this program does not know.
    if (stored.version > SchemaVersion) {
        messages_.error(QStringLiteral("У вас старая версия программы!"));
        return BootstrapResult::NewerVersion;
    }
    const bool work =
        !stored.hasSettings || options.checkMode || stored.version != SchemaVersion || !carriesFullLayout(stored.stamp);
    builder_.setStopped(false);
    builder_.setCreateAll(false);
    if (!DepartmentRange.contains(options.department)) {
        messages_.error(QStringLiteral("Вы неверно ввели номер отдела! Номер отдела должен быть от %1 до %2")
                            .arg(DepartmentRange.min)
                            .arg(DepartmentRange.max));
        return BootstrapResult::Stopped;
    }
    try {
        // One transaction for the whole run: a new database is written in one go, and
        // a failed table rebuild is undone by its own savepoint.
        Transaction t(engine_);
        if (work && checkAllTables(options))
            runUpgrades(stored.hasSettings ? stored.version : 0, options);
        if (!stopped())
            writeVersion();
        t.commit();
    } catch (const DbError& e) {
        messages_.error(QStringLiteral("Ошибка при подключении к базе данных\n\nСообщение BDE ") + e.text());
        builder_.setStopped(true);
    }
    if (!stopped() && work && options.pack && engine_.driver() == Driver::Local && stored.hasSettings) {
        status(QStringLiteral("Упаковывается WinData"));
        engine_.tryExec(QStringLiteral("VACUUM"));
    }
    status(QString());
    return stopped() ? BootstrapResult::Stopped : BootstrapResult::Done;
}

bool Bootstrap::checkAllTables(const BootstrapOptions& options)
{
    const auto list = db::tables();
    if (progress_)
        progress_->setRange(int(list.size()) * ProgressPerTable + int(upgradeStatements().size()));
    if (!builder_.repairTempTable())
        return false;
    try {
        builder_.setExistingTables(engine_.tableNames());
    } catch (const DbError& e) {
        qWarning().noquote() << "Cannot list the tables:" << e.text();
    }
    for (const TableDef& t : list) {
        if (progress_ && progress_->closed()) {
            // Closing the window is a stop: the unchecked tables must not be stamped current.
            builder_.setStopped(true);
            break;
        }
        if (builder_.stopped())
            break;
        builder_.createOrCheck(t);
        advance(ProgressPerTable);
    }
    if (!builder_.stopped() && engine_.driver() == Driver::Server)
        builder_.grantAll(options.grantRole.isEmpty() ? DefaultGrantRole : options.grantRole);
    return !builder_.stopped();
}

void Bootstrap::runUpgrades(int storedVersion, const BootstrapOptions& options)
{
    status(QStringLiteral("Обновляется информация в таблицах..."));
    for (const UpgradeStatement& u : upgradeStatements()) {
        if (builder_.stopped())
            return;
        if (u.tag == -1 || u.tag >= storedVersion) {
            ++upgradesRun_;
            try {
                engine_.tolerantExec(QString::fromUtf8(u.sql));
                ++upgradesDone_;
            } catch (const DbError& e) {
                qCDebug(lcUpgrade).noquote()
                    << "Upgrade statement not applied:" << QString::fromUtf8(u.sql).left(60) << "-" << e.text();
            }
        }
        advance(1);
    }
    // The all-rights employee belongs to a new database only: on an existing one a
    // typed name must not gain rights. Without it nobody can log on: a failure fails the run.
    const QString employee = options.employee.trimmed();
    if (!employee.isEmpty() && engine_.rowCount(QStringLiteral("Employer")) == 0) {
        engine_.exec(QStringLiteral("INSERT INTO Employer (EmployName, Department, ChangeCac, NewInv, PayInv, "
                                    "OtherInv, Whs) VALUES (:Name, :Dep, 1, 1, 1, 1, 1)"),
                     {{QStringLiteral("Name"), employee.left(30)}, {QStringLiteral("Dep"), options.department}});
    }
    writeSetting(engine_, key::Department, {}, {}, options.department);
    writeSetting(engine_, key::CentralDepartment, {}, {}, 1);
    status(QString());
}

void Bootstrap::writeVersion()
{
    const QDateTime now = QDateTime::currentDateTime();
    writeSetting(engine_, key::Version, {}, now, SchemaVersion);
    writeSetting(engine_, key::LayoutStamp, {}, now, currentLayoutStamp());
}

} // namespace velaris::db
