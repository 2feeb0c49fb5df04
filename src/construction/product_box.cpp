// The product box and its normalisation to the origin.
#include "construction/product_box.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velaris {

namespace {

// Grows the box by the points where the arc from `from` to `to` about c passes the
// directions 0°, 90°, 180° and 270°.
void extendByArc(TBox& box, const TRealPoint& c, double r, const TRealPoint& from, const TRealPoint& to,
                 bool clockwise)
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

std::vector<const TGlassPoint*> glassRun(const TIzdData& izd, int glassNo)
{
    std::vector<const TGlassPoint*> run;
    for (const TGlassPoint& g : izd.GlassPoints)
        if (g.GlassNo == glassNo)
            run.push_back(&g);
    return run;
}

void move(TRealPoint& p, double dx, double dy)
{
    p.X += dx;
    p.Y += dy;
}

} // namespace

void TBox::extend(const TRealPoint& p)
{
    Min.X = std::min(Min.X, p.X);
    Min.Y = std::min(Min.Y, p.Y);
    Max.X = std::max(Max.X, p.X);
    Max.Y = std::max(Max.Y, p.Y);
}

void TBox::extend(const TBox& b)
{
    extend(b.Min);
    extend(b.Max);
}

std::optional<TBox> ElementBox(const TIzdData& izd, const TElement& e, bool outline)
{
    if (e.GlassNo != 0) {
        const auto run = glassRun(izd, e.GlassNo);
        if (run.empty())
            return std::nullopt;
        auto point = [outline](const TGlassPoint* g) { return outline ? g->CornPoint : g->P; };
        TBox box = TBox::at(point(run.front()));
        for (std::size_t i = 0; i < run.size(); ++i) {
            const TGlassPoint* g = run[i];
            box.extend(point(g));
            if (g->R != 0)
                extendByArc(box, g->CenPoint, outline ? g->R1 : g->R, point(g), point(run[(i + 1) % run.size()]),
                            g->Clockw);
        }
        return box;
    }
    if (!outline) {
        TBox box = TBox::at(e.P1);
        box.extend(e.P2);
        if (e.R != 0)
            extendByArc(box, e.Centre, e.R, e.P1, e.P2, e.ArcClockw);
        return box;
    }
    TBox box = TBox::at(e.Corner1);
    for (const TRealPoint& p : {e.Corner2, e.Corner3, e.Corner4})
        box.extend(p);
    if (e.R != 0) {
        // The outer arc: the working line of a clockwise arc, the far edge otherwise.
        if (e.ArcClockw)
            extendByArc(box, e.WorkCentre, e.WorkR, e.Corner1, e.Corner2, true);
        else
            extendByArc(box, e.WorkCentre, e.WorkR + e.Width, e.Corner4, e.Corner3, false);
    }
    return box;
}

void NormaliseBox(TIzdData& izd, bool outline)
{
    if (izd.Elements.empty())
        return;
    std::vector<const TElement*> counting;
    for (const TElement& e : izd.Elements)
        if (IsProfile(e))
            counting.push_back(&e);
    const bool noProfile = counting.empty();
    if (noProfile)
        for (const TElement& e : izd.Elements)
            counting.push_back(&e);

    TBox box;
    if (noProfile && !izd.GlassPoints.empty()) {
        const TGlassPoint& g = izd.GlassPoints.front();
        box = TBox::at(outline ? g.CornPoint : g.P);
    } else {
        box = TBox::at(outline ? counting.front()->Corner1 : counting.front()->P1);
    }
    for (const TElement* e : counting)
        if (auto b = ElementBox(izd, *e, outline))
            box.extend(*b);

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
