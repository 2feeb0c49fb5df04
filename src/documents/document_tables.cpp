/*
 * Turns a table placeholder of a document template into a printable band of HTML. tableBand() is
 * the entry: it checks that the placeholder suits the document type, then hands over to one
 * builder, which works from DocumentData and, where needed, rows queried from the database. Most
 * builders collect rows in an HtmlTable, which escapes the cells, and return its markup as a
 * BandContent. Pictures travel beside the markup under made-up URLs, and BandContent::document()
 * joins the two in a QTextDocument. A builder without rows mostly returns an empty band, while the
 * scheme builders print a message instead.
 */
#include "documents/document_tables.h"

#include <QHash>
#include <QMap>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "calc/pricing.h"
#include "construction/product_pictures.h"
#include "db/engine.h"
#include "platform/rounding.h"

namespace velaris::documents {

// Escaping comes first, then the line breaks: in the other order the inserted <br> would itself be
// escaped and printed as text. "a<b", a newline and "c" become "a&lt;b<br>c".
QString escaped(const QString& text) { return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")); }

// Column numbers in rightAligned count from 0 and refer to the cells of the rows added later; the
// header cells are not affected by them.
HtmlTable::HtmlTable(const QStringList& headers, const QList<int>& rightAligned) : right_(rightAligned)
{
    // The header row goes into a thead, which Qt repeats when a table is split over several
    // printed pages. The table tag stays open here, and html() supplies the closing one.
    html_ = QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
        "style=\"border-collapse:collapse; border-color:#555;\"><thead><tr style=\"background:#e8e8e8;\">");
    for (const QString& h : headers)
        html_ += QStringLiteral("<th>%1</th>").arg(escaped(h));
    html_ += QStringLiteral("</tr></thead>");
}

// Cells must be plain text, because they are escaped here; markup passed in would be printed
// literally. The number of cells is not compared with the number of headers, so the caller has to
// keep them equal.
void HtmlTable::addRow(const QStringList& cells, bool bold)
{
    html_ += QStringLiteral("<tr>");
    for (int i = 0; i < cells.size(); ++i) {
        const QString align = right_.contains(i) ? QStringLiteral(" align=\"right\"") : QString();
        const QString text = escaped(cells[i]);
        // Both values are passed in one arg() call, so a cell text that happens to contain "%2" is
        // not taken for a placeholder. Two chained calls would substitute into the text inserted
        // first.
        html_ += QStringLiteral("<td%1>%2</td>").arg(align, bold ? "<b>" + text + "</b>" : text);
    }
    html_ += QStringLiteral("</tr>");
    // Counts data rows only, not the header, so that the builders can recognise a table with
    // nothing in it and drop the band.
    ++rows_;
}

// The closing tag is added to a copy, so html_ stays open: the method can be called at any moment
// and rows may still follow.
QString HtmlTable::html() const { return html_ + QStringLiteral("</table>"); }

// Builds a new document on each call and passes its ownership to the caller.
std::unique_ptr<QTextDocument> BandContent::document() const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    // The images have to be registered before setHtml(), so that the img tags find their URLs
    // among the document's resources when the markup is laid out.
    for (const auto& [url, image] : images)
        doc->addResource(QTextDocument::ImageResource, url, image);
    doc->setHtml(html);
    // Sketches come last because placeSketches() works on the document with its markup already in
    // it; their img tags were written by sketches() with the same URLs.
    placeSketches(*doc, sketches);
    return doc;
}

// Decides which document type a placeholder may appear in. Entries not listed in the switch fall
// through to the last line and belong to products documents, so a new entry for another type needs
// its own case here, or tableBand() will return an empty band for it.
bool tableBelongsTo(int entry, int type)
{
    switch (entry) {
    case mNewPage:
        return true;
    // Sketches are shared by three types, since they need only the product list. The production
    // sheet's own sketch entries are not in this group and so remain limited to products
    // documents.
    case mInvoiceSketches:
    case mSketches:
    case mLargeSketches:
    case mSketchesWithTable:
        return type == dtInvoice || type == dtProducts || type == dtScheme;
    case mLetterhead:
    case mInvoiceHeader:
    case mInvoiceComponents:
    case mInvoiceAccessories:
    case mInvoiceWorks:
    case mInvoiceDiscounts:
    case mInvoiceTotal:
    case mCashReceipt:
    case mProductsTable:
    case mWorksTable:
        return type == dtInvoice;
    case mOrderLines:
        return type == dtWarehouseOrder;
    case mConsumption:
    case mNotesList:
    case mStock:
        return type == dtStatistics;
    case mSchemeGraph:
    case mSchemeTable:
        return type == dtScheme;
    case mNoteLines:
        return type == dtWarehouseNote;
    // The header entries are refused for each type. They have to be named, because otherwise the
    // final return would accept them for products documents and tableBand() would pass them on to
    // a builder.
    case mInvoiceSpecHeader:
    case mSpecHeader:
    case mSheetHeader:
    case mSheetHeader1:
        return false;
    }
    return type == dtProducts; // the specification and production sheet bands
}

namespace {

// Fixed to Russian so that the numbers formatted with it do not depend on the system's regional
// settings.
const QLocale ru(QLocale::Russian);

// Wraps markup that needs no pictures; a builder that has an image adds it to the returned band
// afterwards, as schemeGraph() does.
BandContent htmlBand(QString html)
{
    BandContent band;
    band.html = std::move(html);
    return band;
}

// Format 'g' drops trailing zeros, so 2.50 prints as "2,5" and 3.0 as "3". It allows ten
// significant digits and changes to exponent notation for numbers above that.
QString qtyText(double v) { return ru.toString(Round4(v), 'g', 10); }
QString mm(double v) { return formatNumber(v, std::abs(v - std::round(v)) < 0.05 ? 0 : 1); }
// Specification lengths are kept in metres and printed in millimetres.
QString lengthMm(double metres) { return mm(metres * 1000); }

// Invoice number, department and product number, in this order: invoice 15, department 1, product
// 3 gives "15/1/3". The parts are integers, so the label contains nothing to escape and no percent
// signs.
QString productLabel(const QVariantMap& p)
{
    return QStringLiteral("%1/%2/%3")
        .arg(field(p, "InvNum").toInt())
        .arg(field(p, "Department").toInt())
        .arg(field(p, "OrdNo").toInt());
}

// The specification lines of one product with the article's name, kind and print type.
std::vector<QVariantMap> specLines(db::Engine& engine, const QVariantMap& p)
{
    // The left joins keep a line whose article or unit is not in the reference tables; its name is
    // then empty and its ElType reads as 0. The order by ElemNo matters to sketches(), which takes
    // the first matching line. The three keys come from the product row, where they are named
    // InvNum, Department and OrdNo.
    return allRows(engine,
                   "SELECT OrdSpec.*, TypeProf.Name AS ArtName, TypeProf.ElementType AS ElType, "
                   "TypeProf.CustTyp AS CustTyp, TypeProf.Price AS ArtPrice, Unit.NameUnit AS UnitName "
                   "FROM OrdSpec LEFT JOIN TypeProf ON TypeProf.Artikl=OrdSpec.Artikl "
                   "LEFT JOIN Unit ON Unit.Unit=TypeProf.Unit "
                   "WHERE OrdSpec.InvNo=:InvNo AND OrdSpec.DepNo=:DepNo AND OrdSpec.OrdNo=:OrdNo "
                   "ORDER BY OrdSpec.ElemNo, OrdSpec.Artikl",
                   {{"InvNo", field(p, "InvNum")}, {"DepNo", field(p, "Department")}, {"OrdNo", field(p, "OrdNo")}});
}

// The sections of a specification. A line falls into at most one of them, as inGroup() decides.
enum class Group { Fills, Profiles, Reinforcement, Fittings, Accessories, Other, Additional };

// Dop is checked before the element type: a line with Dop above 0 is Additional whatever its type,
// and is refused by the other groups. With ElType 8, a line with Dop 0 is a fitting, but with Dop
// 1 it is only Additional. Types not listed below, 0 among them, match no group.
bool inGroup(const QVariantMap& l, Group g)
{
    const int t = field(l, "ElType").toInt();
    if (g == Group::Additional)
        return field(l, "Dop").toInt() > 0;
    if (field(l, "Dop").toInt() > 0)
        return false;
    switch (g) {
    case Group::Fills:
        return t == 1 || t == 13;
    case Group::Profiles:
        return t == 2 || t == 3 || t == 4 || t == 6 || t == 10 || t == 14;
    case Group::Reinforcement:
        return t == 5;
    case Group::Fittings:
        return t == 8 || t == 11 || t == 12;
    case Group::Accessories:
        return t == 9;
    case Group::Other:
        return t == 7;
    case Group::Additional:
        break;
    }
    return false;
}

// Describes a line's dimensions, leaving out those that are not positive. Len 1.2, Width 0.8 and
// Radius 0.5 give "1200 x 800, R=500". A width without a length is not printed.
QString sizes(const QVariantMap& l, bool angles)
{
    QStringList parts;
    const double len = field(l, "Len").toDouble(), width = field(l, "Width").toDouble(),
                 radius = field(l, "Radius").toDouble();
    if (len > 0)
        parts << (width > 0 ? lengthMm(len) + QStringLiteral(" x ") + lengthMm(width) : lengthMm(len));
    if (radius > 0)
        parts << QStringLiteral("R=") + lengthMm(radius);
    // End angles are given only for pieces with a length and no width, so a pane never gets them
    // even if the caller asks for angles.
    if (angles && len > 0 && width <= 0)
        parts << QStringLiteral("%1° / %2°").arg(mm(field(l, "Alp1").toDouble()), mm(field(l, "Alp2").toDouble()));
    return parts.join(QStringLiteral(", "));
}

QString heading(const QString& text) { return QStringLiteral("<p><b>%1</b></p>").arg(escaped(text)); }

// The articles whose print type is named `name`.
QList<int> printTypes(db::Engine& engine, const QString& name)
{
    // Several numbers may carry the same name, hence a list. An unknown name gives an empty list,
    // which then matches no specification line, so the band stays empty.
    QList<int> types;
    for (const QVariantMap& r : allRows(engine, "SELECT TypeNum FROM TypeEl WHERE TypeName=:Name", {{"Name", name}}))
        types << field(r, "TypeNum").toInt();
    return types;
}

// One builder serves the whole family of specification entries. The entry settles three things in
// advance: which lines are wanted, whether a size column is shown, and whether equal lines are
// added up. The loop over products then applies them.
BandContent specificationTable(db::Engine& engine, const DocumentData& d, const TableMacro& m)
{
    const bool byType = m.entry == mSpecByType || m.entry == mSpecByTypeSummed || m.entry == mSpecByTypeNoSizes;
    const bool withSizes = m.entry != mSpecByTypeNoSizes;
    // Dropping the sizes implies summing: without the size column, pieces of one article that
    // differ only in length would otherwise appear as identical rows.
    const bool summed = m.entry == mSpecByTypeSummed || m.entry == mSpecByTypeNoSizes;
    // The template's parameter holds a type name. It is looked up once, before the loops, and
    // compared with the article's CustTyp, not with its ElType.
    const QList<int> types = byType ? printTypes(engine, m.parameter) : QList<int>();
    // The filter applied to each specification line. The fixed groups rely on inGroup(), so
    // additional lines are left out of them; the by-type entries use only CustTyp and therefore
    // include additional lines too.
    auto wanted = [&](const QVariantMap& l) {
        switch (m.entry) {
        case mSpecFills:
            return inGroup(l, Group::Fills);
        // The radius splits the fills in two: those without one are listed here, those with one
        // under the odd entries. mSpecFills lists both.
        case mSpecRectUnits:
            return inGroup(l, Group::Fills) && field(l, "Radius").toDouble() <= 0;
        case mSpecOddFills:
        case mSpecOddUnits:
            return inGroup(l, Group::Fills) && field(l, "Radius").toDouble() > 0;
        case mSpecProfiles:
        case mSpecProfileAngles:
            return inGroup(l, Group::Profiles);
        case mSpecReinforcement:
            return inGroup(l, Group::Reinforcement);
        case mSpecFittings:
            return inGroup(l, Group::Fittings);
        case mSpecAccessories:
            return inGroup(l, Group::Accessories);
        case mSpecOther:
            return inGroup(l, Group::Other);
        case mSpecAdditional:
            return inGroup(l, Group::Additional);
        default:
            return byType && types.contains(field(l, "CustTyp").toInt());
        }
    };
    QStringList headers{"Счет/отд./изд.", "Артикул", "Наименование"};
    if (withSizes)
        headers << "Размеры";
    headers << "Кол-во";
    // Quantity is the last column and the only right-aligned one: index 4 with the size column, 3
    // without it.
    HtmlTable table(headers, {int(headers.size()) - 1});
    for (const QVariantMap& p : d.products) {
        // Declared inside the product loop, so quantities are added up within one product and
        // never across products.
        QMap<QString, std::pair<QStringList, double>> sums; // key → cells without the quantity, quantity
        for (const QVariantMap& l : specLines(engine, p)) {
            if (!wanted(l))
                continue;
            QStringList cells{productLabel(p), fieldText(l, "Artikl"), fieldText(l, "ArtName")};
            if (withSizes)
                cells << sizes(l, m.entry == mSpecProfileAngles);
            const double qty = field(l, "Qty").toDouble();
            if (summed) {
                // The key joins the cells with a control character that is not expected in names,
                // so "A" with "BC" and "AB" with "C" stay apart. Sizes, when shown, are part of
                // the key: two lines of equal size with quantities 2 and 3 become one row of 5,
                // while a different length starts its own row.
                auto& s = sums[cells.join(u'\x1f')];
                s.first = cells;
                s.second += qty;
            } else {
                table.addRow(cells << qtyText(qty));
            }
        }
        // Iterating a QMap yields its values, here the pair of cells and total, in the order of
        // the keys. The cells are copied because << appends to the list it is applied to.
        for (auto& [cells, qty] : sums)
            table.addRow(QStringList(cells) << qtyText(qty));
    }
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// One table row per product: the sketch on the left and a description on the right. The drawing
// itself is not rendered here; its Scheme bytes are stored in the band, to be placed by
// BandContent::document().
BandContent sketches(db::Engine& engine, const DocumentData& d, bool large, bool withPrices)
{
    BandContent band;
    const QSize shown = large ? QSize(600, 416) : QSize(300, 208);
    int n = 0;
    band.html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">");
    for (const QVariantMap& p : d.products) {
        // The number makes the URL unique within the band. The same URL must appear in
        // band.sketches and in the img tag below, as it is the only link between them.
        const QUrl url(QStringLiteral("sketch:%1").arg(++n));
        band.sketches.push_back({url, field(p, "Scheme").toByteArray(), QSizeF(shown)});
        QString frame, glass;
        // The captions take the first named line of element type 2 and the first named fill, in
        // the order of specLines(). A product with several different fills shows just one of them.
        for (const QVariantMap& l : specLines(engine, p)) {
            if (frame.isEmpty() && field(l, "ElType").toInt() == 2)
                frame = fieldText(l, "ArtName");
            if (glass.isEmpty() && inGroup(l, Group::Fills))
                glass = fieldText(l, "ArtName");
        }
        QString text = QStringLiteral("<b>Изделие № %1</b>.  Количество %2 шт.")
                           .arg(field(p, "OrdNo").toInt())
                           .arg(qtyText(field(p, "Qty").toDouble()));
        if (d.hasInvoice())
            text += QStringLiteral("<br>    Заказчик: ") + escaped(fieldText(d.client, "ClName"));
        if (!frame.isEmpty())
            text += QStringLiteral("<br>Профиль: ") + escaped(frame);
        if (!glass.isEmpty())
            text += QStringLiteral("<br>Заполнение: ") + escaped(glass);
        text += QStringLiteral("<br>Площадь: %1 м²").arg(formatNumber(field(p, "S").toDouble(), 2));
        if (withPrices) {
            // The cost is rounded to the currency's precision before formatting, the same way as
            // in productsTable(), so both print the same figure for a product.
            const double price = field(p, "Price").toDouble(), qty = field(p, "Qty").toDouble();
            text +=
                QStringLiteral("<br>Цена: %1<br><b>Стоимость: %2</b>")
                    .arg(formatMoney(price, d.precision), formatMoney(RoundTo(price * qty, d.precision), d.precision));
        }
        const QString note = fieldText(p, "Note");
        if (!note.isEmpty())
            text += QStringLiteral("<br><i>%1</i>").arg(escaped(note));
        // The description is inserted last because it contains names and notes entered by users: a
        // "%4" in a note would otherwise be replaced by a later arg(). The cell is 8 wider than
        // the picture to make room for the padding of 4 on both sides.
        band.html += QStringLiteral("<tr><td width=\"%1\"><img src=\"%2\" width=\"%3\" height=\"%4\"></td>"
                                    "<td valign=\"middle\">%5</td></tr>")
                         .arg(shown.width() + 8)
                         .arg(url.toString())
                         .arg(shown.width())
                         .arg(shown.height())
                         .arg(text);
    }
    band.html += QStringLiteral("</table>");
    // Without products only an empty table shell has been built, so it is discarded.
    if (n == 0)
        return {};
    return band;
}

QString currencyShort(const DocumentData& d) { return fieldText(d.invoice, "CurShortName"); }

// The invoice's components (Dop = 0) or accessories (Dop > 0), summed by article.
BandContent invoiceLines(db::Engine& engine, const DocumentData& d, bool accessories)
{
    const QString cur = currencyShort(d);
    HtmlTable table({"Артикул", "Наименование", "Количество", "Цена, " + cur, "Стоимость, " + cur}, {2, 3, 4});
    // Running totals for one article. The amount is kept unrounded until the row is printed.
    struct Sum {
        QString name;
        double amount = 0, price = 0;
    };
    QMap<QString, Sum> sums;
    for (const QVariantMap& l :
         allRows(engine,
                 QStringLiteral("SELECT OrdSpec.Artikl, OrdSpec.Qty, OrdSpec.Len, OrdSpec.Sqr, OrdSpec.Price, "
                                "InvSpec.Qty AS ProductQty, TypeProf.Name AS ArtName FROM OrdSpec "
                                "LEFT JOIN InvSpec ON InvSpec.InvNum=OrdSpec.InvNo AND "
                                "InvSpec.Department=OrdSpec.DepNo AND InvSpec.OrdNo=OrdSpec.OrdNo "
                                "LEFT JOIN TypeProf ON TypeProf.Artikl=OrdSpec.Artikl "
                                "WHERE OrdSpec.InvNo=:InvNo AND OrdSpec.DepNo=:DepNo AND ") +
                     (accessories ? "OrdSpec.Dop>0" : "OrdSpec.Dop=0"),
                 {{"InvNo", d.object.InvNum}, {"DepNo", d.object.Department}})) {
        // Components are stored per product and are multiplied by the product's quantity on the
        // invoice: an amount of 2 in a product ordered 3 times counts as 6. Accessories are taken
        // as they stand. If the product has no InvSpec row, the left join gives null and the
        // factor is 1.
        const double times = accessories || field(l, "ProductQty").isNull() ? 1 : field(l, "ProductQty").toDouble();
        Sum& s = sums[fieldText(l, "Artikl")];
        s.name = fieldText(l, "ArtName");
        s.amount +=
            calc::lineAmount(field(l, "Qty").toDouble(), field(l, "Len").toDouble(), field(l, "Sqr").toDouble()) *
            times;
        // The lines of an article are taken to share one price: the one read last is shown and
        // multiplies the whole sum.
        s.price = field(l, "Price").toDouble();
    }
    // The map is keyed by article, so the rows come out sorted although the query has no ORDER BY.
    // The cost is calculated from the unrounded amount, not from the printed quantity.
    for (auto it = sums.begin(); it != sums.end(); ++it)
        table.addRow({it.key(), it->name, qtyText(it->amount), formatMoney(it->price, d.precision),
                      formatMoney(RoundTo(it->amount * it->price, d.precision), d.precision)});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// Lists the invoice's extra works, either in four columns or, for asProductsTable, with name and
// cost only.
BandContent works(db::Engine& engine, const DocumentData& d, bool asProductsTable)
{
    const QString cur = currencyShort(d);
    HtmlTable table(asProductsTable ? QStringList{"Наименование", "Стоимость, " + cur}
                                    : QStringList{"Наименование", "Количество", "Цена, " + cur, "Стоимость, " + cur},
                    asProductsTable ? QList<int>{1} : QList<int>{1, 2, 3});
    for (const QVariantMap& w :
         allRows(engine, "SELECT * FROM DopWork WHERE InvNo=:InvNo AND DepNo=:DepNo ORDER BY NameWork",
                 {{"InvNo", d.object.InvNum}, {"DepNo", d.object.Department}})) {
        const double abs = field(w, "PriceAbs").toDouble();
        // A positive absolute price wins; otherwise the work costs a percentage of products and
        // accessories together. With 5 percent and totals of 1000 and 200 it comes to 60. Both
        // totals must already be filled in d.
        const double amount =
            abs > 0 ? abs : field(w, "PriceInPer").toDouble() / 100 * (d.productsTotal + d.accessoriesTotal);
        const QString money = formatMoney(RoundTo(amount, d.precision), d.precision);
        if (asProductsTable)
            table.addRow({fieldText(w, "NameWork"), money});
        else
            table.addRow({fieldText(w, "NameWork"), "1", money, money});
    }
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// Needs no query, as the product rows are already in d.
BandContent productsTable(const DocumentData& d)
{
    const QString cur = currencyShort(d);
    HtmlTable table({"Наименование", "Цена, " + cur, "Количество", "Стоимость, " + cur}, {1, 2, 3});
    double total = 0;
    for (const QVariantMap& p : d.products) {
        const double price = field(p, "Price").toDouble(), qty = field(p, "Qty").toDouble();
        // Each row is rounded before it is added, so the total equals the sum of the printed
        // costs. At precision 0, three rows of 10.4 print 10 each and total 30, whereas rounding
        // at the end would give 31.
        const double amount = RoundTo(price * qty, d.precision);
        total += amount;
        table.addRow({QStringLiteral("Изделие № %1 (%2 м²)")
                          .arg(field(p, "OrdNo").toInt())
                          .arg(formatNumber(field(p, "S").toDouble(), 2)),
                      formatMoney(price, d.precision), qtyText(qty), formatMoney(amount, d.precision)});
    }
    if (table.rowCount() == 0)
        return {};
    // The total row is added after the check for emptiness, since it would itself count as a row.
    table.addRow({"Итого:", "", "", formatMoney(total, d.precision)}, true);
    return htmlBand(table.html());
}

// Lists only the discounts that differ from zero; an invoice with none gets no band. The first
// three are percentages, the last is a sum in the invoice's currency.
BandContent discounts(const DocumentData& d)
{
    HtmlTable table({"Скидка", "Размер"}, {1});
    auto pct = [](double v) { return formatNumber(v, 1) + u'%'; };
    if (double v = field(d.invoice, "ItemDiscount").toDouble(); v != 0)
        table.addRow({"Скидка на изделия", pct(v)});
    if (double v = field(d.invoice, "DopDiscount").toDouble(); v != 0)
        table.addRow({"Скидка на аксессуары", pct(v)});
    if (double v = field(d.invoice, "DiscountPcnt").toDouble(); v != 0)
        table.addRow({"Общая скидка", pct(v)});
    if (double v = field(d.invoice, "DiscountAbs").toDouble(); v != 0)
        table.addRow({"Общая скидка", formatMoney(v, d.precision) + u' ' + currencyShort(d)});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// Prints the amount stored with the invoice and does not add up the products, works or discounts
// again.
BandContent invoiceTotal(const DocumentData& d)
{
    const double total = field(d.invoice, "Amount").toDouble();
    const double scale = std::pow(10.0, d.precision);
    // The paragraph is left open, because the optional VAT line still has to go into it; it is
    // closed together with the line on validity.
    QString html = QStringLiteral("<p align=\"right\"><b>Стоимость: %1 %2</b><br>(%3)")
                       .arg(formatMoney(total, d.precision), escaped(currencyShort(d)),
                            escaped(amountInWords(total, d.precision, d.currency)));
    if (d.vatRate != 0) {
        const double r = d.vatRate;
        // The total already includes VAT, so the tax is extracted from it rather than added. A
        // total of 1200 at 20 percent contains 1200 * 0.2 / 1.2 = 200. Multiplying by scale before
        // round() and dividing afterwards rounds to the currency's precision.
        const double vat = std::round(scale * total * r / 100 / (1 + r / 100)) / scale;
        html += QStringLiteral("<br>В том числе НДС (%1%): %2 %3")
                    .arg(d.vatRate)
                    .arg(formatMoney(vat, d.precision), escaped(currencyShort(d)));
    }
    html += QStringLiteral("</p><p>Счет действителен %1 дней</p>")
                .arg(formatNumber(field(d.invoice, "ValidDays").toDouble(), 0));
    return htmlBand(html);
}

// The letterhead picture chosen by the invoice's BlankNo. A missing row, or data that does not
// decode as an image, leaves the band empty.
BandContent letterhead(db::Engine& engine, const DocumentData& d)
{
    const auto rows =
        allRows(engine, "SELECT * FROM Blankfr WHERE BlankNo=:BlankNo", {{"BlankNo", field(d.invoice, "BlankNo")}});
    if (rows.empty())
        return {};
    const QImage image = QImage::fromData(field(rows.front(), "BlankPict").toByteArray());
    if (image.isNull())
        return {};
    BandContent band;
    const QUrl url(QStringLiteral("blank:1"));
    band.images.push_back({url, image});
    // The letterhead spans the content width (190 mm at the report's 96 dpi).
    const int width = 718;
    // The height follows the width to keep the proportions: a picture of 1436 by 300 pixels is
    // shown as 718 by 150. The lower limit of 1 rules out a division by zero.
    band.html = QStringLiteral("<p><img src=\"%1\" width=\"%2\" height=\"%3\"></p>")
                    .arg(url.toString())
                    .arg(width)
                    .arg(image.height() * width / std::max(1, image.width()));
    return band;
}

// The supplier's details are stored in the same row as the letterhead picture. They are read
// separately, so that the invoice header can print them without the picture.
QString firmDetails(db::Engine& engine, const DocumentData& d)
{
    const auto rows = allRows(engine, "SELECT Details FROM Blankfr WHERE BlankNo=:BlankNo",
                              {{"BlankNo", field(d.invoice, "BlankNo")}});
    return rows.empty() ? QString() : fieldText(rows.front(), "Details");
}

BandContent invoiceHeader(db::Engine& engine, const DocumentData& d)
{
    const QVariantMap& c = d.client;
    QString html = QStringLiteral("<h2 align=\"center\">СЧЕТ № %1/%2</h2><p align=\"center\">Дата: %3</p>")
                       .arg(field(d.invoice, "InvNum").toInt())
                       .arg(field(d.invoice, "Department").toInt())
                       .arg(formatDate(field(d.invoice, "InvDate")));
    // The nine client fields are inserted in a single arg() call, so a percent sign followed by a
    // digit in a name or address is left alone. The table stays open for the supplier row added
    // next.
    html +=
        QStringLiteral("<table width=\"100%\" cellpadding=\"2\"><tr><td "
                       "width=\"20%\"><b>Плательщик:</b></td><td>%1<br>%2 %3 %4<br>"
                       "Тел %5, Факс %6<br>Р/с %7 в %8, код банка %9</td></tr>")
            .arg(escaped(fieldText(c, "ClName")), escaped(fieldText(c, "ClPostCode")), escaped(fieldText(c, "ClTown")),
                 escaped(fieldText(c, "ClAddress")), escaped(fieldText(c, "ClPhone")), escaped(fieldText(c, "ClFax")),
                 escaped(fieldText(c, "Account")), escaped(fieldText(c, "Bank")), escaped(fieldText(c, "CodeBank")));
    html +=
        QStringLiteral("<tr><td><b>Поставщик:</b></td><td>%1</td></tr></table>").arg(escaped(firmDetails(engine, d)));
    return htmlBand(html);
}

const char* const MonthsGenitive[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                      "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

// Day with two digits, month name in the genitive and year; day 5 prints as 05. An invalid date
// gives an empty string and must be stopped before the array access, because its month is 0 and
// the index would be -1.
QString longDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("«%1» %2 %3 г.")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(QString::fromUtf8(MonthsGenitive[date.month() - 1]))
        .arg(date.year());
}

// The cash order and its receipt stub, side by side in one table. The order number, date and
// organisation come from the document's parameters, the rest from the invoice and its client.
BandContent cashReceipt(db::Engine& engine, const DocumentData& d)
{
    const double amount = field(d.invoice, "Amount").toDouble();
    // The amount is turned into whole hundredths so that both parts come from one integer: 1234.5
    // becomes 123450, printed as 1234 and 50. At most two decimals are kept, and a currency
    // precision of 0 always gives 00 in the second part.
    const long long cents = std::llround(RoundTo(amount, std::min(d.precision, 2)) * 100);
    const QString figures =
        QStringLiteral("%1 руб. %2 коп.").arg(ru.toString(cents / 100)).arg(cents % 100, 2, 10, QChar(u'0'));
    const QString words = amountInWords(amount, d.precision, d.currency);
    // The date must be written as day.month.year with two, two and four digits. An empty or
    // unreadable value falls back to today's date.
    QDate date = QDate::fromString(d.parameters.value(macroName(mReceiptDate)).trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate::currentDate();
    const QString number = escaped(d.parameters.value(macroName(mReceiptNo)));
    // A value filled in by the user takes precedence; only an empty one is replaced from the
    // letterhead's row.
    QString organisation = d.parameters.value(QStringLiteral("Организация"));
    if (organisation.isEmpty()) // the firm named by the invoice's letterhead
        for (const QVariantMap& r : allRows(engine, "SELECT BlankName FROM Blankfr WHERE BlankNo=:BlankNo",
                                            {{"BlankNo", field(d.invoice, "BlankNo")}}))
            organisation = fieldText(r, "BlankName");
    organisation = escaped(organisation);
    // Collected as plain text and escaped once, when it is inserted below. Number, organisation
    // and client are already escaped at that point and must not be escaped again.
    QString basis = QStringLiteral("Счет № %1/%2 от %3")
                        .arg(field(d.invoice, "InvNum").toInt())
                        .arg(field(d.invoice, "Department").toInt())
                        .arg(formatDate(field(d.invoice, "InvDate")));
    if (!fieldText(d.invoice, "ContNo").isEmpty())
        basis += QStringLiteral(", Договор № ") + fieldText(d.invoice, "ContNo");
    const QString client = escaped(fieldText(d.client, "ClName"));
    // Both halves use the same placeholders %1 to %7, and a single arg() call fills the repeated
    // ones with the same text, so order and stub cannot differ. Splitting the call would also
    // expose user text to further substitution.
    QString html =
        QStringLiteral(
            "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr>"
            "<td width=\"64%\"><p align=\"right\"><small>Форма № КО-1</small></p><p>%1</p>"
            "<h3 align=\"center\">ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР № %2</h3><p align=\"center\">от %3</p>"
            "<p>Принято от: <b>%4</b></p><p>Основание: %5</p><p>Сумма: <b>%6</b><br>%7</p>"
            "<p>Главный бухгалтер ____________</p><p>Получил кассир ____________</p></td>"
            "<td><p>%1</p><h3 align=\"center\">КВИТАНЦИЯ</h3><p>к приходному кассовому ордеру № %2</p><p>от %3</p>"
            "<p>Принято от: <b>%4</b></p><p>Основание: %5</p><p>Сумма: <b>%6</b><br>%7</p>"
            "<p>М. П.</p><p>Главный бухгалтер ____________</p><p>Кассир ____________</p></td></tr></table>")
            .arg(organisation, number, longDate(date), client, escaped(basis), figures, escaped(words));
    return htmlBand(html);
}

// The lines of one warehouse order, found by its number and department. An article missing from
// the reference table is still listed, with empty name and unit.
BandContent orderLines(db::Engine& engine, const DocumentData& d)
{
    HtmlTable table({"Артикул", "Наименование", "Количество", "Ед. изм."}, {2});
    for (const QVariantMap& l :
         allRows(engine,
                 "SELECT OrdWhsSp.Artikl, OrdWhsSp.Qty, TypeProf.Name AS ArtName, Unit.NameUnit AS UnitName "
                 "FROM OrdWhsSp LEFT JOIN TypeProf ON TypeProf.Artikl=OrdWhsSp.Artikl "
                 "LEFT JOIN Unit ON Unit.Unit=TypeProf.Unit "
                 "WHERE OrdWhsSp.WhOrdNo=:WhOrdNo AND OrdWhsSp.DepNo=:DepNo ORDER BY OrdWhsSp.Artikl",
                 {{"WhOrdNo", d.object.WhOrdNo}, {"DepNo", d.object.Department}}))
        table.addRow({fieldText(l, "Artikl"), fieldText(l, "ArtName"), qtyText(field(l, "Qty").toDouble()),
                      fieldText(l, "UnitName")});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// Turns the two dates into the bounds :From and :To used by the queries of consumption() and
// notesList(). The end is the last millisecond of its day, so movements made during the final day
// are included.
QVariantMap period(const DocumentData& d)
{
    return {{"From", QDateTime(d.object.periodStart, QTime(0, 0))},
            {"To", QDateTime(d.object.periodEnd, QTime(23, 59, 59, 999))}};
}

BandContent consumption(db::Engine& engine, const DocumentData& d)
{
    HtmlTable table({"Артикул", "Наименование", "Ед. изм.", "Израсходовано"}, {3});
    // Only posted notes (Proved above 0) and outgoing quantities count. The rows are grouped by
    // article alone, so name and unit go through MAX() to be allowed in the select list; they are
    // the same for the lines of an article.
    for (const QVariantMap& l :
         allRows(engine,
                 "SELECT SpcMvWh.Artikl, SUM(SpcMvWh.QtyOut) AS Qty, MAX(TypeProf.Name) AS ArtName, "
                 "MAX(Unit.NameUnit) AS UnitName FROM SpcMvWh "
                 "JOIN MoveWhs ON MoveWhs.MoveNo=SpcMvWh.MoveNo "
                 "LEFT JOIN TypeProf ON TypeProf.Artikl=SpcMvWh.Artikl LEFT JOIN Unit ON Unit.Unit=TypeProf.Unit "
                 "WHERE MoveWhs.Proved>0 AND MoveWhs.MovDate>=:From AND MoveWhs.MovDate<=:To AND SpcMvWh.QtyOut>0 "
                 "GROUP BY SpcMvWh.Artikl ORDER BY SpcMvWh.Artikl",
                 period(d)))
        table.addRow({fieldText(l, "Artikl"), fieldText(l, "ArtName"), fieldText(l, "UnitName"),
                      qtyText(field(l, "Qty").toDouble())});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

BandContent notesList(db::Engine& engine, const DocumentData& d)
{
    // Unlike consumption(), this lists unposted notes as well and shows their state in a column. A
    // Prihod of 1 or more marks an incoming note, anything less an outgoing one.
    HtmlTable table({"Дата", "Накладная №", "Состояние", "Примечания"});
    for (const QVariantMap& n : allRows(
             engine, "SELECT * FROM MoveWhs WHERE MovDate>=:From AND MovDate<=:To ORDER BY MovDate, MoveNo", period(d)))
        table.addRow({formatDate(field(n, "MovDate")),
                      (field(n, "Prihod").toInt() >= 1 ? QStringLiteral("Приходная") : QStringLiteral("Расходная")) +
                          QStringLiteral(" №") + fieldText(n, "NaklNo"),
                      field(n, "Proved").toInt() > 0 ? QStringLiteral("Проведена") : QStringLiteral("Не проведена"),
                      fieldText(n, "Note")});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// Takes no document data: it lists the Whs table as it is at the time of printing, for each
// warehouse in turn, whatever period the document has.
BandContent stock(db::Engine& engine)
{
    HtmlTable table({"Склад", "Артикул", "Наименование", "Ед. изм.", "Количество"}, {4});
    for (const QVariantMap& l :
         allRows(engine,
                 "SELECT Whs.WhsNo, Whs.Artikl, Whs.TotQty, TypeProf.Name AS ArtName, Unit.NameUnit AS UnitName "
                 "FROM Whs LEFT JOIN TypeProf ON TypeProf.Artikl=Whs.Artikl LEFT JOIN Unit ON Unit.Unit=TypeProf.Unit "
                 "ORDER BY Whs.WhsNo, Whs.Artikl"))
        table.addRow({fieldText(l, "WhsNo"), fieldText(l, "Artikl"), fieldText(l, "ArtName"), fieldText(l, "UnitName"),
                      qtyText(field(l, "TotQty").toDouble())});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// The lines of a single warehouse note. Incoming and outgoing quantities have separate columns,
// and one that is not set prints as 0.
BandContent noteLines(db::Engine& engine, const DocumentData& d)
{
    HtmlTable table({"Артикул", "Наименование", "Ед. изм.", "Приход", "Расход"}, {3, 4});
    for (const QVariantMap& l :
         allRows(engine,
                 "SELECT SpcMvWh.Artikl, SpcMvWh.QtyIn, SpcMvWh.QtyOut, TypeProf.Name AS ArtName, "
                 "Unit.NameUnit AS UnitName FROM SpcMvWh LEFT JOIN TypeProf ON TypeProf.Artikl=SpcMvWh.Artikl "
                 "LEFT JOIN Unit ON Unit.Unit=TypeProf.Unit WHERE SpcMvWh.MoveNo=:Mv ORDER BY SpcMvWh.Artikl",
                 {{"Mv", d.object.MoveNo}}))
        table.addRow({fieldText(l, "Artikl"), fieldText(l, "ArtName"), fieldText(l, "UnitName"),
                      qtyText(field(l, "QtyIn").toDouble()), qtyText(field(l, "QtyOut").toDouble())});
    if (table.rowCount() == 0)
        return {};
    return htmlBand(table.html());
}

// The scheme's prices by height (rows) and width (columns).
struct PriceGrid {
    // Distinct values in ascending order; they are the axes of both the table and the graph.
    QList<int> widths, heights;
    // A combination that was not calculated has no entry, so readers must test contains() first:
    // looking it up with [] in a non-const hash would insert a price of 0.
    QHash<QPair<int, int>, double> price; // (height, width)
};

// Reads the calculated prices of one scheme. If a height and width occur twice, the row read later
// replaces the price.
PriceGrid priceGrid(db::Engine& engine, const DocumentData& d)
{
    PriceGrid g;
    for (const QVariantMap& r :
         allRows(engine, "SELECT H, W, Price FROM TypSch WHERE DepNo=:DepNo AND OrdNo=:OrdNo ORDER BY H, W",
                 {{"DepNo", d.object.Department}, {"OrdNo", d.object.schemeNo}})) {
        const int h = field(r, "H").toInt(), w = field(r, "W").toInt();
        if (!g.heights.contains(h))
            g.heights << h;
        if (!g.widths.contains(w))
            g.widths << w;
        g.price[{h, w}] = field(r, "Price").toDouble();
    }
    // Heights arrive sorted from the query, but widths only within one height: 600 and 900 for the
    // first height, then 800 for the second, are collected as 600, 900, 800. The graph takes the
    // first and last width as its limits, so they have to be sorted.
    std::sort(g.widths.begin(), g.widths.end());
    return g;
}

BandContent schemeTable(db::Engine& engine, const DocumentData& d)
{
    const PriceGrid g = priceGrid(engine, d);
    if (g.price.isEmpty())
        return htmlBand(QStringLiteral("<p>Данные для графика не рассчитывались!</p>"));
    QStringList headers{"Выс. \\ Шир."};
    QList<int> right;
    for (int w : g.widths) {
        // Taken before the header is appended, the size is the index of the column about to be
        // added. The first width gets 1, which leaves the column of heights left-aligned.
        right << int(headers.size());
        headers << QString::number(w);
    }
    HtmlTable table(headers, right);
    for (int h : g.heights) {
        QStringList cells{QString::number(h)};
        // A combination without a price gets an empty cell, which keeps the following prices under
        // their widths.
        for (int w : g.widths)
            cells << (g.price.contains({h, w}) ? formatMoney(g.price[{h, w}], 2) : QString());
        table.addRow(cells);
    }
    return htmlBand(table.html());
}

// The price as a function of the width, one line per height.
BandContent schemeGraph(db::Engine& engine, const DocumentData& d)
{
    const PriceGrid g = priceGrid(engine, d);
    if (g.price.isEmpty())
        return htmlBand(QStringLiteral("<p>Данные для графика не рассчитывались!</p>"));
    // Drawn at twice the size given in the img tag below, 700 by 400, so that the lines stay sharp
    // in print. Fonts and pens are chosen for the larger size.
    const QSize size(1400, 800);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The plot covers x from 120 to 1140 and y from 40 to 720. The left margin holds the price
    // labels, the right one the legend and the bottom one the widths.
    const QRectF plot(120, 40, size.width() - 380, size.height() - 120);
    double top = 0;
    for (double v : g.price)
        top = std::max(top, v);
    // A tenth is added above the highest price so that its line does not touch the frame. If no
    // price is positive the scale is 1, which avoids dividing by zero in at().
    top = top > 0 ? top * 1.1 : 1;
    // With a single width both limits would coincide, so the upper one is set at least 1 higher to
    // keep the division in at() valid. front() and back() need a non-empty list, which the check
    // above guarantees.
    const double w0 = g.widths.front(), w1 = std::max(g.widths.back(), g.widths.front() + 1);
    // Maps a width and a price to a pixel. Image coordinates grow downwards, so the price is
    // subtracted from the bottom edge: 0 lies on the lower frame line and top on the upper one.
    auto at = [&](double w, double v) {
        return QPointF(plot.left() + (w - w0) / (w1 - w0) * plot.width(), plot.bottom() - v / top * plot.height());
    };
    QFont font = p.font();
    font.setPixelSize(24);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(plot);
    for (int w : g.widths)
        p.drawText(QRectF(at(w, 0).x() - 60, plot.bottom() + 8, 120, 30), Qt::AlignCenter, QString::number(w));
    // Five price labels at equal steps from 0 to top, each centred vertically on its height and
    // printed without decimals.
    for (int i = 0; i <= 4; ++i)
        p.drawText(QRectF(0, at(w0, top * i / 4).y() - 15, 110, 30), Qt::AlignRight | Qt::AlignVCenter,
                   formatMoney(top * i / 4, 0));
    const QColor colours[] = {Qt::darkBlue, Qt::darkRed,    Qt::darkGreen, Qt::darkMagenta,
                              Qt::darkCyan, Qt::darkYellow, Qt::black};
    int k = 0;
    for (int h : g.heights) {
        // There are seven colours; the eighth height starts again with the first. The legend entry
        // is drawn with the same pen and therefore matches its line.
        const QColor c = colours[k % std::size(colours)];
        p.setPen(QPen(c, 4));
        QPolygonF line;
        // Widths without a price are skipped, so the line runs straight from one neighbouring
        // point to the next.
        for (int w : g.widths)
            if (g.price.contains({h, w}))
                line << at(w, g.price[{h, w}]);
        p.drawPolyline(line);
        p.drawText(QRectF(plot.right() + 20, plot.top() + 36 * k, 240, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Выс. %1").arg(h));
        ++k;
    }
    // Painting has to be finished before the image is handed to the band.
    p.end();
    const QUrl url(QStringLiteral("graph:1"));
    BandContent band =
        htmlBand(QStringLiteral("<p><img src=\"%1\" width=\"700\" height=\"400\"></p>").arg(url.toString()));
    band.images.push_back({url, image});
    return band;
}

// The production sheet: per product and construction number, the profile pieces
// with their role, orientation, size and angles and the reinforcement beside them;
// the fills; the accessories.
BandContent productionSheet(db::Engine& engine, const DocumentData& d, int entry)
{
    // The entry chooses one of three kinds of sheet: profiles, fills, or accessories together with
    // fittings. Angles are a variant of the profile sheet and only add a column. An entry of none
    // of these kinds gives an empty band, which matters because tableBand() sends its remaining
    // entries here.
    const bool profiles = entry == mSheetProfiles || entry == mSheetProfiles1 || entry == mSheetProfilesX ||
                          entry == mSheetProfileAngles || entry == mSheetProfileAnglesX;
    const bool angles = entry == mSheetProfileAngles || entry == mSheetProfileAnglesX;
    const bool fills = entry == mSheetFills || entry == mSheetFills1 || entry == mSheetFillsX;
    const bool accessories = entry == mSheetAccessories || entry == mSheetAccessories1 || entry == mSheetAccessoriesX;
    if (!profiles && !fills && !accessories)
        return {};
    QString html;
    for (const QVariantMap& p : d.products) {
        const QVariantMap key{
            {"InvNo", field(p, "InvNum")}, {"DepNo", field(p, "Department")}, {"OrdNo", field(p, "OrdNo")}};
        // The product's construction elements by number. A profile line refers to one through its
        // ElemNo, and the coordinates needed for its orientation are found there.
        QHash<int, QVariantMap> elements;
        for (const QVariantMap& e :
             allRows(engine, "SELECT * FROM Ords WHERE InvNo=:InvNo AND DepNo=:DepNo AND OrdNo=:OrdNo", key))
            elements.insert(field(e, "ElNo").toInt(), e);
        QHash<int, QString> roles;
        for (const QVariantMap& t : allRows(engine, "SELECT TypeNum, TypeName FROM TypeEl"))
            roles.insert(field(t, "TypeNum").toInt(), fieldText(t, "TypeName"));
        const auto lines = specLines(engine, p);
        // A sorted map, so the constructions of a product are printed in ascending order of
        // ConsNo. Within one, the lines keep the order of specLines().
        QMap<int, std::vector<QVariantMap>> byConstruction;
        for (const QVariantMap& l : lines)
            byConstruction[field(l, "ConsNo").toInt()].push_back(l);
        for (auto it = byConstruction.begin(); it != byConstruction.end(); ++it) {
            QStringList headers;
            if (profiles)
                headers = angles ? QStringList{"Элемент", "Артикул", "Наименование", "Размер",
                                               "Углы",    "Кол-во",  "Размер арм.",  "Арт-л арм."}
                                 : QStringList{"Элемент", "Артикул",     "Наименование", "Размер",
                                               "Кол-во",  "Размер арм.", "Арт-л арм."};
            else
                headers = {"Артикул", "Наименование", "Размеры", "Кол-во"};
            // Size is column 3 on the profile sheets, and the quantity moves from 4 to 5 when the
            // angle column is inserted. On the other sheets only the quantity in column 3 is
            // right-aligned.
            HtmlTable table(headers, profiles ? QList<int>{3, angles ? 5 : 4} : QList<int>{3});
            for (const QVariantMap& l : it.value()) {
                if (profiles && inGroup(l, Group::Profiles)) {
                    const int elNo = field(l, "ElemNo").toInt();
                    const QVariantMap e = elements.value(elNo);
                    const double dx = std::abs(field(e, "X2").toDouble() - field(e, "X1").toDouble());
                    const double dy = std::abs(field(e, "Y2").toDouble() - field(e, "Y1").toDouble());
                    QString role = roles.value(field(l, "ElType").toInt());
                    // A radius takes precedence over direction. Otherwise an element whose ends
                    // differ by less than 0.05 in x is vertical, in y horizontal, and the rest are
                    // inclined: from (0, 0) to (0, 1400) is vertical. A line without a matching
                    // element shows its role alone. R is printed as stored, without the factor
                    // 1000 used for specification lengths.
                    if (!e.isEmpty())
                        role += field(e, "R").toDouble() > 0 ? QStringLiteral(" R=") + mm(field(e, "R").toDouble())
                                : dx < 0.05                  ? QStringLiteral(" верт.")
                                : dy < 0.05                  ? QStringLiteral(" гориз.")
                                                             : QStringLiteral(" накл.");
                    QString armSize, armArticle;
                    // Finds the reinforcement with the same element number in the same
                    // construction. Both cells stay empty if there is none, and a later match
                    // replaces an earlier one.
                    for (const QVariantMap& a : it.value())
                        if (inGroup(a, Group::Reinforcement) && field(a, "ElemNo").toInt() == elNo) {
                            armSize = lengthMm(field(a, "Len").toDouble());
                            armArticle = fieldText(a, "Artikl");
                        }
                    QStringList cells{role, fieldText(l, "Artikl"), fieldText(l, "ArtName"),
                                      lengthMm(field(l, "Len").toDouble())};
                    if (angles)
                        cells << QStringLiteral("%1° / %2°")
                                     .arg(mm(field(l, "Alp1").toDouble()), mm(field(l, "Alp2").toDouble()));
                    table.addRow(cells << qtyText(field(l, "Qty").toDouble()) << armSize << armArticle);
                } else if ((fills && inGroup(l, Group::Fills)) ||
                           (accessories && (inGroup(l, Group::Accessories) || inGroup(l, Group::Fittings)))) {
                    table.addRow({fieldText(l, "Artikl"), fieldText(l, "ArtName"), sizes(l, false),
                                  qtyText(field(l, "Qty").toDouble())});
                }
            }
            // A construction without lines of the requested kind gets neither heading nor table.
            if (table.rowCount() == 0)
                continue;
            // The label is inserted first and cannot disturb the second arg(), since it consists
            // of digits and slashes.
            html += heading(QStringLiteral("Изделие № %1, конструкция %2").arg(productLabel(p)).arg(it.key()));
            html += table.html();
        }
    }
    return htmlBand(html);
}

} // namespace

// Placeholders are resolved here. An empty band means there is nothing to print, be it for a wrong
// document type, missing data or a page break, which has no content of its own.
BandContent tableBand(db::Engine& engine, const TableMacro& m, const DocumentData& d)
{
    if (!tableBelongsTo(m.entry, d.object.type) || m.entry == mNewPage)
        return {};
    // The builders for invoice entries read d.invoice and d.client, so they are called only if the
    // document has an invoice.
    const bool invoice = d.hasInvoice();
    switch (m.entry) {
    case mLetterhead:
        return invoice ? letterhead(engine, d) : BandContent{};
    case mInvoiceHeader:
        return invoice ? invoiceHeader(engine, d) : BandContent{};
    case mInvoiceSketches:
    case mSketches:
        // The same entries serve three document types, and prices are shown on the sketches only
        // in an invoice.
        return sketches(engine, d, false, d.object.type == dtInvoice);
    case mLargeSketches:
    case mSheetLargeSketches:
        return sketches(engine, d, true, false);
    case mSketchesWithTable:
        // This entry shows the prices in each document type that accepts it.
        return sketches(engine, d, false, true);
    case mSheetSketches:
        return sketches(engine, d, false, false);
    case mInvoiceComponents:
        return invoice ? invoiceLines(engine, d, false) : BandContent{};
    case mInvoiceAccessories:
        return invoice ? invoiceLines(engine, d, true) : BandContent{};
    case mInvoiceWorks:
        return invoice ? works(engine, d, false) : BandContent{};
    case mWorksTable:
        return invoice ? works(engine, d, true) : BandContent{};
    case mInvoiceDiscounts:
        return invoice ? discounts(d) : BandContent{};
    case mInvoiceTotal:
        return invoice ? invoiceTotal(d) : BandContent{};
    case mProductsTable:
        return invoice ? productsTable(d) : BandContent{};
    case mCashReceipt:
        return invoice ? cashReceipt(engine, d) : BandContent{};
    case mOrderLines:
        return orderLines(engine, d);
    case mConsumption:
        return consumption(engine, d);
    case mNotesList:
        return notesList(engine, d);
    case mStock:
        return stock(engine);
    case mNoteLines:
        return noteLines(engine, d);
    case mSchemeTable:
        return schemeTable(engine, d);
    case mSchemeGraph:
        return schemeGraph(engine, d);
    case mSpecOddFills:
    case mSpecFills:
    case mSpecProfiles:
    case mSpecReinforcement:
    case mSpecFittings:
    case mSpecAccessories:
    case mSpecOther:
    case mSpecAdditional:
    case mSpecProfileAngles:
    case mSpecRectUnits:
    case mSpecOddUnits:
    case mSpecByType:
    case mSpecByTypeSummed:
    case mSpecByTypeNoSizes:
        return specificationTable(engine, d, m);
    default:
        // The entries left at this point belong to the production sheet, which sorts them out
        // itself and returns an empty band for one it does not know.
        return productionSheet(engine, d, m.entry);
    }
}

} // namespace velaris::documents
