#include "calc/grid_placement.h"

#include "construction/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velaris::calc {

namespace {

constexpr double Deg = std::numbers::pi / 180;
constexpr double Far = 1e12;

QPointF dirOf(double angle) { return {std::cos(angle * Deg), std::sin(angle * Deg)}; }
QPointF normalOf(double angle) { return {-std::sin(angle * Deg), std::cos(angle * Deg)}; }
double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }

// Extent of the outline along the normal of lines at `angle`: [lo, hi].
std::pair<double, double> across(const std::vector<QPointF>& poly, double angle)
{
    const QPointF n = normalOf(angle);
    double lo = Far, hi = -Far;
    for (const QPointF& p : poly) {
        const double t = QPointF::dotProduct(p, n);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    return {lo, hi};
}

// One grid line: the points base + t·d, `offset` across from the outline's low edge.
struct GridLine {
    QPointF base, d, n;
};

GridLine gridLine(const std::vector<QPointF>& poly, double angle, double offset)
{
    const QPointF n = normalOf(angle);
    return {n * (across(poly, angle).first + offset), dirOf(angle), n};
}

// Stretches of the line inside the outline as [from, to] along it; each end moved out
// to the long point of a strip `strip` wide, which a slanted side cuts obliquely.
std::vector<std::pair<double, double>> inside(const std::vector<QPointF>& poly, const GridLine& l, double strip)
{
    struct Meet {
        double t, reach;
    };
    std::vector<Meet> meets;
    const double c = QPointF::dotProduct(l.base, l.n);
    for (size_t i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        const double fa = QPointF::dotProduct(a, l.n) - c, fb = QPointF::dotProduct(b, l.n) - c;
        if ((fa < 0) == (fb < 0) || fa == fb)
            continue;
        const QPointF e = b - a;
        const QPointF p = a + e * (fa / (fa - fb));
        meets.push_back({QPointF::dotProduct(p, l.d), strip / 2 * std::abs(cross(l.n, e) / cross(l.d, e))});
    }
    std::sort(meets.begin(), meets.end(), [](const Meet& x, const Meet& y) { return x.t < y.t; });
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i + 1 < meets.size(); i += 2)
        out.push_back({meets[i].t - meets[i].reach, meets[i + 1].t + meets[i + 1].reach});
    return out;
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

// One family of grid lines: its angle, width across, line positions and strip width.
struct Family {
    double angle = 0;
    double w = 0;
    std::vector<double> pos;
    double strip = 0;

    bool atFarEdge(double p) const { return std::abs(p - w) <= GeomEps; }
};

Family family(const std::vector<QPointF>& poly, double angle, double pitch, double first, double margin, double strip)
{
    Family f{angle, widthAcross(poly, angle), {}, strip};
    f.pos = pitch != 0 ? positions(f.w, first, pitch, margin) : std::vector<double>{f.w};
    return f;
}

// Where the lines of `other` cross `line`: the stretch each one takes out of it, in order
// along the line (half the crossing strip each side; nothing where it carries no bar).
std::vector<std::pair<double, double>> cutsOn(const std::vector<QPointF>& poly, const GridLine& line,
                                              const Family& other, bool otherHasBars)
{
    std::vector<std::pair<double, double>> cuts;
    for (double q : other.pos) {
        if (other.atFarEdge(q))
            continue;
        const GridLine o = gridLine(poly, other.angle, q);
        const double slope = QPointF::dotProduct(line.d, o.n);
        if (std::abs(slope) < 1e-9)
            continue;
        const double t = (QPointF::dotProduct(o.base, o.n) - QPointF::dotProduct(line.base, o.n)) / slope;
        const double half = otherHasBars ? other.strip / 2 / std::abs(slope) : 0;
        cuts.push_back({t - half, t + half});
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

} // namespace

std::vector<QPointF> gridOutline(const TIzdData& izd, const TElement& el)
{
    auto qt = [](TRealPoint p) { return QPointF(p.X, p.Y); };
    std::vector<QPointF> poly;
    if (!IsProfile(el) && el.GlassNo != 0)
        for (const TGlassPoint* g : GlassRun(izd, el.GlassNo))
            poly.push_back(qt(GlassCorner(*g)));
    if (poly.size() < 3)
        poly = {qt(el.Corner1), qt(el.Corner2), qt(el.Corner3), qt(el.Corner4)};
    return poly;
}

double widthAcross(const std::vector<QPointF>& poly, double angle)
{
    const auto [lo, hi] = across(poly, angle);
    return hi - lo;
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

void gridPlacement(CalcRun& run, const TElement& el, const catalogue::VklSpecRow& row, const GridValues& g)
{
    const std::vector<QPointF> poly = gridOutline(run.product.izd, el);
    const catalogue::TypeProfRow& article = run.catalogue.articleOf(row.Artikl);
    const bool area = article.isAreaArticle();
    const bool counted = article.Unit == 1;
    const bool crossPieces = g.pitch2 != 0 && row.Off1 == 0 && !counted;
    const Family one =
        family(poly, g.angle1, g.pitch1, g.first1, g.margin1, row.WidStp != 0 ? row.WidStp : article.Width);
    const Family two =
        family(poly, g.angle2, g.pitch2, g.first2, g.margin2, row.WidStp1 != 0 ? row.WidStp1 : article.Width);

    // The pieces of every line of `f`, cut where the lines of `other` cross it.
    auto lay = [&](const Family& f, const Family& other, bool otherHasBars) {
        for (double p : f.pos) {
            if (!area && f.atFarEdge(p))
                continue;
            const GridLine line = gridLine(poly, f.angle, p);
            const auto cuts = cutsOn(poly, line, other, otherHasBars);
            std::vector<double> lens;
            for (size_t k = 0; k <= cuts.size(); ++k) {
                const double from = k == 0 ? -Far : cuts[k - 1].second;
                const double to = k == cuts.size() ? Far : cuts[k].first;
                for (const auto& [in0, in1] : inside(poly, line, f.strip)) {
                    const double len = std::min(to, in1) - std::max(from, in0) - row.Size1;
                    if (len > GeomEps)
                        lens.push_back(len * row.Ratio);
                }
            }
            for (size_t k = 0; k < lens.size(); ++k) {
                if (row.OnlyEnd >= 1 && k != 0 && k + 1 != lens.size())
                    continue;
                double len = lens[k], qty = row.Qty;
                if (counted) {
                    qty = std::floor(len * qty);
                    len = 0;
                }
                const double width = area ? f.strip * row.Ratio : 0;
                run.spec.AddSpecLine(row.Artikl, el.ElNo, el.ConstNo, 0, qty, len, width, 0, 0, 0, article.Optim > 0,
                                     0);
            }
        }
    };
    lay(one, two, crossPieces);
    if (crossPieces)
        lay(two, one, true);
}

} // namespace velaris::calc
