// Removing elements, divisions (an impost with the sashes on it, or the coupling of two
// frames) and sashes.
#include <algorithm>

#include "construction/editing.h"
#include "construction/editing_geometry.h"

namespace velaris {

using namespace editing;

namespace {

// The other element of the first overlap joint of e (with e's side flag clear or set)
// whose two elements are profiles.
TElement* overlapPartner(const TIzdData& izd, const TElement& e, JointCode code)
{
    // Passing the last joint back to FindJoint continues the search after it. Overlaps with an
    // element that is not a profile, such as a fill, are passed over.
    for (const TJoint* j = izd.FindJoint(e, code); j != nullptr; j = izd.FindJoint(e, code, j))
        if (j->ElemA != nullptr && j->ElemB != nullptr && IsProfile(*j->ElemA) && IsProfile(*j->ElemB))
            return Partner(*j, e);
    return nullptr;
}

// True if a profile overlaps e on its clear side or something ends on e. RemoveDivision uses this
// to decide whether a coupling must leave a bar behind.
bool carriesOthers(const TIzdData& izd, const TElement& e)
{
    return overlapPartner(izd, e, OverlapSideClear) != nullptr || izd.FindJoint(e, JointEndingOn) != nullptr;
}

} // namespace

bool TOrderEditor::DeleteElements()
{
    std::vector<TElement*> sel = Selection();
    if (sel.empty())
        return false;
    return step(QStringLiteral("удаление"), [&] {
        for (TElement* e : sel)
            RemoveElement(*e);
        RebuildModel();
        return true;
    });
}

// Dissolves sash k: its other profiles pass to the construction around it, then its sash bars are
// removed. It opens no undo step itself, so callers run it inside theirs.
void TOrderEditor::RemoveSash(int k)
{
    // The surrounding construction is read from the first sash bar that overlaps a profile with
    // another number. For sash 3 lying in frame 1, b becomes 1 and an impost inside the sash goes
    // from 3 to 1. Without such a bar b stays 0.
    int b = 0;
    for (const TElement& e : Model.Elements)
        if (e.ConstNo == k && e.ElementType == etSash)
            if (const TElement* o = overlapPartner(Model, e, OverlapSideSet); o != nullptr && o->ConstNo != k) {
                b = o->ConstNo;
                break;
            }
    // The bars are only gathered here, because removing them would change the list this loop is
    // walking.
    std::vector<TElement*> sashBars;
    for (TElement& e : Model.Elements) {
        if (e.ConstNo != k)
            continue;
        if (e.ElementType == etSash)
            sashBars.push_back(&e);
        else if (IsProfile(e))
            e.ConstNo = b;
    }
    for (TElement* e : sashBars)
        RemoveElement(*e);
    RebuildModel();
}

// An impost goes together with the sashes on both its sides. For a frame bar, the coupling with
// its neighbour is undone and the two frames become one construction.
bool TOrderEditor::RemoveDivision()
{
    std::vector<TElement*> sel = Selection();
    if (sel.size() != 1)
        return false;
    TElement& e = *sel[0];
    if (e.ElementType == etImpost) {
        if (Model.FindJoint(e, JointEndingOn) != nullptr) {
            show(QStringLiteral("К данной стойке крепятся другие элементы!"));
            return false;
        }
        return step(QStringLiteral("удаление"), [&] {
            const TElement* l = overlapPartner(Model, e, OverlapSideClear);
            const TElement* r = overlapPartner(Model, e, OverlapSideSet);
            // The numbers are copied before the first RemoveSash, which may remove the very bars
            // that l and r point to. When both sides belong to one sash, it is removed only once.
            const int lNo = l ? l->ConstNo : 0, rNo = r ? r->ConstNo : 0;
            if (l != nullptr)
                RemoveSash(lNo);
            if (r != nullptr && rNo != lNo)
                RemoveSash(rNo);
            RemoveElement(e);
            RebuildModel();
            return true;
        });
    }
    if (e.ElementType != etFrame)
        return false;

    const TJoint* j = Model.FindJoint(e, OverlapSideSet);
    if (j == nullptr)
        return false;
    // Continuing the search from j finds a second coupling, in which case it would be unclear
    // which frame to join.
    if (Model.FindJoint(e, OverlapSideSet, j) != nullptr) {
        show(QStringLiteral("Данная рама соединяется с двумя рамами!"));
        return false;
    }
    // Taking two frames apart is a change like any other: it gets its undo step.
    return step(QStringLiteral("удаление"), [&] {
        TElement& r = *Partner(*j, e);
        // The ends of the coupling are copied because they are still needed after both bars, and
        // the joint with them, are gone.
        const TRealPoint q1 = j->Point1, q2 = j->Point2;
        const int keep = e.ConstNo, gone = r.ConstNo;
        // If anything lies or ends on either bar, an impost takes the place of the coupling to
        // hold it; otherwise the two openings simply merge.
        if (carriesOthers(Model, e) || carriesOthers(Model, r)) {
            TElement& imp = Model.NewElement(etImpost);
            imp.P1 = q1;
            imp.P2 = q2;
            imp.ConstNo = keep;
            Model.AssignProfileData(imp);
        }
        // The parts of both bars beyond the coupling stay as frame bars.
        for (TElement* bar : {&e, &r}) {
            // A bar may run either way along the coupling, so its ends are paired by distance. For
            // a bar from (0, 0) to (0, 1400) with q1 at (0, 1000) and q2 at (0, 0), nearP1 is q2:
            // the first part has no length and is dropped, and the part from 1000 to 1400 stays.
            const bool firstNearQ1 = Distance(bar->P1, q1) <= Distance(bar->P1, q2);
            const TRealPoint nearP1 = firstNearQ1 ? q1 : q2, nearP2 = firstNearQ1 ? q2 : q1;
            auto keepPart = [&](TRealPoint p1, TRealPoint p2) {
                if (SamePoint(p1, p2))
                    return;
                TElement part = *bar;
                part.ElNo = Model.MaxElNo() + 1;
                part.P1 = p1;
                part.P2 = p2;
                part.Selected = false;
                part.ConstNo = keep;
                Model.Elements.pushFront(std::move(part));
            };
            keepPart(bar->P1, nearP1);
            keepPart(nearP2, bar->P2);
        }
        for (TElement& x : Model.Elements)
            if (x.ConstNo == gone && &x != &r)
                x.ConstNo = keep;
        // Without the test for equal numbers, a coupling inside a single construction would delete
        // the record that is being kept.
        Model.Constructions.removeIf([gone, keep](const TConstruction& c) { return c.ConsNo == gone && gone != keep; });
        RemoveElement(e);
        RemoveElement(r);
        // Frame bars that now meet end to end in a straight line at a coupling end become one.
        for (const TRealPoint& p : {q1, q2}) {
            TElement* in = nullptr;
            TElement* out = nullptr;
            for (TElement& x : Model.Elements) {
                if (x.ElementType != etFrame || x.ConstNo != keep || x.R != 0)
                    continue;
                if (SamePoint(x.P2, p))
                    in = &x;
                else if (SamePoint(x.P1, p))
                    out = &x;
            }
            if (in == nullptr || out == nullptr || in->Artikl != out->Artikl ||
                std::fabs(RightDistance(in->P1, in->P2, out->P2)) > GeomEps)
                continue;
            in->P2 = out->P2;
            // The joints pass to the remaining bar before the other is removed. The one between
            // the two would then join the bar to itself, so it is dropped.
            for (TJoint& jj : Model.Joints) {
                if (jj.ElemA == out)
                    jj.ElemA = in;
                if (jj.ElemB == out)
                    jj.ElemB = in;
            }
            Model.Joints.removeIf([in](const TJoint& jj) { return jj.ElemA == in && jj.ElemB == in; });
            RemoveElement(*out);
        }
        RebuildModel();
        return true;
    });
}

} // namespace velaris
