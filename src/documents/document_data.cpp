/*
 * Collects the rows behind a printed document into one DocumentData and turns single value macros
 * into their printed text. readDocumentData chooses its queries by object type and ends with
 * sumProducts over the product rows it gathered. valueMacro is called afterwards and works from
 * that structure alone, without touching the database. Rows are maps keyed by lower-case column
 * names, so they are read through field or fieldText. An empty map means "row not found", and the
 * emptiness tests throughout depend on that.
 */
#include "documents/document_data.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>

#include "db/engine.h"
#include "db/settings.h"
#include "documents/macros.h"

namespace velaris::documents {

QString documentTypeCaption(int type)
{
    switch (type) {
    case dtInvoice:
        return QStringLiteral("Счета");
    case dtProducts:
        return QStringLiteral("Изделия");
    case dtWarehouseOrder:
        return QStringLiteral("Заказ на склад");
    case dtStatistics:
        return QStringLiteral("Склад,статистика");
    case dtScheme:
        return QStringLiteral("Графики цен");
    case dtWarehouseNote:
        return QStringLiteral("Скл.накладные");
    }
    // A number outside the enum gives a null string, so the caller gets an empty caption.
    return {};
}

// Lower-casing the keys makes lookups independent of the case in which the driver reports column
// names. When a join returns two columns of one name, the later one overwrites the earlier; for
// Invoices and Curency the shared Curency column is equal by the join condition, so nothing is
// lost there.
QVariantMap rowValues(const QSqlRecord& record)
{
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toLower(), record.value(i));
    return row;
}

// A column absent from the row comes back as an invalid QVariant and ends up as empty text, so a
// misspelt column name prints nothing instead of failing. Bytes are decoded explicitly as UTF-8
// before readString gets the text.
QString fieldText(const QVariantMap& row, const QString& name)
{
    const QVariant v = field(row, name);
    const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    return db::Engine::readString(text);
}

// The rows keep the order of the SQL statement, which the printed tables and lists rely on. No
// match gives an empty vector.
std::vector<QVariantMap> allRows(db::Engine& engine, const QString& sql, const QVariantMap& params)
{
    std::vector<QVariantMap> rows;
    QSqlQuery q = engine.query(sql, params);
    while (q.next())
        rows.push_back(rowValues(q.record()));
    return rows;
}

namespace {

// Fetches the whole result and keeps its first row, so it is meant for lookups by key. The empty
// map it returns for no match is what callers test with isEmpty.
QVariantMap firstRow(db::Engine& engine, const QString& sql, const QVariantMap& params)
{
    auto rows = allRows(engine, sql, params);
    return rows.empty() ? QVariantMap() : rows.front();
}

void readInvoice(db::Engine& engine, DocumentData& d, int invNum, int department)
{
    // The join is an inner one: an invoice whose currency has no Curency row counts as not found,
    // just like a missing invoice.
    d.invoice = firstRow(engine,
                         "SELECT * FROM Invoices, Curency "
                         "WHERE (Invoices.InvNum=:InvNo) AND (Invoices.Department=:DepNo) AND "
                         " (Curency.Curency=Invoices.Curency)",
                         {{"InvNo", invNum}, {"DepNo", department}});
    // Leaving here keeps the defaults: no client, precision 2 and totals of 0.
    if (d.invoice.isEmpty())
        return;
    d.client = firstRow(engine, "SELECT * FROM Clients WHERE (ClNum=:ClNum) AND (ClDep=:ClDep)",
                        {{"ClNum", field(d.invoice, "ClNum")}, {"ClDep", department}});
    // A NULL Prec reads as 0 too, so the default of 2 survives only when no invoice was read.
    d.precision = std::max(0, field(d.invoice, "Prec").toInt());
    d.currency = {fieldText(d.invoice, "CurName"), fieldText(d.invoice, "CurRp"), fieldText(d.invoice, "CurMnRp"),
                  field(d.invoice, "CurRod").toInt()};
    const QVariantMap key{{"InvNo", invNum}, {"DepNo", department}};
    d.accessoriesTotal =
        engine.scalar("SELECT SUM(Price*Qty) FROM OrdSpec WHERE InvNo=:InvNo AND DepNo=:DepNo AND Dop>0", key)
            .toDouble();
    // PriceAbs is added as it stands, with no quantity, unlike the accessories above.
    d.worksTotal =
        engine.scalar("SELECT SUM(PriceAbs) FROM DopWork WHERE InvNo=:InvNo AND DepNo=:DepNo", key).toDouble();
}

// Price and S are per piece and are multiplied by Qty. Two pieces at 150.5 with area 1.2 and one
// at 99 with area 0.8 give a total of 301 + 99 = 400 and an area of 2.4 + 0.8 = 3.2.
void sumProducts(DocumentData& d)
{
    d.productsTotal = d.productsArea = 0;
    for (const QVariantMap& p : d.products) {
        const double qty = field(p, "Qty").toDouble();
        d.productsTotal += field(p, "Price").toDouble() * qty;
        d.productsArea += field(p, "S").toDouble() * qty;
    }
}

// Both ends are inclusive: the period runs from midnight of the first day to the last millisecond
// of the last, so an invoice dated 18:30 on the closing day is still counted by the "<="
// comparisons.
QVariantMap periodParams(const DocumentObject& o)
{
    return {{"From", QDateTime(o.periodStart, QTime(0, 0))}, {"To", QDateTime(o.periodEnd, QTime(23, 59, 59, 999))}};
}

void readStatistics(db::Engine& engine, DocumentData& d)
{
    if (!d.object.periodStart.isValid() || !d.object.periodEnd.isValid())
        return;
    const QVariantMap period = periodParams(d.object);
    // Each count shares the same base query and only appends a condition, so paid and done are
    // always subsets of accepted; valueMacro relies on this when it subtracts them. There is no
    // department filter, so the figures span departments.
    auto count = [&](const QString& condition) {
        return engine
            .scalar("SELECT COUNT(*) FROM Invoices WHERE InvNum>0 AND InvDate>=:From AND InvDate<=:To" + condition,
                    period)
            .toInt();
    };
    auto& s = d.stats;
    s.accepted = count({});
    s.paid = count(" AND Paid>0");
    // Phrased as a double negative: an invoice is done when none of its products is still unmade.
    // With Made values of 1, 1 and NULL it is not done; an invoice without InvSpec rows meets the
    // condition as well.
    s.done = count(" AND NOT EXISTS (SELECT 1 FROM InvSpec WHERE InvSpec.InvNum=Invoices.InvNum AND "
                   "InvSpec.Department=Invoices.Department AND (InvSpec.Made IS NULL OR InvSpec.Made<=0))");
    s.products = engine
                     .scalar("SELECT SUM(InvSpec.Qty) FROM InvSpec, Invoices WHERE InvSpec.InvNum=Invoices.InvNum AND "
                             "InvSpec.Department=Invoices.Department AND Invoices.InvNum>0 AND "
                             "Invoices.InvDate>=:From AND Invoices.InvDate<=:To",
                             period)
                     .toInt();
    s.sum = engine.scalar("SELECT SUM(Amount) FROM Invoices WHERE InvNum>0 AND InvDate>=:From AND InvDate<=:To", period)
                .toDouble();
    // The stock value takes no period: it is the present Whs quantity at the present TypeProf
    // price. Articles without a TypeProf row drop out of the join.
    s.stockCost =
        engine.scalar("SELECT SUM(Whs.TotQty*TypeProf.Price) FROM Whs, TypeProf WHERE TypeProf.Artikl=Whs.Artikl")
            .toDouble();
    // Only movements with Proved above 0 count, by their outgoing quantity. They are valued at the
    // current TypeProf price, so a later price change alters the figure for a past period.
    s.consumedCost =
        engine
            .scalar("SELECT SUM(SpcMvWh.QtyOut*TypeProf.Price) FROM SpcMvWh, MoveWhs, TypeProf "
                    "WHERE MoveWhs.MoveNo=SpcMvWh.MoveNo AND MoveWhs.Proved>0 AND TypeProf.Artikl=SpcMvWh.Artikl "
                    "AND MoveWhs.MovDate>=:From AND MoveWhs.MovDate<=:To",
                    period)
            .toDouble();
}

} // namespace

// Fills just the parts the object's type needs; the object and the VAT rate are set for every
// type.
DocumentData readDocumentData(db::Engine& engine, const DocumentObject& object)
{
    DocumentData d;
    d.object = object;
    d.vatRate = db::readSettingInt(engine, db::key::Vat);
    switch (object.type) {
    case dtInvoice:
        readInvoice(engine, d, object.InvNum, object.Department);
        // Rows are read in OrdNo order, and those numbered 0 or below are left out of both the
        // printed products and the totals.
        d.products = allRows(
            engine, "SELECT * FROM InvSpec WHERE InvNum=:InvNum AND Department=:Department AND OrdNo>0 ORDER BY OrdNo",
            {{"InvNum", object.InvNum}, {"Department", object.Department}});
        break;
    case dtProducts: {
        // Products keep the order of the selection. One that no longer exists is skipped without
        // an error.
        for (const ProductKey& k : object.products) {
            QVariantMap p = firstRow(
                engine, "SELECT * FROM InvSpec WHERE InvNum=:InvNum AND Department=:Department AND OrdNo=:OrdNo",
                {{"InvNum", k.InvNum}, {"Department", k.Department}, {"OrdNo", k.OrdNo}});
            if (!p.isEmpty())
                d.products.push_back(p);
        }
        // The emptiness test has to come first: all_of is true for an empty range, and the front()
        // call below would then read from an empty vector. Products 12/1/1 and 12/1/3 share an
        // invoice, so its data are read; 12/1/1 with 13/1/1 do not, and the invoice macros stay in
        // the text.
        const bool oneInvoice =
            !object.products.empty() &&
            std::all_of(object.products.begin(), object.products.end(), [&](const ProductKey& k) {
                return k.InvNum == object.products.front().InvNum && k.Department == object.products.front().Department;
            });
        // InvNum 0 holds the standard schemes, not an invoice, so there is nothing to read for it.
        if (oneInvoice && object.products.front().InvNum != 0)
            readInvoice(engine, d, object.products.front().InvNum, object.products.front().Department);
        break;
    }
    case dtWarehouseOrder:
        d.order = firstRow(engine, "SELECT * FROM OrdWhs WHERE WhOrdNo=:WhOrdNo AND DepNo=:DepNo",
                           {{"WhOrdNo", object.WhOrdNo}, {"DepNo", object.Department}});
        break;
    case dtScheme:
        d.scheme = firstRow(engine, "SELECT * FROM InvSpec WHERE InvNum=0 AND Department=:Department AND OrdNo=:OrdNo",
                            {{"Department", object.Department}, {"OrdNo", object.schemeNo}});
        // The scheme is also listed as a product, so sumProducts and other readers of products
        // treat it like an ordinary one. An empty row is not added, which keeps products.empty()
        // meaningful.
        if (!d.scheme.isEmpty())
            d.products.push_back(d.scheme);
        break;
    case dtStatistics:
        readStatistics(engine, d);
        break;
    case dtWarehouseNote:
        d.note = firstRow(engine, "SELECT * FROM MoveWhs WHERE (MoveNo=:Mv)", {{"Mv", object.MoveNo}});
        break;
    default:
        break;
    }
    // Must follow the switch, because the totals come from the rows gathered there.
    sumProducts(d);
    return d;
}

// The result has three meanings: nullopt leaves the macro in the text, an empty string removes it,
// and other text replaces it. The lambdas below are the gates that decide whether the data for a
// group of macros exist.
std::optional<QString> valueMacro(int entry, const DocumentData& d)
{
    const QVariantMap& inv = d.invoice;
    const int p = d.precision;
    auto invoiceText = [&](const char* column) -> std::optional<QString> {
        if (!d.hasInvoice())
            return std::nullopt;
        return fieldText(inv, column);
    };
    auto invoiceMoney = [&](double value) -> std::optional<QString> {
        if (!d.hasInvoice())
            return std::nullopt;
        return formatMoney(value, p);
    };
    // Tests the invoice, not the client row: with an invoice whose client was not found, the
    // client macros become empty text instead of staying visible.
    auto clientText = [&](const char* column) -> std::optional<QString> {
        if (!d.hasInvoice())
            return std::nullopt;
        return fieldText(d.client, column);
    };
    // Only the first selected product is used, even when several are printed.
    auto productOnly = [&](auto make) -> std::optional<QString> {
        if (d.object.type != dtProducts || d.products.empty())
            return std::nullopt;
        return make(d.products.front());
    };
    // The callback runs only for the matching document type, so it may read data that other types
    // leave at their defaults.
    auto ofType = [&](int type, auto make) -> std::optional<QString> {
        if (d.object.type != type)
            return std::nullopt;
        return make();
    };
    const auto& s = d.stats;
    switch (entry) {
    case mCurrentDate:
        return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    case mInvoiceNo:
        return invoiceText("InvNum");
    case mDepartmentNo:
        return invoiceText("Department");
    case mInvoiceDate:
        return d.hasInvoice() ? std::optional(formatDate(field(inv, "InvDate"))) : std::nullopt;
    case mCurrencyShort:
        return invoiceText("CurShortName");
    case mCurrencyFull:
        return invoiceText("CurName");
    case mAmount:
        return invoiceMoney(field(inv, "Amount").toDouble());
    case mAmountInWords:
        // Words and figures get the same precision, so the two forms of the amount agree.
        return d.hasInvoice() ? std::optional(amountInWords(field(inv, "Amount").toDouble(), p, d.currency))
                              : std::nullopt;
    case mRatio:
        return d.hasInvoice() ? std::optional(formatMoney(field(inv, "Ratio").toDouble(), 2)) : std::nullopt;
    case mValidDays:
        return d.hasInvoice() ? std::optional(formatNumber(field(inv, "ValidDays").toDouble(), 0)) : std::nullopt;
    case mDiscountAbs:
        return invoiceMoney(field(inv, "DiscountAbs").toDouble());
    case mDiscountPcnt:
        return d.hasInvoice() ? std::optional(formatNumber(field(inv, "DiscountPcnt").toDouble(), 1)) : std::nullopt;
    case mItemDiscount:
        return invoiceText("ItemDiscount");
    case mDopDiscount:
        return invoiceText("DopDiscount");
    // The totals are limited to invoice documents because for a selection productsTotal covers
    // just the selected rows.
    case mProductsTotal:
        return ofType(dtInvoice, [&] { return formatMoney(d.productsTotal, p); });
    case mAccessoriesTotal:
        return ofType(dtInvoice, [&] { return formatMoney(d.accessoriesTotal, p); });
    case mWorksTotal:
        return ofType(dtInvoice, [&] { return formatMoney(d.worksTotal, p); });
    case mContractNo:
        return invoiceText("ContNo");
    case mClientName:
        return clientText("ClName");
    case mClientAddress:
        return clientText("ClAddress");
    case mClientPostCode:
        return clientText("ClPostCode");
    case mClientPerson:
        return clientText("ClPerson");
    case mClientTown:
        return clientText("ClTown");
    case mClientPhone:
        return clientText("ClPhone");
    case mClientFax:
        return clientText("ClFax");
    case mClientAccount:
        return clientText("Account");
    case mClientBank:
        return clientText("Bank");
    case mClientBankCode:
        return clientText("CodeBank");
    case mClientNote:
        return clientText("ClNote");
    case mInvoiceNote:
        return invoiceText("Note");
    case mFinishDate:
        return d.hasInvoice() ? std::optional(formatDate(field(inv, "FinDate"))) : std::nullopt;
    case mOrderDate:
        return ofType(dtWarehouseOrder, [&] { return formatDate(field(d.order, "OrdDat")); });
    case mPeriodStart:
        return ofType(dtStatistics, [&] { return d.object.periodStart.toString(QStringLiteral("dd.MM.yyyy")); });
    case mPeriodEnd:
        return ofType(dtStatistics, [&] { return d.object.periodEnd.toString(QStringLiteral("dd.MM.yyyy")); });
    case mStatAccepted:
        return ofType(dtStatistics, [&] { return QString::number(s.accepted); });
    case mStatProducts:
        return ofType(dtStatistics, [&] { return QString::number(s.products); });
    case mStatPaid:
        return ofType(dtStatistics, [&] { return QString::number(s.paid); });
    case mStatUnpaid:
        // Derived instead of queried: 10 accepted and 7 paid give 3 unpaid.
        return ofType(dtStatistics, [&] { return QString::number(s.accepted - s.paid); });
    case mStatDone:
        return ofType(dtStatistics, [&] { return QString::number(s.done); });
    case mStatNotDone:
        return ofType(dtStatistics, [&] { return QString::number(s.accepted - s.done); });
    case mStatSum:
        return ofType(dtStatistics, [&] { return formatMoney(s.sum, 2) + u'$'; });
    case mStatStockCost:
        return ofType(dtStatistics, [&] { return formatNumber(s.stockCost, 2) + u'$'; });
    case mStatConsumedCost:
        return ofType(dtStatistics, [&] { return formatNumber(s.consumedCost, 2) + u'$'; });
    case mSchemeNo:
        return ofType(dtScheme, [&] { return QString::number(d.object.schemeNo); });
    case mSchemeNote:
        return ofType(dtScheme, [&] { return fieldText(d.scheme, "Note"); });
    case mNoteNo:
        return ofType(dtWarehouseNote, [&] { return fieldText(d.note, "NaklNo"); });
    case mNoteKind:
        return ofType(dtWarehouseNote, [&] {
            // Anything below 1, including a NULL or a missing note row, prints as an outgoing
            // note.
            return field(d.note, "Prihod").toInt() >= 1 ? QStringLiteral("Приходная") : QStringLiteral("Расходная");
        });
    case mNoteDate:
        return ofType(dtWarehouseNote, [&] { return formatDate(field(d.note, "MovDate")); });
    case mNoteRemarks:
        return ofType(dtWarehouseNote, [&] { return fieldText(d.note, "Note"); });
    case mNoteWarehouse:
        return ofType(dtWarehouseNote, [&] { return fieldText(d.note, "WhsNo"); });
    case mProductsArea:
        return ofType(dtInvoice, [&] { return formatNumber(d.productsArea, 2); });
    case mProductArea:
        return productOnly([](const QVariantMap& r) { return formatNumber(field(r, "S").toDouble(), 2); });
    case mProductNote:
        return productOnly([](const QVariantMap& r) { return fieldText(r, "Note"); });
    // Printed by the page footer or by the table bands: removed from the text.
    case mPageNumber:
    case mPageAndInvoice:
    case mPageAndProduct:
        return QString();
    }
    // Reached by entries without a case, such as table macros, which must stay in the text for the
    // later split.
    return std::nullopt;
}

// Keeps the locale's thousands grouping, so 12345.6 with 2 decimals prints as "12 345,60".
QString formatMoney(double value, int decimals) { return QLocale(QLocale::Russian).toString(value, 'f', decimals); }

// The same value prints here as "12345,60": the decimal comma stays but the digits are not
// grouped.
QString formatNumber(double value, int decimals)
{
    QLocale ru(QLocale::Russian);
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    return ru.toString(value, 'f', decimals);
}

// Accepts both a QDateTime and the stored timestamp form. A null or unreadable date gives empty
// text, so an unset date prints as nothing.
QString formatDate(const QVariant& value)
{
    const QDateTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime() : db::fromSqlTimestamp(value);
    return t.isValid() ? t.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace velaris::documents
