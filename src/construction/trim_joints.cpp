// Outline corners of the profile pieces: working lines trimmed at each joint, the
// far-edge corners, and the ends left without a joint.
#include "construction/rebuild.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "construction/geometry.h"

namespace velaris {

namespace {

void setEnd(TElement& e, int pos, const std::optional<TRealPoint>& p)
{
    if (!p)
        return;
    if (pos == 1)
        e.Corner1 = *p;
    else if (pos == 2)
        e.Corner2 = *p;
}

void setFarEnd(TElement& e, int pos, const std::optional<TRealPoint>& p)
{
    if (!p)
        return;
    if (pos == 1)
        e.Corner4 = *p;
    else if (pos == 2)
        e.Corner3 = *p;
}

// The ends at which a confirmed point joint meets an element of the same kind (a frame
// corner), as bits 1 << position by element slot. An end held so and met at another
// joint by an element of another kind (an impost ending exactly at the corner) keeps
// the corner's shape. Made from the joints confirmed (Seen), told one by one; the bits
// grow joint by joint as the trimming confirms them, so a look-up costs no search. The
// element list must stay as it is meanwhile.
class TCornerEnds {
public:
    explicit TCornerEnds(const TIzdData& izd) : izd_(izd) { held_.assign(izd.Elements.size(), 0); }

    void confirmed(const TJoint& j)
    {
        if (IsOverlapCode(j.Code) || j.ElemA == nullptr || j.ElemB == nullptr || j.ElemA == j.ElemB
            || j.ElemA->ElementType != j.ElemB->ElementType)
            return;
        hold(*j.ElemA, j.Code.posA());
        hold(*j.ElemB, j.Code.posB());
    }

    TEndsKept keptAt(const TJoint& j) const
    {
        if (IsOverlapCode(j.Code) || j.ElemA == nullptr || j.ElemB == nullptr
            || j.ElemA->ElementType == j.ElemB->ElementType)
            return {};
        return {held(*j.ElemA, j.Code.posA()), held(*j.ElemB, j.Code.posB())};
    }

private:
    void hold(const TElement& e, int pos)
    {
        if (const int s = izd_.SlotOf(e); s >= 0 && (pos == 1 || pos == 2))
            held_[static_cast<std::size_t>(s)] |= static_cast<std::uint8_t>(1u << pos);
    }
    bool held(const TElement& e, int pos) const
    {
        const int s = izd_.SlotOf(e);
        return s >= 0 && (pos == 1 || pos == 2) && (held_[static_cast<std::size_t>(s)] & (1u << pos)) != 0;
    }

    const TIzdData& izd_;
    // Kept for the next rebuild (the two users never nest): no allocation per rebuild.
    static thread_local std::vector<std::uint8_t> held_;
};

thread_local std::vector<std::uint8_t> TCornerEnds::held_;

} // namespace

void TrimAtJoints(TIzdData& izd)
{
    // Kept for the next rebuild (this is not re-entered): no allocation per rebuild.
    thread_local std::vector<std::int8_t> passOf;
    passOf.clear();
    TCornerEnds corners(izd);
    for (TJoint& j : izd.Joints) {
        if (j.Seen)
            corners.confirmed(j);
        const bool profiles = !j.Seen && j.ElemA != nullptr && j.ElemB != nullptr && IsProfile(*j.ElemA)
            && IsProfile(*j.ElemB);
        passOf.push_back(profiles ? static_cast<std::int8_t>(FirstJointPass(j.ElemA->ElementType, j.ElemB->ElementType, j.Code))
                                  : std::int8_t(-1));
    }
    // The trimming neither adds nor removes joints: a position names the same joint.
    for (const int i : InPassOrder(passOf)) {
        TJoint& j = izd.Joints[static_cast<std::size_t>(i)];
        if (j.Changed)
            ChooseConnection(izd, static_cast<std::size_t>(i));
        TrimJoint(j, corners.keptAt(j));
        j.Seen = true;
        corners.confirmed(j);
    }
}

void FarCornersAtJoints(TIzdData& izd)
{
    TCornerEnds corners(izd);
    for (const TJoint& j : izd.Joints)
        if (j.Seen)
            corners.confirmed(j);
    for (TJoint& j : izd.Joints)
        if (!IsOverlapCode(j.Code) && IsProfile(*j.ElemA) && IsProfile(*j.ElemB))
            FarCorners(j, corners.keptAt(j));
}

void TrimJoint(TJoint& j, TEndsKept keep)
{
    TElement& a = *j.ElemA;
    TElement& b = *j.ElemB;
    const JointCode c = j.Code;
    if (IsOverlapCode(c)) {
        const double d = c.sideB() ? j.Size1 - b.SizeB : b.SizeB + j.Size1;
        const double q = d - a.SizeB;
        if (a.ElementType == etFrame)
            ShiftWorkLine(b, a, q / 2);
        ShiftWorkLine(a, b, q);
        return;
    }
    const int posA = c.posA(), posB = c.posB();
    if ((posA == 1 || posA == 2) && !keep.A) {
        double qA = 0;
        if (!(j.Biss && posB != 3)) {
            qA = c.sideB() ? b.SizeB - j.Size1 : b.SizeB + j.Size1;
            if (c.sameEnds())
                qA += b.Width;
        }
        setEnd(a, posA, MeetPoint(a, b, c, 0, qA));
    }
    if ((posB == 1 || posB == 2) && !keep.B) {
        double qB = 0;
        if (!(j.Biss && posA != 3)) {
            qB = c.sideA() ? a.SizeB - j.Size1 : a.SizeB + j.Size1;
            if (c.sameEnds())
                qB += a.Width;
        }
        setEnd(b, posB, MeetPoint(a, b, c, qB, 0));
    }
}

void FarCorners(TJoint& j, TEndsKept keep)
{
    TElement& a = *j.ElemA;
    TElement& b = *j.ElemB;
    const JointCode c = j.Code;
    if (c.posA() == epP2 && c.posB() == epP2) {
        if (!keep.A)
            a.Corner3 = b.Corner2;
        if (!keep.B)
            b.Corner3 = a.Corner2;
        return;
    }
    if (c.posA() == epP1 && c.posB() == epP1) {
        if (!keep.A)
            a.Corner4 = b.Corner1;
        if (!keep.B)
            b.Corner4 = a.Corner1;
        return;
    }
    const int posA = c.posA(), posB = c.posB();
    const double dA = posA == 3 ? (c.sideA() ? a.SizeB - j.Size1 : a.SizeB + j.Size1) : a.Width;
    const double dB = posB == 3 ? (c.sideB() ? b.SizeB - j.Size1 : b.SizeB + j.Size1) : b.Width;
    const std::optional<TRealPoint> p = MeetPoint(a, b, c, dA, dB);
    if (!keep.A)
        setFarEnd(a, posA, p);
    if ((posB == 1 || posB == 2) && !keep.B)
        setFarEnd(b, posB, dA != dB ? MeetPoint(b, a, c.swapped(), dB, dA) : p);
}

void OpenEnds(TIzdData& izd)
{
    // The ends that some confirmed point joint holds (FindJoint codes 1 and 2), as bits
    // 1 << position by element slot. Kept for the next rebuild (this is not re-entered).
    thread_local std::vector<std::uint8_t> held;
    held.assign(izd.Elements.size(), 0);
    auto hold = [&izd](const TElement* e, int pos) {
        if (const int s = e != nullptr ? izd.SlotOf(*e) : -1; s >= 0)
            held[static_cast<std::size_t>(s)] |= static_cast<std::uint8_t>(1u << pos);
    };
    for (const TJoint& j : izd.Joints)
        if (j.Seen && !IsOverlapCode(j.Code)) {
            hold(j.ElemA, j.Code.posA());
            hold(j.ElemB, j.Code.posB());
        }
    std::size_t slot = 0;
    for (TElement& e : izd.Elements) {
        const unsigned ends = held[slot++];
        if (!IsProfile(e))
            continue;
        const bool atP1 = ends & (1u << 1);
        const bool atP2 = ends & (1u << 2);
        if (atP1 && atP2)
            continue;
        izd.ContoursClosed = false;
        if (!atP1)
            e.Corner4 = OffsetPoint(e, e.Corner1, e.Width);
        if (!atP2)
            e.Corner3 = OffsetPoint(e, e.Corner2, e.Width);
    }
}

} // namespace velaris
