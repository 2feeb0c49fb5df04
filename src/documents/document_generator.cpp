/*
 * Turns a template and its object into a report: the HTML is loaded and scanned, the data are
 * read, parameters and then values are filled in, and the text is cut at its table macros. Nothing
 * is laid out during prepare; it only hands print to the report as MainPrint, and the tables are
 * built when the report runs. The text, data and pieces are therefore members that must stay
 * unchanged between the two. Preparing another document on the same form replaces them.
 */
#include "documents/document_generator.h"

#include <QPainter>
#include <QTextDocument>

#include "db/engine.h"
#include "documents/document_tables.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

// A template is identified by number and department together, and DocDepNo may differ from the
// instance's own DepNo, so both columns take part in the join. No matching row raises the error.
QString loadTemplate(db::Engine& engine, const DocumentInstance& i)
{
    const QVariant text = engine.scalar("Select Docs.DocText FROM InvDocs, Docs "
                                        "WHERE (InvDocs.InvNo=:InvNo) AND (InvDocs.DepNo=:DepNo) AND "
                                        " (InvDocs.DNo=:DNo) AND (Typ=:Typ) AND "
                                        " (Docs.DocNo=InvDocs.DocNo) AND (Docs.DepNo=InvDocs.DocDepNo)",
                                        {{"InvNo", i.InvNo}, {"DepNo", i.DepNo}, {"DNo", i.DNo}, {"Typ", i.Typ}});
    if (!text.isValid())
        throw UserError(QStringLiteral("Документ не найден"));
    return QString::fromUtf8(text.toByteArray());
}

// Values go through fieldText because they are stored as UTF-8 bytes. The fixed order by name
// makes the result repeatable.
Parameters instanceParameters(db::Engine& engine, const DocumentInstance& i)
{
    Parameters params;
    for (const QVariantMap& r :
         allRows(engine,
                 "SELECT ParItm, ParStr FROM InvParam WHERE Typ=:Typ AND InvNo=:InvNo AND DepNo=:DepNo "
                 "AND DNo=:DNo ORDER BY ParItm",
                 {{"Typ", i.Typ}, {"InvNo", i.InvNo}, {"DepNo", i.DepNo}, {"DNo", i.DNo}}))
        params.append({fieldText(r, "ParItm"), fieldText(r, "ParStr")});
    return params;
}

TUniRepForm::TUniRepForm(db::Engine& engine) : engine_(engine) {}
TUniRepForm::~TUniRepForm() = default;

bool TUniRepForm::prepare(const DocumentInstance& instance, const DocumentObject& object, Messages& messages)
{
    try {
        // The template and parameters are fetched before the other overload starts, so a missing
        // template leaves a previously prepared document untouched.
        return prepare(loadTemplate(engine_, instance), instanceParameters(engine_, instance), object, messages);
    } catch (const UserError& e) {
        messages.error(e.text());
        return false;
    }
}

namespace {

// The first parameter with the macro's name decides, ignoring case. A value not written as
// dd.MM.yyyy gives an invalid date, the same result as a missing parameter.
QDate parameterDate(const Parameters& params, int entry)
{
    for (const auto& [name, value] : params)
        if (name.compare(macroName(entry), Qt::CaseInsensitive) == 0)
            return QDate::fromString(value.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return {};
}

} // namespace

bool TUniRepForm::prepare(const QString& templateHtml, const Parameters& parameters, DocumentObject object,
                          Messages& messages)
{
    text_ = std::make_unique<QTextDocument>();
    text_->setHtml(templateHtml);
    // The object was passed by value, so setting the period here does not change the caller's
    // copy.
    if (object.type == dtStatistics) {
        object.periodStart = parameterDate(parameters, mPeriodStart);
        object.periodEnd = parameterDate(parameters, mPeriodEnd);
    }

    // What the text asks for before its macros are replaced: the page footer, and
    // for statistics whether a period is needed.
    bool pageNumbers = false, invoiceInFooter = false, productInFooter = false, statistics = false;
    // This scan cannot move below the replacements: valueMacro turns the page macros into empty
    // strings, and afterwards nothing would show that a footer was wanted.
    scanPairs(documentText(*text_), [&](const QString& content) {
        const int entry = findValueMacro(content);
        const int table = findTableMacro(content).entry;
        pageNumbers |= entry == mPageNumber || entry == mPageAndInvoice || entry == mPageAndProduct;
        invoiceInFooter |= entry == mPageAndInvoice;
        productInFooter |= entry == mPageAndProduct;
        // The statistics entries that depend on the period (the stock ones do not).
        const int used = entry >= 0 ? entry : table;
        statistics |= used >= 0 && macroEntry(used).category == 7 && used != mStatStockCost && used != mStock;
        return entry >= 0 || table >= 0;
    });
    if (object.type == dtStatistics && statistics && !(object.periodStart.isValid() && object.periodEnd.isValid())) {
        messages.warn(QStringLiteral("Интервал для статистики не задан!"));
        return false;
    }

    data_ = readDocumentData(engine_, object);
    // Comes after the assignment above, which replaces the whole structure including its
    // parameters.
    for (const auto& [name, value] : parameters)
        data_.parameters.insert(name, value);

    // Parameters go first, so a parameter that shares its name with a value macro wins over the
    // computed value. The two receipt macros are blanked here, and nullopt leaves the rest for the
    // next pass.
    replaceMacros(*text_, [&](const QString& content) -> std::optional<QString> {
        const QString name = macroContentName(content);
        if (name.compare(macroName(mReceiptDate), Qt::CaseInsensitive) == 0 ||
            name.compare(macroName(mReceiptNo), Qt::CaseInsensitive) == 0)
            return QString();
        for (const auto& [item, value] : parameters)
            if (name.compare(item, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    });
    // Table macros are not value macros, so they get nullopt and survive for splitAtTableMacros.
    replaceMacros(*text_, [&](const QString& content) -> std::optional<QString> {
        const int entry = findValueMacro(content);
        return entry >= 0 ? valueMacro(entry, data_) : std::nullopt;
    });
    pieces_ = splitAtTableMacros(*text_);

    // Clears what an earlier prepare left, so that a reused form does not carry over its old
    // footer.
    report_.clear();
    report_.removePageBands();
    if (pageNumbers) {
        QString suffix;
        if (invoiceInFooter && data_.hasInvoice())
            suffix = QStringLiteral("    Счет №%1/%2")
                         .arg(field(data_.invoice, "InvNum").toInt())
                         .arg(field(data_.invoice, "Department").toInt());
        // Runs after the invoice suffix and overwrites it, so when both macros occur the product
        // wins, for example "Изделие №12/1/3".
        if (productInFooter && !data_.products.empty()) {
            const QVariantMap& p = data_.products.front();
            suffix = QStringLiteral("    Изделие №%1/%2/%3")
                         .arg(field(p, "InvNum").toInt())
                         .arg(field(p, "Department").toInt())
                         .arg(field(p, "OrdNo").toInt());
        }
        TXBand footer;
        footer.BandType = TXBandType::xbPageFooter;
        footer.height = 18;
        TXReport* report = &report_;
        // The footer is painted long after prepare has returned, so the suffix is captured by copy
        // and the page number is asked for at painting time.
        footer.paint = [report, suffix](QPainter& p, const QRectF& r) {
            QFont font = p.font();
            font.setPointSizeF(8);
            p.setFont(font);
            p.drawText(r, Qt::AlignRight | Qt::AlignBottom,
                       QStringLiteral("Стр. %1").arg(report->pageNumber()) + suffix);
        };
        report_.addPageBand(footer);
    }
    // The callback holds this form's address: the form and its engine must outlive each run of the
    // report, and the form must not be moved.
    report_.MainPrint = [this](TXReport& r) { print(r); };
    return true;
}

// Walks the pieces in template order. A piece without text is a table macro, and the page break is
// handled as one of these.
void TUniRepForm::print(TXReport& report)
{
    for (const DocumentPiece& piece : pieces_) {
        if (piece.text) {
            report.printRichText(*piece.text);
        } else if (piece.table.entry == mNewPage) {
            report.newPage();
        } else {
            // The table is built at print time from the engine and the prepared data. An empty one
            // prints nothing at all.
            const BandContent band = tableBand(engine_, piece.table, data_);
            if (!band.empty())
                report.printRichText(*band.document());
        }
    }
}

} // namespace velaris::documents
