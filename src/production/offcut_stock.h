// The cutting plan and the offcuts kept in stock (warehouse/offcuts.h): the plan's
// offcut lists read from the stock, and the stock changed as a written task cuts.
#pragma once

#include "production/cutting_job.h"

namespace velaris::db {
class Engine;
}

namespace velaris::production {

// The offcuts of all stocks for the plan: per article one length per piece, longest first.
StockOffcuts stockOffcuts(db::Engine& engine);

// The plan's use of the stock: each offcut a bar is cut from is taken off (from the
// lowest stock that holds one of its article and length), each remainder the plan keeps
// goes into the offcut stock. One transaction (inside the caller's, if any); an offcut
// no longer in stock throws UserError and changes nothing.
void applyPlanToOffcuts(db::Engine& engine, const CuttingPlan& plan);

} // namespace velaris::production
