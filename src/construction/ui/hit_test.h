// Which joint or element of a product lies under a point of the construction plane,
// and the extent boxes the rubber band and the move rectangle are made of.
#pragma once

#include <optional>

#include "construction/model.h"
#include "construction/product_box.h"

namespace velaris::ui {

// The non-overlap joint whose point (or second point) lies within 50 mm of p in both
// directions, the nearest one.
TJoint* HitJoint(TIzdData& izd, TRealPoint p);
// The first element whose outline holds p, trying sashes, frames, mullions, imposts
// and fills in that order, each from the end of the list; fills by their glass outline.
TElement* HitElement(TIzdData& izd, TRealPoint p);
// The box of an element's drawn outline.
std::optional<TBox> ExtentBox(const TIzdData& izd, const TElement& e);

} // namespace velaris::ui
