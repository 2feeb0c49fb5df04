// velaris-cli invoice and invoice-new: an invoice printed as JSON after its amount is
// recomputed as closing its window does, and a new temporary invoice.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonDocument>

#include "db/main_data.h"
#include "db/numbering.h"
#include "db/schema.h"
#include "platform/messages.h"
#include "sales/invoice_json.h"
#include "sales/invoice_session.h"

namespace velaris::cli {

namespace {

// The name the tool takes the invoice lock under.
const QString CliEmployee = QStringLiteral("velaris-cli");

// Opens an invoice session as the invoice window would, but with NoWindows in place of real ones,
// then recomputes the amount and prints the invoice as JSON. Questions and errors go through
// messages to stderr, which keeps stdout for the JSON.
int invoice(const CliArgs& args)
{
    StderrMessages messages(false);
    db::TMainData data(messages);
    // The order matters: the run-time values are loaded over this connection, and the employee
    // must be set before open, which takes the lock under that name.
    data.connect(openDatabase(args));
    data.loadRunTimeValues();
    data.employee = CliEmployee;
    // Declared after data and before the session, so the session is destroyed first, while both
    // things it was given still exist.
    sales::NoWindows windows;
    auto session = sales::InvoiceSession::open(data, windows, args.requiredInt(QStringLiteral("invoice")),
                                               args.requiredInt(QStringLiteral("department")));
    // No session means that the invoice could not be opened; nothing is printed as JSON then.
    if (!session)
        return 1;
    // Must precede invoiceJson, or the output would carry the amount from before the
    // recalculation.
    session->recomputeAmount();
    out(QString::fromUtf8(QJsonDocument(sales::invoiceJson(*session)).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

// Creates the invoice and prints its bare number, so a script can pass it straight to the invoice
// command.
int invoiceNew(const CliArgs& args)
{
    StderrMessages messages(false);
    auto engine = openDatabase(args);
    // The employee may be missing, and a missing --kind means Settlement. A result of 0 stands for
    // no invoice, so it gives exit code 1 and no number.
    const int number = db::newInvoice(*engine, messages, args.requiredInt(QStringLiteral("department")),
                                      args.value(QStringLiteral("employee")).trimmed(),
                                      args.intValue(QStringLiteral("kind"), db::payment_kind::Settlement));
    if (number == 0)
        return 1;
    out(QString::number(number));
    return 0;
}

const CliRegistrar invoiceCommand({
    QStringLiteral("invoice"),
    QStringLiteral("invoice --db DIR|URL --invoice I --department D"),
    QStringLiteral("пересчитывает сумму счета (как при закрытии окна счета) и выводит счет в JSON: номер, "
                   "состояние, оплату, валюту, курс, точность, P, A, W, Amount, изделия, аксессуары, работы и оплаты"),
    {dbOption(), required(number(QStringLiteral("invoice"), 1, db::InvoiceRange.max)),
     required(number(QStringLiteral("department"), db::DepartmentRange))},
    invoice,
});

const CliRegistrar invoiceNewCommand({
    QStringLiteral("invoice-new"),
    QStringLiteral("invoice-new --db DIR|URL --department D [--kind 0|1|2] [--employee ИМЯ]"),
    QStringLiteral("создает новый временный счет отдела (0 «Расчет», 1 «Без.нал.», 2 «Замер») и выводит его номер"),
    {dbOption(), required(number(QStringLiteral("department"), db::DepartmentRange)),
     number(QStringLiteral("kind"), 0, 2), text(QStringLiteral("employee"))},
    invoiceNew,
});

} // namespace

} // namespace velaris::cli
