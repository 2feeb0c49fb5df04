// Joints from crossings: where the elements of a product meet (rebuild step 4) and the
// joint passes that turn those meetings into oriented, coded joints (step 5).
#include "construction/rebuild.h"

#include <algorithm>
#include <unordered_map>

#include "construction/geometry.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

constexpr unsigned kFrame = 1u << etFrame, kImpost = 1u << etImpost, kSash = 1u << etSash, kMullion = 1u << etMullion,
                   kNone = 1u << etNone;

// A frame bar carries a few sashes and the frames coupled to it; far more overlaps on one
// bar only come from bars drawn on one another.
constexpr int MaxOverlapsPerElement = 64;

bool isFrame(const TElement& e) { return e.ElementType == etFrame; }

bool hasKind(unsigned kinds, int kind) { return (kinds & KindBit(kind)) != 0; }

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

bool someoneTakes(const TElement& a, const TElement& b, JointCode code)
{
    return std::any_of(JointPasses.begin(), JointPasses.end(),
                       [&](const JointPass& pass) { return PassTakes(pass, a.ElementType, b.ElementType, code); });
}

bool isEnd(int pos) { return pos == epP1 || pos == epP2; }

// Whether element e ends at p on some bar that runs on through p: a crossing of e kept
// for the passes, e at its end and the other inside.
bool endsOnThroughBar(const std::vector<JointCrossing>& crossings, const TElement& e, TRealPoint p)
{
    for (const JointCrossing& c : crossings) {
        if (c.Code.isOverlap() || !SamePoint(c.Point1, p) || c.A == c.B)
            continue;
        if ((c.A == &e && isEnd(c.Code.posA()) && c.Code.posB() == epInside) ||
            (c.B == &e && isEnd(c.Code.posB()) && c.Code.posA() == epInside))
            return true;
    }
    return false;
}

// Where three or more bars meet, each ending bar is joined to the bar that runs through
// (its own T-joint there), not to the other bars ending at the same point: two mullions
// meeting a transom from above and below touch end to end, but must not be joined so.
void dropEndToEndAtThroughBars(std::vector<JointCrossing>& crossings)
{
    std::vector<std::size_t> dropped;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const JointCrossing& c = crossings[i];
        if (c.Code.isOverlap() || c.A == c.B || !isEnd(c.Code.posA()) || !isEnd(c.Code.posB()))
            continue;
        if (endsOnThroughBar(crossings, *c.A, c.Point1) && endsOnThroughBar(crossings, *c.B, c.Point1))
            dropped.push_back(i);
    }
    for (auto i = dropped.rbegin(); i != dropped.rend(); ++i)
        crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(*i));
}

// The joint of the pair that this crossing confirms: one not yet confirmed in this
// rebuild, preferably with the same code (either orientation). A pair that meets twice
// (an arc and a line) thus keeps one joint per meeting.
TJoint* pairJoint(TIzdData& izd, const TElement& a, const TElement& b, JointCode code)
{
    TJoint* sameA = nullptr;
    for (TJoint& j : izd.Joints) {
        if (j.Seen)
            continue;
        const bool forward = j.ElemA == &a && j.ElemB == &b;
        const bool backward = j.ElemA == &b && j.ElemB == &a;
        if ((forward && j.Code == code) || (backward && j.Code == code.swapped()))
            return &j;
        if (forward && sameA == nullptr)
            sameA = &j;
    }
    return sameA;
}

// One crossing in the pass that takes it: the joint it confirms or makes.
void takeCrossing(TIzdData& izd, JointCrossing& c, const JointPass& pass)
{
    c.Used = true;
    const bool overlap = IsOverlapCode(c.Code);
    if (!pass.TJoints && !overlap && (c.Code.endsInside() || c.Code.sameEnds()))
        return;

    TElement* a = c.A;
    TElement* b = c.B;
    JointCode code = c.Code;
    if (!hasKind(pass.KindsA, a->ElementType)) {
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

    TJoint* j = pairJoint(izd, *a, *b, code);
    if (j == nullptr) {
        j = &izd.Joints.pushFront();
        j->ConNo = 0;
        j->Changed = true;
        j->HasConnection = false;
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
        j->Changed =
            !SamePoint(j->Point1, c.Point1) || !SamePoint(j->Point2, point2) || j->Code != code || j->Angle != angle;
    j->ElemA = a;
    j->ElemB = b;
    j->Point1 = c.Point1;
    j->Point2 = point2;
    j->Angle = angle;
    j->Code = code;
    j->Seen = true;
}

} // namespace

const std::array<JointPass, 9> JointPasses = {{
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

bool PassTakes(const JointPass& pass, int kindA, int kindB, JointCode code)
{
    const bool kinds = (hasKind(pass.KindsA, kindA) && hasKind(pass.KindsB, kindB)) ||
                       (hasKind(pass.KindsA, kindB) && hasKind(pass.KindsB, kindA));
    return kinds && ((pass.PointJoints && code.anyPosition()) || (pass.Overlaps && code.isOverlap()));
}

std::vector<JointCrossing> FindCrossings(const TIzdData& izd)
{
    // Every bar lying on every other would make a joint of each pair: a forged product
    // of many coincident bars must stop here, not after minutes of joints.
    std::unordered_map<const TElement*, int> overlaps;
    auto countOverlap = [&overlaps](const TElement& e) {
        if (++overlaps[&e] > MaxOverlapsPerElement)
            throw UserError(QStringLiteral("Слишком много профилей лежат друг на друге (элемент %1): изделие не может "
                                           "быть построено")
                                .arg(e.ElNo));
    };
    std::vector<JointCrossing> out;
    for (std::size_t i = 0; i < izd.Elements.size(); ++i) {
        TElement& a = const_cast<TElement&>(izd.Elements[i]);
        for (std::size_t k = i + 1; k < izd.Elements.size(); ++k) {
            TElement& b = const_cast<TElement&>(izd.Elements[k]);
            const TCrossing c = ElementCrossing(a, b);
            for (int m = 0; m < c.Count; ++m) {
                const TMeeting& mt = c.Meetings[static_cast<std::size_t>(m)];
                if ((onlyOverlapsKept(a, b) && !IsOverlapCode(mt.Code)) || !someoneTakes(a, b, mt.Code))
                    continue;
                if (IsOverlapCode(mt.Code)) {
                    countOverlap(a);
                    countOverlap(b);
                }
                out.push_back({&a, &b, mt.Code, mt.Point1, mt.Point2});
            }
        }
        // A full circle meets itself at its one end point.
        if (a.R != 0 && a.P1.X == a.P2.X && a.P1.Y == a.P2.Y)
            out.push_back({&a, &a, JointCode::Meeting(epP1, epP2), a.P1, a.P1});
    }
    dropEndToEndAtThroughBars(out);
    return out;
}

void CreateJoints(TIzdData& izd, std::vector<JointCrossing>& crossings)
{
    for (const JointPass& pass : JointPasses)
        for (JointCrossing& c : crossings)
            if (!c.Used && PassTakes(pass, c.A->ElementType, c.B->ElementType, c.Code))
                takeCrossing(izd, c, pass);
}

} // namespace velaris
