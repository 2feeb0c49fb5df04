/*
 * Adds the articles that connections require to the specification. CalcConnections walks the
 * product's elements; for profiles it lays the articles that run between the two end joints and
 * those counted per joint, then for all elements the articles along overlapping sides. Equal
 * pieces and equal joints are handled together on first meeting and recorded in StageFlags, which
 * the later steps consult so that nothing is added twice. Sizes, angles and radii choose the
 * catalogue rows, and a geometric failure is reported through the run and ends the stage.
 */
#include "calc/connection_stage.h"

#include "construction/editing_geometry.h"
#include "construction/geometry.h"
#include "platform/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>

namespace velaris::calc {

namespace {

constexpr double Deg = std::numbers::pi / 180;

// The pieces and joints whose articles are still to be added.
struct StageFlags {
    // Pieces and joints are recognised by address, so the code has to pass references to the
    // product's own objects; a copied joint would count as still pending.
    std::set<const TElement*> piecesDone;
    std::set<const TJoint*> jointsDone;

    bool piecePending(const TElement& e) const { return !piecesDone.count(&e); }
    bool jointPending(const TJoint& j) const { return !jointsDone.count(&j); }
};

// Adds the articles counted per joint, those with Ratio 0, once for all pending joints alike in
// connection and angle. Four equal corners with a Qty of 2 give a single line of 8.
void jointItems(CalcRun& run, StageFlags& flags, const TJoint& j)
{
    // Flagged before the loop because `count` already includes this joint; otherwise the loop
    // would count it a second time.
    flags.jointsDone.insert(&j);
    int count = 1;
    for (const TJoint& k : run.product.izd.Joints) {
        if (!flags.jointPending(k) || IsOverlapCode(k.Code))
            continue;
        if (k.ConNo == j.ConNo && k.Angle == j.Angle) {
            ++count;
            flags.jointsDone.insert(&k);
        }
    }
    const int alp = int(Round(j.Angle));
    for (const catalogue::ConspecRow& r : run.catalogue.conspec(j.ConNo)) {
        // Rows with a Ratio are cut to length and belong to endPieces. The angle limits are
        // inclusive and are compared with the rounded angle, so 89.6 fits a row limited to 90.
        if (r.Ratio != 0 || r.MinAlpha > alp || r.MaxAlpha < alp || r.Qty == 0)
            continue;
        const catalogue::TypeProfRow& article = run.catalogue.articleOf(r.Artikl);
        run.spec.AddSpecLine(r.Artikl, 0, 0, 0, r.Qty * count, article.Unit == 1 ? 0 : r.Size1, 0, 0, 0, 0,
                             article.Optim == 1, 0);
    }
}

// The ends may match straight or crosswise, so a piece drawn in the opposite direction still
// counts as equal.
bool sameEnds(const TJoint& a1, const TJoint& a2, const TJoint& b1, const TJoint& b2)
{
    auto same = [](const TJoint& x, const TJoint& y) { return x.ConNo == y.ConNo && x.Angle == y.Angle; };
    return (same(a1, b1) && same(a2, b2)) || (same(a1, b2) && same(a2, b1));
}

// Returns false when the run failed.
bool endPieces(CalcRun& run, StageFlags& flags, size_t at)
{
    const ProductView& product = run.product;
    const TElement& el = *product.elements[at];
    const TJoint* j1 = product.endJoint(el, 1);
    const TJoint* j2 = product.endJoint(el, 2);
    if (!j1 || !j2) {
        run.fail(QStringLiteral("Ошибка в концевых соединениях"));
        return false;
    }
    // A piece already covered as the twin of an earlier one skips this part, but its end joints
    // are still looked at below, as they may differ from those handled so far.
    if (flags.piecePending(el)) {
        const double L = PieceLength(el);
        const TJoint& J1 = *j1;
        const TJoint& J2 = *j2;
        const int alp1 = int(Round(J1.Angle)), alp2 = int(Round(J2.Angle));
        std::vector<const TElement*> twins;
        // Searching from the next element on is enough, because earlier pieces have had their own
        // turn. Length and radius must be exactly equal, as there is no tolerance here.
        for (size_t t = at + 1; t < product.elements.size(); ++t) {
            const TElement& o = *product.elements[t];
            if (!flags.piecePending(o) || !IsProfile(o) || o.WorkR != el.WorkR || PieceLength(o) != L)
                continue;
            const TJoint* t1 = product.endJoint(o, 1);
            const TJoint* t2 = product.endJoint(o, 2);
            if (t1 && t2 && sameEnds(J1, J2, *t1, *t2))
                twins.push_back(&o);
        }
        const double a1 = cutAngle(J1), a2 = cutAngle(J2);
        for (const catalogue::ConspecRow& c : run.catalogue.conspec(J1.ConNo)) {
            if (c.MinAlpha > alp1 || c.MaxAlpha < alp1)
                continue;
            // An article is laid along the piece when the connections at both ends list it, each
            // for its own angle. If both rows have Ratio 0 it is an article per joint, left to
            // jointItems.
            for (const catalogue::ConspecRow& c1 : run.catalogue.conspec(J2.ConNo)) {
                if (c1.Artikl != c.Artikl || c1.MinAlpha > alp2 || c1.MaxAlpha < alp2)
                    continue;
                if (c.Ratio == 0 && c1.Ratio == 0)
                    continue;
                double s1 = c.Size1, s2 = c1.Size1;
                if (c.Svarka == 1 && a1 != 0)
                    s1 = weldedDeduction(s1, a1, J1.Biss);
                if (c1.Svarka == 1 && a2 != 0)
                    s2 = weldedDeduction(s2, a2, J2.Biss);
                // Each end takes off its own deduction: a piece of 1200 with 5 at both ends and
                // Ratio 1 gives 1190.
                double len = (L - s1 - s2) * std::max(c.Ratio, c1.Ratio);
                double qty = std::max(c.Qty, c1.Qty);
                const catalogue::TypeProfRow& article = run.catalogue.articleOf(c.Artikl);
                // For articles of Unit 1 the length is turned into a whole number, rounded down: a
                // Qty of 0.01 over 1190 is 11.9 and becomes 11, with no length left on the line.
                if (len != 0 && article.Unit == 1) {
                    qty = std::floor(qty * len);
                    len = 0;
                }
                const bool detailed = article.Optim == 1;
                auto add = [&](const TElement& x) {
                    run.spec.AddSpecLine(c.Artikl, x.ElNo, x.ConstNo, detailed ? x.WorkR : 0, qty, len, 0, a1, a2, 0,
                                         detailed, 0);
                };
                // Twins get lines of their own, so each line carries the ElNo and ConstNo of its
                // piece.
                add(el);
                if (qty != 0)
                    for (const TElement* t : twins)
                        add(*t);
            }
        }
        flags.piecesDone.insert(&el);
        flags.piecesDone.insert(twins.begin(), twins.end());
    }
    if (flags.jointPending(*j1))
        jointItems(run, flags, *j1);
    // Tested after the first joint has been handled, because that call may already have counted
    // this one as equal.
    if (flags.jointPending(*j2))
        jointItems(run, flags, *j2);
    return true;
}

// The joint bounding an overlap of e at point p: e's own end joint there, else a
// point joint of e met at p (the nearest one along e's line).
const TJoint* boundingJoint(const ProductView& product, const TElement& e, TRealPoint p)
{
    if (SamePoint(p, e.P1))
        return product.endJoint(e, 1);
    if (SamePoint(p, e.P2))
        return product.endJoint(e, 2);
    const TJoint* best = nullptr;
    double bestDistance = 0;
    for (const TJoint& j : product.izd.Joints) {
        if (IsOverlapCode(j.Code) || (j.ElemA != &e && j.ElemB != &e))
            continue;
        const double d = Distance(j.Point1, p);
        if (!best || d < bestDistance) {
            best = &j;
            bestDistance = d;
        }
    }
    // The nearest joint counts only within the element's width, or within 1 for very narrow ones.
    // For a width of 70 a joint 60 away is accepted, while one 80 away gives null, which adjacency
    // reports as a failure.
    return best && bestDistance <= std::max(e.Width, 1.0) ? best : nullptr;
}

// The deduction for an article where it meets a neighbour: the Size1 that the bounding connection
// gives for the same article, or the row's own if that connection does not list it.
double neighbourSize(catalogue::CalcCatalogue& catalogue, int boundingConNo, int ownConNo,
                     const catalogue::ConspecRow& row)
{
    if (boundingConNo == ownConNo)
        return row.Size1;
    for (const catalogue::ConspecRow& r : catalogue.conspec(boundingConNo))
        if (r.Artikl == row.Artikl)
            return r.Size1;
    return row.Size1;
}

// The outer side of a frame has no neighbours to cut against, so the length comes straight from
// the overlap, and equal overlaps are joined into one line with a multiplied quantity.
void frameSide(CalcRun& run, StageFlags& flags, const TElement& el, const TJoint& j)
{
    const double span = Distance(j.Point1, j.Point2);
    const double workR = j.ElemA ? j.ElemA->WorkR : 0;
    int count = 1;
    for (const TJoint& o : run.product.izd.Joints) {
        if (!flags.jointPending(o) || !IsOverlapCode(o.Code) || o.ConNo != j.ConNo)
            continue;
        if ((o.ElemA ? o.ElemA->WorkR : 0) == workR && Distance(o.Point1, o.Point2) == span) {
            ++count;
            flags.jointsDone.insert(&o);
        }
    }
    const int sz = int(Round(span));
    const int rad = int(Round(el.WorkR));
    for (const catalogue::ConspecRow& r : run.catalogue.conspec(j.ConNo)) {
        if (r.MinSize > sz || r.MaxSize < sz || r.MinRadius > rad || r.MaxRadius < rad)
            continue;
        // Size1 is taken off at both ends: a span of 1000 with Size1 10 and Ratio 1 gives 980.
        double len = (span - 2 * r.Size1) * r.Ratio;
        double qty = r.Qty;
        const catalogue::TypeProfRow& article = run.catalogue.articleOf(r.Artikl);
        if (len != 0 && article.Unit == 1) {
            qty = std::floor(len * qty);
            len = 0;
        }
        run.spec.AddSpecLine(r.Artikl, 0, 0, el.WorkR, qty * count, len, 0, 0, 0, 0, article.Optim > 0, 0);
    }
}

void adjacency(CalcRun& run, StageFlags& flags, const TElement& el, int side)
{
    const ProductView& product = run.product;
    for (const TJoint* jp : product.overlapJoints(el, side)) {
        // The failures below that use `continue` end here on the next round.
        if (run.CalcFailed)
            return;
        const TJoint& j = *jp;
        if (!flags.jointPending(j))
            continue;
        // Set before the geometry is examined, so that an overlap joining two elements is not laid
        // again from the other one.
        flags.jointsDone.insert(&j);
        if (side == 2 && el.ElementType == etFrame) {
            frameSide(run, flags, el, j);
            continue;
        }
        const auto& rows = run.catalogue.conspec(j.ConNo);
        if (rows.empty())
            continue; // nothing to lay along this side, whatever its geometry
        // A ring (one circular bar joined to itself) overlapped all the way round: no
        // neighbour bounds the overlap, and its articles run the whole circle.
        const bool ring = el.R != 0 && SamePoint(el.P1, el.P2) && SamePoint(j.Point1, j.Point2);
        const TJoint* b1 = ring ? nullptr : boundingJoint(product, el, j.Point1);
        const TJoint* b2 = ring ? nullptr : boundingJoint(product, el, j.Point2);
        const TElement* n1 = b1 ? OtherOf(*b1, el) : nullptr;
        const TElement* n2 = b2 ? OtherOf(*b2, el) : nullptr;
        if (!ring && (!n1 || !n2)) {
            run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
            continue;
        }
        std::optional<TRealPoint> q1 = j.Point1, q2 = j.Point2;
        if (!ring) {
            // The true ends of the overlap are where the unshifted lines of the element and its
            // neighbours cross, near the recorded points. Their distance is the size that the
            // catalogue limits are checked against.
            q1 = MeetNear(el, 0, *n1, 0, j.Point1);
            q2 = MeetNear(el, 0, *n2, 0, j.Point2);
        }
        if (!q1 || !q2) {
            run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
            continue;
        }
        const double sz = ring ? PieceLength(el) : Distance(*q1, *q2);
        const int szR = int(Round(sz)), rad = int(Round(el.WorkR));
        // Offsets are measured from the profile face on the article's side: the far edge
        // on the right (side 1), the working line (outer edge) on the left (side 2). A
        // neighbour's side is the one facing the middle of the overlap.
        const TRealPoint middle{(j.Point1.X + j.Point2.X) / 2, (j.Point1.Y + j.Point2.Y) / 2};
        // For a profile 70 wide and a Size1 of 5 the shift is 75 on the right and -5 on the left,
        // that is, 5 beyond the face on either side.
        auto faceShift = [](const TElement& x, bool right, double size) { return right ? x.Width + size : -size; };
        for (const catalogue::ConspecRow& r : rows) {
            if (r.MinSize > szR || r.MaxSize < szR || r.MinRadius > rad || r.MaxRadius < rad || r.Qty == 0)
                continue;
            const double ownShift = faceShift(el, side == 1, r.Size1);
            // An arched article's radius: inwards (towards the centre) on the right of a
            // clockwise arc.
            double radius = el.WorkR;
            // On a clockwise arc of radius 500 a shift of 75 to the right leads inwards and gives
            // 425; on a counter-clockwise arc it gives 575.
            if (el.R != 0)
                radius += el.ArcClockw ? -ownShift : ownShift;
            double len = 0;
            if (r.Ratio != 0 && ring) {
                len = 2 * std::numbers::pi * radius * r.Ratio;
            } else if (r.Ratio != 0) {
                auto end = [&](const TElement& n, const TJoint& b, TRealPoint near) {
                    // Each end is cut at the neighbour's face moved by the neighbour's own
                    // deduction, so the two ends can be shortened differently.
                    const double d = neighbourSize(run.catalogue, b.ConNo, j.ConNo, r);
                    const bool right = editing::RightDistance(n.Corner1, n.Corner2, middle) >= 0;
                    // An arched neighbour bounds the article on its arc, not on its chord.
                    return MeetNear(el, ownShift, n, faceShift(n, right, d), near);
                };
                const auto p1 = end(*n1, *b1, *q1), p2 = end(*n2, *b2, *q2);
                if (!p1 || !p2) {
                    run.fail(QStringLiteral("Ошибка в прилегающих соединениях"));
                    return;
                }
                if (el.R != 0) {
                    // The shorter way round: the overlap may run against the arc.
                    len = std::min(ArcLength(el.WorkCentre, radius, *p1, *p2, el.ArcClockw),
                                   ArcLength(el.WorkCentre, radius, *p1, *p2, !el.ArcClockw));
                } else {
                    len = Distance(*p1, *p2);
                }
                len *= r.Ratio;
            }
            // Rows with Ratio 0 arrive with length 0, skip the conversion below and are added with
            // their plain Qty.
            double qty = r.Qty;
            const catalogue::TypeProfRow& article = run.catalogue.articleOf(r.Artikl);
            if (len != 0 && article.Unit == 1) {
                qty = std::floor(len * r.Qty);
                len = 0;
            }
            run.spec.AddSpecLine(r.Artikl, 0, 0, radius, qty, len, 0, 0, 0, 0, article.Optim == 1, 0);
        }
    }
}

} // namespace

// A bisected corner between two frame or two sash profiles is shared equally, so a joint of 90
// gives a cut of 45 on each piece. Other joints keep their full angle.
double cutAngle(const TJoint& j)
{
    double a = j.Angle;
    if (j.Biss && j.Code.headToTail() && j.ElemA && j.ElemB) {
        const int ka = j.ElemA->ElementType, kb = j.ElemB->ElementType;
        if ((ka == etFrame && kb == etFrame) || (ka == etSash && kb == etSash))
            a /= 2;
    }
    return a;
}

double weldedDeduction(double size, double a, bool biss)
{
    // Keeps the division below away from the sine of 0. With a size of 3, a bisected cut of 45
    // leaves 3 and one of 30 gives about 4.24; a cut that is not bisected gives 3 at 90 and 1.5 at
    // 30.
    if (a == 0)
        return size;
    return biss ? size * std::sin(45 * Deg) / std::sin(a * Deg) : size * std::sin(a * Deg);
}

void CalcConnections(CalcRun& run)
{
    const ProductView& product = run.product;
    StageFlags flags;
    // Goes by index because endPieces looks for twins among the elements that follow.
    for (size_t at = 0; at < product.elements.size(); ++at) {
        if (run.CalcFailed)
            return;
        const TElement& el = *product.elements[at];
        if (IsProfile(el) && !endPieces(run, flags, at))
            return;
        adjacency(run, flags, el, 1);
        const int k = el.ElementType;
        if (!run.CalcFailed && (k == etFrame || k == etImpost || k == etMullion))
            adjacency(run, flags, el, 2);
        // The share of 30 per element that progressMaximum allows for this stage within its 41.
        run.step(30);
    }
}

} // namespace velaris::calc
