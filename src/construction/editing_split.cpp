// Splitting a profile in two at a point and joining two collinear profiles into one.
#include <cmath>

#include "construction/editing.h"
#include "construction/editing_geometry.h"
#include "platform/rounding.h"

namespace velaris {

using namespace editing;

// Shortens e to the part from P1 to x and returns a new element for the rest, with the joints
// shared out between them. The point must lie on e away from its ends; the caller opens the undo
// step and rebuilds.
TElement& TOrderEditor::SplitElement(TElement& e, TRealPoint x)
{
    // Both pieces get their span from this one saved centre, so they stay on the same circle.
    const TRealPoint centre = e.Centre;
    TElement piece = e;
    piece.ElNo = Model.MaxElNo() + 1;
    piece.P1 = x;
    piece.Selected = false;
    piece.Mark = false;
    TElement& f = Model.Elements.pushFront(std::move(piece));
    e.P2 = x;
    SetArcSpan(e, centre);
    SetArcSpan(f, centre);

    // A point at x itself does not count as lying on the new piece, so an end joint there stays
    // with e.
    auto onF = [&f, &x](TRealPoint p) { return PointOnElement(f, p) && !SamePoint(p, x); };
    std::vector<TJoint> copies;
    for (TJoint& j : Model.Joints) {
        TElement** ref = j.ElemA == &e ? &j.ElemA : j.ElemB == &e ? &j.ElemB : nullptr;
        if (ref == nullptr)
            continue;
        if (!IsOverlapCode(j.Code)) {
            if (onF(j.Point1))
                *ref = &f;
            continue;
        }
        // An overlap with both points beyond x moves over whole. One that crosses x is cut: on a
        // bar of 2000 split at 800, an overlap from 500 to 1500 leaves 500 to 800 on e and gives
        // 800 to 1500 to f.
        const bool first = onF(j.Point1), second = onF(j.Point2);
        if (first && second) {
            *ref = &f;
        } else if (first || second) {
            // The overlap is divided at x between the two pieces.
            TJoint copy = j;
            (copy.ElemA == &e ? copy.ElemA : copy.ElemB) = &f;
            (first ? copy.Point2 : copy.Point1) = x;
            (first ? j.Point1 : j.Point2) = x;
            copy.Selected = false;
            copy.Seen = false;
            copy.Changed = true;
            j.Changed = true;
            copies.push_back(copy);
        }
    }
    // The copies are added only now, so that the loop above does not walk a list that is growing.
    for (const TJoint& c : copies)
        Model.Joints.pushFront(c);
    return f;
}

bool TOrderEditor::SplitProfile()
{
    const std::vector<TElement*> sel = Selection();
    if (sel.size() != 1 || !IsProfile(*sel[0]))
        return false;
    TElement& e = *sel[0];
    TRealPoint proposed{(e.P1.X + e.P2.X) / 2, (e.P1.Y + e.P2.Y) / 2};
    if (e.R != 0) {
        // The middle of the arc: from the centre through the chord's middle.
        const double d = std::hypot(proposed.X - e.Centre.X, proposed.Y - e.Centre.Y);
        // The middle of an arc longer than a half circle lies on the far side of the centre from
        // its chord, hence the minus sign.
        const double s = SpansMoreThanHalf(e.Centre, e.P1, e.P2, e.ArcClockw) ? -1 : 1;
        // The chord's middle is moved out to the radius: for a quarter circle of 1000 around (0,
        // 0), (500, 500) becomes about (707, 707). The test avoids dividing by 0 when the chord
        // passes through the centre.
        if (d > 0)
            proposed = {e.Centre.X + s * (proposed.X - e.Centre.X) * e.R / d,
                        e.Centre.Y + s * (proposed.Y - e.Centre.Y) * e.R / d};
    }
    const std::optional<TRealPoint> p = Silent ? std::make_optional(proposed) : Dialogs.divideElement(proposed);
    // A point at either end would leave a piece without length.
    if (!p || !PointOnElement(e, *p) || SamePoint(*p, e.P1) || SamePoint(*p, e.P2))
        return false;
    return step(QStringLiteral("деление"), [&] {
        SplitElement(e, *p);
        RebuildModel();
        return true;
    });
}

// The first selected bar is extended to the far end of the second, which is then removed. The bars
// may run in either direction, as long as they share an end.
bool TOrderEditor::JoinProfiles()
{
    const std::vector<TElement*> sel = Selection();
    if (sel.size() != 2 || !IsProfile(*sel[0]) || !IsProfile(*sel[1]))
        return false;
    TElement& e1 = *sel[0];
    TElement& e2 = *sel[1];
    TRealPoint shared, far;
    if (SamePoint(e2.P1, e1.P1) || SamePoint(e2.P1, e1.P2)) {
        shared = e2.P1;
        far = e2.P2;
    } else if (SamePoint(e2.P2, e1.P1) || SamePoint(e2.P2, e1.P2)) {
        shared = e2.P2;
        far = e2.P1;
    } else {
        return false;
    }
    // Rounding lets small errors pass, so 179.8 degrees still counts as straight.
    if (Round(AngleBetween(e1, e2, shared).Angle) != 180 || e1.Artikl != e2.Artikl)
        return false;
    if ((e1.R == 0) != (e2.R == 0))
        return false;
    // Two arcs can be joined only if they lie on one circle and have the same direction and span
    // flag.
    if (e1.R != 0 && (!SameValue(e1.WorkR, e2.WorkR) || !SamePoint(e1.Centre, e2.Centre) ||
                      e1.ArcClockw != e2.ArcClockw || e1.More180 != e2.More180))
        return false;
    return step(QStringLiteral("изменений"), [&] {
        const TRealPoint centre = e1.Centre;
        (SamePoint(e1.P1, shared) ? e1.P1 : e1.P2) = far;
        // The joints of e2 pass to e1 before e2 is removed, so its connections to other elements
        // are kept.
        for (TJoint& j : Model.Joints) {
            if (j.ElemA == &e2)
                j.ElemA = &e1;
            if (j.ElemB == &e2)
                j.ElemB = &e1;
            j.Changed = j.Changed || j.ElemA == &e1 || j.ElemB == &e1;
        }
        // The joint of the two pieces would now join the bar to itself.
        Model.Joints.removeIf([&e1](const TJoint& j) { return j.ElemA == &e1 && j.ElemB == &e1; });
        RemoveElement(e2);
        // The span is set only now, because it has to cover the lengthened bar.
        SetArcSpan(e1, centre);
        RebuildModel();
        return true;
    });
}

} // namespace velaris
