// velaris-cli order: a new component order of the department, optionally for one
// supplier, filled as "Заполнить" does; prints the order and its lines as JSON.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "db/settings.h"
#include "production/cutting_job.h"
#include "warehouse/component_orders.h"
#include "warehouse/product_orders.h"

namespace velaris::cli {

namespace {

using namespace warehouse;

int order(const CliArgs& args)
{
    // The comparison of the two flags is true both when neither is given and when both are, so
    // exactly one way of filling gets through.
    if (!args.has("new") || args.has("fill") == args.has("products"))
        throw UsageError(QStringLiteral("Укажите --new и одно из --fill или --products"));
    if (args.has("by-length") && !args.has("products"))
        throw UsageError(QStringLiteral("--by-length относится к --products"));
    // The keys are parsed before the database is opened, so a malformed list fails without
    // creating an order. With --fill the list stays empty and is not used.
    const std::vector<TProductKey> keys =
        args.has("products") ? productKeys(args.value("products")) : std::vector<TProductKey>{};
    auto engine = openDatabase(args);
    // The department stored in the settings is the fallback when --department is absent.
    const int department = args.intValue("department", db::readSettingInt(*engine, db::key::Department));
    // 0 means an order without a particular supplier, so it skips the lookup below. Another number
    // must belong to a supplier of the chosen department, not merely exist somewhere.
    const int supplier = args.intValue("supplier", 0);
    if (supplier != 0) {
        bool known = false;
        for (const Supplier& s : suppliers(*engine, department))
            known = known || s.ClNum == supplier;
        if (!known)
            throw UserError(
                QStringLiteral("Поставщик %1 не найден среди поставщиков отдела %2").arg(supplier).arg(department));
    }
    db::Transaction transaction(*engine); // a failed fill leaves no empty order behind
    Order o = createOrder(*engine, department);
    o.Pst = supplier;
    // The order is stored with its supplier before it is filled, so the stored order and the
    // object handed to the filling agree.
    storeOrder(*engine, o);
    // Built once and used both for the filling and for the grid printed below, so the two work
    // from the same start date, delivery days and moment even if the clock passes midnight in
    // between.
    const OrderInputs inputs{defaultStartDate(QDate::currentDate()), args.intValue("days", 0),
                             QDateTime::currentDateTime()};
    if (args.has("products")) {
        std::vector<NoteProduct> products;
        for (const TProductKey& k : keys)
            products.push_back({k.InvNo, k.DepNo, k.OrdNo});
        // Stays empty with --by-length, which makes the filling divide the length of the parts by
        // the bar length. Otherwise the cutting plan of all the given products together supplies
        // the number of new bars for each article.
        PlannedBars planned;
        if (!args.has("by-length"))
            planned =
                production::planProducts(*engine, keys, production::readCuttingSettings(*engine)).newBarsByArticle();
        fillOrderForProducts(*engine, o, products, planned);
    } else {
        fillOrder(*engine, o, inputs);
    }
    // An exception before this point, including one from the cutting plan, drops the whole order.
    // After it the order stays stored, even if building the output fails.
    transaction.commit();
    QJsonArray lines;
    // The lines come from workGrid() and not from the filling, because the rate, days left, norm
    // and need are calculated there for the same inputs.
    for (const WorkLine& l : workGrid(*engine, o, inputs))
        lines.append(QJsonObject{{"artikl", l.Artikl},
                                 {"name", l.Name},
                                 {"unit", l.Unit},
                                 {"package", l.Pck},
                                 {"qty", l.Qty},
                                 {"rate", l.rate},
                                 {"daysLeft", l.daysLeft},
                                 {"norm", l.norm},
                                 {"need", l.need}});
    out(QString::fromUtf8(QJsonDocument(QJsonObject{{"order", o.WhOrdNo},
                                                    {"department", o.DepNo},
                                                    {"supplier", o.Pst},
                                                    {"start", inputs.startDate.toString(Qt::ISODate)},
                                                    {"lines", lines}})
                              .toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar orderCommand({
    QStringLiteral("order"),
    QStringLiteral("order --db DIR|URL --new [--supplier C] (--fill | --products I/D/P[,…] [--by-length]) "
                   "[--department N] [--days L]"),
    QStringLiteral("создает заказ на склад отдела (по умолчанию своего), заполняет его как «Заполнить» "
                   "(артикулы поставщика C или весь каталог; срок поставки L дней, статистика за два месяца) "
                   "или, с --products, комплектующими изделий («По изделиям»: артикулы «Раскрой» хлыстами по "
                   "плану раскроя, с --by-length — длиной деталей, деленной на длину хлыста) и выводит заказ "
                   "со строками в JSON"),
    {dbOption(), flag(QStringLiteral("new")), flag(QStringLiteral("fill")), text(QStringLiteral("products")),
     flag(QStringLiteral("by-length")), number(QStringLiteral("supplier"), 0, std::numeric_limits<int>::max()),
     number(QStringLiteral("department"), 1, 32767), number(QStringLiteral("days"), 0, 3650)},
    order,
});

} // namespace

} // namespace velaris::cli
