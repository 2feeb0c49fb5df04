// The two ways the fitting rules are applied to the walked sides of a sash.
//
// The fittings dialog offers a fitting type whose side rules (Furndet) are exactly as
// many as the sides and accept them one by one, mullion rules included, and offers the
// handles and hinges whose side conditions (FurnStmt) all hold. The calculation is
// looser about the count and stricter about the table: it walks the rules in SideNo
// order, stops at the first gap in that order, asks the weight to be carried, and
// takes a side condition that names a side out of order or out of range for a fault of
// the catalogue. Both are kept as their users know them; each is named for its user.
#pragma once

#include <vector>

#include "catalogue/catalogue_rows.h"

namespace velaris::catalogue {

// What the fitting rules ask of one side of a sash.
struct SashSideShape {
    int Len = -1;   // on the fittings line, mm; -1 when it cannot be determined
    int Radius = 0; // fittings-line radius of an arched side, 0 straight
    int Angle = 0;  // joint angle at the side's end
    bool Clockw = false;
    bool OnMullion = false;
    bool MullionAxis = false;
};
using SashShape = std::vector<SashSideShape>;

// ---- the fittings dialog ----

// Whether one side rule of a fitting type accepts the side.
bool DialogSideMatches(const FurndetRow& rule, const SashSideShape& side);
// Whether the dialog offers the fitting type: the rules, in table order, accept the
// sides one by one and are as many.
bool DialogOffersFurnType(const std::vector<FurndetRow>& rules, const SashShape& sides);
// Whether the dialog offers a handle or hinge: every side condition names an existing
// side that it accepts.
bool DialogOffersFurnItem(const std::vector<FurnStmtRow>& rules, const SashShape& sides);

// ---- the calculation ----

// Whether one side rule accepts the side as the calculation checks it (no mullion rules).
bool CalcSideMatches(const FurndetRow& rule, const SashSideShape& side);
// Whether the calculation lets the fitting type carry the sash: the glass weight within
// MaxP and the rules, numbered 1, 2, … in SideNo order, accepting the sides one by one
// until the numbering breaks, every side matched.
bool CalcFurnTypeFits(const FurnTypeRow& type, const std::vector<FurndetRow>& rules, double weight,
                      const SashShape& sides);

enum class FurnStmtResult { Applies, DoesNotApply, ConfigError };
// Whether a fitting article applies to the sash by its side conditions; a condition
// naming a side before the previous one or beyond the last is a catalogue fault.
FurnStmtResult CalcFurnStmtResult(const std::vector<FurnStmtRow>& conds, const SashShape& sides);

} // namespace velaris::catalogue
