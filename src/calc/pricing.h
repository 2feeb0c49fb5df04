// Pricing of a product: the shape coefficient from four percentage settings, the
// pricing of one specification line, the product price in the invoice currency,
// the invoice amount and the text of the price box.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "calc/calc_product.h"

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

// 0 rectangular, 1 a joint angle other than 0/90/180, 2 arched, 3 arched with a
// sash, 4 arched sash.
int shapeClass(const CalcProduct& product);
// 1 + percent / 100 from the percentage setting of the class; 1 for class 0.
double shapeCoef(int shapeClass, const std::function<int(const QString&)>& readPercent);
double shapeCoef(int shapeClass, db::Engine& engine);

// Amount of a line in its article's unit: area, else length, else pieces, times Qty.
double lineAmount(double qty, double len, double sqr);
// One group of a product price in the invoice currency with `prec` decimals.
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
// InvSpec.Price (and rounds its Qty) and returns the price.
double ProductPrice(db::Engine& engine, int invNo, int depNo, int prec, double ratio, int ordNo);
// Recomputes and stores the invoice amount; returns it (0 when the invoice is missing).
double InvoiceAmount(db::Engine& engine, int invNo, int depNo, int prec);

// The price box: empty for 0, else thousands separators, 2 decimals and the suffix.
QString priceBoxText(double value, const QString& suffix);
// The area label of the calculation dialog: "Площадь изделия 1,82 кв.м.".
QString areaLabelText(double squareMetres);

} // namespace velaris::calc
