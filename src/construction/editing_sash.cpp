// Sashes and nets: a sash made in a fill, the fittings of a sash, a mosquito net over
// a traced opening.
#include <algorithm>
#include <set>

#include "construction/contours.h"
#include "construction/editing.h"
#include "construction/editing_geometry.h"
#include "construction/rebuild.h"

namespace velaris {

using namespace editing;

// Gives the fill a construction of its own and puts a sash bar between it and each profile that it
// overlaps. The existing joints are kept and only their outer element is replaced. It returns the
// new number and leaves the undo step to the caller.
int TOrderEditor::CreateSashInFill(TElement& fill)
{
    TConstruction& n = Model.NewConstruction();
    const int nNo = n.ConsNo;
    fill.ConstNo = nNo;
    // The fill stays in every joint handled, so the search can go on from j even though its other
    // element has just been exchanged.
    for (TJoint* j = Model.FindJoint(fill, OverlapSideSet); j != nullptr;
         j = Model.FindJoint(fill, OverlapSideSet, j)) {
        TElement* bar = Partner(*j, fill);
        if (bar == nullptr || !IsProfile(*bar))
            continue;
        const TElement along = *bar;
        TElement& s = Model.NewElement(etSash);
        // The ends come from the joint, not from the outer bar, which may run on past this fill.
        s.P1 = j->Point1;
        s.P2 = j->Point2;
        s.ConstNo = nNo;
        if (along.R != 0) {
            s.R = along.R;
            s.WorkR = along.WorkR;
            s.Centre = along.Centre;
            s.WorkCentre = along.WorkCentre;
            // The sash bar runs from Point1 to Point2, which can be against the outer bar; with
            // sideB set the direction of the arc is therefore turned over.
            s.ArcClockw = j->Code.sideB() ? !along.ArcClockw : along.ArcClockw;
        }
        (j->ElemA == &fill ? j->ElemB : j->ElemA) = &s;
        // The old connection was chosen for the outer bar and does not hold for the sash bar, so
        // it is cleared.
        j->ConNo = 0;
        j->Changed = true;
        Model.AssignProfileData(s);
        SetArcSpan(s, along.Centre);
    }
    RebuildModel();
    return nNo;
}

// Edits the fittings of the one construction that all selected elements belong to. If it has none,
// a sash is first made in the selected fill; if it has none at the end, the sash is removed again.
bool TOrderEditor::ChangeFittings()
{
    const std::vector<TElement*> sel = Selection();
    const bool oneConstruction = !sel.empty() && std::all_of(sel.begin(), sel.end(), [&](const TElement* e) {
        return e->ConstNo == sel.front()->ConstNo;
    });
    if (!oneConstruction) {
        show(QStringLiteral("Для задание параметров фурнитуры необходимо указать одну створку"));
        return false;
    }
    int consNo = sel.front()->ConstNo;
    // The record is looked up by number each time, since making a sash or rebuilding can change
    // the list and leave an older pointer stale.
    auto record = [this](int no) -> TConstruction* {
        for (TConstruction& c : Model.Constructions)
            if (c.ConsNo == no)
                return &c;
        return nullptr;
    };
    if (record(consNo) == nullptr)
        return false;

    return step(QStringLiteral("Изменение фурнитуры"), [&] {
        // FurnNo 0 means that there is no sash here yet. One is made only when exactly one fill is
        // selected, and consNo then moves on to the new construction.
        if (record(consNo)->FurnNo == 0) {
            std::vector<TElement*> fills;
            for (TElement* e : sel)
                if (e->ElementType == etFill)
                    fills.push_back(e);
            if (fills.size() != 1)
                return false;
            consNo = CreateSashInFill(*fills.front());
        }
        TConstruction* c = record(consNo);
        if (c == nullptr)
            return false;
        const TFittingsValues before{c->FurnNo, c->ArtRuch, c->ArtPetl, c->HRuch, c->FixRuch, c->HandlePoint, c->Color};
        std::optional<std::vector<TSashSide>> sides = WalkSash(Model, consNo, Silent ? nullptr : &Msg);
        // If the sides of the sash cannot be walked, its fittings are cleared, which leads to
        // RemoveSash below. A cancelled dialog leaves the values as they are.
        if (!sides) {
            for (TConstruction& r : Model.Constructions)
                if (r.ConsNo == consNo) {
                    r.FurnNo = 0;
                    r.OpenKind = 0;
                }
        } else if (!Silent) {
            if (const std::optional<TFittingsValues> v = Dialogs.fittings({*sides, before})) {
                for (TConstruction& r : Model.Constructions)
                    if (r.ConsNo == consNo) {
                        r.FurnNo = v->FurnNo;
                        r.ArtRuch = v->ArtRuch;
                        r.ArtPetl = v->ArtPetl;
                        r.HRuch = v->HRuch;
                        r.FixRuch = v->FixRuch;
                        r.Color = v->Color;
                    }
                // The axes depend on the kind of fittings, so a new handle or colour alone does
                // not assign them again.
                if (v->FurnNo != before.FurnNo)
                    AssignAxes(Model, *record(consNo), &*sides);
            }
        }
        c = record(consNo);
        const TFittingsValues after = c != nullptr ? TFittingsValues{c->FurnNo,  c->ArtRuch,     c->ArtPetl, c->HRuch,
                                                                     c->FixRuch, c->HandlePoint, c->Color}
                                                   : TFittingsValues{};
        // This also undoes a sash just made for the dialog: if its FurnNo was 0 and still is, the
        // bars are taken out, nothing differs from before, and the step is withdrawn. Going from 5
        // to 0 removes the sash as well, but keeps the step.
        if (after.FurnNo == 0)
            RemoveSash(consNo);
        PlaceMarks(Model);
        // Any changed value keeps the step; only an unchanged construction withdraws it.
        return after.FurnNo != before.FurnNo || after.ArtRuch != before.ArtRuch || after.ArtPetl != before.ArtPetl ||
               after.HRuch != before.HRuch || after.FixRuch != before.FixRuch || after.Color != before.Color;
    });
}

// Traces an opening along the selected frame and impost bars of one construction and covers it
// with a net.
bool TOrderEditor::AddMosquitoNet()
{
    for (TElement& e : Model.Elements)
        if (e.Selected && e.ElementType != etFrame && e.ElementType != etImpost)
            e.Selected = false;
    const std::vector<TElement*> sel = Selection();
    if (sel.empty())
        return false;
    for (const TElement* e : sel)
        if (e->ConstNo != sel.front()->ConstNo)
            return false;
    // Tracing starts from a frame bar if one is selected, otherwise from the first impost.
    auto frame = std::find_if(sel.begin(), sel.end(), [](const TElement* e) { return e->ElementType == etFrame; });
    TElement& s = frame != sel.end() ? **frame : *sel.front();

    TRealPoint start;
    const TJoint* atP1 = Model.FindJoint(s, JointAtP1);
    if (atP1 != nullptr && atP1->ElemA->Selected && atP1->ElemB->Selected) {
        start = s.P1;
    } else {
        // With no selected neighbour at P1, the start moves from P2 towards P1 over the selected
        // bars that end on s. If s runs from 0 to 2000 with bars at 1500 and 600, it goes from
        // 2000 to 1500 to 600. The order of the joints does not matter, as 1500 no longer lies
        // between 0 and 600.
        start = s.P2;
        for (const TJoint* j = Model.FindJoint(s, JointEndingOn); j != nullptr;
             j = Model.FindJoint(s, JointEndingOn, j)) {
            if (!j->ElemA->Selected || !j->ElemB->Selected)
                continue;
            const bool between =
                s.R == 0 ? InBox(s.P1, start, j->Point1) : OnArc(s.Centre, s.P1, start, j->Point1, s.ArcClockw, s.R);
            if (between)
                start = j->Point1;
        }
        // A start that coincides with P1 leaves no stretch of s to trace along.
        if (SamePoint(start, s.P1))
            return false;
    }

    return step(QStringLiteral("создание сетки"), [&] {
        std::optional<TOpening> opening = TraceOpening(Model, s, start, 0, true);
        if (!opening)
            return false;
        std::vector<TGlassPoint>& v = opening->Vertices;
        TRealPoint lo = v.front().P, hi = v.front().P;
        for (const TGlassPoint& g : v)
            ExtendBox(lo, hi, g.P);
        // A rectangle has four vertices, no curved side, and every vertex in a corner of the
        // bounding box. Any other outline has to be stored point by point.
        bool rectangle = v.size() == 4;
        for (const TGlassPoint& g : v)
            rectangle = rectangle && g.R == 0 && (SameValue(g.P.X, lo.X) || SameValue(g.P.X, hi.X)) &&
                        (SameValue(g.P.Y, lo.Y) || SameValue(g.P.Y, hi.Y));
        int glassNo = 0;
        if (!rectangle) {
            // Takes the lowest number not in use: with 1, 2 and 4 taken, the outline gets 3. A
            // rectangle keeps 0 and stores no points.
            std::set<int> used;
            for (const TGlassPoint& g : Model.GlassPoints)
                used.insert(g.GlassNo);
            glassNo = 1;
            while (used.count(glassNo))
                ++glassNo;
            // Inserting at index i puts the outline at the head of the list in its traced order,
            // which pushing each point to the front would reverse.
            for (std::size_t i = 0; i < v.size(); ++i) {
                v[i].GlassNo = glassNo;
                v[i].CornPoint = v[i].P;
                Model.GlassPoints.insertAt(i, v[i]);
            }
        }
        TElement& net = Model.NewElement(etMosquitoNet);
        Model.AssignProfileData(net);
        // Set after AssignProfileData, so that no width from the profile data remains.
        net.SizeB = 0;
        net.P1 = lo;
        net.P2 = hi;
        net.GlassNo = glassNo;
        net.ConstNo = opening->Joints.empty() ? s.ConstNo : opening->Joints.front()->ElemB->ConstNo;
        for (TJoint* j : opening->Joints) {
            // The net has to be in the joint before ChooseConnection is called, so that the
            // connection is chosen for the net and not for the former element.
            j->ElemA = &net;
            ChooseConnection(Model, *j);
            j->Seen = true;
        }
        // Corners 1 and 3 are opposite each other, as the area in ApplyElementProperties expects.
        // From (0, 0) to (600, 1200), corner 2 is (0, 1200) and corner 4 is (600, 0).
        net.Corner1 = lo;
        net.Corner3 = hi;
        net.Corner2 = {lo.X, hi.Y};
        net.Corner4 = {hi.X, lo.Y};
        UpdateNets(Model);
        ClearSelection();
        return true;
    });
}

} // namespace velaris
