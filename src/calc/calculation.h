// TCalculation: one calculation run of a product — insert choice, inserts and
// glazing bars, fittings, connections and cut lengths, the save step and the
// price — behind the thin reporting interface the dialog and velaris-cli share.
#pragma once

#include <QString>

#include "calc/calc_run.h"
#include "calc/spec_save.h"

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

// The calculation stores a product under the construction's own key.
using ProductKey = TProductKey;

struct CalcModes {
    bool SilentMode = false;
    bool SchemeMode = false;
    bool NoSaveMode = false;
};

class TCalculation {
public:
    // `izd` must have been rebuilt. `engine` may be null only in NoSaveMode with a
    // filled catalogue (tests).
    TCalculation(db::Engine* engine, TIzdData& izd, catalogue::CalcCatalogue& catalogue, CalcReporter& reporter,
                 CalcModes modes);

    // The run. Returns true when it succeeded (CalcFailed clear).
    bool Run(TProductKey& key);

    // Step weights of the progress estimate.
    static constexpr int InsertWeight = 10, ConnectionWeight = 30, FittingsWeight = 30, RowWeight = 1;
    int progressMaximum() const;

    CalcModes modes;
    bool CalcFailed = false;
    QString FailText;
    double ShapeCoef = -1;
    double PriceTotal = 0;
    double DealTotal = 0;
    QString CurShortName;
    // The specification as built (newest first), kept for printing after a run.
    std::list<TSpecLine> SpecLines;
    // Where a product without a department is stored: a new invoice of this department.
    int currentDepartment = 1;
    QString employee;
    // Test seam handed to the save step.
    std::function<void(const char*)> onSaveStage;

private:
    db::Engine* engine_;
    TIzdData& izd_;
    catalogue::CalcCatalogue& catalogue_;
    CalcReporter& reporter_;
};

} // namespace velaris::calc
