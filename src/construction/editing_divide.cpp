// Dividing an opening by a new impost, and a frame or sash contour into two
// constructions along a line.
#include <algorithm>
#include <set>

#include "construction/contours.h"
#include "construction/editing.h"
#include "construction/editing_geometry.h"
#include "construction/product_box.h"
#include "platform/rounding.h"

namespace velaris {

using namespace editing;

namespace {

// The kind a mixed selection divides, 0 when the mix divides nothing.
int divisionKind(const std::vector<TElement*>& sel)
{
    // Keeps the innermost kind seen so far: a fill wins over a sash, a sash over a frame. Frame,
    // sash, fill in any order gives etFill, while an impost mixed with anything else gives 0.
    int t = sel.front()->ElementType;
    for (const TElement* e : sel) {
        const int u = e->ElementType;
        if (u == t)
            continue;
        if ((t == etSash && u == etFill) || (t == etFrame && u == etSash) || (t == etFrame && u == etFill))
            t = u;
        else if (!((t == etFill && (u == etFrame || u == etSash)) || (t == etSash && u == etFrame)))
            return 0;
    }
    // A uniform selection passes the loop whatever its kind, so imposts alone are turned away
    // here.
    return t == etFill || t == etFrame || t == etSash ? t : 0;
}

// The part of the line a→b between the two crossings with the contour's elements that
// enclose its middle; an end without a crossing stays where it was.
std::pair<TRealPoint, TRealPoint> trimToContour(TRealPoint a, TRealPoint b, const std::vector<const TElement*>& contour)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    // Not divided by the length, as the values are only compared with each other: on a line from
    // (0,0) to (0,1000) the point at y = 300 gives 300000 and the middle 500000.
    auto along = [&](TRealPoint p) { return (p.X - a.X) * dx + (p.Y - a.Y) * dy; };
    const double mid = along({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
    std::optional<TRealPoint> lo, hi;
    for (const TElement* e : contour)
        for (const TRealPoint& p : LineMeetsElement(a, b, *e)) {
            const double t = along(p);
            // Of the crossings up to the middle the farthest along is kept, beyond it the nearest,
            // so a contour crossed four times still yields the stretch around the middle.
            if (t <= mid && (!lo || t > along(*lo)))
                lo = p;
            if (t > mid && (!hi || t < along(*hi)))
                hi = p;
        }
    return {lo.value_or(a), hi.value_or(b)};
}

} // namespace

bool TOrderEditor::Divide(bool vertical)
{
    std::vector<TElement*> sel = Selection();
    if (sel.empty())
        return false;
    const int t = divisionKind(sel);
    if (t == 0)
        return false;
    // The search cannot fail: divisionKind returns a kind that occurs in the selection.
    TElement& e = **std::find_if(sel.begin(), sel.end(), [t](const TElement* x) { return x->ElementType == t; });
    const int consNo = e.ConstNo;
    // The elements divided must be of one construction; a frame bar selected with a
    // sash bar only points at the sash.
    for (const TElement* x : sel)
        if (x->ElementType == t && x->ConstNo != consNo)
            return false;

    std::optional<TBox> box;
    std::vector<const TElement*> contour;
    // A fill is bounded by the profiles it is joined to as ElemA. A frame or sash takes its box
    // from everything in the construction, but only bars of its own kind trim the line.
    if (t == etFill) {
        box = ElementBox(Model, e, false);
        for (const TJoint& j : Model.Joints)
            if (j.ElemA == &e && j.ElemB != nullptr && IsProfile(*j.ElemB))
                contour.push_back(j.ElemB);
    } else {
        if (!Model.ContoursClosed)
            return false;
        for (const TElement& x : Model.Elements)
            if (x.ConstNo == consNo)
                if (auto b = ElementBox(Model, x, false)) {
                    if (box)
                        box->extend(*b);
                    else
                        box = b;
                    if (x.ElementType == t)
                        contour.push_back(&x);
                }
    }
    // Without width or height there is no middle line to propose.
    if (!box || box->Max.X - box->Min.X == 0 || box->Max.Y - box->Min.Y == 0)
        return false;

    TRealPoint a, b;
    if (vertical) {
        // Five times the sum is ten times the middle, so the result is the middle to a tenth: 0
        // and 733.33 give 3666.65, rounded to 3667, hence 366.7.
        const double x = Round(5 * (box->Min.X + box->Max.X)) / 10.0;
        a = {x, box->Min.Y};
        b = {x, box->Max.Y};
    } else {
        const double y = Round(5 * (box->Min.Y + box->Max.Y)) / 10.0;
        a = {box->Min.X, y};
        b = {box->Max.X, y};
    }
    std::tie(a, b) = trimToContour(a, b, contour);
    // A windowless editor takes the proposed line as it is.
    const auto entry = Silent ? std::make_optional(std::make_pair(a, b)) : Dialogs.divide(a, b);
    if (!entry)
        return false;
    a = entry->first;
    b = entry->second;
    if (SamePoint(a, b))
        return false;

    // Tells a contour that cannot be split from other reasons for step to return false; only the
    // former brings up the message.
    bool refused = false;
    const bool done = step(QStringLiteral("деление"), [&] {
        if (t == etFill) {
            TElement& imp = Model.NewElement(etImpost);
            imp.P1 = a;
            imp.P2 = b;
            imp.ConstNo = consNo;
            Model.AssignProfileData(imp);
        } else {
            // SplitContour overwrites these with the points found on the contour, so the impost of
            // a divided sash ends exactly where its bars were cut, not where the line was entered.
            TRealPoint sa = a, sb = b;
            if (!SplitContour(consNo, sa, sb)) {
                refused = true;
                return false;
            }
            if (t == etSash) {
                TElement& imp = Model.NewElement(etImpost);
                imp.P1 = sa;
                imp.P2 = sb;
                Model.AssignProfileData(imp);
                // 0 stands for "no owner yet": the first frame that qualifies sets the number, and
                // it stays 0 if none does.
                imp.ConstNo = 0;
                // The impost belongs to the frame it meets plainly at one of its ends.
                for (const TElement& x : Model.Elements) {
                    if (&x == &imp || x.ConstNo == consNo || (x.ElementType != etFrame && x.ElementType != etImpost))
                        continue;
                    const TCrossing c = ElementCrossing(imp, x);
                    for (int i = 0; i < c.Count; ++i) {
                        const TMeeting& m = c.Meetings[static_cast<std::size_t>(i)];
                        if (!IsOverlapCode(m.Code) && !m.Code.anySide() && IsEndPosition(m.Code.posA()) &&
                            x.ElementType == etFrame && imp.ConstNo == 0)
                            imp.ConstNo = x.ConstNo;
                    }
                }
            }
        }
        RebuildModel();
        PlaceMarks(Model);
        ClearSelection();
        return true;
    });
    if (refused)
        show(QStringLiteral("Не могу разделить этот элемент!"));
    return done;
}

// Splits construction k where a→b crosses it, and on success leaves in a and b the two points on
// its bars. It calls itself for sashes crossed by the line, so false can come after the model has
// already changed; the caller must pass the failure on.
bool TOrderEditor::SplitContour(int k, TRealPoint& a, TRealPoint& b)
{
    int t = 0;
    for (const TElement& e : Model.Elements)
        if (e.ConstNo == k && (e.ElementType == etFrame || e.ElementType == etSash)) {
            t = e.ElementType;
            break;
        }
    if (t == 0)
        return false;

    // A probe that never enters the model. It is the first argument of ElementCrossing, so posB
    // below is the position on the element crossed.
    TElement cut;
    cut.ElementType = etImpost;
    cut.P1 = a;
    cut.P2 = b;
    struct Hit {
        TElement* E;
        TMeeting M;
    };
    // These pointers are used after splits and new elements, so adding an element must not move
    // the existing ones.
    std::vector<Hit> hits;
    for (TElement& e : Model.Elements) {
        if (!IsProfile(e))
            continue;
        const TCrossing c = ElementCrossing(cut, e);
        for (int i = 0; i < c.Count; ++i)
            hits.push_back({&e, c.Meetings[static_cast<std::size_t>(i)]});
    }
    std::vector<Hit*> own;
    for (Hit& h : hits)
        if (h.E->ElementType == t && h.E->ConstNo == k)
            own.push_back(&h);
    // Two meetings make exactly two parts; a line through both arms of a U-shaped contour has four
    // and is refused.
    if (own.size() != 2)
        return false;
    TElement* s = own[0]->E;
    TElement* s2 = own[1]->E;
    // a now lies on s and b on s2, in the order of the element list, so the direction may be the
    // reverse of the line passed in.
    a = own[0]->M.Point1;
    b = own[1]->M.Point1;
    if (SamePoint(a, b))
        return false;

    std::vector<Hit> onCut;
    for (const Hit& h : hits) {
        const bool overlap = IsOverlapCode(h.M.Code);
        if (!InBox(a, b, h.M.Point1) || (overlap && !InBox(a, b, h.M.Point2)))
            continue;
        // A profile already lies along the line between the two points, where the new bars would
        // go.
        if (overlap)
            return false;
        onCut.push_back(h);
    }

    // A sash lying across the line is split with it first.
    std::set<int> sashes;
    for (const Hit& h : onCut)
        if (h.E->ElementType == etSash && h.E->ConstNo != k)
            sashes.insert(h.E->ConstNo);
    for (int sashNo : sashes) {
        int crossings = 0;
        for (const Hit& h : onCut) {
            if (h.E->ConstNo != sashNo || h.E->ElementType != etSash)
                continue;
            const int pos = h.M.Code.posB();
            // A sash bar met at its end counts only when it has an overlap joint with s (position
            // 1) or s2 (position 2); one met elsewhere counts at once.
            if (pos == 1 || pos == 2) {
                const TElement* along = pos == 1 ? s : s2;
                const TJoint* j = Model.FindJointOf(*h.E, *along);
                if (j == nullptr || !IsOverlapCode(j->Code))
                    continue;
            }
            ++crossings;
        }
        if (crossings == 2) {
            // Copies, because the nested call would otherwise replace this contour's own cut
            // points.
            TRealPoint sa = a, sb = b;
            if (!SplitContour(sashNo, sa, sb))
                return false;
        }
    }

    // Imposts crossed in their middle are cut in two at the line.
    for (const Hit& h : onCut)
        if (h.E->ElementType == etImpost && h.M.Code.crossesInside() && Model.Elements.contains(h.E) &&
            !SamePoint(h.M.Point1, h.E->P1) && !SamePoint(h.M.Point1, h.E->P2))
            SplitElement(*h.E, h.M.Point1);

    const TConstruction* kc = nullptr;
    for (const TConstruction& c : Model.Constructions)
        if (c.ConsNo == k)
            kc = &c;
    if (kc == nullptr)
        return false;
    // Copied before NewConstruction adds to the list that kc points into.
    const TConstruction source = *kc;
    TConstruction& n = Model.NewConstruction();
    n.FurnNo = source.FurnNo;
    n.HRuch = source.HRuch;
    n.FixRuch = source.FixRuch;
    n.ArtRuch = source.ArtRuch;
    n.ArtPetl = source.ArtPetl;
    n.NeedsAxes = true;
    const int nNo = n.ConsNo;
    for (TConstruction& c : Model.Constructions)
        if (c.ConsNo == k)
            c.NeedsAxes = true;

    // s keeps number k and its new piece gets nNo; for s2 it is the other way round. This needs
    // SplitElement to leave the P1 part in the original. With s the top bar (0,1000)→(1000,1000),
    // s2 the bottom bar (1000,0)→(0,0) and the cut at x = 500, the right half becomes the new
    // construction.
    SplitElement(*s, a).ConstNo = nNo;
    SplitElement(*s2, b);
    s2->ConstNo = nNo;

    auto bar = [&](TRealPoint p1, TRealPoint p2, int consNo) {
        TElement& e = Model.NewElement(t);
        e.Artikl = s->Artikl;
        e.P1 = p1;
        e.P2 = p2;
        e.ConstNo = consNo;
        Model.AssignProfileData(e);
    };
    // Opposite directions keep both contours running the same way round: in the example k goes on
    // from (500,1000) to (500,0), the new one from (500,0) to (500,1000).
    bar(a, b, k);
    bar(b, a, nNo);

    // Everything of K reached from the new construction through joints goes with it;
    // profiles pass it on, fills and nets only receive it.
    std::vector<TElement*> front;
    for (TElement& e : Model.Elements)
        if (e.ConstNo == nNo)
            front.push_back(&e);
    while (!front.empty()) {
        TElement* e = front.back();
        front.pop_back();
        for (TJoint& j : Model.Joints) {
            if (j.ElemA != e && j.ElemB != e)
                continue;
            TElement* o = Partner(j, *e);
            if (o == nullptr || o->ConstNo != k)
                continue;
            // Frame bars overlapping along their length are neighbours, not corners of one
            // contour; crossing such a joint could lead back into the part that stays with k.
            if (IsOverlapCode(j.Code) && e->ElementType == etFrame && o->ElementType == etFrame)
                continue;
            // Renumbered before being queued, so an element is taken once and the walk ends even
            // round a closed contour.
            o->ConstNo = nNo;
            if (IsProfile(*o))
                front.push_back(o);
        }
    }
    return true;
}

} // namespace velaris
