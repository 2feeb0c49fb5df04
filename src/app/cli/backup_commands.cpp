// velaris-cli backup / restore: the two menu commands of the same names, headless.
#include "app/cli/cli.h"

#include "db/backup.h"
#include "db/engine.h"
#include "platform/user_error.h"

#include <cstdio>
#include <memory>

namespace velaris::cli {

namespace {

std::unique_ptr<db::Engine> open(const CliArgs& args)
{
    auto engine = std::make_unique<db::Engine>(db::ConnectionTarget::parse(args.required(QStringLiteral("db"))));
    try {
        engine->open();
    } catch (const db::DbError& e) {
        throw UserError(QStringLiteral("Не могу подключиться к базе данных!\n\nСообщение BDE ") + e.text());
    }
    return engine;
}

int backup(const CliArgs& args)
{
    auto engine = open(args);
    const db::BackupResult result = db::backupDatabase(*engine, args.required(QStringLiteral("to")));
    if (!result.complete()) {
        std::fprintf(stderr, "%s\n", db::backupReport(result).toUtf8().constData());
        return 1;
    }
    out(db::backupReport(result));
    return 0;
}

int restore(const CliArgs& args)
{
    auto engine = open(args);
    const db::RestoreResult result = db::restoreDatabase(*engine, args.required(QStringLiteral("from")));
    out(QStringLiteral("Копирование завершено. Скопировано ") + QString::number(result.tables) +
        QStringLiteral(" таблиц, ") + QString::number(result.rows) + QStringLiteral(" записей."));
    return 0;
}

const CliRegistrar backupCommand({
    QStringLiteral("backup"),
    QStringLiteral("backup --db DIR|URL --to DIR"),
    QStringLiteral("резервная копия всех таблиц базы данных в каталог DIR; прежняя копия заменяется, "
                   "только когда скопированы все таблицы"),
    {},
    backup,
});

const CliRegistrar restoreCommand({
    QStringLiteral("restore"),
    QStringLiteral("restore --db DIR|URL --from DIR"),
    QStringLiteral("восстановление базы данных из резервной копии в каталоге DIR; копия сначала проверяется, "
                   "при ошибке база данных не меняется"),
    {},
    restore,
});

} // namespace

} // namespace velaris::cli
