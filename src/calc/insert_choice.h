// The automatic choice of an insert type (Vkladka) for every element of a product,
// with the reuse of an equal element's choice and the fixed choices made by hand.
#pragma once

#include "calc/calc_run.h"

namespace velaris::calc {

// Fills or refreshes every element's insert choice; problems go to the reporter's
// message(). Returns false when the run had to stop (an element without its
// construction).
bool ChooseInserts(ProductView& product, catalogue::CalcCatalogue& catalogue, CalcReporter& reporter);

// The values the query is run with, also shown by the insert dialog.
struct InsertQueryValues {
    double Len = 0;
    int Rad = 0;
    int Alp = 0;
    bool Kr = false;
    bool KrSht = false;
};
InsertQueryValues insertQueryValues(const TIzdData& izd, const TElement& e);

} // namespace velaris::calc
