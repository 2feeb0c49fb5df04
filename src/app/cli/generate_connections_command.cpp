// velaris-cli generate-connections: runs one pass of "Заполнение соединенй" — fill
// connections, their colour variants or colour systems — and prints its log.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include "calc/connection_generator.h"

namespace velaris::cli {

namespace {

// Runs exactly one of the three generator passes on the opened database; the passes report only
// through the log, so the exit code is 0 unless one of them throws.
int generateConnections(const CliArgs& args)
{
    const bool fills = args.has(QStringLiteral("fills")), colours = args.has(QStringLiteral("colours")),
               systems = args.has(QStringLiteral("colour-systems"));
    // Adds the flags up as 0 or 1: none gives 0, two give 2, and both are refused before the
    // database is opened.
    if (int(fills) + int(colours) + int(systems) != 1)
        throw UsageError(QStringLiteral("Укажите один из проходов: --fills, --colours или --colour-systems"));
    auto engine = openDatabase(args);
    calc::GenerationLog log;
    // The callback has to be set before the pass starts; it prints each line as it arrives instead
    // of collecting them.
    log.onLine = [](const QString& line) { out(line); };
    // Exactly one flag is set by now, so the last branch can only mean --colour-systems.
    if (fills)
        calc::CreateFillConnections(*engine, log);
    else if (colours)
        calc::CreateColourConnections(*engine, log);
    else
        calc::CreateColourSystems(*engine, log);
    return 0;
}

const CliRegistrar generateConnectionsCommand({
    QStringLiteral("generate-connections"),
    QStringLiteral("generate-connections --db DIR|URL (--fills | --colours | --colour-systems)"),
    QStringLiteral("«Заполнение соединенй»: --fills создает недостающие соединения заполнений, --colours — их "
                   "цветные варианты, --colour-systems — цветные системы профилей; выводит журнал прохода"),
    {dbOption(), flag(QStringLiteral("fills")), flag(QStringLiteral("colours")),
     flag(QStringLiteral("colour-systems"))},
    generateConnections,
});

} // namespace

} // namespace velaris::cli
