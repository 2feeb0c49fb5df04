// velaris-cli invoices: the invoice list's tabs and search as JSON.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "db/schema.h"
#include "sales/invoice_list.h"

namespace velaris::cli {

namespace {

// Builds one object of the printed list. "number" is the number as the list shows it, while
// "invoice" and "department" are the pair that the invoice command asks for. Dates are in ISO
// form, such as 2024-03-05, and an invalid date becomes an empty string.
QJsonObject rowJson(const sales::InvoiceListRow& r)
{
    return {{QStringLiteral("number"), r.shownNumber()},
            {QStringLiteral("invoice"), r.InvNum},
            {QStringLiteral("department"), r.Department},
            {QStringLiteral("date"), r.InvDate.toString(Qt::ISODate)},
            {QStringLiteral("client"), r.clientName},
            {QStringLiteral("state"), r.InvState},
            {QStringLiteral("paid"), r.Paid},
            {QStringLiteral("paidPercent"), r.paidShare}};
}

// Chooses one of three sources of rows, the search, the permanent or the temporary invoices, and
// prints the rows in the order in which that source returns them.
int invoices(const CliArgs& args)
{
    const bool temporary = args.has(QStringLiteral("temporary"));
    const bool permanent = args.has(QStringLiteral("permanent"));
    // --department alone already makes a search, so it cannot narrow a tab: --temporary
    // --department 3 counts as two choices and is refused below.
    const bool searching = args.has(QStringLiteral("find-number")) || args.has(QStringLiteral("find-client")) ||
                           args.has(QStringLiteral("department"));
    // Several search conditions together count as one choice, so --find-number with --find-client
    // passes. A sum of 0 passes too and ends in the temporary invoices, the default.
    if (int(temporary) + int(permanent) + int(searching) > 1)
        throw UsageError(QStringLiteral("укажите одно из: --temporary, --permanent или условия поиска"));
    auto engine = openDatabase(args);
    std::vector<sales::InvoiceListRow> rows;
    // The conditions are passed by position as number, department and client; the last two fields
    // of the search are left empty, as no option fills them.
    if (searching)
        rows = sales::searchInvoices(*engine, {args.value(QStringLiteral("find-number")),
                                               args.value(QStringLiteral("department")),
                                               args.value(QStringLiteral("find-client")),
                                               {},
                                               {}});
    else if (permanent)
        rows = sales::permanentInvoices(*engine, true);
    else
        rows = sales::temporaryInvoices(*engine);
    // When nothing is found the result is still a valid, empty JSON array and the exit code is 0,
    // so a caller must look at the array and not at the code.
    QJsonArray list;
    for (const auto& r : rows)
        list.append(rowJson(r));
    out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

// The number and the department are checked against their ranges as numbers here, although
// invoices hands them to the search as text.
const CliRegistrar invoicesCommand({
    QStringLiteral("invoices"),
    QStringLiteral("invoices --db DIR|URL [--temporary|--permanent] [--find-number N] [--find-client TEXT] "
                   "[--department D]"),
    QStringLiteral("выводит в JSON временные (по умолчанию) или постоянные счета либо найденные по номеру, отделу и "
                   "началу имени клиента: номер, отдел, дату, клиента, состояние, оплату и оплаченную долю"),
    {dbOption(), flag(QStringLiteral("temporary")), flag(QStringLiteral("permanent")),
     number(QStringLiteral("find-number"), db::InvoiceRange), text(QStringLiteral("find-client")),
     number(QStringLiteral("department"), db::DepartmentRange)},
    invoices,
});

} // namespace

} // namespace velaris::cli
