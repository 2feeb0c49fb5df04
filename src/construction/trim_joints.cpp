// Outline corners of the profile pieces: working lines trimmed at each joint, the
// far-edge corners, and the ends left without a joint.
#include "construction/rebuild.h"

#include <set>
#include <utility>

#include "construction/geometry.h"

namespace velaris {

namespace {

// A missing meeting point leaves the corner as it was, and so does a position other than 1 or 2.
void setEnd(TElement& e, int pos, const std::optional<TRealPoint>& p)
{
    if (!p)
        return;
    if (pos == 1)
        e.Corner1 = *p;
    else if (pos == 2)
        e.Corner2 = *p;
}

// The corners run around the piece, so Corner4 lies across from Corner1 and Corner3 across from
// Corner2.
void setFarEnd(TElement& e, int pos, const std::optional<TRealPoint>& p)
{
    if (!p)
        return;
    if (pos == 1)
        e.Corner4 = *p;
    else if (pos == 2)
        e.Corner3 = *p;
}

// The ends of elements at which a confirmed point joint meets an element of the same
// kind (a frame corner). An end held so and met at another joint by an element of
// another kind (an impost ending exactly at the corner) keeps the corner's shape.
class CornerEnds {
public:
    void confirmed(const TJoint& j)
    {
        if (IsOverlapCode(j.Code) || j.ElemA == nullptr || j.ElemB == nullptr || j.ElemA == j.ElemB ||
            j.ElemA->ElementType != j.ElemB->ElementType)
            return;
        held_.insert({j.ElemA, j.Code.posA()});
        held_.insert({j.ElemB, j.Code.posB()});
    }

    // Asks for different kinds where confirmed asks for equal ones, so a corner is never held
    // against the joint that formed it. The default result keeps neither end.
    EndsKept keptAt(const TJoint& j) const
    {
        if (IsOverlapCode(j.Code) || j.ElemA == nullptr || j.ElemB == nullptr ||
            j.ElemA->ElementType == j.ElemB->ElementType)
            return {};
        return {held_.count({j.ElemA, j.Code.posA()}) != 0, held_.count({j.ElemB, j.Code.posB()}) != 0};
    }

private:
    std::set<std::pair<const TElement*, int>> held_; // element and end position
};

bool ofProfiles(const TJoint& j)
{
    return j.ElemA != nullptr && j.ElemB != nullptr && IsProfile(*j.ElemA) && IsProfile(*j.ElemB);
}

} // namespace

void TrimAtJoints(TIzdData& izd)
{
    // Joints already Seen on entry are not trimmed again, yet their corners must be registered
    // before the first pass, or an impost would reshape them.
    CornerEnds corners;
    for (const TJoint& j : izd.Joints)
        if (j.Seen)
            corners.confirmed(j);
    // Each joint is trimmed in the first pass that takes it.
    for (const JointPass& pass : JointPasses)
        for (TJoint& j : izd.Joints) {
            if (j.Seen || !ofProfiles(j) || !PassTakes(pass, j.ElemA->ElementType, j.ElemB->ElementType, j.Code))
                continue;
            // Comes before TrimJoint, which reads the code and sizes from the joint itself.
            if (j.Changed)
                ChooseConnection(izd, j);
            TrimJoint(j, corners.keptAt(j));
            j.Seen = true;
            // From here on, later joints of this pass and of the following ones find the corner
            // held.
            corners.confirmed(j);
        }
}

// Needs the near corners in place: for joints of two equal ends FarCorners copies Corner1 or
// Corner2 of the partner.
void FarCornersAtJoints(TIzdData& izd)
{
    CornerEnds corners;
    for (const TJoint& j : izd.Joints)
        if (j.Seen)
            corners.confirmed(j);
    for (TJoint& j : izd.Joints)
        if (!IsOverlapCode(j.Code) && ofProfiles(j))
            FarCorners(j, corners.keptAt(j));
}

void TrimJoint(TJoint& j, EndsKept keep)
{
    TElement& a = *j.ElemA;
    TElement& b = *j.ElemB;
    const JointCode c = j.Code;
    if (IsOverlapCode(c)) {
        // With b.SizeB 30, Size1 10 and a.SizeB 25, d is 40 and q is 15; when sideB holds, d is
        // −20 and q is −45.
        const double d = c.sideB() ? j.Size1 - b.SizeB : b.SizeB + j.Size1;
        const double q = d - a.SizeB;
        if (a.ElementType == etFrame)
            ShiftWorkLine(b, a, q / 2);
        ShiftWorkLine(a, b, q);
        return;
    }
    const int posA = c.posA(), posB = c.posB();
    if ((posA == 1 || posA == 2) && !keep.A) {
        // The offset on b stays 0 for a Biss joint unless b is met at position 3. Otherwise, with
        // b.SizeB 30, Size1 5 and Width 60, it is 35, or 25 when sideB holds; equal ends add the
        // width, giving 95 or 85.
        double qA = 0;
        if (!(j.Biss && posB != 3)) {
            qA = c.sideB() ? b.SizeB - j.Size1 : b.SizeB + j.Size1;
            if (c.sameEnds())
                qA += b.Width;
        }
        setEnd(a, posA, MeetPoint(a, b, c, 0, qA));
    }
    // The same rule with the roles exchanged: the offset is now taken on a, and b gets 0.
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

void FarCorners(TJoint& j, EndsKept keep)
{
    TElement& a = *j.ElemA;
    TElement& b = *j.ElemB;
    const JointCode c = j.Code;
    // Where two P2 ends meet, the far corner of each piece is the near corner of the other, so no
    // meeting point is computed. The P1 case below works the same way.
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
    // An end at position 1 or 2 is taken at the full width. At position 3 the depth is SizeB plus
    // Size1, or minus it when sideA holds: 30 and 5 give 35 or 25.
    const double dA = posA == 3 ? (c.sideA() ? a.SizeB - j.Size1 : a.SizeB + j.Size1) : a.Width;
    const double dB = posB == 3 ? (c.sideB() ? b.SizeB - j.Size1 : b.SizeB + j.Size1) : b.Width;
    const std::optional<TRealPoint> p = MeetPoint(a, b, c, dA, dB);
    // No position test is needed, because setFarEnd ignores position 3.
    if (!keep.A)
        setFarEnd(a, posA, p);
    // Equal depths reuse p; otherwise the point is computed again with elements, code and depths
    // all exchanged together.
    if ((posB == 1 || posB == 2) && !keep.B)
        setFarEnd(b, posB, dA != dB ? MeetPoint(b, a, c.swapped(), dB, dA) : p);
}

void OpenEnds(TIzdData& izd)
{
    for (TElement& e : izd.Elements) {
        if (!IsProfile(e))
            continue;
        const bool atP1 = izd.FindJoint(e, JointAtP1) != nullptr;
        const bool atP2 = izd.FindJoint(e, JointAtP2) != nullptr;
        if (atP1 && atP2)
            continue;
        // One open end marks the whole product as not closed; nothing here sets the flag back to
        // true.
        izd.ContoursClosed = false;
        // Without a partner to meet, the far corner is offset by the full width from the near
        // corner as it stands.
        if (!atP1)
            e.Corner4 = OffsetPoint(e, e.Corner1, e.Width);
        if (!atP2)
            e.Corner3 = OffsetPoint(e, e.Corner2, e.Width);
    }
}

} // namespace velaris
