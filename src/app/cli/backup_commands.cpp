// velaris-cli backup / restore: the two menu commands of the same names, headless.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include "db/backup.h"
#include "db/engine.h"

#include <cstdio>
#include <memory>

namespace velaris::cli {

namespace {

// Copies all tables of a database to a directory or brings them back, and turns the result into a
// message and an exit code. Backup opens the database read-only; restore uses the default Existing
// mode, so openDatabase() refuses a newer database before the restore starts. A backup can come
// back incomplete without an exception and is therefore tested here, while restore prints its
// counts whenever restoreDatabase() returns.
int backup(const CliArgs& args)
{
    auto engine = openDatabase(args, db::OpenMode::ReadOnly);
    const db::BackupResult result = db::backupDatabase(*engine, args.required(QStringLiteral("to")));
    // An incomplete copy sends its report to stderr and returns 1, so a script can tell it from a
    // finished one.
    if (!result.complete()) {
        std::fprintf(stderr, "%s\n", db::backupReport(result).toUtf8().constData());
        return 1;
    }
    out(db::backupReport(result));
    return 0;
}

int restore(const CliArgs& args)
{
    auto engine = openDatabase(args);
    const db::RestoreResult result = db::restoreDatabase(*engine, args.required(QStringLiteral("from")));
    out(QStringLiteral("Копирование завершено. Скопировано ") + QString::number(result.tables) +
        QStringLiteral(" таблиц, ") + QString::number(result.rows) + QStringLiteral(" записей."));
    return 0;
}

// Since --to is marked required, CliArgs refuses a command line without it before the database is
// opened.
const CliRegistrar backupCommand({
    QStringLiteral("backup"),
    QStringLiteral("backup --db DIR|URL --to DIR"),
    QStringLiteral("резервная копия всех таблиц базы данных в каталог DIR; прежняя копия заменяется, "
                   "только когда скопированы все таблицы"),
    {dbOption(), required(text(QStringLiteral("to")))},
    backup,
});

const CliRegistrar restoreCommand({
    QStringLiteral("restore"),
    QStringLiteral("restore --db DIR|URL --from DIR"),
    QStringLiteral("восстановление базы данных из резервной копии в каталоге DIR; копия сначала проверяется, "
                   "при ошибке база данных не меняется"),
    {dbOption(), required(text(QStringLiteral("from")))},
    restore,
});

} // namespace

} // namespace velaris::cli
