/*
 * Expands chosen inserts and glazing bars into specification lines. CalcInserts gathers the
 * elements sharing an insert type and hands each row to expandRow, which picks a grid, a profile's
 * length, a glass or the edges of a plain fill. Work along single sides meets in lengthRule, which
 * applies the row's limits and computes the cut length. CalcGlazingBars derives its own grid
 * values and joins the pitched rows in gridPlacement.
 */
#include "calc/insert_stage.h"

#include "construction/geometry.h"
#include "calc/grid_placement.h"
#include "platform/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace velaris::calc {

namespace {

// One side an insert row is laid along.
struct InsertSide {
    // Length along the side; for an arc, measured at radius R.
    double L = 0;
    double a = 0;
    // Zero marks a straight side and selects the plain length formula.
    double R = 0;
    bool clockwise = false;
};

void lengthRule(CalcRun& run, const TElement& el, const catalogue::VklSpecRow& row, const InsertSide& s)
{
    const double rounded = double(Round(s.L));
    // The limits are inclusive and see the side's rounded length before Size1 and Ratio apply: a
    // side of 1000.4 passes a MaxLen of 1000.
    if (rounded < row.MinLen || rounded > row.MaxLen || s.a < row.MinAlp || s.a > row.MaxAlp)
        return;
    double len, radius = 0;
    if (s.R == 0) {
        len = (s.L - row.Size1) * row.Ratio;
    } else {
        // Size1 shifts the radius and is also taken off the scaled length. A clockwise arc with L
        // 1000, R 500, Size1 10 and Ratio 1 gets radius 490 and length 1000 · 490 / 500 - 10 =
        // 970.
        radius = s.clockwise ? s.R - row.Size1 : s.R + row.Size1;
        if (radius == 0)
            return;
        // The insert runs over the side's angle at its own radius: the arc scales by R' / R.
        len = (s.L * radius / s.R - row.Size1) * row.Ratio;
    }
    double qty = row.Qty;
    const catalogue::TypeProfRow& article = run.catalogue.articleOf(row.Artikl);
    // For Unit 1, Qty is a rate per length and the line carries a whole count without a length:
    // 970 at 0.005 gives 4.85, so 4 pieces.
    if (len != 0 && article.Unit == 1) {
        qty = std::floor(len * qty);
        len = 0;
    }
    run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, radius, qty, len, 0, 0, 0, 0, article.Optim == 1, 0);
}

GridValues rowGrid(const TIzdData& izd, const TElement& el, const catalogue::VklSpecRow& row)
{
    const std::vector<QPointF> poly = gridOutline(izd, el);
    GridValues g;
    g.angle1 = row.Alp;
    g.pitch1 = row.Stp;
    // With Cntr above 0 the lines are centred: width 1000, pitch 300 and SideStp 50 give 350, or
    // 200 when MinStp is 0, which puts lines at 200, 500 and 800.
    g.first1 = firstOffset(widthAcross(poly, row.Alp), row.Stp, row.SideStp, row.Cntr, row.MinStp);
    g.margin1 = row.SideStp;
    // Without Stp1 the second pitch stays 0, and that family's only position is its far edge,
    // where it cuts nothing.
    if (row.Stp1 != 0) {
        g.angle2 = row.Alp1;
        g.pitch2 = row.Stp1;
        g.first2 = firstOffset(widthAcross(poly, row.Alp1), row.Stp1, row.SideStp1, row.Cntr1, row.MinStp);
        g.margin2 = row.SideStp1;
    } else {
        g.angle2 = row.Alp - 90; // a single band across the lines
    }
    return g;
}

void expandRow(CalcRun& run, const TElement& el, const catalogue::VklSpecRow& row)
{
    const TIzdData& izd = run.product.izd;
    // A pitch takes precedence over the element's kind, so the branches below see only rows
    // without one.
    if (row.Stp != 0) {
        gridPlacement(run, el, row, rowGrid(izd, el, row));
        return;
    }
    if (IsProfile(el)) {
        lengthRule(run, el, row, InsertSide{PieceLength(el), double(Round(ElemAngle(el))), el.WorkR, el.ArcClockw});
        return;
    }
    const bool area = run.catalogue.articleOf(row.Artikl).isAreaArticle();
    if (el.GlassNo != 0) {
        if (area) {
            // Ratio scales both directions, so the area takes its square: a ratio of 1.1 turns 2.0
            // into 2.42.
            const double sqr = row.Ratio * row.Ratio * glassArea(izd, el.GlassNo);
            run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, row.Qty, 0, 0, 0, 0, el.GlassNo, true, sqr);
            return;
        }
        const auto pts = GlassRun(izd, el.GlassNo);
        for (size_t i = 0; i < pts.size(); ++i) {
            const TGlassPoint& a = *pts[i];
            const TGlassPoint& b = *pts[(i + 1) % pts.size()];
            // A point's radius describes the edge that starts at it. Arcs are passed with angle 0,
            // so the row's angle range must include 0 for them.
            if (a.R != 0)
                lengthRule(run, el, row, InsertSide{ArcLength(a.CenPoint, a.R, a.P, b.P, a.Clockw), 0, a.R, a.Clockw});
            else
                lengthRule(run, el, row, InsertSide{Distance(a.P, b.P), double(Round(DirAngle(a.P, b.P))), 0, false});
        }
        return;
    }
    if (area) {
        const double t = (Distance(el.Corner1, el.Corner2) - row.Size1) * row.Ratio;
        const double u = (Distance(el.Corner2, el.Corner3) - row.Size1) * row.Ratio;
        // The longer dimension becomes the length whichever way the fill stands.
        const double len = std::max(t, u), width = std::min(t, u);
        run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, row.Qty, len, width, 0, 0, 0, true, len * width);
        return;
    }
    const double h = Distance(el.Corner1, el.Corner2), w = Distance(el.Corner2, el.Corner3);
    // Each edge gets its own direction, which lets the angle limits pick sides: a range of 0 to 90
    // keeps one h edge and one w edge.
    for (const auto& [len, angle] : {std::pair{h, 90.0}, {h, 270.0}, {w, 0.0}, {w, 180.0}})
        lengthRule(run, el, row, InsertSide{len, angle, 0, false});
}

} // namespace

double glassArea(const TIzdData& izd, int glassNo)
{
    const auto pts = GlassRun(izd, glassNo);
    if (pts.empty())
        return 0;
    // A round glass: one arc all the way round from its only point.
    if (pts.size() == 1) {
        // R1 takes precedence over R wherever it is set, here and for the arcs below.
        const double r = pts[0]->R1 != 0 ? pts[0]->R1 : pts[0]->R;
        return std::numbers::pi * r * r;
    }
    // Twice the signed area of the closed outline: straight edges by the shoelace
    // term, arcs by their chord term about the centre plus r² times the sweep.
    double twice = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const TGlassPoint& g = *pts[i];
        const TRealPoint a = GlassCorner(g), b = GlassCorner(*pts[(i + 1) % pts.size()]);
        const double r = g.R1 != 0 ? g.R1 : g.R;
        if (r == 0) {
            twice += a.X * b.Y - b.X * a.Y;
            continue;
        }
        const TRealPoint c = g.CenPoint;
        // With radius 1 the arc length is the sweep in radians, negated for clockwise arcs. A
        // positive quarter sweep at radius 100 about the origin adds 15708, which the final
        // halving makes 7854.
        const double sweep = ArcLength(c, 1, a, b, g.Clockw) * (g.Clockw ? -1 : 1);
        twice += c.X * (b.Y - a.Y) - c.Y * (b.X - a.X) + r * r * sweep;
    }
    // The absolute value makes the result independent of the direction in which the outline runs.
    return std::abs(twice) / 2;
}

void CalcInserts(CalcRun& run)
{
    std::set<const TElement*> done;
    for (const InsertChoice& choice : run.product.inserts) {
        if (run.CalcFailed)
            return;
        if (!choice.Elem || done.count(choice.Elem) || choice.VklNo <= 0)
            continue;
        // Gathers the elements not yet done that have this insert type, each once. Rows form the
        // outer loop below, so one row's lines for the whole group follow each other.
        std::vector<const TElement*> sharing;
        for (const InsertChoice& other : run.product.inserts)
            if (other.Elem && !done.count(other.Elem) && other.VklNo == choice.VklNo &&
                std::find(sharing.begin(), sharing.end(), other.Elem) == sharing.end())
                sharing.push_back(other.Elem);
        for (const catalogue::VklSpecRow& row : run.catalogue.vklSpec(choice.VklNo))
            for (const TElement* e : sharing)
                expandRow(run, *e, row);
        for (const TElement* e : sharing) {
            done.insert(e);
            run.step(10);
        }
    }
}

void CalcGlazingBars(CalcRun& run)
{
    const TIzdData& izd = run.product.izd;
    for (const TGlazingBar& bar : izd.GlazingBars) {
        if (run.CalcFailed || !bar.Fill || izd.Elements.indexOf(bar.Fill) < 0)
            return;
        const auto& types = run.catalogue.vkladka(bar.Artikl);
        if (types.empty())
            return;
        const TElement& fill = *bar.Fill;
        const std::vector<QPointF> poly = gridOutline(izd, fill);
        for (const catalogue::VklSpecRow& row : run.catalogue.vklSpec(types.front().VklNo)) {
            GridValues g;
            g.angle1 = row.Alp + bar.Rotation + 90;
            g.angle2 = row.Alp1 + bar.Rotation;
            const double w1 = widthAcross(poly, g.angle1), w2 = widthAcross(poly, g.angle2);
            // A positive step wins; otherwise the width is split into cells, so 1000 in 4 cells
            // gives 250. With neither, the pitch is 0.
            auto pitchOf = [](double step, double cells, double w) {
                if (step > 0)
                    return step;
                return cells > 0 ? w / cells : 0.0;
            };
            auto marginOf = [](double w, double pitch, int align, int zeroBit, int centreBit) {
                if (pitch <= 0 || (align & zeroBit))
                    return 0.0;
                // What remains after whole pitches: width 1000 at pitch 300 leaves 100, or 50 at
                // either end with the centre bit. The 0.5 lets a width just short of a whole
                // number of pitches still count the last one.
                double m = w - std::floor((w + 0.5) / pitch) * pitch;
                if (align & centreBit)
                    m /= 2;
                return std::abs(m) <= GeomEps ? 0.0 : m;
            };
            g.pitch1 = pitchOf(bar.X1, bar.X2, w1);
            // Off1 of 2 drops the second direction, so the first family's lines run uncut.
            g.pitch2 = row.Off1 == 2 ? 0 : pitchOf(bar.Y1, bar.Y2, w2);
            g.first1 = g.margin1 = marginOf(w1, g.pitch1, bar.Align, 0x01, 0x04);
            g.first2 = g.margin2 = marginOf(w2, g.pitch2, bar.Align, 0x08, 0x20);
            if (g.pitch1 > 0 || g.pitch2 > 0)
                gridPlacement(run, fill, row, g);
        }
    }
}

} // namespace velaris::calc
