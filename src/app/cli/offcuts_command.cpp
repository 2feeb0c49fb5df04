// velaris-cli offcuts: the profile offcuts kept in stock as JSON, and adding offcuts
// to a stock (those the workshop puts aside by hand).
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "warehouse/offcuts.h"

namespace velaris::cli {

namespace {

int offcuts(const CliArgs& args)
{
    auto engine = openDatabase(args);
    // Adding comes before the listing, so the printed rows already include the new offcuts. --len
    // is optional in the option list because a plain listing has no use for it; requiredInt()
    // demands it only here. With --add and --len 1200 alone, one piece of 1200 mm goes to the
    // stock OffcutStock.
    if (args.has(QStringLiteral("add")))
        warehouse::addOffcuts(*engine, args.required(QStringLiteral("add")), args.requiredInt(QStringLiteral("len")),
                              args.intValue(QStringLiteral("qty"), 1),
                              args.intValue(QStringLiteral("stock"), warehouse::OffcutStock));
    QJsonArray rows;
    // The listing covers what offcutRows() returns, not just the article that was added. With no
    // rows the output is an empty array.
    for (const warehouse::OffcutRow& r : warehouse::offcutRows(*engine))
        rows.append(QJsonObject{{"stock", r.WhsNo}, {"artikl", r.Artikl}, {"length", r.Len}, {"qty", r.Qty}});
    out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar offcutsCommand({
    QStringLiteral("offcuts"),
    QStringLiteral("offcuts --db DIR|URL [--add ARTIKL --len MM [--qty N] [--stock N]]"),
    QStringLiteral("обрезки профилей на складе (склад, артикул, длина в мм, количество) массивом JSON; с --add "
                   "сначала кладет на склад --qty обрезков длиной --len"),
    {dbOption(), text(QStringLiteral("add")), number(QStringLiteral("len"), 1, 100000),
     number(QStringLiteral("qty"), 1, 100000), number(QStringLiteral("stock"), 1, 32767)},
    offcuts,
});

} // namespace

} // namespace velaris::cli
