// velaris-cli exchange: the exchange between departments without a window — the disk
// exchange through a directory (read the partner's package, write ours) or the mail
// exchange.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QDir>
#include <cstdio>

#include "db/schema.h"
#include "db/settings.h"
#include "exchange/exchange_run.h"
#include "exchange/mail_exchange.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace velaris::cli {

namespace {

// Questions of a headless run: a missing volume or a full medium ends the run.
class CliMessages : public RecordingMessages {
public:
    CliMessages() : RecordingMessages(false, false) {}
};

// Gathers what the exchange functions need to know about this database: its own, the central and
// the warehouse department from the settings, and a directory for temporary files. That directory
// is the machine-wide one from the registry, or the system's when the registry has none.
exchange::Installation installation(db::Engine& engine, Messages& messages)
{
    Registry registry;
    QString temp = registry.readText(Hive::Machine, QString::fromLatin1(reg::TempPath));
    if (temp.isEmpty())
        temp = QDir::tempPath();
    return exchange::Installation{engine,
                                  messages,
                                  db::readSettingInt(engine, db::key::Department),
                                  db::readSettingInt(engine, db::key::CentralDepartment),
                                  db::readSettingInt(engine, db::key::WarehouseDepartment),
                                  temp};
}

void print(const QStringList& lines)
{
    for (const QString& line : lines)
        out(line);
}

int exchangeCommand(const CliArgs& args)
{
    // Reading and writing count as one mode, since both belong to the disk exchange and may be
    // combined. --read with --write gives 1, --read with --mail gives 2, and no option gives 0;
    // only 1 is accepted.
    const int modes = int(args.has(QStringLiteral("read")) || args.has(QStringLiteral("write"))) +
                      int(args.has(QStringLiteral("mail")));
    if (modes != 1)
        throw UsageError(QStringLiteral("Укажите --write DIR, --read DIR или --mail"));
    auto engine = openDatabase(args);
    CliMessages messages;
    exchange::Installation inst = installation(*engine, messages);
    const int department = args.requiredInt(QStringLiteral("department"));
    const bool all = args.has(QStringLiteral("all"));

    // The mail exchange is complete in this branch and never reaches the disk steps below. Its
    // report is printed even when it is not ok, and then the exit code is 1.
    if (args.has(QStringLiteral("mail"))) {
        const exchange::MailAccount account = exchange::mailAccount(*engine, department);
        auto transport = exchange::openMailTransport(Registry(), account);
        const exchange::MailReport report = exchange::runMailExchange(inst, department, *transport);
        print(exchange::describeMailReport(report));
        return report.ok() ? 0 : 1;
    }

    // Comes before the run directory is set up and before a package is read, so a refusal leaves
    // nothing half done.
    exchange::requireNobodyWorking(*engine);
    // Both steps, "in" and "out", take their directories from this object, so it must outlive
    // them.
    exchange::RunDirectory run(inst.tempPath);
    exchange::ExchangeReport report;
    report.department = department;
    // Reading goes first, so that with both options our package is written after the partner's has
    // been taken in.
    if (args.has(QStringLiteral("read"))) {
        const QString file = QDir(args.required(QStringLiteral("read"))).filePath(exchange::PackageFileName);
        report.read = exchange::readPackage(inst, file, run.step(QStringLiteral("in")));
        // With --department 3, a package from department 5 ends the run before ours is written. A
        // sender number of 0 or less is not compared.
        if (report.read.fromDepartment > 0 && report.read.fromDepartment != department)
            throw UserError(QStringLiteral("Пакет от отдела №") + QString::number(report.read.fromDepartment) +
                            QStringLiteral(", а не от отдела №") + QString::number(department));
    }
    if (args.has(QStringLiteral("write"))) {
        const QString file = QDir(args.required(QStringLiteral("write"))).filePath(exchange::PackageFileName);
        report.written = exchange::writePackage(inst, department, all, run.step(QStringLiteral("out")), file);
        // Set only after writePackage has returned, so a package whose writing threw is never
        // reported as written.
        report.wrote = true;
    }
    QStringList lines = exchange::describeReport(report);
    // Without --read the opening line of the description has nothing to tell. This depends on
    // describeReport putting that line first and returning at least one, as removeFirst needs a
    // non-empty list.
    if (!args.has(QStringLiteral("read")))
        lines.removeFirst();
    print(lines);
    return 0;
}

const CliRegistrar registrar({
    QStringLiteral("exchange"),
    QStringLiteral("exchange --db DIR|URL --department N (--write DIR | --read DIR | --read DIR --write DIR | "
                   "--mail) [--all]"),
    QStringLiteral("обмен с отделом N: --read читает пакет Velarix.vx отдела N из каталога, --write пишет пакет для "
                   "него в каталог (оба — как \"Обмен\"), --mail — обмен по почте; --all включает в обмен все, что "
                   "было передано ранее; печатает, что принято и передано"),
    {dbOption(), required(number(QStringLiteral("department"), db::DepartmentRange)), text(QStringLiteral("read")),
     text(QStringLiteral("write")), flag(QStringLiteral("mail")), flag(QStringLiteral("all"))},
    exchangeCommand,
});

} // namespace

} // namespace velaris::cli
