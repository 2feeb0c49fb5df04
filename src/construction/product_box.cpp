// The product box and its normalisation to the origin.
#include "construction/product_box.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace velaris {

namespace {

// Grows the box by the points where the arc from `from` to `to` about c passes the
// directions 0°, 90°, 180° and 270°.
void extendByArc(TBox& box, const TRealPoint& c, double r, const TRealPoint& from, const TRealPoint& to, bool clockwise)
{
    const double a1 = std::atan2(from.Y - c.Y, from.X - c.X);
    const double a2 = std::atan2(to.Y - c.Y, to.X - c.X);
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    while (sweep <= 0)
        sweep += 2 * M_PI; // equal ends: a full circle
    for (int q = 0; q < 4; ++q) {
        const double d = q * M_PI / 2;
        double fromStart = clockwise ? a1 - d : d - a1;
        while (fromStart < 0)
            fromStart += 2 * M_PI;
        while (fromStart >= 2 * M_PI)
            fromStart -= 2 * M_PI;
        if (fromStart <= sweep)
            box.extend(TRealPoint{c.X + r * std::cos(d), c.Y + r * std::sin(d)});
    }
}

// Box of an element's straight part: its construction line or its four corners.
TBox straightBox(const TElement& e, bool outline)
{
    if (!outline) {
        TBox box = TBox::at(e.P1);
        box.extend(e.P2);
        return box;
    }
    TBox box = TBox::at(e.Corner1);
    box.extend(e.Corner2);
    box.extend(e.Corner3);
    box.extend(e.Corner4);
    return box;
}

void move(TRealPoint& p, double dx, double dy)
{
    p.X += dx;
    p.Y += dy;
}

} // namespace

std::optional<TBox> ElementBox(const TIzdData& izd, const TElement& e, bool outline)
{
    if (e.GlassNo != 0) {
        // The glass outline's points in list order, each arc running to the next point
        // (the last one's to the first), walked without collecting them.
        auto point = [outline](const TGlassPoint& g) { return outline ? g.CornPoint : g.P; };
        auto arcTo = [outline, &point](TBox& box, const TGlassPoint& g, const TGlassPoint& next) {
            if (g.R != 0)
                extendByArc(box, g.CenPoint, outline ? g.R1 : g.R, point(g), point(next), g.Clockw);
        };
        const TGlassPoint* first = nullptr;
        const TGlassPoint* prev = nullptr;
        TBox box;
        for (const TGlassPoint& g : izd.GlassPoints) {
            if (g.GlassNo != e.GlassNo)
                continue;
            if (prev == nullptr) {
                first = &g;
                box = TBox::at(point(g));
            } else {
                arcTo(box, *prev, g);
            }
            box.extend(point(g));
            prev = &g;
        }
        if (first == nullptr)
            return std::nullopt;
        arcTo(box, *prev, *first);
        return box;
    }
    TBox box = straightBox(e, outline);
    if (e.R == 0)
        return box;
    // The outline's outer arc: the working line of a clockwise arc, the far edge otherwise.
    if (!outline)
        extendByArc(box, e.Centre, e.R, e.P1, e.P2, e.ArcClockw);
    else if (e.ArcClockw)
        extendByArc(box, e.WorkCentre, e.WorkR, e.Corner1, e.Corner2, true);
    else
        extendByArc(box, e.WorkCentre, e.WorkR + e.Width, e.Corner4, e.Corner3, false);
    return box;
}

void NormaliseBox(TIzdData& izd, bool outline)
{
    if (izd.Elements.empty())
        return;
    // The profiles count; a product of fills and nets only counts every element.
    const auto firstProfile = std::find_if(izd.Elements.begin(), izd.Elements.end(), IsProfile);
    const bool noProfile = firstProfile == izd.Elements.end();
    const TElement& first = noProfile ? izd.Elements.front() : *firstProfile;

    TBox box;
    if (noProfile && !izd.GlassPoints.empty()) {
        const TGlassPoint& g = izd.GlassPoints.front();
        box = TBox::at(outline ? g.CornPoint : g.P);
    } else {
        box = TBox::at(outline ? first.Corner1 : first.P1);
    }
    for (auto e = noProfile ? izd.Elements.begin() : firstProfile; e != izd.Elements.end(); ++e) {
        if (!noProfile && !IsProfile(*e))
            continue;
        // Most elements are straight and without glass: their box is made here in line.
        if (e->GlassNo == 0 && e->R == 0)
            box.extend(straightBox(*e, outline));
        else if (auto b = ElementBox(izd, *e, outline))
            box.extend(*b);
    }

    const double dx = -box.Min.X, dy = -box.Min.Y;
    if (dx != 0 || dy != 0) {
        for (TElement& e : izd.Elements) {
            for (TRealPoint* p : {&e.P1, &e.P2, &e.Corner1, &e.Corner2, &e.Corner3, &e.Corner4})
                move(*p, dx, dy);
            if (e.R != 0) {
                move(e.Centre, dx, dy);
                move(e.WorkCentre, dx, dy);
            }
        }
        for (TGlassPoint& g : izd.GlassPoints) {
            move(g.P, dx, dy);
            move(g.CornPoint, dx, dy);
            if (g.R != 0)
                move(g.CenPoint, dx, dy);
        }
        for (TJoint& j : izd.Joints) {
            move(j.Point1, dx, dy);
            move(j.Point2, dx, dy);
        }
        for (TConstruction& c : izd.Constructions) {
            if (c.AxisElem != nullptr)
                move(c.AxisOpposite, dx, dy);
            if (c.HandleElem != nullptr)
                move(c.HandlePoint, dx, dy);
        }
    }
    izd.MinX = 0;
    izd.MinY = 0;
    izd.ProductWidth = box.Max.X - box.Min.X;
    izd.ProductHeight = box.Max.Y - box.Min.Y;
}

} // namespace velaris
