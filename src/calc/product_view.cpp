/*
 * Turns a rebuilt model into lists the calculation can walk, and answers lookups on them. The
 * constructor numbers the model first, then collects pointers into it, so the model has to outlive
 * the view and keep its listed elements and constructions. Lookups search those lists or ask the
 * model for its joints.
 */
#include "calc/product_view.h"

#include "construction/persistence.h"

namespace velaris::calc {

ProductView::ProductView(TIzdData& model, Messages* messages) : izd(model)
{
    // Numbering comes first because the sash walk below is given each construction's ConsNo.
    NumberConstructions(model);
    model.NumberElements();
    for (const TElement& e : model.Elements)
        elements.push_back(&e);
    for (TConstruction& c : model.Constructions) {
        SashView v;
        v.c = &c;
        if (c.FurnNo >= 1)
            if (auto sides = WalkSash(model, c.ConsNo, messages)) {
                v.sidesWalked = true;
                v.sides = std::move(*sides);
            }
        constructions.push_back(std::move(v));
    }
    // An insert whose element is null or no longer in the model is left out.
    for (const TElemInsert& i : model.Inserts)
        if (i.Elem && model.Elements.indexOf(i.Elem) >= 0)
            inserts.push_back({i.Elem, i.VklNo, i.Fixed});
}

const TJoint* ProductView::endJoint(const TElement& e, int end) const
{
    return izd.FindJoint(e, end == 1 ? JointAtP1 : JointAtP2);
}

std::vector<const TJoint*> ProductView::overlapJoints(const TElement& e, int side) const
{
    const JointCode code = side == 2 ? OverlapSideSet : OverlapSideClear;
    std::vector<const TJoint*> found;
    // Passing the last joint found makes the search go on after it.
    for (const TJoint* j = izd.FindJoint(e, code); j; j = izd.FindJoint(e, code, j))
        found.push_back(j);
    return found;
}

const SashView* ProductView::construction(int consNo) const
{
    for (const SashView& c : constructions)
        if (c.c->ConsNo == consNo)
            return &c;
    return nullptr;
}

InsertChoice* ProductView::insertOf(const TElement& e)
{
    for (InsertChoice& i : inserts)
        if (i.Elem == &e)
            return &i;
    return nullptr;
}

const InsertChoice* ProductView::insertOf(const TElement& e) const
{
    return const_cast<ProductView*>(this)->insertOf(e);
}

int PositionIn(const TElement& e, const TJoint& j)
{
    // For a joint of e with itself the A side wins, as it is tested first.
    if (j.ElemA == &e)
        return j.Code.posA();
    if (j.ElemB == &e)
        return j.Code.posB();
    return 0;
}

const TElement* OtherOf(const TJoint& j, const TElement& e) { return j.ElemA == &e ? j.ElemB : j.ElemA; }

} // namespace velaris::calc
