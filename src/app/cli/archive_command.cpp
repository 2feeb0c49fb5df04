// velaris-cli archive: one invoice moved to the invoice archive or back, as the
// archive window's "Перенести в архив" and "Достать из архива" move it.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include "db/schema.h"
#include "platform/messages.h"
#include "sales/invoice_archive.h"

namespace velaris::cli {

namespace {

// Returns 0 after a move and 1 when moveInvoice refuses; wrong arguments, the department's newest
// invoice and an invoice missing from the source are reported by exceptions.
int archive(const CliArgs& args)
{
    const bool toArchive = args.has(QStringLiteral("move"));
    // The two flags are equal when both or neither are given, so one comparison rejects both
    // cases.
    if (toArchive == args.has(QStringLiteral("restore")))
        throw UsageError(QStringLiteral("укажите одно из: --move или --restore"));
    const int invoice = args.requiredInt(QStringLiteral("invoice"));
    const int department = args.requiredInt(QStringLiteral("department"));
    StderrMessages messages; // the archive's missing tables are created without asking
    // The databases are opened after the switches and numbers have been read, so a usage error
    // there touches no database.
    auto working = openDatabase(args);
    auto archived = sales::openInvoiceArchive(args.required(QStringLiteral("archive")), messages);
    // The next invoice number is derived from the newest invoice: it stays.
    if (toArchive && invoice == sales::newestInvoice(*working, department))
        throw UserError(QStringLiteral("Счет %1/%2 - последний счет отдела, его нельзя перенести в архив")
                            .arg(invoice)
                            .arg(department));
    // The direction is settled here once. The working database is still passed to moveInvoice on
    // its own, so on a restore it is both the working database and the destination.
    db::Engine& source = toArchive ? *working : *archived;
    db::Engine& destination = toArchive ? *archived : *working;
    // Looks the invoice up on the side it should leave, so a wrong number gets a message naming
    // that side: the database for --move, the archive for --restore.
    const bool present = source
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:InvNum AND "
                                                    "Department=:Department"),
                                     {{QStringLiteral("InvNum"), invoice}, {QStringLiteral("Department"), department}})
                             .toInt() > 0;
    if (!present)
        throw UserError(QStringLiteral("Счет %1/%2 не найден %3")
                            .arg(invoice)
                            .arg(department)
                            .arg(toArchive ? QStringLiteral("в базе данных") : QStringLiteral("в архиве")));
    if (!sales::moveInvoice(*working, source, destination, invoice, department, messages))
        return 1; // the reason is on stderr
    out(toArchive ? QStringLiteral("Счет %1/%2 перенесен в архив").arg(invoice).arg(department)
                  : QStringLiteral("Счет %1/%2 возвращен из архива").arg(invoice).arg(department));
    return 0;
}

// A namespace-scope object, so the command is registered during static initialization, before main
// runs. The option names declared here have to match those that archive() reads, and the ranges
// for invoice and department are declared with them rather than tested in the function.
const CliRegistrar archiveCommand({
    QStringLiteral("archive"),
    QStringLiteral("archive --db DIR|URL --archive DIR (--move|--restore) --invoice I --department D"),
    QStringLiteral("переносит счет со всеми его строками в архив счетов в каталоге DIR (--move) или возвращает его "
                   "из архива (--restore); архив создается, если его нет; последний счет отдела, счет, открытый "
                   "для изменения, и счет, номер которого на другой стороне занят другим счетом, не переносятся"),
    {dbOption(), required(text(QStringLiteral("archive"))), flag(QStringLiteral("move")),
     flag(QStringLiteral("restore")), required(number(QStringLiteral("invoice"), db::InvoiceRange)),
     required(number(QStringLiteral("department"), db::DepartmentRange))},
    archive,
});

} // namespace

} // namespace velaris::cli
