// One exchange run and the installation it runs on.
#include "exchange/exchange_run.h"

#include <QDir>
#include <QLocale>

#include "db/locks.h"
#include "db/main_data.h"
#include "platform/registry.h"

namespace velaris::exchange {

// The blank test trims, but the path itself is used as given. `mkpath` creates missing parents and
// also succeeds when the directory is already there, so only a path that cannot be made is
// refused.
RunDirectory::RunDirectory(const QString& tempPath)
{
    if (tempPath.trimmed().isEmpty())
        throw UserError(QStringLiteral("Не задан директорий временного хранения файлов!"));
    if (!QDir().mkpath(tempPath))
        throw UserError(QStringLiteral("Не могу отркрыть директорий ") + tempPath);
    // `QTemporaryDir` replaces the X's with random characters, so runs sharing one TempPath get
    // separate directories.
    dir_ = std::make_unique<QTemporaryDir>(QDir(tempPath).filePath(QStringLiteral("velaris-exchange-XXXXXX")));
    if (!dir_->isValid())
        throw UserError(QStringLiteral("Не могу отркрыть директорий ") + tempPath);
}

QString RunDirectory::step(const QString& name) const
{
    const QString path = QDir(dir_->path()).filePath(name);
    // A step name can come back within one run: the mail run asks for "mail" and "in" once per
    // message. Removing the old directory first keeps files of the previous package out of the
    // next one.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        throw UserError(QStringLiteral("Не могу отркрыть директорий ") + path);
    return path;
}

void requireNobodyWorking(db::Engine& engine)
{
    const QString holders = db::lockHolders(engine);
    if (!holders.isEmpty())
        throw UserError(QStringLiteral("Еще не выключили программу: ") + holders);
}

Installation installationOf(db::TMainData& data)
{
    // `status` and `clock` stay empty, so progress goes nowhere and `now()` gives the current
    // time. The engine and messages are held by reference, so `data` must outlive the result.
    return Installation{data.engine(),
                        data.messages(),
                        data.department,
                        data.centralDepartment,
                        data.warehouseDepartment,
                        data.readRegistry(Hive::Machine, QString::fromLatin1(reg::TempPath))};
}

QString describeCounts(const TableCounts& counts)
{
    QStringList parts;
    // Tables come in name order because the map is sorted. Counts of zero are left out: Invoices 3
    // and Whs 0 give "Invoices 3".
    for (const auto& [table, rows] : counts)
        if (rows > 0)
            parts << table + QStringLiteral(" ") + QString::number(rows);
    return parts.isEmpty() ? QStringLiteral("нет строк") : parts.join(QStringLiteral(", "));
}

ExchangeReport runDiskExchange(Installation& inst, int department, const QString& directory, bool all,
                               const VolumeOptions& volumes)
{
    requireNobodyWorking(inst.engine);
    RunDirectory run(inst.tempPath);
    ExchangeReport report;
    report.department = department;
    const QString packageFile = QDir(directory).filePath(PackageFileName);
    // Reading comes before writing because both use the same file path. An exception here ends the
    // run before `writePackage` is called.
    report.read = readPackage(inst, packageFile, run.step(QStringLiteral("in")));
    // With no package found the sender stays 0 and the caller's department is kept. If the caller
    // passes 5 and the package comes from 7, the answer is written for 7.
    if (report.read.fromDepartment > 0)
        report.department = report.read.fromDepartment;
    report.written = writePackage(inst, report.department, all, run.step(QStringLiteral("out")), packageFile, volumes);
    report.wrote = true;
    return report;
}

QStringList describeReport(const ExchangeReport& report)
{
    QStringList lines;
    const QLocale ru(QLocale::Russian);
    // `found` is tested before `applied`, since a missing package also has `applied` false but has
    // no sender or time to show.
    if (!report.read.found)
        lines << QStringLiteral("Пакета от другого отдела нет");
    else if (!report.read.applied)
        lines << QStringLiteral("Пакет отдела №") + QString::number(report.read.fromDepartment) +
                     QStringLiteral(" от ") +
                     ru.toString(report.read.packageTime, QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                     QStringLiteral(" уже был принят");
    else
        lines << QStringLiteral("Принято от отдела №") + QString::number(report.read.fromDepartment) +
                     QStringLiteral(": ") + describeCounts(report.read.rows) + QStringLiteral("; подтверждено ") +
                     QString::number(report.read.confirmed);
    if (report.wrote)
        lines << QStringLiteral("Передано отделу №") + QString::number(report.department) + QStringLiteral(": ") +
                     describeCounts(report.written.rows);
    return lines;
}

} // namespace velaris::exchange
