#include "calc/insert_stage.h"

#include "calc/calc_geometry.h"
#include "platform/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velaris::calc {

namespace {

constexpr double Deg = std::numbers::pi / 180;

bool isAreaArticle(const ArticleFlags& f) { return f.ElementType == etFill || f.ElementType == etMosquitoNet; }

std::vector<const CalcGlassPoint*> glassRun(const CalcProduct& product, int glassNo)
{
    std::vector<const CalcGlassPoint*> run;
    for (const CalcGlassPoint& g : product.glassPoints)
        if (g.GlassNo == glassNo)
            run.push_back(&g);
    return run;
}

QPointF cornerOf(const CalcGlassPoint& g) { return g.CornPoint.isNull() ? g.P : g.CornPoint; }

// One side an insert row is laid along.
struct InsertSide {
    double L = 0;
    double a = 0;
    double R = 0;
    bool clockwise = false;
};

void lengthRule(CalcRun& run, const CalcElement& el, const VklSpecRow& row, const InsertSide& s)
{
    const double rounded = double(Round(s.L));
    if (rounded < row.MinLen || rounded > row.MaxLen || s.a < row.MinAlp || s.a > row.MaxAlp)
        return;
    double len, radius = 0;
    if (s.R == 0) {
        len = (s.L - row.Size1) * row.Ratio;
    } else {
        radius = s.clockwise ? s.R - row.Size1 : s.R + row.Size1;
        if (radius == 0)
            return;
        len = (s.L * s.R / radius - row.Size1) * row.Ratio;
    }
    double qty = row.Qty;
    if (len != 0 && row.prof.Unit == 1) {
        qty = std::floor(len * qty);
        len = 0;
    }
    run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, radius, qty, len, 0, 0, 0, 0, row.prof.Optim == 1, 0);
}

// The outline a grid is laid over: the glass corners of a fill, else the piece's corners.
std::vector<QPointF> outlineOf(const CalcProduct& product, const CalcElement& el)
{
    std::vector<QPointF> poly;
    if (!el.isProfile() && el.GlassNo != 0)
        for (const CalcGlassPoint* g : glassRun(product, el.GlassNo))
            poly.push_back(cornerOf(*g));
    if (poly.size() < 3)
        poly = {el.Corner1, el.Corner2, el.Corner3, el.Corner4};
    return poly;
}

// Extent of the outline across lines running at `angle`: [lo, hi] along the normal.
std::pair<double, double> across(const std::vector<QPointF>& poly, double angle)
{
    const QPointF n(-std::sin(angle * Deg), std::cos(angle * Deg));
    double lo = 1e300, hi = -1e300;
    for (const QPointF& p : poly) {
        const double t = QPointF::dotProduct(p, n);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    return {lo, hi};
}

// Length of the line at `angle`, `offset` across from the outline's low edge, inside the outline.
double chordInside(const std::vector<QPointF>& poly, double angle, double offset)
{
    const QPointF d(std::cos(angle * Deg), std::sin(angle * Deg));
    const QPointF n(-d.y(), d.x());
    const double c = across(poly, angle).first + offset;
    std::vector<double> ts;
    for (size_t i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        const double fa = QPointF::dotProduct(a, n) - c, fb = QPointF::dotProduct(b, n) - c;
        if ((fa < 0) == (fb < 0) || fa == fb)
            continue;
        const QPointF p = a + (b - a) * (fa / (fa - fb));
        ts.push_back(QPointF::dotProduct(p, d));
    }
    std::sort(ts.begin(), ts.end());
    double len = 0;
    for (size_t i = 0; i + 1 < ts.size(); i += 2)
        len += ts[i + 1] - ts[i];
    return len;
}

// Grid line positions across a width: the first offset, then by the pitch, the last
// one moved to the far edge when it comes within the margin of it.
std::vector<double> positions(double w, double first, double pitch, double margin)
{
    std::vector<double> out;
    double pos = 0;
    for (int guard = 0; pos < w - GeomEps && guard < 10000; ++guard) {
        if (pos == 0 && first != 0)
            pos = first;
        else if (pitch > 0)
            pos += pitch;
        else
            pos = w;
        if (w - pos < margin - GeomEps || pos > w)
            pos = w;
        out.push_back(pos);
    }
    return out;
}

double firstOffset(double w, double pitch, double sideStp, int cntr, int minStp)
{
    if (cntr <= 0 || pitch <= 0)
        return sideStp;
    const double n = std::ceil((w - 2 * sideStp) / pitch);
    double first = pitch - (n * pitch - w) / 2;
    if (minStp == 0)
        first -= pitch / 2;
    return first;
}

struct GridValues {
    double angle1 = 0, pitch1 = 0, first1 = 0, margin1 = 0;
    double angle2 = 0, pitch2 = 0, first2 = 0, margin2 = 0;
};

// Pieces of the row's article along the grid lines inside the element's outline.
void gridPlacement(CalcRun& run, const CalcElement& el, const VklSpecRow& row, const GridValues& g)
{
    const std::vector<QPointF> poly = outlineOf(run.product, el);
    const bool area = isAreaArticle(row.prof);
    const bool counted = row.prof.Unit == 1;
    auto piece = [&](double angle, double offset) {
        double len = (chordInside(poly, angle, offset) - row.Size1) * row.Ratio;
        double qty = row.Qty;
        if (len <= 0)
            return;
        if (counted) {
            qty = std::floor(len * qty);
            len = 0;
        }
        run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, qty, len, 0, 0, 0, 0, row.prof.Optim > 0, 0);
    };
    auto family = [&](double angle, double pitch, double first, double margin) {
        const auto [lo, hi] = across(poly, angle);
        const double w = hi - lo;
        const std::vector<double> pos = positions(w, first, pitch, margin);
        for (size_t i = 0; i < pos.size(); ++i) {
            if (!area && std::abs(pos[i] - w) <= GeomEps)
                continue;
            if (row.OnlyEnd >= 1 && i != 0 && i + 1 != pos.size())
                continue;
            piece(angle, pos[i]);
        }
    };
    family(g.angle1, g.pitch1, g.first1, g.margin1);
    if (g.pitch2 != 0 && row.Off1 == 0 && !counted)
        family(g.angle2, g.pitch2, g.first2, g.margin2);
}

GridValues rowGrid(const CalcProduct& product, const CalcElement& el, const VklSpecRow& row)
{
    const std::vector<QPointF> poly = outlineOf(product, el);
    GridValues g;
    g.angle1 = row.Alp;
    g.pitch1 = row.Stp;
    const auto [lo1, hi1] = across(poly, row.Alp);
    g.first1 = firstOffset(hi1 - lo1, row.Stp, row.SideStp, row.Cntr, row.MinStp);
    g.margin1 = row.SideStp;
    if (row.Stp1 != 0) {
        g.angle2 = row.Alp1;
        g.pitch2 = row.Stp1;
        const auto [lo2, hi2] = across(poly, row.Alp1);
        g.first2 = firstOffset(hi2 - lo2, row.Stp1, row.SideStp1, row.Cntr1, row.MinStp);
        g.margin2 = row.SideStp1;
    }
    return g;
}

void expandRow(CalcRun& run, const CalcElement& el, const VklSpecRow& row)
{
    const CalcProduct& product = run.product;
    if (row.Stp != 0) {
        gridPlacement(run, el, row, rowGrid(product, el, row));
        return;
    }
    if (el.isProfile()) {
        lengthRule(run, el, row, InsertSide{pieceLength(el), double(Round(elemAngle(el))), el.WorkR, el.ArcClockw});
        return;
    }
    const bool area = isAreaArticle(row.prof);
    if (el.GlassNo != 0) {
        if (area) {
            const double sqr = row.Ratio * row.Ratio * glassArea(product, el.GlassNo);
            run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, row.Qty, 0, 0, 0, 0, el.GlassNo, true, sqr);
            return;
        }
        const auto pts = glassRun(product, el.GlassNo);
        for (size_t i = 0; i < pts.size(); ++i) {
            const CalcGlassPoint& a = *pts[i];
            const CalcGlassPoint& b = *pts[(i + 1) % pts.size()];
            if (a.R != 0)
                lengthRule(run, el, row, InsertSide{arcLength(a.CenPoint, a.R, a.P, b.P, a.Clockw), 0, a.R, a.Clockw});
            else
                lengthRule(run, el, row, InsertSide{distance(a.P, b.P), double(Round(dirAngle(a.P, b.P))), 0, false});
        }
        return;
    }
    if (area) {
        const double t = (distance(el.Corner1, el.Corner2) - row.Size1) * row.Ratio;
        const double u = (distance(el.Corner2, el.Corner3) - row.Size1) * row.Ratio;
        const double len = std::max(t, u), width = std::min(t, u);
        run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, row.Qty, len, width, 0, 0, 0, true, len * width);
        return;
    }
    const double h = distance(el.Corner1, el.Corner2), w = distance(el.Corner2, el.Corner3);
    for (const auto& [len, angle] : {std::pair{h, 90.0}, {h, 270.0}, {w, 0.0}, {w, 180.0}})
        lengthRule(run, el, row, InsertSide{len, angle, 0, false});
}

} // namespace

double glassArea(const CalcProduct& product, int glassNo)
{
    const auto pts = glassRun(product, glassNo);
    if (pts.size() < 3)
        return 0;
    // Twice the signed area of the closed outline: straight edges by the shoelace
    // term, arcs by their chord term about the centre plus r² times the sweep.
    double twice = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const CalcGlassPoint& g = *pts[i];
        const QPointF a = cornerOf(g), b = cornerOf(*pts[(i + 1) % pts.size()]);
        const double r = g.R1 != 0 ? g.R1 : g.R;
        if (r == 0) {
            twice += a.x() * b.y() - b.x() * a.y();
            continue;
        }
        const QPointF c = g.CenPoint;
        const double sweep = arcLength(c, 1, a, b, g.Clockw) * (g.Clockw ? -1 : 1);
        twice += c.x() * (b.y() - a.y()) - c.y() * (b.x() - a.x()) + r * r * sweep;
    }
    return std::abs(twice) / 2;
}

void CalcInserts(CalcRun& run)
{
    CalcProduct& product = run.product;
    std::vector<bool> done(product.elements.size(), false);
    for (const CalcInsert& choice : product.inserts) {
        if (run.CalcFailed)
            return;
        if (choice.Elem < 0 || done[choice.Elem] || choice.VklNo <= 0)
            continue;
        std::vector<int> sharing;
        for (const CalcInsert& other : product.inserts)
            if (other.Elem >= 0 && !done[other.Elem] && other.VklNo == choice.VklNo &&
                std::find(sharing.begin(), sharing.end(), other.Elem) == sharing.end())
                sharing.push_back(other.Elem);
        for (const VklSpecRow& row : run.catalogue.vklSpec(choice.VklNo))
            for (int e : sharing)
                expandRow(run, product.elements[e], row);
        for (int e : sharing) {
            done[e] = true;
            run.step(10);
        }
    }
}

void CalcGlazingBars(CalcRun& run)
{
    CalcProduct& product = run.product;
    for (const CalcGlazingBar& bar : product.glazingBars) {
        if (run.CalcFailed || bar.Fill < 0)
            return;
        const auto& types = run.catalogue.vkladka(bar.Artikl);
        if (types.empty())
            return;
        const CalcElement& fill = product.elements[bar.Fill];
        const std::vector<QPointF> poly = outlineOf(product, fill);
        for (const VklSpecRow& row : run.catalogue.vklSpec(types.front().VklNo)) {
            GridValues g;
            g.angle1 = row.Alp + bar.Rotation + 90;
            g.angle2 = row.Alp1 + bar.Rotation;
            const auto [lo1, hi1] = across(poly, g.angle1);
            const auto [lo2, hi2] = across(poly, g.angle2);
            const double w1 = hi1 - lo1, w2 = hi2 - lo2;
            auto pitchOf = [](double step, double cells, double w) {
                if (step > 0)
                    return step;
                return cells > 0 ? w / cells : 0.0;
            };
            auto marginOf = [](double w, double pitch, int align, int zeroBit, int centreBit) {
                if (pitch <= 0 || (align & zeroBit))
                    return 0.0;
                double m = w - std::floor((w + 0.5) / pitch) * pitch;
                if (align & centreBit)
                    m /= 2;
                return std::abs(m) <= GeomEps ? 0.0 : m;
            };
            g.pitch1 = pitchOf(bar.X1, bar.X2, w1);
            g.pitch2 = row.Off1 == 2 ? 0 : pitchOf(bar.Y1, bar.Y2, w2);
            g.first1 = g.margin1 = marginOf(w1, g.pitch1, bar.Align, 0x01, 0x04);
            g.first2 = g.margin2 = marginOf(w2, g.pitch2, bar.Align, 0x08, 0x20);
            if (g.pitch1 > 0 || g.pitch2 > 0)
                gridPlacement(run, fill, row, g);
        }
    }
}

} // namespace velaris::calc
