// Joints from crossings: where the elements of a product meet (rebuild step 4) and the
// joint passes that turn those meetings into oriented, coded joints (step 5).
#include "construction/rebuild.h"

#include <algorithm>
#include <cstdint>

#include "construction/geometry.h"

namespace velaris {

namespace {
constexpr unsigned kFrame = 1u << etFrame, kImpost = 1u << etImpost, kSash = 1u << etSash,
                   kMullion = 1u << etMullion, kNone = 1u << etNone;

} // namespace

const std::array<TJointPass, 9> JointPasses = {{
    {kFrame, kNone, false, true, false},
    {kFrame, kFrame, false, true, false},
    {kFrame, kFrame, true, false, false},
    {kSash, kFrame | kImpost | kMullion, false, true, false},
    {kSash, kSash, true, false, false},
    {kImpost, kSash, true, false, true},
    {kImpost, kFrame, true, false, true},
    {kImpost, kImpost, true, false, true},
    {kMullion, kFrame | kImpost, true, false, true},
}};

TJointPassTable::TJointPassTable()
{
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            for (int point = 0; point < 2; ++point)
                for (int overlap = 0; overlap < 2; ++overlap) {
                    std::int8_t& f = first[a][b][point][overlap];
                    f = -1;
                    for (std::size_t p = JointPasses.size(); p-- > 0;) {
                        const TJointPass& pass = JointPasses[p];
                        if (!((pass.KindsA & (1u << a)) && (pass.KindsB & (1u << b)))
                            && !((pass.KindsA & (1u << b)) && (pass.KindsB & (1u << a))))
                            continue;
                        taken[a][b] = true;
                        if ((pass.PointJoints && point) || (pass.Overlaps && overlap))
                            f = static_cast<std::int8_t>(p);
                    }
                }
}

const TJointPassTable JointPassTable;

namespace {

bool isFrame(const TElement& e) { return e.ElementType == etFrame; }

// Crossings of two constructions matter only as overlaps, unless a mullion meets a
// frame or an impost of the construction it lies on.
bool onlyOverlapsKept(const TElement& a, const TElement& b)
{
    if (a.ConstNo == b.ConstNo)
        return false;
    const int ka = a.ElementType, kb = b.ElementType;
    auto pair = [&](int x, int y) { return (ka == x && kb == y) || (ka == y && kb == x); };
    return !pair(etFrame, etMullion) && !pair(etImpost, etMullion);
}

// Whether two elements can overlap at all: two straight elements whose lines do not
// cross, or two arcs about one centre. Anything else meets at points.
bool mayOverlap(const TElement& a, const TElement& b)
{
    if (a.R == 0 && b.R == 0)
        return !IntersectLines(a.P1, a.P2, 0, b.P1, b.P2, 0).has_value();
    if (a.R != 0 && b.R != 0)
        return SamePoint(a.Centre, b.Centre);
    return false;
}

// The joint of the pair that this crossing confirms: one not yet confirmed in this
// rebuild, preferably with the same code (either orientation). A pair that meets twice
// (an arc and a line) thus keeps one joint per meeting.
TJoint* pairJoint(const TJointCrossing& c, const TElement& a, const TElement& b, JointCode code)
{
    const JointCode swapped = code.swapped();
    TJoint* sameA = nullptr;
    for (int i = 0; i < c.PairCount; ++i) {
        TJoint* j = c.PairJoints[static_cast<std::size_t>(i)];
        if (j->Seen)
            continue;
        const bool forward = j->ElemA == &a && j->ElemB == &b;
        const bool backward = j->ElemA == &b && j->ElemB == &a;
        if ((forward && j->Code == code) || (backward && j->Code == swapped))
            return j;
        if (forward && sameA == nullptr)
            sameA = j;
    }
    return sameA;
}

bool someoneTakes(int a, int b)
{
    return static_cast<unsigned>(a | b) < 32 && JointPassTable.taken[a][b];
}

// One crossing in its first pass: the joint it confirms or makes.
void takeCrossing(TIzdData& izd, TJointCrossing& c, const TJointPass& pass)
{
    c.Used = true;
    const bool overlap = IsOverlapCode(c.Code);
    if (!pass.TJoints && !overlap
        && (c.Code.endsInside() || c.Code.sameEnds()))
        return;

    TElement* a = c.A;
    TElement* b = c.B;
    JointCode code = c.Code;
    if (!(pass.KindsA & KindBit(a->ElementType))) {
        std::swap(a, b);
        if (!overlap)
            code = code.swapped();
    }

    if (overlap) {
        const bool frameFrame = isFrame(*a) && isFrame(*b);
        const bool oneSide = code.sideA() != code.sideB();
        code = !frameFrame && oneSide ? code.withSides(true, false) : code.withSides(true, true);
        if (code.bothSides() && isFrame(*a) != isFrame(*b))
            return;
    }

    double angle = JointAngle(*a, *b, c.Point1, code);
    if (a->ElementType != b->ElementType)
        while (angle > 180)
            angle -= 180;

    TJoint* j = pairJoint(c, *a, *b, code);
    if (j == nullptr) {
        TJoint fresh;
        fresh.ConNo = 0;
        fresh.Changed = true;
        fresh.HasConnection = false;
        j = &izd.Joints.pushFront(fresh);
        j->ElemA = a;
        j->ElemB = b;
    }
    // A joint whose elements the connection choice exchanged keeps that orientation.
    if (j->ElemA == b && j->ElemB == a && a != b) {
        std::swap(a, b);
        code = code.swapped();
    }
    // A point joint has no second point (it is stored as 0, 0).
    const TRealPoint point2 = overlap ? c.Point2 : TRealPoint{};
    if (!j->Changed)
        j->Changed = !SamePoint(j->Point1, c.Point1) || !SamePoint(j->Point2, point2) || j->Code != code
            || j->Angle != angle;
    j->ElemA = a;
    j->ElemB = b;
    j->Point1 = c.Point1;
    j->Point2 = point2;
    j->Angle = angle;
    j->Code = code;
    j->Seen = true;
}

} // namespace


void FindCrossings(TIzdData& izd, std::vector<TJointCrossing>& out)
{
    out.clear();
    // The crossings go by list position: the slots say it for the joints too.
    izd.NumberSlots();
    const std::size_t n = izd.Elements.size();
    auto slotOf = [n](const TElement* e) { return e != nullptr && static_cast<std::size_t>(e->Slot) < n ? e->Slot : -1; };

    // Scratch kept for the next rebuild (this is not re-entered): no allocation per rebuild.
    // The joints by the slot of whichever of their elements comes first in the list, as
    // chains in list order, each link with the other element's slot: the crossings below
    // go through the pairs in that order, so a pair's joints are among those of its first
    // element. An element from elsewhere whose slot is in range only puts its joints
    // where the elements do not match.
    struct TLink {
        int other;
        int next;
        TJoint* joint;
    };
    thread_local std::vector<int> head;
    thread_local std::vector<TLink> links;
    head.assign(n, -1);
    links.clear();
    for (std::size_t at = izd.Joints.size(); at-- > 0;) { // from the tail: chains in list order
        TJoint& j = izd.Joints[at];
        const int a = slotOf(j.ElemA), b = slotOf(j.ElemB);
        if (a < 0 || b < 0)
            continue;
        int& low = head[static_cast<std::size_t>(std::min(a, b))];
        links.push_back({std::max(a, b), low, &j});
        low = static_cast<int>(links.size()) - 1;
    }
    auto attach = [](TJointCrossing& c, std::size_t slotA, int slotB) {
        for (int k = head[slotA]; k >= 0 && c.PairCount < 4; k = links[static_cast<std::size_t>(k)].next) {
            const TLink& l = links[static_cast<std::size_t>(k)];
            const TJoint* j = l.joint;
            if (l.other == slotB && ((j->ElemA == c.A && j->ElemB == c.B) || (j->ElemA == c.B && j->ElemB == c.A)))
                c.PairJoints[static_cast<std::size_t>(c.PairCount++)] = l.joint;
        }
    };

    // The profiles with their reach boxes, once per pass: most pairs then cost one box
    // comparison.
    struct TNear {
        TReach reach;
        TElement* element;
        int slot;
    };
    thread_local std::vector<TNear> profiles;
    profiles.clear();
    for (TElement& e : izd.Elements)
        if (IsProfile(e))
            profiles.push_back({ReachOf(e), &e, e.Slot});
    // Held here: the crossings go to another list, but the compiler cannot know it.
    const auto end = profiles.end();
    for (auto p = profiles.begin(); p != end; ++p) {
        TElement& a = *p->element;
        const auto slotA = static_cast<std::size_t>(p->slot);
        for (auto q = p + 1; q != end; ++q) {
            if (Apart(p->reach, q->reach))
                continue;
            TElement& b = *q->element;
            if (!someoneTakes(a.ElementType, b.ElementType))
                continue;
            // A crossing is computed only where a joint pass may take what it gives.
            const bool overlapsOnly = onlyOverlapsKept(a, b);
            if (overlapsOnly && (FirstJointPass(a.ElementType, b.ElementType, OverlapCode) < 0 || !mayOverlap(a, b)))
                continue;
            const TCrossing c = CrossingOfNear(a, b);
            for (int m = 0; m < c.Count; ++m) {
                const TMeeting& mt = c.Meetings[static_cast<std::size_t>(m)];
                if ((overlapsOnly && !IsOverlapCode(mt.Code)) || FirstJointPass(a.ElementType, b.ElementType, mt.Code) < 0)
                    continue;
                // Made in place: a temporary copied in would be read back before its
                // stores are done.
                attach(out.emplace_back(&a, &b, mt.Code, mt.Point1, mt.Point2), slotA, q->slot);
            }
        }
        // A full circle meets itself at its one end point.
        if (a.R != 0 && a.P1.X == a.P2.X && a.P1.Y == a.P2.Y)
            attach(out.emplace_back(&a, &a, JointCode::Meeting(epP1, epP2), a.P1, a.P1), slotA, p->slot);
    }
}

const std::vector<int>& InPassOrder(const std::vector<std::int8_t>& passOf)
{
    // A counting sort by pass. Kept for the next call (the two callers never nest).
    thread_local std::vector<int> order;
    std::array<int, JointPasses.size() + 1> start{};
    for (const std::int8_t p : passOf)
        if (p >= 0)
            ++start[static_cast<std::size_t>(p) + 1];
    for (std::size_t p = 1; p < start.size(); ++p)
        start[p] += start[p - 1];
    order.resize(static_cast<std::size_t>(start.back()));
    for (std::size_t i = 0; i < passOf.size(); ++i)
        if (passOf[i] >= 0)
            order[static_cast<std::size_t>(start[static_cast<std::size_t>(passOf[i])]++)] = static_cast<int>(i);
    return order;
}

void CreateJoints(TIzdData& izd, std::vector<TJointCrossing>& crossings)
{
    // Kept for the next rebuild (this is not re-entered): no allocation per rebuild.
    thread_local std::vector<std::int8_t> passOf;
    passOf.clear();
    for (const TJointCrossing& c : crossings)
        passOf.push_back(c.Used ? std::int8_t(-1)
                                : static_cast<std::int8_t>(FirstJointPass(c.A->ElementType, c.B->ElementType, c.Code)));
    for (const int i : InPassOrder(passOf)) {
        TJointCrossing& c = crossings[static_cast<std::size_t>(i)];
        takeCrossing(izd, c, JointPasses[static_cast<std::size_t>(passOf[static_cast<std::size_t>(i)])]);
    }
}

} // namespace velaris
