// The product box: the box of one element and the move of the whole product so
// that its box starts at the origin.
#pragma once

#include <algorithm>
#include <optional>

#include "construction/model.h"

namespace velaris {

struct TBox {
    TRealPoint Min, Max;
    static TBox at(const TRealPoint& p) { return {p, p}; }
    void extend(const TRealPoint& p)
    {
        Min.X = std::min(Min.X, p.X);
        Min.Y = std::min(Min.Y, p.Y);
        Max.X = std::max(Max.X, p.X);
        Max.Y = std::max(Max.Y, p.Y);
    }
    void extend(const TBox& b)
    {
        extend(b.Min);
        extend(b.Max);
    }
};

// Box of one element by its construction line (outline false) or its drawn outline;
// none for a fill or net whose glass part has no points.
std::optional<TBox> ElementBox(const TIzdData& izd, const TElement& e, bool outline);

// Sets the product box and moves the product so that the box starts at (0, 0).
void NormaliseBox(TIzdData& izd, bool outline);

} // namespace velaris
