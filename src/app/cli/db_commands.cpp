// velaris-cli init, check and version: the database dialog's "Создать"/"Перестроить" and
// "&Проверка базы данных" without a window, answering Yes to every question except
// those whose Yes loses rows (Yes only with --accept-loss).
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"
#include "app/cli/demo_output.h"
#include "app/demo_data.h"

#include "db/bootstrap.h"
#include "db/bootstrap_connection.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

// Turns the result of a bootstrap run into the exit code that init and check share. Done prints
// the schema version and gives 0, a stopped run throws, and a newer database gives 1. Both callers
// take 0 as the only sign that they may go on, init to the demo load and check to its report.
int finish(db::BootstrapResult result)
{
    switch (result) {
    case db::BootstrapResult::Done:
        out(QStringLiteral("Версия базы данных: %1").arg(db::SchemaVersion));
        return 0;
    case db::BootstrapResult::Stopped:
        throw UserError(QStringLiteral("Работа с базой данных прервана: версия базы данных не записана"));
    case db::BootstrapResult::NewerVersion:
        return 1; // "У вас старая версия программы!" is already on stderr
    }
    // Each case above leaves the function, so only a value outside the listed ones gets here, and
    // it counts as a failure.
    return 1;
}

// Fills the options that both commands read alike; the caller still has to set department, and
// checkMode for a check. The name is trimmed, so one made of blanks counts as empty in runInit.
// Without --role the role comes from the registry.
db::BootstrapOptions optionsFrom(const CliArgs& args)
{
    db::BootstrapOptions o;
    o.employee = args.value(QStringLiteral("employee")).trimmed();
    o.grantRole = args.value(QStringLiteral("role"), db::grantRole(Registry()));
    return o;
}

int runInit(const CliArgs& args)
{
    db::BootstrapOptions o = optionsFrom(args);
    // Without --department the database is a central one, and --central wins over a number: no
    // option gives 1, --department 5 gives 5, and --central --department 5 gives 1.
    const bool central = args.has(QStringLiteral("central")) || !args.has(QStringLiteral("department"));
    o.department = central ? 1 : args.intValue(QStringLiteral("department"), 1);
    // The arguments are checked before openDatabase is called with Create, so a wrong command line
    // ends the run with no database opened.
    if (o.employee.isEmpty())
        throw UserError(QStringLiteral("Вы забыли ввести имя сотрудника!"));
    // Gets here with 1 only when --department 1 was typed without --central, since a missing
    // number already means central.
    if (o.department == 1 && !central)
        throw UserError(QStringLiteral("Центральный отдел имеет номер 1, а удаленный должен иметь другой номер!"));
    auto engine = openDatabase(args, db::OpenMode::Create);
    StderrMessages messages(true, args.has(QStringLiteral("accept-loss")));
    const int code = finish(db::Bootstrap(*engine, messages).run(o));
    // The demo data needs the tables that the bootstrap makes, so it is loaded only after code 0.
    if (code == 0 && args.has(QStringLiteral("demo")))
        printDemoLoad(app::loadDemoData(*engine, o.department));
    return code;
}

// Runs the same bootstrap as init, but in check mode and on a database opened without Create. The
// employee may be left out here.
int runCheck(const CliArgs& args)
{
    db::BootstrapOptions o = optionsFrom(args);
    o.checkMode = true;
    auto engine = openDatabase(args);
    const db::StoredState stored = db::readStoredState(*engine);
    // The department is the database's own and cannot be given on the command line. A stored
    // number of 0 or less falls back to 1, the central department.
    o.department = stored.department > 0 ? stored.department : 1;
    StderrMessages messages(true, args.has(QStringLiteral("accept-loss")));
    db::Bootstrap bootstrap(*engine, messages);
    const int code = finish(bootstrap.run(o));
    // The report is read from the object that did the run, which is why bootstrap is a named
    // variable here and a temporary in runInit.
    if (code == 0)
        out(bootstrap.report().text());
    return code;
}

int runVersion(const CliArgs& args)
{
    // Opened read-only, because asking for the version must not create or change a database.
    auto engine = openDatabase(args, db::OpenMode::ReadOnly);
    out(QString::number(db::readStoredState(*engine).version));
    return 0;
}

// The option names here, in the usage text and in runInit and optionsFrom are separate strings, so
// a renamed option has to be changed in all of them.
const CliRegistrar init(
    {QStringLiteral("init"),
     QStringLiteral("init --db DIR|URL [--department N] [--central] --employee ИМЯ [--role РОЛЬ] [--demo] "
                    "[--accept-loss]"),
     QStringLiteral("создает или перестраивает базу данных (как «Создать»/«Перестроить»), "
                    "отвечая «Да» на все вопросы, кроме тех, где «Да» теряет записи "
                    "(их принимает только --accept-loss); --demo загружает демонстрационный "
                    "каталог и типовые схемы"),
     {dbOption(), number(QStringLiteral("department"), db::DepartmentRange), flag(QStringLiteral("central")),
      text(QStringLiteral("employee")), text(QStringLiteral("role")), flag(QStringLiteral("demo")),
      flag(QStringLiteral("accept-loss"))},
     runInit});

const CliRegistrar check({QStringLiteral("check"),
                          QStringLiteral("check --db DIR|URL [--employee ИМЯ] [--role РОЛЬ] [--accept-loss]"),
                          QStringLiteral("проверяет все таблицы, перестраивает отличающиеся, выполняет обновления "
                                         "и записывает версию (как «Проверка базы данных»); перестройка, теряющая "
                                         "записи, прерывается, если не задан --accept-loss"),
                          {dbOption(), text(QStringLiteral("employee")), text(QStringLiteral("role")),
                           flag(QStringLiteral("accept-loss"))},
                          runCheck});

const CliRegistrar version({QStringLiteral("version"),
                            QStringLiteral("version --db DIR|URL"),
                            QStringLiteral("выводит версию схемы, записанную в базе данных (0 — базы нет)"),
                            {dbOption()},
                            runVersion});

} // namespace

} // namespace velaris::cli
