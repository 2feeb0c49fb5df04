// Pricing of a product: the shape coefficient from four percentage settings, the
// pricing of one specification line, the product price in the invoice currency,
// the invoice amount and the text of the price box.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "construction/model.h"

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

// 0 rectangular, 1 a joint angle other than 0/90/180, 2 arched, 3 arched with a
// sash, 4 arched sash.
int shapeClass(const TIzdData& izd);
// 1 + percent / 100 from the percentage setting of the class; 1 for class 0.
double shapeCoef(int shapeClass, const std::function<int(const QString&)>& readPercent);
double shapeCoef(int shapeClass, db::Engine& engine);

// Amount of a line in its article's unit: area, else length, else pieces, times Qty.
double lineAmount(double qty, double len, double sqr);
// One group of specification rows of an article at one price, in the invoice
// currency of precision `prec` (negative: tens, hundreds ...): the unit price in
// minor units Round(s × ratio × price), times the amount taken to 4 decimals,
// rounded again. Never overflows: minor units are 64-bit.
double priceGroup(double amount, double price, double ratio, int prec);

// One specification line as its price sees it: the unit price in the base currency.
struct PricedLine {
    QString Artikl;
    double Price = 0;
    double Qty = 0;
    double Len = 0;
    double Sqr = 0;
};
// The product price in the invoice currency (rate `ratio`, `prec` decimals): the lines
// grouped by article and unit price, each group's amount (area, else length, else
// pieces) priced by priceGroup. The one rule for a stored product, an unsaved run and
// the products and accessories of an invoice.
double ProductPriceOf(const std::vector<PricedLine>& lines, int prec, double ratio);
// The same rule for rows already summed by article and unit price (a grouped query):
// Sum(Qty), Sum(Len*Qty), Sum(Sqr*Qty) of each group.
struct PricedGroup {
    double Price = 0;
    double SumQty = 0, SumLen = 0, SumSqr = 0;
};
double ProductPriceOfGroups(const std::vector<PricedGroup>& groups, int prec, double ratio);

// The currency a product is priced in: its invoice's, else (no invoice, a standard
// scheme) the base currency the catalogue prices are given in.
struct PriceCurrency {
    double Ratio = 1;
    QString CurShortName;
    int Prec = 2;
};
// The currency number of the base currency: new invoices are made in it.
constexpr int BaseCurrency = 2;
PriceCurrency priceCurrency(db::Engine& engine, int invNo, int depNo);

// Prices the stored calculated rows of a product in the invoice currency, writes
// InvSpec.Price (and rounds its Qty) and returns the price. A failed write throws
// DbError and leaves the stored price as it was.
double ProductPrice(db::Engine& engine, int invNo, int depNo, int prec, double ratio, int ordNo);
// Re-prices every product (OrdNo above 0) of an invoice at once: one grouped query
// for all their specification rows and batched updates, in one transaction.
// Returns the number of products priced; a failed write throws DbError and changes nothing.
int RepriceProducts(db::Engine& engine, int invNo, int depNo, int prec, double ratio);

// The parts of an invoice amount, each rounded to the currency's precision.
struct InvoiceTotals {
    bool exists = false;                    // the invoice row was found
    double P = 0;                           // products
    double A = 0;                           // accessories
    double W = 0;                           // works
    double Amount = 0;                      // after the item and invoice discounts
    double productQty = 0, productArea = 0; // sum of Qty, sum of S×Qty
};
// Computes the invoice amount without storing it.
InvoiceTotals invoiceTotals(db::Engine& engine, int invNo, int depNo, int prec);
// The amount service, the only writer of Invoices.Amount: recomputes and stores the
// amount (with LastUpd); returns it (0 when the invoice is missing, nothing written).
double InvoiceAmount(db::Engine& engine, int invNo, int depNo, int prec);

// The price box: empty for 0, else thousands separators, 2 decimals and the suffix.
QString priceBoxText(double value, const QString& suffix);
// The area label of the calculation dialog: "Площадь изделия 1,82 кв.м.".
QString areaLabelText(double squareMetres);

} // namespace velaris::calc
