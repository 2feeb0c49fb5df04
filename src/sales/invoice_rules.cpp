/*
 * Derives shown texts, edit permissions and accessory amounts of an invoice from values passed in,
 * without keeping state or reading a database. Totals and costs arrive in the invoice currency and
 * are rounded to its precision before they are formatted. A quantity that cannot be worked out is
 * reported as -1, and accessoryCost passes that mark on.
 */
#include "sales/invoice_rules.h"

#include <QLocale>

#include "platform/rounding.h"

namespace velaris::sales {

namespace {

// The locale is fixed, so texts do not follow the machine's settings; plainNumber relies on its
// decimal comma.
QLocale russian() { return QLocale(QLocale::Russian); }

// A whole number or one with up to `decimals` decimals, without trailing zeros.
QString plainNumber(double value, int decimals)
{
    // With two decimals 12.5 gives "12,50" and then "12,5", while 3 gives "3,00" and then "3". The
    // comma test protects whole numbers: 100 without decimals keeps its zeros.
    QString text = russian().toString(value, 'f', decimals);
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
    }
    return text;
}

} // namespace

QString shownNumber(const InvoiceRow& row)
{
    return row.InvN > 0 ? QString::number(row.InvN) : QStringLiteral("Вр. ") + QString::number(row.InvNum);
}

QString invoiceCaption(const InvoiceRow& row)
{
    QString caption =
        QStringLiteral("Счет №") + shownNumber(row) + QStringLiteral(" Отдел №") + QString::number(row.Department);
    if (!row.ContNo.isEmpty())
        caption = QStringLiteral("Контракт ") + row.ContNo + QLatin1Char(' ') + caption;
    return caption;
}

bool invoiceReadOnly(const InvoiceRow& row, int maxMade, const Editor& editor)
{
    // The paid mark blocks the invoice's own employee too; the rights in editor do not lift it.
    if (row.Paid > 0)
        return true;
    if (row.EmployName != editor.employee && !editor.otherInvoices)
        return true;
    return maxMade > 0 && !editor.keepsStock;
}

bool mayClearPaid(const InvoiceRow& row, const Editor& editor)
{
    // Two conditions must hold together: the right to clear the mark, and access to this
    // employee's invoice.
    return editor.paidInvoices && (row.EmployName == editor.employee || editor.otherInvoices);
}

QString contractNumber(const QDate& day, int n)
{
    return day.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char('-') + QString::number(n);
}

QString paymentTypeText(int typ) { return typ == 1 ? QStringLiteral("Б/н.") : QStringLiteral("Нал."); }

int paymentTypeFromText(const QString& text)
{
    return text.startsWith(QStringLiteral("Б"), Qt::CaseInsensitive) ? 1 : 0;
}

QString amountText(double value, int prec)
{
    // Rounding happens before formatting, so the shown digits follow the program's own rounding.
    return russian().toString(RoundTo(value, prec), 'f', prec > 0 ? prec : 0);
}

QString productsTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency)
{
    if (t.P == 0)
        return {};
    return QStringLiteral("Итого за изделия: ") + amountText(t.P, currency.Prec) + QLatin1Char(' ') +
           currency.CurShortName + QStringLiteral("\nКол-во изделий: ") + plainNumber(t.productQty, 0) +
           QStringLiteral(", площадь: ") + plainNumber(t.productArea, 2) + QStringLiteral("кв.м.");
}

QString accessoriesTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency)
{
    if (t.A == 0)
        return {};
    return QStringLiteral("Итого за аксуссуары: ") + amountText(t.A, currency.Prec) + QLatin1Char(' ') +
           currency.CurShortName;
}

QString worksTotalText(const calc::InvoiceTotals& t, const CurrencyRow& currency)
{
    if (t.W == 0)
        return {};
    return QStringLiteral("Итого за работы: ") + amountText(t.W, currency.Prec) + QLatin1Char(' ') +
           currency.CurShortName;
}

QString paymentsText(double paidBase, double invoiceRatio, double amount)
{
    // The share brings the base sum into the invoice currency: 50 at rate 30 against 6000 is 25,0
    // %. Without a positive amount it is left out, which also avoids dividing by zero.
    QString text = QStringLiteral("Итого:   ") + russian().toString(paidBase, 'f', 2) + QStringLiteral(" $");
    if (amount > 0)
        text += QStringLiteral("     ") + russian().toString(paidBase * 100 * invoiceRatio / amount, 'f', 1) +
                QStringLiteral(" %");
    return text;
}

double accessoryShownQty(const AccessoryRow& row, int dimension)
{
    // Dimension 2 is an area, 1 a length, and other values a plain count. Two pieces of 1.2344
    // length make 2.4688, shown as 2.469.
    if (dimension == 2)
        return row.Len == 0 || row.Width == 0 ? -1 : double(Round(row.Qty * row.Len * row.Width * 1000)) / 1000;
    if (dimension == 1)
        return row.Len == 0 ? -1 : double(Round(row.Qty * row.Len * 1000)) / 1000;
    return double(Round(row.Qty * 1000)) / 1000;
}

double accessoryCost(const AccessoryRow& row, int dimension, double ratio, int prec)
{
    const double qty = accessoryShownQty(row, dimension);
    if (qty < 0)
        return -1;
    // The unit price is converted and rounded to minor units first, then multiplied and rounded
    // again. Price 1.234 at rate 30 with two decimals is 37.02, or 3702 units; times 2.469 that is
    // 9140.238, so the cost is 91.40.
    return FromMinorUnits(double(Round(qty * double(ToMinorUnits(ratio * row.Price, prec)))), prec);
}

} // namespace velaris::sales
