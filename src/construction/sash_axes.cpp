// Opening axes and handle side of a sash from its fitting type, and the points where
// the opening mark and the handle are drawn.
#include "construction/contours.h"

#include <QtMath>
#include <cmath>
#include <set>

#include "catalogue/catalogue.h"
#include "construction/geometry.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

void clearAxes(TConstruction& c)
{
    c.AxisElem = nullptr;
    c.HandleElem = nullptr;
    c.MinAl = c.MaxAl = 0;
    c.OpenKind = 0;
    c.NeedsAxes = false;
}

double radians(int degrees) { return degrees * M_PI / 180; }

// The first point ahead of `from` along direction `angle` (degrees) where the ray
// meets a sash element of the construction other than `skip`.
std::optional<TRealPoint> probe(const TIzdData& izd, int consNo, const TElement* skip, TRealPoint from, double angle)
{
    const double rad = angle * M_PI / 180;
    const TRealPoint to{from.X + 100 * std::cos(rad), from.Y + 100 * std::sin(rad)};
    std::optional<TRealPoint> best;
    double bestT = 0;
    auto take = [&](TRealPoint p) {
        const double t = (p.X - from.X) * std::cos(rad) + (p.Y - from.Y) * std::sin(rad);
        if (t > GeomEps && (!best || t < bestT)) {
            best = p;
            bestT = t;
        }
    };
    for (const TElement& e : izd.Elements) {
        if (&e == skip || e.ElementType != etSash || e.ConstNo != consNo)
            continue;
        if (e.R == 0) {
            if (auto p = IntersectLines(from, to, 0, e.Corner1, e.Corner2, 0); p && InBox(e.Corner1, e.Corner2, *p))
                take(*p);
        } else {
            const TPointPair pp = IntersectLineCircle(e.WorkCentre, e.WorkR, from, to, 0);
            for (int i = 0; i < pp.Count; ++i)
                if (OnArc(e.WorkCentre, e.Corner1, e.Corner2, pp.Points[static_cast<std::size_t>(i)], e.ArcClockw,
                          e.WorkR))
                    take(pp.Points[static_cast<std::size_t>(i)]);
        }
    }
    return best;
}

TRealPoint handlePoint(const TConstruction& c, const TElement& side)
{
    if (c.FixRuch || side.R != 0)
        return PieceCentre(side);
    // HRuch above the lower end, along the middle line of the piece.
    TRealPoint a{(side.Corner1.X + side.Corner4.X) / 2, (side.Corner1.Y + side.Corner4.Y) / 2};
    TRealPoint b{(side.Corner2.X + side.Corner3.X) / 2, (side.Corner2.Y + side.Corner3.Y) / 2};
    if (b.Y < a.Y)
        std::swap(a, b);
    const double l = Distance(a, b);
    if (l == 0)
        return a;
    return {a.X + (b.X - a.X) * c.HRuch / l, a.Y + (b.Y - a.Y) * c.HRuch / l};
}

} // namespace

void AssignAxes(TIzdData& izd, TConstruction& c, std::vector<TSashSide>* sides)
{
    // Axes are derived afresh; the records of earlier axes go.
    izd.Constructions.removeIf([&c](const TConstruction& o) { return &o != &c && o.ConsNo == c.ConsNo; });
    clearAxes(c);
    if (c.FurnNo == 0)
        return;
    // A contour that cannot be walked keeps the stored fitting choice; the walk has
    // already reported it.
    if (sides == nullptr || izd.catalogue == nullptr)
        return;
    const std::optional<catalogue::FurnTypeRow> type = izd.catalogue->furnType(c.FurnNo);
    if (!type)
        return;

    std::vector<TSashSide>& walked = *sides;
    TElement* handle = nullptr;
    if (type->Ruchka > 0 && type->Ruchka <= static_cast<int>(walked.size()))
        handle = walked[static_cast<std::size_t>(type->Ruchka - 1)].Elem;
    bool onMullion = false;
    for (const TSashSide& s : walked)
        onMullion = onMullion || s.OnMullion;

    const std::vector<catalogue::FurndetRow> details = izd.catalogue->furnDetails(c.FurnNo);
    std::vector<TConstruction*> records;
    const TConstruction stored = c;
    for (std::size_t i = 0; i < details.size() && i < walked.size(); ++i) {
        const catalogue::FurndetRow& row = details[i];
        if (row.Os <= 0)
            continue;
        walked[i].Axis = true;
        TConstruction* r = records.empty() ? &c : &izd.Constructions.pushFront(stored);
        r->AxisElem = walked[i].Elem;
        r->MinAl = radians(row.MinAl);
        r->MaxAl = std::min(radians(row.MaxAl), M_PI / 2);
        r->OpenKind =
            onMullion ? OpenKindOnMullion : (std::fabs(r->MaxAl - r->MinAl) < M_PI / 4 ? OpenKindTilt : OpenKindTurn);
        records.push_back(r);
    }
    // The records of one construction share the high nibble: how the sash opens as a whole.
    int high = 0;
    for (const TConstruction* r : records)
        high |= r->OpenKind & 0xF0;
    for (TConstruction* r : records)
        r->OpenKind = (r->OpenKind & 0x0F) | high;
    if (records.empty())
        records.push_back(&c);
    for (TConstruction* r : records) {
        r->HandleElem = handle;
        r->NeedsAxes = false;
        r->Area = stored.Area;
        r->GlassWeight = stored.GlassWeight;
    }
}

void AssignPendingAxes(TIzdData& izd, Messages* messages)
{
    std::set<int> done;
    std::vector<TConstruction*> pending;
    for (TConstruction& c : izd.Constructions)
        if (c.NeedsAxes && done.insert(c.ConsNo).second)
            pending.push_back(&c);
    for (TConstruction* c : pending) {
        if (c->FurnNo == 0) {
            AssignAxes(izd, *c, nullptr);
            continue;
        }
        std::optional<std::vector<TSashSide>> sides = WalkSash(izd, c->ConsNo, messages);
        AssignAxes(izd, *c, sides ? &*sides : nullptr);
    }
    PlaceMarks(izd);
}

void PlaceMarks(TIzdData& izd)
{
    for (TConstruction& c : izd.Constructions) {
        if (c.NeedsAxes)
            continue;
        if (c.AxisElem != nullptr) {
            const TElement& axis = *c.AxisElem;
            const TRealPoint centre = PieceCentre(axis);
            const double dir = axis.R == 0 ? DirAngle(axis.Corner1, axis.Corner2)
                                           : TangentAngle(axis.WorkCentre, centre, axis.ArcClockw);
            // Into the sash: to the right of the side's direction.
            if (auto p = probe(izd, c.ConsNo, &axis, centre, dir - 90))
                c.AxisOpposite = *p;
        }
        if (c.HandleElem != nullptr)
            c.HandlePoint = handlePoint(c, *c.HandleElem);
    }
}

int HandleOffset(const std::vector<TSashSide>& sides, int ruchka)
{
    if (ruchka < 1 || ruchka > static_cast<int>(sides.size()))
        return 0;
    const TElement* e = sides[std::size_t(ruchka - 1)].Elem;
    if (e == nullptr)
        return 0;
    // The outer edge runs from Corner1 (at P1) to Corner2 (at P2).
    const bool p1Lower = e->P1.Y <= e->P2.Y;
    const TRealPoint end = p1Lower ? e->P1 : e->P2;
    const TRealPoint edge = p1Lower ? e->Corner1 : e->Corner2;
    return static_cast<int>(Round(Distance(end, edge) + e->SizeF));
}

} // namespace velaris
