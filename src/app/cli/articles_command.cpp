// velaris-cli articles: a supplier's price list (CSV) read into the article catalogue,
// shown first with --dry-run, or the catalogue written out as a price list.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QFile>

#include "catalogue/price_list.h"

namespace velaris::cli {

namespace {

// Moves a price list between a CSV file and the article catalogue, in the direction chosen by
// --import or --export. Import reads the whole file, parses it into lines, has them compared with
// the open database as a plan, prints that plan and then, unless it is a dry run, applies the same
// plan object. Export opens the database first and writes the catalogue's text to the file.
// Failures leave as UsageError or UserError, which runCommand() turns into text and an exit code.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не могу открыть файл %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

int articles(const CliArgs& args)
{
    const bool importing = args.has(QStringLiteral("import"));
    // Two equal answers mean neither option or both, so one comparison refuses both cases.
    if (importing == args.has(QStringLiteral("export")))
        throw UsageError(QStringLiteral("Укажите одно из --import и --export"));
    if (!importing && args.has(QStringLiteral("dry-run")))
        throw UsageError(QStringLiteral("--dry-run только вместе с --import"));
    if (!importing) {
        auto engine = openDatabase(args, db::OpenMode::ReadOnly);
        const QString path = args.required(QStringLiteral("export"));
        QFile file(path);
        // The || stops at a failed open, so nothing is exported for a file that can't be opened.
        // write() returns -1 on failure and a byte count otherwise, so an empty export passes.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(catalogue::exportPriceList(*engine)) < 0)
            throw UserError(QStringLiteral("Не могу записать файл %1: %2").arg(path, file.errorString()));
        return 0;
    }
    // The file is read and parsed before the database is opened; a bad path or a parse error ends
    // the command with the database untouched.
    const std::vector<catalogue::PriceListLine> lines =
        catalogue::parsePriceList(readFile(args.required(QStringLiteral("import"))));
    const bool dryRun = args.has(QStringLiteral("dry-run"));
    auto engine = openDatabase(args, dryRun ? db::OpenMode::ReadOnly : db::OpenMode::Existing);
    const catalogue::PriceListPlan plan = catalogue::planPriceList(*engine, lines);
    for (const QString& line : plan.describe())
        out(line);
    if (!dryRun)
        catalogue::applyPriceList(*engine, plan);
    return 0;
}

// Neither --import nor --export is marked required, because an option list can't say "exactly one
// of the two"; articles() checks that itself.
const CliRegistrar articlesCommand({
    QStringLiteral("articles"),
    QStringLiteral("articles --db DIR|URL (--import FILE.csv [--dry-run] | --export FILE.csv)"),
    QStringLiteral("прайс-лист поставщика (CSV: артикул, название, закупочная цена, прайс-группа; UTF-8 или "
                   "Windows-1251, запятая или точка с запятой) в справочник комплектующих: выводит новые артикулы и "
                   "изменения цен и применяет их одной транзакцией (с --dry-run — только выводит); --export пишет "
                   "справочник в такой же файл"),
    {dbOption(), text(QStringLiteral("import")), flag(QStringLiteral("dry-run")), text(QStringLiteral("export"))},
    articles,
});

} // namespace

} // namespace velaris::cli
