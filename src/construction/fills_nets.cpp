// Mosquito nets: a net lies on an opening like a fill; its corners follow the joints
// of the profiles that bound it.
#include "construction/contours.h"

#include <algorithm>

#include "construction/geometry.h"
#include "construction/product_box.h"
#include "construction/rebuild.h"

namespace velaris {

void UpdateNets(TIzdData& izd)
{
    for (TElement& net : izd.Elements) {
        if (net.ElementType != etMosquitoNet)
            continue;
        std::vector<TJoint*> joints;
        for (TJoint& j : izd.Joints)
            if (j.ElemA == &net && j.ElemB != nullptr)
                joints.push_back(&j);
        if (joints.empty())
            continue;

        // Each joint's end is the next joint's start; at each link the joint of the two
        // bounding profiles gives the exact corner.
        std::vector<std::pair<TJoint*, TRealPoint>> corrected;
        bool valid = true;
        for (TJoint* j : joints) {
            TJoint* next = nullptr;
            for (TJoint* k : joints)
                if (k != j && SamePoint(k->Point1, j->Point2))
                    next = k;
            const TJoint* corner = next ? izd.FindJointOf(*j->ElemB, *next->ElemB) : nullptr;
            if (next == nullptr || corner == nullptr || IsOverlapCode(corner->Code)) {
                valid = false;
                break;
            }
            corrected.push_back({j, corner->Point1});
        }
        if (!valid || corrected.size() != joints.size())
            continue;
        for (auto& [j, p] : corrected) {
            for (TJoint* k : joints)
                if (SamePoint(k->Point1, j->Point2))
                    k->Point1 = p;
            j->Point2 = p;
        }
        // A net's joints take their connections like a fill's: those loaded with the
        // product (or moved) are chosen again here, since no trace places the net.
        for (TJoint* j : joints) {
            if (j->Changed)
                ChooseConnection(izd, *j);
            j->Seen = true;
        }

        TRealPoint lo = joints.front()->Point1, hi = lo;
        for (TJoint* j : joints) {
            lo = {std::min(lo.X, j->Point1.X), std::min(lo.Y, j->Point1.Y)};
            hi = {std::max(hi.X, j->Point1.X), std::max(hi.Y, j->Point1.Y)};
        }
        if (net.GlassNo != 0)
            if (const auto box = ElementBox(izd, net, false)) {
                lo = box->Min;
                hi = box->Max;
            }
        net.P1 = lo;
        net.P2 = hi;
        // The net's outline is its box; the working-line step left the corners on the
        // diagonal P1–P2, which the drawing and the net's area would read.
        net.Corner1 = lo;
        net.Corner2 = {lo.X, hi.Y};
        net.Corner3 = hi;
        net.Corner4 = {hi.X, lo.Y};
    }
}

} // namespace velaris
