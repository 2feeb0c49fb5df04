/*
 * Builds one JSON object from an open invoice session: its header fields, currency and totals, and
 * an array each for products, accessories, works and payments. It only reads the session, and the
 * keys mostly repeat the field names of the rows.
 */
#include "sales/invoice_json.h"

#include <QJsonArray>

#include "sales/invoice_session.h"

namespace velaris::sales {

namespace {

// An invalid time becomes an empty string, so the key stays present and readers must accept "" as
// no date.
QString stamp(const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODateWithMs) : QString(); }

} // namespace

QJsonObject invoiceJson(const InvoiceSession& invoice)
{
    const InvoiceRow& row = invoice.row();
    // Taken once, so that P, A and W below come from the same calculation.
    const calc::InvoiceTotals t = invoice.totals();
    QJsonArray products, accessories, works, payments;
    for (const ProductRow& p : invoice.products())
        products.append(
            QJsonObject{{"OrdNo", p.OrdNo}, {"Qty", p.Qty}, {"Price", p.Price}, {"S", p.S}, {"Made", p.Made}});
    for (const AccessoryRow& a : invoice.accessories())
        accessories.append(QJsonObject{{"OrdNo", a.OrdNo},
                                       {"Artikl", a.Artikl},
                                       {"Qty", a.Qty},
                                       {"Len", a.Len},
                                       {"Width", a.Width},
                                       {"Price", a.Price},
                                       {"TotQty", a.TotQty}});
    for (const WorkRow& w : invoice.works())
        works.append(QJsonObject{{"NameWork", w.NameWork},
                                 {"PriceInPer", w.PriceInPer},
                                 {"PriceAbs", w.PriceAbs},
                                 {"DiscountOnWork", w.DiscountOnWork}});
    // Amnt is given in the payment's own Curency with its own Ratio, which need not be those of
    // the invoice.
    for (const PaymentRow& p : invoice.payments())
        payments.append(QJsonObject{{"PDate", stamp(p.PDate)},
                                    {"PayDate", stamp(p.PayDate)},
                                    {"Amnt", p.Amnt},
                                    {"Curency", p.Curency},
                                    {"Ratio", p.Ratio},
                                    {"Typ", p.Typ}});
    // P, A and W come from totals(), while Amount is the value held in the invoice row. The
    // currency's Prec appears twice, inside "currency" and as "precision", so a change must reach
    // both. QJsonObject does not keep this order of keys.
    return QJsonObject{
        {"InvNum", row.InvNum},
        {"Department", row.Department},
        {"number", shownNumber(row)},
        {"state", row.InvState},
        {"paid", row.Paid > 0},
        {"currency", QJsonObject{{"Curency", row.Curency},
                                 {"CurShortName", invoice.currency().CurShortName},
                                 {"Prec", invoice.currency().Prec}}},
        {"rate", row.Ratio},
        {"precision", invoice.currency().Prec},
        {"P", t.P},
        {"A", t.A},
        {"W", t.W},
        {"Amount", row.Amount},
        {"products", products},
        {"accessories", accessories},
        {"works", works},
        {"payments", payments},
    };
}

} // namespace velaris::sales
