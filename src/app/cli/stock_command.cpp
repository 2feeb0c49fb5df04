// velaris-cli stock: the balances of the stock, or with --free every catalogue article
// with its balance, reserve and free quantity, as JSON.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "warehouse/stock.h"

namespace velaris::cli {

namespace {

int stock(const CliArgs& args)
{
    auto engine = openDatabase(args);
    const bool free = args.has(QStringLiteral("free"));
    QJsonArray rows;
    for (const warehouse::StockRow& r : free ? warehouse::freeStock(*engine) : warehouse::stockBalances(*engine)) {
        QJsonObject o{{"artikl", r.Artikl}, {"name", r.Name}, {"unit", r.Unit}, {"qty", r.qty}};
        if (free) {
            o.insert("reserve", r.reserve);
            o.insert("free", r.freeQty());
        }
        rows.append(o);
    }
    out(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar stockCommand({
    QStringLiteral("stock"),
    QStringLiteral("stock --db DIR|URL [--free]"),
    QStringLiteral("выводит остатки склада по артикулам (с --free — все артикулы с остатком, резервом и "
                   "свободным количеством) массивом JSON"),
    {dbOption(), flag(QStringLiteral("free"))},
    stock,
});

} // namespace

} // namespace velaris::cli
