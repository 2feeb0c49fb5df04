// A supplier's price list as a CSV file: article code, name, purchase price and price
// group per line, in UTF-8 or Windows-1251, separated by commas or semicolons. Reading
// it gives a plan (the articles it adds and the prices it changes) that is shown
// before it is applied in one transaction; the catalogue is written out the same way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

struct PriceListLine {
    int lineNo = 0;
    QString artikl;
    QString name;
    double dealPrice = 0;
    QString group; // price group name; empty: none given
};

// Decodes and splits the file; a line that is not an article (missing code, price that
// is not a number, a code the catalogue cannot hold, a code given twice) throws
// UserError "Строка N: ...". A first line with a word in place of the price is a header.
std::vector<PriceListLine> parsePriceList(const QByteArray& bytes);

struct PriceListChange {
    int lineNo = 0;
    QString artikl;
    QString name;
    std::optional<double> oldDealPrice; // none: a new article
    double dealPrice = 0;
    double price = 0; // the retail price it gets: DealPrice × Ratio
    int groupNo = -1; // the group it is put into; -1 keeps the article's group
    bool added() const { return !oldDealPrice.has_value(); }
};

struct PriceListPlan {
    std::vector<PriceListChange> changes; // additions and price or group changes
    int unchanged = 0;
    int additions() const;
    // One Russian line per change, for the dry run and the window.
    QStringList describe() const;
};

// What the lines would change. An unknown price group throws UserError at its line.
PriceListPlan planPriceList(db::Engine& engine, const std::vector<PriceListLine>& lines);
// Writes the plan in one transaction.
void applyPriceList(db::Engine& engine, const PriceListPlan& plan);

// The catalogue as a price list: UTF-8 with a byte-order mark, semicolons, a header
// line, decimal comma; hidden articles too.
QByteArray exportPriceList(db::Engine& engine);

} // namespace velaris::catalogue
