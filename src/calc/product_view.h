// The calculation's read-only view of a rebuilt product: the model's own elements,
// joints and constructions in list order (the numbering its stored rows use), the
// sash sides walked for every construction with fittings, and what a run decides on
// its way — the insert choices and the sash sizes — until the save step stores them.
#pragma once

#include <vector>

#include "construction/contours.h"
#include "construction/model.h"

namespace velaris {
class Messages;
}

namespace velaris::calc {

// One construction record with its walked sash sides and the size the fittings give it.
struct SashView {
    const TConstruction* c = nullptr;
    bool sidesWalked = false; // false: no fittings, or the sash contour could not be walked
    std::vector<TSashSide> sides;
    int W = 0;
    int H = 0;
};

// The insert type chosen for an element (-1 = none yet).
struct InsertChoice {
    const TElement* Elem = nullptr;
    int VklNo = -1;
    bool Fixed = false;
};

class ProductView {
public:
    // Numbers the product's constructions and elements as the stored rows number them
    // and walks the sashes; the product must have been rebuilt. A walk that fails is
    // told to `messages` when given.
    explicit ProductView(TIzdData& izd, Messages* messages = nullptr);

    const TIzdData& izd;
    std::vector<const TElement*> elements; // list order
    std::vector<SashView> constructions;   // list order
    std::vector<InsertChoice> inserts;     // the model's choices first, then the run's

    // The point joint at e's P1 (end 1) or P2 (end 2); nullptr when none.
    const TJoint* endJoint(const TElement& e, int end) const;
    // Overlap joints lying on side 1 (side = 1) or side 2 of e, in list order.
    std::vector<const TJoint*> overlapJoints(const TElement& e, int side) const;
    const SashView* construction(int consNo) const;
    InsertChoice* insertOf(const TElement& e);
    const InsertChoice* insertOf(const TElement& e) const;
};

// Position of e in j (1 at its P1, 2 at its P2, 3 elsewhere; 0 when e is not in j).
int PositionIn(const TElement& e, const TJoint& j);
// The element j joins e with (e itself for a joint of e with itself).
const TElement* OtherOf(const TJoint& j, const TElement& e);

} // namespace velaris::calc
