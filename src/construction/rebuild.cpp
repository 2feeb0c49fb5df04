// The rebuild in its fourteen steps, from the construction lines to the status of the
// contours.
#include "construction/rebuild.h"

#include <optional>

#include "construction/contours.h"
#include "construction/geometry.h"
#include "construction/model_dialogs.h"
#include "construction/product_box.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

void removeDegenerate(TIzdData& izd)
{
    std::vector<const TElement*> gone;
    for (const TElement& e : izd.Elements)
        if (e.R == 0 && e.P1.X == e.P2.X && e.P1.Y == e.P2.Y)
            gone.push_back(&e);
    for (const TElement* e : gone)
        izd.RemoveElement(*e);
    // A joint must name two elements (a trace left without its fill names one).
    izd.Joints.removeIf([](const TJoint& j) { return j.ElemA == nullptr || j.ElemB == nullptr; });
}

void workingLines(TIzdData& izd)
{
    for (TElement& e : izd.Elements) {
        e.Mark = false;
        e.Corner1 = e.P1;
        e.Corner2 = e.P2;
        e.WorkR = e.R;
        if (e.R != 0) {
            MakeArcCentre(e);
            e.WorkCentre = e.Centre;
        }
        if (e.SizeB != 0)
            ShiftWorkLine(e, e, -e.SizeB);
    }
}

void constructionValues(TIzdData& izd)
{
    // The records of one construction (a tilt-and-turn sash has two) share its values,
    // computed for the first of them.
    for (auto c = izd.Constructions.begin(); c != izd.Constructions.end(); ++c) {
        auto first = izd.Constructions.begin();
        while (first->ConsNo != c->ConsNo)
            ++first;
        if (first == c) {
            c->Area = izd.ConstructionArea(c->ConsNo);
            c->GlassWeight = izd.ConstructionWeight(c->ConsNo);
        } else {
            c->Area = first->Area;
            c->GlassWeight = first->GlassWeight;
        }
    }
}

void mullionsTakeTheirConstruction(TIzdData& izd)
{
    for (TElement& e : izd.Elements) {
        if (e.ElementType != etMullion)
            continue;
        if (const TJoint* j = izd.FindJoint(e, OverlapSideSet)) {
            const TElement* other = j->ElemA == &e ? j->ElemB : j->ElemA;
            if (other != nullptr)
                e.ConstNo = other->ConstNo;
        }
    }
}

} // namespace

QString ContoursStatus(const TIzdData& izd)
{
    return izd.ContoursClosed ? QString() : QStringLiteral("Есть незамкнутые контуры");
}

void Rebuild(TIzdData& izd, const TRebuildOptions& options)
{
    izd.ContoursClosed = true;
    for (TJoint& j : izd.Joints)
        j.Seen = false;

    removeDegenerate(izd);
    workingLines(izd);
    NormaliseBox(izd, false);

    std::vector<JointCrossing> crossings = FindCrossings(izd);
    CreateJoints(izd, crossings);

    // Joints of profiles that no crossing confirmed are gone; fill and net joints stay.
    izd.Joints.removeIf([](const TJoint& j) { return IsProfile(*j.ElemA) && !j.Seen; });
    for (TJoint& j : izd.Joints)
        j.Seen = false;
    TrimAtJoints(izd);

    // A fill that cannot be made is reported once the rest is derived.
    std::optional<UserError> failure;
    try {
        GenerateFills(izd);
    } catch (const UserError& e) {
        failure = e;
    }
    UpdateNets(izd);
    FarCornersAtJoints(izd);
    constructionValues(izd);
    OpenEnds(izd);
    PlaceMarks(izd);
    mullionsTakeTheirConstruction(izd);
    NormaliseBox(izd, true);

    if (failure)
        throw *failure;
    // The new-frame question comes once the product is consistent again.
    if (izd.Elements.empty() && !izd.Loading && !options.Silent && izd.dialogs != nullptr)
        izd.dialogs->productEmptied(izd);
}

} // namespace velaris
