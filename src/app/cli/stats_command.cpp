// velaris-cli stats: every figure of a period as JSON, as the statistics window and the
// document summary compute them.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "sales/statistics.h"

namespace velaris::cli {

namespace {

// Returns midnight at the start of the day. A day that the calendar does not have, such as 30
// February, is refused just like text in another form.
QDateTime dayOption(const CliArgs& args, const QString& name)
{
    const QString text = args.required(name);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(": дата должна иметь вид ГГГГ-ММ-ДД: ") + text);
    return QDateTime(day, QTime(0, 0));
}

int stats(const CliArgs& args)
{
    // The period runs from this midnight up to the midnight after the last day, so the same day in
    // both options covers one whole day.
    const QDateTime from = dayOption(args, QStringLiteral("from"));
    // The "to" day is included whole.
    const QDateTime to = dayOption(args, QStringLiteral("to")).addDays(1);
    auto engine = openDatabase(args);
    // The position of a name is the number of its figure in stat_kind, so the order here must
    // follow that enumeration. Too many names do not compile, but one too few leaves a null
    // pointer at the end.
    static const char* const names[sales::stat_kind::Count] = {
        "written",  "products", "area",         "completed", "productsSum",  "accessoriesSum", "discountPercent",
        "invoiced", "payments", "consumedCost", "stockCost", "paidInvoices", "paidSum"};
    QJsonObject result;
    // Payments are split by currency and so come from their own function. Both branches are
    // wrapped in QJsonValue to give the conditional expression one type. QJsonObject sorts its
    // keys, so the output is alphabetical and not in the order of the array.
    for (int kind = 0; kind < sales::stat_kind::Count; ++kind)
        result.insert(QLatin1String(names[kind]), kind == sales::stat_kind::Payments
                                                      ? QJsonValue(sales::paymentsReceived(*engine, from, to))
                                                      : QJsonValue(sales::statisticsValue(*engine, kind, from, to)));
    // Indented JSON ends with a line break of its own, which trimmed() takes off.
    out(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

const CliRegistrar statsCommand({
    QStringLiteral("stats"),
    QStringLiteral("stats --db DIR|URL --from YYYY-MM-DD --to YYYY-MM-DD"),
    QStringLiteral("выводит в JSON статистику периода (оба дня включительно): счета, изделия, площадь, суммы, "
                   "скидку, оплаты по валютам, расход и остаток комплектующих"),
    {dbOption(), required(text(QStringLiteral("from"))), required(text(QStringLiteral("to")))},
    stats,
});

} // namespace

} // namespace velaris::cli
