#include "calc/connection_stage.h"

#include "calc/calc_geometry.h"
#include "platform/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velaris::calc {

namespace {

constexpr double Deg = std::numbers::pi / 180;

struct StageFlags {
    std::vector<bool> piecesPending;
    std::vector<bool> jointPending;
};

void jointItems(CalcRun& run, StageFlags& flags, int ji)
{
    CalcProduct& product = run.product;
    const CalcJoint& j = product.joints[ji];
    flags.jointPending[ji] = false;
    int count = 1;
    for (size_t k = 0; k < product.joints.size(); ++k) {
        if (!flags.jointPending[k] || product.joints[k].isOverlap())
            continue;
        if (product.joints[k].ConNo == j.ConNo && product.joints[k].Angle == j.Angle) {
            ++count;
            flags.jointPending[k] = false;
        }
    }
    const int alp = int(Round(j.Angle));
    for (const ConspecRow& r : run.catalogue.conspec(j.ConNo)) {
        if (r.Ratio != 0 || r.MinAlpha > alp || r.MaxAlpha < alp || r.Qty == 0)
            continue;
        run.spec.AddSpecLine(r.Artikl, 0, 0, 0, r.Qty * count, r.prof.Unit == 1 ? 0 : r.Size1, 0, 0, 0, 0,
                             r.prof.Optim == 1, 0);
    }
}

bool sameEnds(const CalcJoint& a1, const CalcJoint& a2, const CalcJoint& b1, const CalcJoint& b2)
{
    auto same = [](const CalcJoint& x, const CalcJoint& y) { return x.ConNo == y.ConNo && x.Angle == y.Angle; };
    return (same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1));
}

// Returns false when the run failed.
bool endPieces(CalcRun& run, StageFlags& flags, int e)
{
    CalcProduct& product = run.product;
    const int j1 = product.endJoint(e, 1), j2 = product.endJoint(e, 2);
    if (j1 < 0 || j2 < 0) {
        run.fail(QStringLiteral("Ошибка в концевых соединениях"));
        return false;
    }
    const CalcElement& el = product.elements[e];
    if (flags.piecesPending[e]) {
        const double L = pieceLength(el);
        const CalcJoint& J1 = product.joints[j1];
        const CalcJoint& J2 = product.joints[j2];
        const int alp1 = int(Round(J1.Angle)), alp2 = int(Round(J2.Angle));
        std::vector<int> twins;
        for (int t = e + 1; t < int(product.elements.size()); ++t) {
            const CalcElement& o = product.elements[t];
            if (!flags.piecesPending[t] || !o.isProfile() || o.WorkR != el.WorkR || pieceLength(o) != L)
                continue;
            const int t1 = product.endJoint(t, 1), t2 = product.endJoint(t, 2);
            if (t1 >= 0 && t2 >= 0 && sameEnds(J1, J2, product.joints[t1], product.joints[t2]))
                twins.push_back(t);
        }
        const double a1 = cutAngle(product, J1), a2 = cutAngle(product, J2);
        for (const ConspecRow& c : run.catalogue.conspec(J1.ConNo)) {
            if (c.MinAlpha > alp1 || c.MaxAlpha < alp1)
                continue;
            for (const ConspecRow& c1 : run.catalogue.conspec(J2.ConNo)) {
                if (c1.Artikl != c.Artikl || c1.MinAlpha > alp2 || c1.MaxAlpha < alp2)
                    continue;
                if (c.Ratio == 0 && c1.Ratio == 0)
                    continue;
                double s1 = c.Size1, s2 = c1.Size1;
                if (c.Svarka == 1 && a1 != 0)
                    s1 = weldedDeduction(s1, a1, J1.Biss);
                if (c1.Svarka == 1 && a2 != 0)
                    s2 = weldedDeduction(s2, a2, J2.Biss);
                double len = (L - s1 - s2) * std::max(c.Ratio, c1.Ratio);
                double qty = std::max(c.Qty, c1.Qty);
                if (len != 0 && c.prof.Unit == 1) {
                    qty = std::floor(qty * len);
                    len = 0;
                }
                const bool detailed = c.prof.Optim == 1;
                auto add = [&](const CalcElement& x) {
                    run.spec.AddSpecLine(c.Artikl, x.ElNo, x.ConstNo, detailed ? x.WorkR : 0, qty, len, 0, a1, a2, 0,
                                         detailed, 0);
                };
                add(el);
                if (qty != 0)
                    for (int t : twins)
                        add(product.elements[t]);
            }
        }
        flags.piecesPending[e] = false;
        for (int t : twins)
            flags.piecesPending[t] = false;
    }
    if (flags.jointPending[j1])
        jointItems(run, flags, j1);
    if (flags.jointPending[j2])
        jointItems(run, flags, j2);
    return true;
}

Line workLine(const CalcElement& e) { return lineOf(e.Corner1, e.Corner2); }

// The joint bounding an overlap of e at point p: e's own end joint there, else a
// point joint of e met at p (the nearest one along e's line).
int boundingJoint(const CalcProduct& product, int e, const QPointF& p)
{
    const CalcElement& el = product.elements[e];
    if (samePoint(p, el.P1))
        return product.endJoint(e, 1);
    if (samePoint(p, el.P2))
        return product.endJoint(e, 2);
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < int(product.joints.size()); ++i) {
        const CalcJoint& j = product.joints[i];
        if (j.isOverlap() || (j.ElemA != e && j.ElemB != e))
            continue;
        const double d = distance(j.Point1, p);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance <= std::max(el.Width, 1.0) ? best : -1;
}

double neighbourSize(CalcCatalogue& catalogue, int boundingConNo, int ownConNo, const ConspecRow& row)
{
    if (boundingConNo == ownConNo)
        return row.Size1;
    for (const ConspecRow& r : catalogue.conspec(boundingConNo))
        if (r.Artikl == row.Artikl)
            return r.Size1;
    return row.Size1;
}

void frameSide(CalcRun& run, StageFlags& flags, int e, int ji)
{
    CalcProduct& product = run.product;
    const CalcJoint& j = product.joints[ji];
    const double span = distance(j.Point1, j.Point2);
    const double workR = j.ElemA >= 0 ? product.elements[j.ElemA].WorkR : 0;
    int count = 1;
    for (size_t k = 0; k < product.joints.size(); ++k) {
        const CalcJoint& o = product.joints[k];
        if (!flags.jointPending[k] || !o.isOverlap() || o.ConNo != j.ConNo)
            continue;
        if ((o.ElemA >= 0 ? product.elements[o.ElemA].WorkR : 0) == workR && distance(o.Point1, o.Point2) == span) {
            ++count;
            flags.jointPending[k] = false;
        }
    }
    const int sz = int(Round(span));
    const CalcElement& el = product.elements[e];
    const int rad = int(Round(el.WorkR));
    for (const ConspecRow& r : run.catalogue.conspec(j.ConNo)) {
        if (r.MinSize > sz || r.MaxSize < sz || r.MinRadius > rad || r.MaxRadius < rad)
            continue;
        double len = (span - 2 * r.Size1) * r.Ratio;
        double qty = r.Qty;
        if (len != 0 && r.prof.Unit == 1) {
            qty = std::floor(len * qty);
            len = 0;
        }
        run.spec.AddSpecLine(r.Artikl, 0, 0, el.WorkR, qty * count, len, 0, 0, 0, 0, r.prof.Optim > 0, 0);
    }
}

void adjacency(CalcRun& run, StageFlags& flags, int e, int side)
{
    CalcProduct& product = run.product;
    const CalcElement& el = product.elements[e];
    for (int ji : product.overlapJoints(e, side)) {
        if (run.CalcFailed)
            return;
        if (!flags.jointPending[ji])
            continue;
        flags.jointPending[ji] = false;
        if (side == 2 && el.ElementType == etFrame) {
            frameSide(run, flags, e, ji);
            continue;
        }
        const CalcJoint& j = product.joints[ji];
        const auto& rows = run.catalogue.conspec(j.ConNo);
        if (rows.empty())
            continue; // nothing to lay along this side, whatever its geometry
        const int b1 = boundingJoint(product, e, j.Point1), b2 = boundingJoint(product, e, j.Point2);
        if (b1 < 0 || b2 < 0) {
            run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
            continue;
        }
        auto neighbour = [&](int b) {
            const CalcJoint& bj = product.joints[b];
            return bj.ElemA == e ? bj.ElemB : bj.ElemA;
        };
        const int n1 = neighbour(b1), n2 = neighbour(b2);
        if (n1 < 0 || n2 < 0) {
            run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
            continue;
        }
        const Line own = workLine(el);
        const Line l1 = workLine(product.elements[n1]), l2 = workLine(product.elements[n2]);
        // Where the element's line (its arc for an arched element) at `offset` to the
        // article's side meets a neighbour's line.
        auto meet = [&](double offset, const Line& nl, const QPointF& near) -> std::optional<QPointF> {
            if (!el.isArc())
                return intersect(own.shiftedRight(offset), nl);
            const double r = el.WorkR + (el.ArcClockw ? -offset : offset);
            return intersectCircle(el.WorkCentre, r, nl, near);
        };
        const auto q1 = meet(0, l1, j.Point1), q2 = meet(0, l2, j.Point2);
        if (!q1 || !q2) {
            run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
            continue;
        }
        const double sz = distance(*q1, *q2);
        const int szR = int(Round(sz)), rad = int(Round(el.WorkR));
        // Offsets are measured from the profile face on the article's side: the far edge
        // on the right (side 1), the working line (outer edge) on the left (side 2). A
        // neighbour's side is the one facing the middle of the overlap.
        const QPointF middle = (j.Point1 + j.Point2) / 2;
        auto faceShift = [](const CalcElement& x, bool right, double size) {
            return right ? x.Width + size : -size;
        };
        for (const ConspecRow& r : rows) {
            if (r.MinSize > szR || r.MaxSize < szR || r.MinRadius > rad || r.MaxRadius < rad || r.Qty == 0)
                continue;
            const double ownShift = faceShift(el, side == 1, r.Size1);
            // An arched article's radius: inwards (towards the centre) on the right of a
            // clockwise arc.
            double radius = el.WorkR;
            if (el.isArc())
                radius += el.ArcClockw ? -ownShift : ownShift;
            double len = 0;
            if (r.Ratio != 0) {
                auto end = [&](const Line& nl, int n, int b, const QPointF& near) -> std::optional<QPointF> {
                    const double d = neighbourSize(run.catalogue, product.joints[b].ConNo, j.ConNo, r);
                    const bool right = rightDistance(nl, middle) >= 0;
                    return meet(ownShift, nl.shiftedRight(faceShift(product.elements[n], right, d)), near);
                };
                const auto p1 = end(l1, n1, b1, *q1), p2 = end(l2, n2, b2, *q2);
                if (!p1 || !p2) {
                    run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
                    return;
                }
                if (el.isArc()) {
                    // The shorter way round: the overlap may run against the arc.
                    len = std::min(arcLength(el.WorkCentre, radius, *p1, *p2, el.ArcClockw),
                                   arcLength(el.WorkCentre, radius, *p1, *p2, !el.ArcClockw));
                } else {
                    len = distance(*p1, *p2);
                }
                len *= r.Ratio;
            }
            double qty = r.Qty;
            if (len != 0 && r.prof.Unit == 1) {
                qty = std::floor(len * r.Qty);
                len = 0;
            }
            run.spec.AddSpecLine(r.Artikl, 0, 0, radius, qty, len, 0, 0, 0, 0, r.prof.Optim == 1, 0);
        }
    }
}

} // namespace

double cutAngle(const CalcProduct& product, const CalcJoint& j)
{
    double a = j.Angle;
    if (j.Biss && j.Code.headToTail() && j.ElemA >= 0 && j.ElemB >= 0) {
        const int ka = product.elements[j.ElemA].ElementType, kb = product.elements[j.ElemB].ElementType;
        if ((ka == etFrame && kb == etFrame) || (ka == etSash && kb == etSash))
            a /= 2;
    }
    return a;
}

double weldedDeduction(double size, double a, bool biss)
{
    if (a == 0)
        return size;
    return biss ? size * std::sin(45 * Deg) / std::sin(a * Deg) : size * std::sin(a * Deg);
}

void CalcConnections(CalcRun& run)
{
    CalcProduct& product = run.product;
    StageFlags flags{std::vector<bool>(product.elements.size(), true), std::vector<bool>(product.joints.size(), true)};
    for (int e = 0; e < int(product.elements.size()); ++e) {
        if (run.CalcFailed)
            return;
        const CalcElement& el = product.elements[e];
        if (el.isProfile() && !endPieces(run, flags, e))
            return;
        adjacency(run, flags, e, 1);
        const int k = el.ElementType;
        if (!run.CalcFailed && (k == etFrame || k == etImpost || k == etMullion))
            adjacency(run, flags, e, 2);
        run.step(30);
    }
}

} // namespace velaris::calc
