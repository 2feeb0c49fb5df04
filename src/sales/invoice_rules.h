// The rules of an invoice that need no database: the shown number and caption, the
// read-only rule, the production check box, contract numbers, payment types and the
// texts of the totals.
#pragma once

#include <QDate>
#include <QString>

#include "calc/pricing.h"
#include "sales/invoice_rows.h"

namespace velaris::sales {

// "Вр. 5" for a temporary invoice, else its permanent number.
QString shownNumber(const InvoiceRow& row);
// "[Контракт <ContNo> ]Счет №<shown> Отдел №<department>".
QString invoiceCaption(const InvoiceRow& row);

// Who may change the invoice.
struct Editor {
    QString employee;
    bool otherInvoices = false; // may change other employees' invoices
    bool paidInvoices = false;  // may clear the paid mark
    bool keepsStock = false;    // this installation keeps the stock
};

// Paid, another employee's invoice without the right, or products released to
// production while this installation does not keep the stock.
bool invoiceReadOnly(const InvoiceRow& row, int maxMade, const Editor& editor);
// "В производстве" is checked when some product is released.
inline bool productionChecked(int maxMade) { return maxMade > 0; }
// ... and can be changed while none is, or, where the stock is kept, while none is
// in a stock note.
inline bool productionEnabled(int maxMade, bool keepsStock) { return maxMade <= 0 || (keepsStock && maxMade < 2); }
// Whether the employee may clear the paid mark.
bool mayClearPaid(const InvoiceRow& row, const Editor& editor);

// "dd/MM/yy-n".
QString contractNumber(const QDate& day, int n);

// "Нал." (0) or "Б/н." (1); typed text starting with Б (either case) is 1, else 0.
QString paymentTypeText(int typ);
int paymentTypeFromText(const QString& text);

// An amount in the currency of precision `prec`: its decimals (none when negative),
// thousands separators, decimal comma.
QString amountText(double value, int prec);

// The three totals labels; empty when the part is 0.
QString productsTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency);
QString accessoriesTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency);
QString worksTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency);
// The label of the payments tab: the sum in the base currency and, with an amount,
// the share paid.
QString paymentsText(double paidBase, double invoiceRatio, double amount);

// Quantity of an accessory row as its grid shows it (3 decimals, by unit dimension);
// -1 when an area or length row lacks a factor.
double accessoryShownQty(const AccessoryRow& row, int dimension);
// Cost of an accessory row in the invoice currency; -1 when not shown.
double accessoryCost(const AccessoryRow& row, int dimension, double ratio, int prec);

} // namespace velaris::sales
