// Changes chosen in the property dialogs: a joint's connection, an element's insert,
// element properties and glazing-bar layouts.
#include <cmath>

#include "catalogue/catalogue.h"
#include "construction/editing.h"
#include "construction/editing_geometry.h"
#include "construction/rebuild.h"
#include "platform/rounding.h"

namespace velaris {

using namespace editing;

namespace {

// The result goes to the catalogue lookup as its side argument. An overlap gives 1 only when its
// code has both sides set, while in any other joint one side is enough.
int outSide(const TJoint& j)
{
    if (IsOverlapCode(j.Code))
        return j.Code.bothSides() ? 1 : 0;
    return j.Code.anySide() ? 1 : 0;
}

// Length of the edge along which the two elements of a joint touch.
double seamLength(const TJoint& j)
{
    // For an overlap the length comes from ElemB alone, between its corners 3 and 4, whatever the
    // length of ElemA.
    if (IsOverlapCode(j.Code))
        return Distance(j.ElemB->Corner3, j.ElemB->Corner4);
    // ElemA is tried first, so its cut edge wins when both elements have position 1 or 2 at the
    // joint. If neither has, the length is 0.
    for (const TElement* e : {j.ElemA, j.ElemB}) {
        const int pos = PositionOf(j, *e);
        if (pos == 1)
            return Distance(e->Corner1, e->Corner4);
        if (pos == 2)
            return Distance(e->Corner2, e->Corner3);
    }
    return 0;
}

} // namespace

// Works on the single selected joint or, with no joint selected, on the joint between exactly two
// selected elements. The catalogue rows for the pair are offered by name, and the chosen row is
// written to the joint inside one undo step.
bool TOrderEditor::ChangeJoint()
{
    TJoint* joint = nullptr;
    int selectedJoints = 0;
    for (TJoint& j : Model.Joints)
        if (j.Selected) {
            joint = &j;
            ++selectedJoints;
        }
    if (selectedJoints > 1)
        return false;
    if (selectedJoints == 0) {
        const std::vector<TElement*> sel = Selection();
        if (sel.size() != 2)
            return false;
        joint = Model.FindJointOf(*sel[0], *sel[1]);
    }
    if (joint == nullptr || joint->ElemA == nullptr || joint->ElemB == nullptr || Model.catalogue == nullptr)
        return false;
    TJoint& j = *joint;
    // The catalogue is asked with whole degrees, so a joint of 89.6 is looked up as 90.
    const int alpha = static_cast<int>(Round(j.Angle));
    std::vector<catalogue::ConnectRow> rows =
        Model.catalogue->connections(j.ElemA->Artikl, j.ElemB->Artikl, alpha, outSide(j));
    // Rows may be listed for the two articles in the opposite order. That order is tried only when
    // the first lookup found nothing and both elements are of one type; exchange remembers that
    // the rows then describe the pair the other way round.
    bool exchange = false;
    if (rows.empty() && j.ElemA->ElementType == j.ElemB->ElementType) {
        rows = Model.catalogue->connections(j.ElemB->Artikl, j.ElemA->Artikl, alpha, outSide(j));
        exchange = !rows.empty();
    }
    TConnectionRequest request;
    request.Artikl1 = exchange ? j.ElemB->Artikl : j.ElemA->Artikl;
    request.Artikl2 = exchange ? j.ElemA->Artikl : j.ElemB->Artikl;
    request.AngleText = QString::number(alpha) + QStringLiteral("°");
    request.SeamLength = static_cast<int>(Round(seamLength(j)));
    // Names and rows keep the same order, so the index that the dialog returns can be used
    // directly on rows.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        request.Names << rows[i].Name;
        if (rows[i].ConNo == j.ConNo)
            request.Current = static_cast<int>(i);
    }
    // A silent run has no dialog and so changes nothing. The range check also covers an empty
    // list, where no index is valid.
    const std::optional<int> chosen = Silent ? std::nullopt : Dialogs.connection(request);
    if (!chosen || *chosen < 0 || *chosen >= request.Names.size())
        return false;
    // Compared by name, not by number: with rows A, B, A and the third one current, choosing the
    // first is no change and opens no undo step.
    if (request.Current >= 0 && request.Names[*chosen] == request.Names[request.Current])
        return false;
    const catalogue::ConnectRow row = rows[static_cast<std::size_t>(*chosen)];
    return step(QStringLiteral("изм. соединений"), [&] {
        // The joint is turned round only once a row has been chosen, so a cancelled dialog leaves
        // it as it was. The elements and the code must be swapped together, or the side flags
        // would describe the wrong element.
        if (exchange) {
            std::swap(j.ElemA, j.ElemB);
            j.Code = j.Code.swapped();
        }
        j.ConNo = row.ConNo;
        j.Size1 = row.Size1;
        j.Biss = row.Biss;
        j.HasConnection = true;
        j.Changed = true;
        RebuildModel();
        return true;
    });
}

// Gathers what the insert dialog needs to know about one selected element, then stores the chosen
// number in that element's insert record, making the record if there is none.
bool TOrderEditor::ChangeInsert()
{
    const std::vector<TElement*> sel = Selection();
    if (sel.size() != 1)
        return false;
    TElement& e = *sel[0];
    // The search runs to the end, so if several records name the element the last one is used. The
    // pointer is used again after the dialog, so the records must stay in place until then.
    TElemInsert* choice = nullptr;
    for (TElemInsert& i : Model.Inserts)
        if (i.Elem == &e)
            choice = &i;

    TInsertRequest request;
    // Only a record marked Fixed shows its number as the current choice; otherwise the request
    // carries -1, the same value that means no choice when it comes back from the dialog.
    request.VklNo = choice != nullptr && choice->Fixed ? choice->VklNo : -1;
    request.Artikl = e.Artikl;
    request.Len = static_cast<int>(Round(PieceLength(e)));
    request.Alp = static_cast<int>(Round(ElemAngle(e)));
    request.Rad = e.ElementType == etFill ? 0 : static_cast<int>(Round(e.WorkR));
    // S and P come from the first construction with the element's number; without a match they
    // keep their defaults.
    for (const TConstruction& c : Model.Constructions)
        if (c.ConsNo == e.ConstNo) {
            request.S = c.Area;
            request.P = c.GlassWeight;
            break;
        }
    for (const TJoint& j : Model.Joints) {
        if (j.ElemA != &e && j.ElemB != &e)
            continue;
        const TElement* o = Partner(j, e);
        if (o == nullptr || !IsProfile(*o))
            continue;
        // Kr asks whether a profile other than a mullion bears on this element, either ending
        // inside its length or overlapping it with both sides set. A mullion counts only for
        // KrSht, and only when it overlaps a sash bar.
        const bool endsOnE = !IsOverlapCode(j.Code) && PositionOf(j, e) == epInside;
        const bool liesOnE = IsOverlapCode(j.Code) && j.Code.bothSides();
        if ((endsOnE || liesOnE) && o->ElementType != etMullion)
            request.Kr = 1;
        if (e.ElementType == etSash && o->ElementType == etMullion && IsOverlapCode(j.Code))
            request.KrSht = 1;
    }
    const std::optional<int> vklNo = Silent ? std::nullopt : Dialogs.insert(request);
    if (!vklNo || *vklNo == -1)
        return false;
    return step(QStringLiteral("изм.вставок"), [&] {
        TElemInsert* target = choice;
        // The record is made inside the step, after the choice, so cancelling leaves no empty
        // record behind. Fixed then lets the next request show this number as current.
        if (target == nullptr) {
            target = &Model.Inserts.pushFront();
            target->Elem = &e;
        }
        target->VklNo = *vklNo;
        target->Fixed = true;
        return true;
    });
}

// Shows the first element's values together with flags telling which of them the whole selection
// shares, then hands the entry to the overload that applies it.
bool TOrderEditor::ApplyElementProperties()
{
    const std::vector<TElement*> sel = Selection();
    if (sel.empty())
        return false;
    const TElement& first = *sel.front();
    TElementProperties v;
    v.Artikl = first.Artikl;
    v.ElementType = first.ElementType;
    v.P1 = first.P1;
    v.P2 = first.P2;
    v.R = first.R;
    v.More180 = first.More180;
    v.ArcClockw = first.ArcClockw;
    // The flags can only go from true to false. A straight bar anywhere in the selection clears
    // CommonArcFlags, because arc flags mean nothing where R is 0.
    for (const TElement* e : sel) {
        v.CommonArtikl = v.CommonArtikl && e->Artikl == first.Artikl;
        v.CommonType = v.CommonType && e->ElementType == first.ElementType;
        v.CommonP1X = v.CommonP1X && e->P1.X == first.P1.X;
        v.CommonP1Y = v.CommonP1Y && e->P1.Y == first.P1.Y;
        v.CommonP2X = v.CommonP2X && e->P2.X == first.P2.X;
        v.CommonP2Y = v.CommonP2Y && e->P2.Y == first.P2.Y;
        v.CommonR = v.CommonR && e->R == first.R;
        v.CommonArcFlags =
            v.CommonArcFlags && e->R != 0 && e->More180 == first.More180 && e->ArcClockw == first.ArcClockw;
        if (e->ElementType == etFill || e->ElementType == etMosquitoNet) {
            v.HasFill = true;
            // The area is that of the box between corners 1 and 3, whatever the real outline,
            // summed over the selection. A fill of 1200 by 800 adds 0.96.
            v.FillArea += std::fabs(e->Corner3.X - e->Corner1.X) * std::fabs(e->Corner3.Y - e->Corner1.Y) * 1e-6;
        }
    }
    const std::optional<TElementPropertiesEntry> entry = Silent ? std::nullopt : Dialogs.elementProperties(v);
    if (!entry)
        return false;
    return ApplyElementProperties(*entry);
}

// Only the fields present in the entry are written, so elements with differing values keep their
// own wherever a field was left out. The checks come before the step, so a refused entry changes
// nothing.
bool TOrderEditor::ApplyElementProperties(const TElementPropertiesEntry& entry)
{
    // A radius is a length: a negative one describes no arc.
    if (entry.R && *entry.R < 0) {
        show(QStringLiteral("Проверьте правильность ввода"));
        return false;
    }
    const std::vector<TElement*> sel = Selection();
    if (sel.empty())
        return false;
    return step(QStringLiteral("изм.элеметов"), [&] {
        std::vector<TElement*> degenerate;
        for (TElement* e : sel) {
            if (entry.Artikl && *entry.Artikl != e->Artikl) {
                e->Artikl = entry.Artikl->left(ArticleLength);
                Model.AssignProfileData(*e);
            }
            // The type is set before the IsProfile test, so whether the ends and the arc are taken
            // over depends on the new type, not the old one.
            if (entry.ElementType)
                e->ElementType = *entry.ElementType;
            if (IsProfile(*e)) {
                if (entry.P1X)
                    e->P1.X = *entry.P1X;
                if (entry.P1Y)
                    e->P1.Y = *entry.P1Y;
                if (entry.P2X)
                    e->P2.X = *entry.P2X;
                if (entry.P2Y)
                    e->P2.Y = *entry.P2Y;
                if (entry.R)
                    e->R = *entry.R;
                if (entry.More180)
                    e->More180 = *entry.More180;
                if (entry.ArcClockw)
                    e->ArcClockw = *entry.ArcClockw;
            }
            // The joints are flagged even when only the article changed, since connections are
            // looked up by article.
            for (TJoint& j : Model.Joints)
                if (j.ElemA == e || j.ElemB == e)
                    j.Changed = true;
            // The centre depends on the ends, the radius and the arc flags, so it is worked out
            // after all of them are in place.
            MakeArcCentre(*e);
            // A straight bar with equal ends has no length: one from (0, 0) to (900, 0) given P2X
            // = 0 ends up here. Such bars are removed after the loop, so that no element is taken
            // out while the selection is still being worked through.
            if (e->R == 0 && e->P1.X == e->P2.X && e->P1.Y == e->P2.Y)
                degenerate.push_back(e);
        }
        for (TElement* e : degenerate)
            RemoveElement(*e);
        RebuildModel();
        return true;
    });
}

// Creates, changes or removes the bar layouts of the selected fills; other selected elements are
// ignored. A layout that exists takes over only the given fields, while a new one needs them all.
bool TOrderEditor::EditGlazingBars()
{
    std::vector<TElement*> fills;
    for (TElement* e : Selection())
        if (e->ElementType == etFill)
            fills.push_back(e);
    if (fills.empty()) {
        show(QStringLiteral("Для задания раскладки выделите стеклопакет"));
        return false;
    }
    auto layoutOf = [this](const TElement* fill) -> TGlazingBar* {
        for (TGlazingBar& g : Model.GlazingBars)
            if (g.Fill == fill)
                return &g;
        return nullptr;
    };
    TGlazingBarRequest request;
    request.SysNo = Model.SysNo;
    // One fill without a layout is enough to clear the flag, and the entry must then be complete,
    // because a new layout has no earlier values to fall back on.
    for (const TElement* f : fills)
        request.AllHaveLayout = request.AllHaveLayout && layoutOf(f) != nullptr;

    // The step can only report true or false, so the reason for a refusal is carried out of it
    // here and shown once the step has ended.
    QString refusal;
    const bool done = step(QStringLiteral("изм.расладки"), [&] {
        const TGlazingBarEntry entry = Silent ? TGlazingBarEntry{} : Dialogs.glazingBars(request);
        if (entry.action == TGlazingBarEntry::Cancel)
            return false;
        if (entry.action == TGlazingBarEntry::Remove) {
            // The sizes are compared because the chosen fills may have no layout at all; then
            // nothing was removed and the step is withdrawn.
            const std::size_t before = Model.GlazingBars.size();
            for (const TElement* f : fills)
                Model.GlazingBars.removeIf([f](const TGlazingBar& g) { return g.Fill == f; });
            return Model.GlazingBars.size() != before;
        }
        refusal = GlazingBarEntryError(entry, request.AllHaveLayout);
        if (!refusal.isEmpty())
            return false;
        // The value -1 marks a field left blank. Each direction is given by a count or by a step,
        // and a direction with neither keeps its old values.
        const bool widthGiven = entry.CountW != -1 || entry.StepW != -1;
        const bool heightGiven = entry.CountH != -1 || entry.StepH != -1;
        // An alignment counts only when it names both a horizontal and a vertical place; baLeft
        // alone leaves the old alignment standing.
        const bool alignGiven =
            (entry.Align & (baLeft | baRight | baHCentre)) != 0 && (entry.Align & (baTop | baBottom | baVCentre)) != 0;
        for (TElement* f : fills) {
            TGlazingBar* g = layoutOf(f);
            // GlazingBarEntryError has already made sure that the entry is complete if any fill
            // lacks a layout, so the new record gets all its fields below.
            if (g == nullptr) {
                g = &Model.GlazingBars.pushFront();
                g->Fill = f;
                g->Rotation = 0;
            }
            // Width and colour belong to the article, so they are taken over only together with
            // one.
            if (!entry.Artikl.isEmpty()) {
                g->Artikl = entry.Artikl.left(ArticleLength);
                g->BarWidth = entry.BarWidth;
                g->Color = entry.Color;
            }
            // Count and step exclude each other, so writing one sets the other to 0: a count of 3
            // gives X2 = 3 and X1 = 0, dropping any earlier step.
            if (widthGiven) {
                g->X2 = entry.CountW != -1 ? entry.CountW : 0;
                g->X1 = entry.StepW != -1 ? entry.StepW : 0;
            }
            if (heightGiven) {
                g->Y2 = entry.CountH != -1 ? entry.CountH : 0;
                g->Y1 = entry.StepH != -1 ? entry.StepH : 0;
            }
            if (alignGiven)
                g->Align = entry.Align & BarAlignMask;
        }
        return true;
    });
    if (!refusal.isEmpty())
        show(refusal);
    return done;
}

// Returns an empty string when the entry can be applied, otherwise the message to show.
QString GlazingBarEntryError(const TGlazingBarEntry& entry, bool allHaveLayout)
{
    // A count must be a whole number from 1 to the limit, so 2.5 fails the floor test. A step may
    // be fractional but must be above 0. Giving both for one direction, such as 3 cells and a step
    // of 200, is refused as well.
    auto countOk = [](double n) { return n == -1 || (n >= 1 && n <= MaxGlazingBarCells && n == std::floor(n)); };
    auto stepOk = [](double s) { return s == -1 || (s > 0 && s <= MaxGlazingBarStep); };
    if (!countOk(entry.CountW) || !countOk(entry.CountH) || !stepOk(entry.StepW) || !stepOk(entry.StepH) ||
        (entry.CountW != -1 && entry.StepW != -1) || (entry.CountH != -1 && entry.StepH != -1))
        return QStringLiteral("Проверьте правильность ввода числовых полей");
    // These three tests must stay the same as those in EditGlazingBars, which relies on them to
    // fill a new layout completely.
    const bool widthGiven = entry.CountW != -1 || entry.StepW != -1;
    const bool heightGiven = entry.CountH != -1 || entry.StepH != -1;
    const bool alignGiven =
        (entry.Align & (baLeft | baRight | baHCentre)) != 0 && (entry.Align & (baTop | baBottom | baVCentre)) != 0;
    if (!allHaveLayout && (entry.Artikl.isEmpty() || !widthGiven || !heightGiven || !alignGiven))
        return QStringLiteral("Вы задали не все необходимые поля");
    return {};
}

} // namespace velaris
