/*
 * Lookups over the product's lists, each a linear scan by element position or construction number.
 * End joints and overlap joints are kept apart, so an element's ends and its sides are asked for
 * separately.
 */
#include "calc/calc_product.h"

namespace velaris::calc {

int CalcProduct::positionIn(int e, const CalcJoint& j) const
{
    if (j.ElemA == e)
        return j.Code.posA();
    if (j.ElemB == e)
        return j.Code.posB();
    return 0;
}

int CalcProduct::endJoint(int e, int end) const
{
    // The first matching joint in list order wins, and the result is an index into joints.
    for (int i = 0; i < int(joints.size()); ++i) {
        const CalcJoint& j = joints[i];
        if (j.isOverlap())
            continue;
        if (positionIn(e, j) == end)
            return i;
    }
    return -1;
}

std::vector<int> CalcProduct::overlapJoints(int e, int side) const
{
    // The side flag is false for side 1 and true for side 2; a side value other than 2 is read as
    // 1.
    const bool wantFlag = side == 2;
    std::vector<int> found;
    for (int i = 0; i < int(joints.size()); ++i) {
        const CalcJoint& j = joints[i];
        if (!j.isOverlap())
            continue;
        if ((j.ElemA == e && j.Code.sideA() == wantFlag) ||
            (j.ElemB == e && j.Code.sideB() == wantFlag))
            found.push_back(i);
    }
    return found;
}

const CalcConstruction* CalcProduct::construction(int consNo) const
{
    for (const CalcConstruction& c : constructions)
        if (c.ConsNo == consNo)
            return &c;
    return nullptr;
}

// The pointer is writable and refers into inserts, so adding or removing inserts can invalidate
// it.
CalcInsert* CalcProduct::insertOf(int e)
{
    for (CalcInsert& i : inserts)
        if (i.Elem == e)
            return &i;
    return nullptr;
}

} // namespace velaris::calc
