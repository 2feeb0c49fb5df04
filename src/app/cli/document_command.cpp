// velaris-cli document: fills a template with the data of one object and writes the
// document as PDF or as a saved report (.xrt), without a window.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QFile>
#include <QFileInfo>

#include "db/engine.h"
#include "documents/document_generator.h"
#include "documents/report_file.h"
#include "documents/report_output.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

using namespace documents;

// Takes the template from a file or from the Docs table and decodes either one as UTF-8. When both
// --template-file and --template are given, the file wins.
QString templateText(db::Engine& engine, const CliArgs& args)
{
    if (args.has(QStringLiteral("template-file"))) {
        QFile file(args.value(QStringLiteral("template-file")));
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Не могу открыть файл шаблона ") + file.fileName());
        return QString::fromUtf8(file.readAll());
    }
    if (!args.has(QStringLiteral("template")))
        throw UsageError(QStringLiteral("Нужен --template N --template-department D или --template-file FILE.html"));
    // A template is identified by its number and its department together. The default department
    // of 1 must stay the same as in attachedParameters, or the parameters would be looked up for
    // another template than the one used.
    const QVariant text = engine.scalar("SELECT DocText FROM Docs WHERE DocNo=:DocNo AND DepNo=:DepNo",
                                        {{"DocNo", args.requiredInt(QStringLiteral("template"))},
                                         {"DepNo", args.intValue(QStringLiteral("template-department"), 1)}});
    // Tests for a missing value, not for an empty one: a valid but empty text goes on as an empty
    // template.
    if (!text.isValid())
        throw UserError(QStringLiteral("Документ не найден"));
    return QString::fromUtf8(text.toByteArray());
}

// Sets the type, the department and just the fields that the type needs. Which options are
// obligatory depends on the type, so requiredInt and required ask for them here, and options that
// belong to another type are not looked at.
DocumentObject objectOf(const CliArgs& args)
{
    DocumentObject o;
    o.type = args.requiredInt(QStringLiteral("type"));
    o.Department = args.requiredInt(QStringLiteral("department"));
    switch (o.type) {
    case dtInvoice:
        o.InvNum = args.requiredInt(QStringLiteral("invoice"));
        break;
    case dtProducts: {
        const int invoice = args.requiredInt(QStringLiteral("invoice"));
        // Each number becomes a product of the same invoice and department. "3, 5" gives products
        // 3 and 5, as blanks around a number are trimmed, while "3,,5" is refused because its
        // empty part is no number. The range is tested here since --product is declared as plain
        // text.
        for (const QString& part : args.required(QStringLiteral("product")).split(u',')) {
            bool ok = false;
            const int product = part.trimmed().toInt(&ok);
            if (!ok || product < 0 || product > 32767)
                throw UsageError(QStringLiteral("--product: номера изделий через запятую, а не \"%1\"").arg(part));
            o.products.push_back({invoice, o.Department, product});
        }
        break;
    }
    case dtWarehouseOrder:
        o.WhOrdNo = args.requiredInt(QStringLiteral("order"));
        break;
    case dtStatistics:
        break; // the period comes as the parameters --from and --to
    case dtScheme:
        o.schemeNo = args.requiredInt(QStringLiteral("scheme"));
        break;
    case dtWarehouseNote:
        o.MoveNo = args.requiredInt(QStringLiteral("note"));
        break;
    }
    return o;
}

// The parameters of the object's own instance of the template, when it has one.
Parameters attachedParameters(db::Engine& engine, const CliArgs& args, const DocumentObject& o)
{
    // A template read with --template-file alone has no document number, so no stored instance can
    // be found for it.
    if (!args.has(QStringLiteral("template")))
        return {};
    // The key under which an instance is stored: the invoice number, the warehouse order number,
    // or 0 for the other types. An invoice 120 is looked up with InvNo 120, a standard scheme with
    // InvNo 0.
    const int owner = o.type == dtInvoice ? o.InvNum : o.type == dtWarehouseOrder ? o.WhOrdNo : 0;
    // MIN picks the lowest DNo when the object has several instances of the template. It also
    // yields a NULL row when there are none, hence the isNull test below.
    const QVariant dNo = engine.scalar("SELECT MIN(DNo) FROM InvDocs WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo "
                                       "AND DocNo=:DocNo AND DocDepNo=:DocDepNo",
                                       {{"Typ", o.type},
                                        {"InvNo", owner},
                                        {"DepNo", o.Department},
                                        {"DocNo", args.requiredInt(QStringLiteral("template"))},
                                        {"DocDepNo", args.intValue(QStringLiteral("template-department"), 1)}});
    if (dNo.isNull() || !dNo.isValid())
        return {};
    return instanceParameters(engine, {o.type, owner, o.Department, dNo.toInt()});
}

// Checks the file name, the pages and the object first, then opens the database, prepares and runs
// the report and writes its pages. The output file is not touched until the report has run, so a
// failure before that leaves an existing file as it was.
int document(const CliArgs& args)
{
    const QString file = args.required(QStringLiteral("out"));
    // The suffix alone chooses the format, and its case does not matter: "Bill.PDF" is written as
    // PDF.
    const QString format = QFileInfo(file).suffix().toLower();
    if (format != QStringLiteral("pdf") && format != QStringLiteral("xrt"))
        throw UsageError(QStringLiteral("Документ записывается в файл .pdf или .xrt: ") + file);
    const PageRange range =
        args.has(QStringLiteral("pages")) ? parsePageRange(args.value(QStringLiteral("pages"))) : PageRange();
    const DocumentObject object = objectOf(args);

    auto engine = openDatabase(args);
    Parameters parameters = attachedParameters(*engine, args, object);
    // The period is appended behind the stored parameters and does not remove an entry of the same
    // name. It is passed on for whatever type is asked for, though objectOf relies on it only for
    // statistics.
    if (args.has(QStringLiteral("from")))
        parameters.append({macroName(mPeriodStart), args.value(QStringLiteral("from"))});
    if (args.has(QStringLiteral("to")))
        parameters.append({macroName(mPeriodEnd), args.value(QStringLiteral("to"))});
    StderrMessages messages;
    // The form owns the report whose pages are used below by reference, so it has to live until
    // the file is written.
    TUniRepForm form(*engine);
    if (!form.prepare(templateText(*engine, args), parameters, object, messages))
        return 1;
    if (!form.report().run())
        return 1;
    const ReportPages& pages = form.report().pages();
    if (format == QStringLiteral("pdf")) {
        writePdf(pages, file, range);
    } else {
        // A page range counts from 1 and includes both ends, while mid wants an index from 0 and a
        // length: pages 3 to 5 become mid(2, 3).
        const PageRange r = checkedRange(pages, range);
        ReportPages part{pages.metrics, pages.pages.mid(r.first - 1, r.last - r.first + 1)};
        saveReport(part, file);
    }
    // The count printed must come from the range checked against the real pages, not from the one
    // typed: pages 3 to 5 of 10 are reported as 3 of 10.
    const PageRange written = checkedRange(pages, range);
    out(QStringLiteral("Записано страниц: %1 из %2").arg(written.last - written.first + 1).arg(pages.count()));
    return 0;
}

// Only the options that each type needs are marked as required; objectOf demands the rest. A new
// document type needs a wider --type range here as well as a case there.
const CliRegistrar documentCommand({
    QStringLiteral("document"),
    QStringLiteral(
        "document --db DIR|URL --type T --department D (--invoice I [--product P,P…] | --order N | "
        "--scheme N | --note N | --from DD.MM.YYYY --to DD.MM.YYYY) (--template N [--template-department D] | "
        "--template-file FILE.html) --out FILE.pdf|FILE.xrt [--pages A-B]"),
    QStringLiteral("формирует документ по шаблону (тип 1 счет, 2 изделия, 3 заказ на склад, 4 склад и статистика, "
                   "5 типовая схема, 6 складская накладная) и записывает его в PDF или в файл отчета .xrt"),
    {dbOption(), required(number(QStringLiteral("type"), 1, 6)),
     required(number(QStringLiteral("department"), 0, 32767)),
     number(QStringLiteral("invoice"), 0, std::numeric_limits<int>::max()), text(QStringLiteral("product")),
     number(QStringLiteral("order"), 0, std::numeric_limits<int>::max()), number(QStringLiteral("scheme"), 0, 32767),
     number(QStringLiteral("note"), 0, std::numeric_limits<int>::max()), text(QStringLiteral("from")),
     text(QStringLiteral("to")), number(QStringLiteral("template"), 0, std::numeric_limits<int>::max()),
     number(QStringLiteral("template-department"), 0, 32767), text(QStringLiteral("template-file")),
     required(text(QStringLiteral("out"))), text(QStringLiteral("pages"))},
    document,
});

} // namespace

} // namespace velaris::cli
