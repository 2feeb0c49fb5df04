// The save step of a calculation: the run's insert choices and sash sizes go into the
// model, and the product is stored with its calculated specification, its price and
// the invoice amount by the one save of the construction persistence, in ONE write
// transaction, so a failure anywhere leaves the stored product as it was.
#pragma once

#include <QString>
#include <functional>

#include "calc/calc_run.h"
#include "construction/persistence.h"

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

struct SaveOptions {
    bool SchemeMode = false;
    bool NoSaveMode = false;
    double ShapeCoef = 1;
    // A product without a department yet gets a new invoice of this department.
    int currentDepartment = 1;
    QString employee;
    // Test seam: called as each stage begins ("invoice", "rows", "spec", "price",
    // "amount"); may throw to simulate a failure.
    std::function<void(const char* stage)> onStage;
};

struct SaveResult {
    double PriceTotal = 0;
    double DealTotal = 0;
    QString CurShortName;
    int Prec = 2;
    double Ratio = 1;
};

// Lines that agree in every key column of OrdSpec (their areas may differ) made
// into one row: the counts summed and the area averaged, so the totals stay.
std::vector<TSpecLine> mergeOnKey(const std::list<TSpecLine>& lines);

// Runs the save step; failures go through run.fail(). `key` may receive a new invoice
// and product number. Without an engine only a NoSaveMode run prices its lines (in the
// base currency).
SaveResult SaveSpecification(CalcRun& run, db::Engine* engine, TIzdData& izd, TProductKey& key,
                             const SaveOptions& options);

} // namespace velaris::calc
