/*
 * Picks joints by their distance to a point and elements by testing the point against a polygon.
 * HitElement and ExtentBox share outlineOf, so what can be hit and what is boxed come from the
 * same outline. The pointers handed back point into the product's own lists and hold only until
 * those lists change.
 */
#include "construction/ui/hit_test.h"

#include <QPolygonF>
#include <cmath>
#include <vector>

#include "construction/drawing.h"
#include "construction/geometry.h"

namespace velaris::ui {

namespace {

constexpr double JointReach = 50;

QPolygonF outlineOf(const TIzdData& izd, const TElement& e)
{
    QPolygonF poly;
    auto add = [&poly](TRealPoint p) { poly << QPointF(p.X, p.Y); };
    if (!IsProfile(e)) {
        // GlassNo 0 matches no glass points. With fewer than three matches the fill falls back to
        // its corners below.
        for (const TGlassPoint& g : izd.GlassPoints)
            if (e.GlassNo != 0 && g.GlassNo == e.GlassNo)
                add(g.CornPoint);
        if (poly.size() >= 3)
            return poly;
        poly.clear();
    }
    if (e.R != 0) {
        try {
            for (TRealPoint p : ArcPoints(e.Centre, e.Corner1, e.Corner2, e.ArcClockw, e.More180, 1))
                add(p);
            // The second arc runs against the first, so the two join into one closed ring.
            for (TRealPoint p : ArcPoints(e.Centre, e.Corner3, e.Corner4, !e.ArcClockw, e.More180, 1))
                add(p);
            return poly;
        } catch (...) {
            // Points added before the failure are dropped, and the straight four-corner outline is
            // used.
            poly.clear();
        }
    }
    for (TRealPoint p : {e.Corner1, e.Corner2, e.Corner3, e.Corner4})
        add(p);
    return poly;
}

} // namespace

TJoint* HitJoint(TIzdData& izd, TRealPoint p)
{
    TJoint* best = nullptr;
    double bestDistance = 0;
    for (TJoint& j : izd.Joints) {
        if (IsOverlapCode(j.Code))
            continue;
        for (TRealPoint q : {j.Point1, j.Point2}) {
            if (std::fabs(q.X - p.X) > JointReach || std::fabs(q.Y - p.Y) > JointReach)
                continue;
            const double d = Distance(p, q);
            // On equal distances the earlier joint stays.
            if (d <= JointReach && (best == nullptr || d < bestDistance)) {
                best = &j;
                bestDistance = d;
            }
        }
    }
    return best;
}

TElement* HitElement(TIzdData& izd, TRealPoint p)
{
    const QPointF q(p.X, p.Y);
    std::vector<TElement*> reversed;
    for (TElement& e : izd.Elements)
        reversed.insert(reversed.begin(), &e);
    // Mosquito nets are not in this list and cannot be hit here.
    for (int kind : {etSash, etFrame, etMullion, etImpost, etFill})
        for (TElement* e : reversed)
            if (e->ElementType == kind && outlineOf(izd, *e).containsPoint(q, Qt::OddEvenFill))
                return e;
    return nullptr;
}

std::optional<TBox> ExtentBox(const TIzdData& izd, const TElement& e)
{
    const QPolygonF poly = outlineOf(izd, e);
    if (poly.isEmpty())
        return std::nullopt;
    const QRectF r = poly.boundingRect();
    return TBox{{r.left(), r.top()}, {r.right(), r.bottom()}};
}

} // namespace velaris::ui
