// Calculating an editor's product as its Calculate command does: refuse open
// contours and joints without a connection, then run the calculation over the
// model and store it (unless in no-save mode).
#pragma once

#include <QString>
#include <vector>

#include "calc/calculation.h"
#include "construction/model.h"
#include "warehouse/stock.h"

namespace velaris::calc {

struct ProductCalcResult {
    bool ok = false;
    QString failText;
    double PriceTotal = 0;
    double DealTotal = 0;
    double ShapeCoef = 1;
    QString CurShortName;
    std::vector<TSpecLine> lines; // as stored: merged on the OrdSpec key
    int roundTrips = 0;
    // With "Пров.склад" on, what a stored product needs beyond the free stock.
    std::vector<warehouse::Shortage> stockShortages;
};

// The first reason the product cannot be calculated, or an empty text.
QString calculationBlocker(const TIzdData& izd);

// Who calculates: a product without a department is stored in a new invoice of
// this department, made by this employee.
struct CalcOwner {
    int department = 1;
    QString employee;
};

// `izd` must be loaded and rebuilt; the key may receive a product number.
ProductCalcResult CalculateProduct(db::Engine& engine, TIzdData& izd, TProductKey& key, CalcModes modes,
                                   CalcReporter& reporter, const CalcOwner& owner = {});
// The same over a catalogue cache that outlives the run, so that many runs over one
// catalogue (the cells of a price table) read each row once.
ProductCalcResult CalculateProduct(db::Engine& engine, TIzdData& izd, TProductKey& key, CalcModes modes,
                                   CalcReporter& reporter, catalogue::CalcCatalogue& catalogue,
                                   const CalcOwner& owner = {});

} // namespace velaris::calc
