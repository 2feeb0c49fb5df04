// Equalising openings: the selected fills made equally wide by moving the dividers
// between them, and imposts aligned on a reference bar.
#include <algorithm>
#include <cmath>

#include "construction/editing.h"
#include "construction/editing_geometry.h"

namespace velaris {

using namespace editing;

namespace {

// Fill joints of f lying along a straight bar (the fill's overlap joints with side flag).
std::vector<const TJoint*> straightFillJoints(const TIzdData& izd, const TElement& f)
{
    std::vector<const TJoint*> out;
    for (const TJoint* j = izd.FindJoint(f, OverlapSideSet); j != nullptr; j = izd.FindJoint(f, OverlapSideSet, j)) {
        const TElement* bar = Partner(*j, f);
        if (bar != nullptr && IsProfile(*bar) && bar->R == 0)
            out.push_back(j);
    }
    return out;
}

bool isDividerKind(int kind) { return kind == etFrame || kind == etImpost || kind == etMullion; }

// The frame, impost or mullion between two fills, none when they do not share one.
TElement* divider(const TIzdData& izd, const TElement& f1, const TElement& f2)
{
    for (const TJoint* j1 : straightFillJoints(izd, f1))
        for (const TJoint* j2 : straightFillJoints(izd, f2)) {
            if (!SegmentsOverlap(j1->Point1, j1->Point2, j2->Point1, j2->Point2))
                continue;
            TElement* candidate = Partner(*j2, f2);
            if (isDividerKind(candidate->ElementType))
                return candidate;
            // A sash bar: the divider is what it lies on.
            for (const TElement& e : izd.Elements)
                if (isDividerKind(e.ElementType) && e.R == 0 &&
                    SegmentsOverlap(e.P1, e.P2, candidate->P1, candidate->P2))
                    return const_cast<TElement*>(&e);
        }
    return nullptr;
}

// Offset of a bar's edge facing the fill, from its construction line, to the right.
double facingEdge(const TJoint& fillJoint, const TElement& bar)
{
    const bool fillOnLeft = fillJoint.Code.sideB();
    return fillOnLeft ? -bar.SizeB : bar.Width - bar.SizeB;
}

// Signed distance from d's reference line to the far side of f, positive on d's right.
double fillWidth(const TIzdData& izd, const TElement& d, const TElement& f, bool light)
{
    TRealPoint r1 = d.P1, r2 = d.P2;
    if (light) {
        for (const TJoint* j = izd.FindJoint(f, OverlapSideSet); j != nullptr; j = izd.FindJoint(f, OverlapSideSet, j))
            if (Partner(*j, f) == &d) {
                const TRealPoint n = RightNormal(d.P1, d.P2);
                const double off = facingEdge(*j, d);
                r1 = Plus(d.P1, n.X * off, n.Y * off);
                r2 = Plus(d.P2, n.X * off, n.Y * off);
                break;
            }
    }
    double smallest = 30000, largest = -30000;
    auto count = [&](double v) {
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    };
    for (const TJoint* j = izd.FindJoint(f, OverlapSideSet); j != nullptr; j = izd.FindJoint(f, OverlapSideSet, j)) {
        const TElement* bar = Partner(*j, f);
        if (bar == nullptr)
            continue;
        if (bar == &d) {
            count(0);
            continue;
        }
        if (!light) {
            count(RightDistance(r1, r2, j->Point1));
            count(RightDistance(r1, r2, j->Point2));
            continue;
        }
        // The light opening ends at the facing edges of the bars parallel to the divider.
        if (bar->R != 0 || std::fabs(RightDistance(d.P1, d.P2, bar->P1) - RightDistance(d.P1, d.P2, bar->P2)) > GeomEps)
            continue;
        const TRealPoint n = RightNormal(bar->P1, bar->P2);
        const double off = facingEdge(*j, *bar);
        count(RightDistance(r1, r2, Plus(j->Point1, n.X * off, n.Y * off)));
    }
    return -smallest > largest ? smallest - largest : largest - smallest;
}

bool parallel(const TElement& a, const TElement& b)
{
    if (a.R != 0 || b.R != 0)
        return false;
    return !IntersectLines(a.P1, a.P2, 0, b.P1, b.P2, 0).has_value();
}

} // namespace

bool TOrderEditor::Equalise(bool lightOpening)
{
    std::vector<TElement*> fills;
    for (TElement& e : Model.Elements)
        if (e.Selected && e.ElementType == etFill)
            fills.insert(fills.begin(), &e);
    if (fills.empty())
        return step(QStringLiteral("перемещение"), [this] { return AlignImposts(); });

    bool failed = false;
    const bool done = step(QStringLiteral("перемещение"), [&] {
        const std::size_t n = fills.size();
        // The fills must form one chain, each sharing a divider with its neighbours.
        std::vector<std::vector<std::pair<std::size_t, TElement*>>> links(n);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
                if (TElement* d = divider(Model, *fills[a], *fills[b])) {
                    links[a].push_back({b, d});
                    links[b].push_back({a, d});
                }
        std::size_t start = n, edges = 0;
        for (std::size_t i = 0; i < n; ++i) {
            edges += links[i].size();
            if (links[i].size() > 2 || links[i].empty())
                failed = failed || n > 1;
            if (links[i].size() == 1 && start == n)
                start = i;
        }
        if (n < 2 || failed || edges != 2 * (n - 1) || start == n) {
            failed = true;
            return false;
        }
        std::vector<std::size_t> chain{start};
        std::vector<TElement*> dividers;
        while (chain.size() < n) {
            const std::size_t cur = chain.back();
            const std::size_t prev = chain.size() > 1 ? chain[chain.size() - 2] : n;
            auto next =
                std::find_if(links[cur].begin(), links[cur].end(), [prev](const auto& l) { return l.first != prev; });
            if (next == links[cur].end()) {
                failed = true;
                return false;
            }
            chain.push_back(next->first);
            dividers.push_back(next->second);
        }
        for (std::size_t i = 0; i < dividers.size(); ++i)
            if (dividers[i]->R != 0 || (i > 0 && !parallel(*dividers[i - 1], *dividers[i]))) {
                failed = true;
                return false;
            }

        // Widths: the first fill from its own divider, every other one from the divider
        // between it and the fill before it in the chain.
        std::vector<double> w(n);
        double total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const TElement& d = *dividers[i == 0 ? 0 : i - 1];
            w[i] = fillWidth(Model, d, *fills[chain[i]], lightOpening);
            if (w[i] == 0) {
                failed = true;
                return false;
            }
            total += std::fabs(w[i]);
        }
        const double t = total / static_cast<double>(n);

        // From the chain's end back to its start, each divider takes up what the fills
        // after it gained or lost.
        double s = 0;
        for (std::size_t i = n - 1; i > 0; --i) {
            s += std::copysign(t, w[i]) - w[i];
            TElement& d = *dividers[i - 1];
            const TRealPoint left{-(d.P2.Y - d.P1.Y), d.P2.X - d.P1.X};
            const double len = std::hypot(left.X, left.Y);
            ClearSelection();
            d.Selected = true;
            if (!MoveSelection(s * left.X / len, s * left.Y / len) && s != 0) {
                failed = true;
                return false;
            }
        }
        ClearSelection();
        RebuildModel();
        return true;
    });
    if (failed)
        show(QStringLiteral("Не могу уравнять данные конструкции"));
    return done;
}

bool TOrderEditor::AlignImposts()
{
    TElement* reference = nullptr;
    std::vector<TElement*> bars;
    for (TElement& e : Model.Elements) {
        if (!e.Selected)
            continue;
        if (e.ElementType == etImpost || e.ElementType == etMullion) {
            bars.push_back(&e);
        } else if (reference != nullptr) {
            return false;
        } else {
            reference = &e;
        }
    }
    if (reference == nullptr || reference->R != 0 ||
        (reference->ElementType != etFrame && reference->ElementType != etSash) || bars.size() > 100)
        return false;
    for (const TElement* b : bars)
        if (b->R != 0)
            return false;
    ClearSelection();
    const TRealPoint r1 = reference->Corner4, r2 = reference->Corner3;
    const double a = DirAngle(r1, r2);
    bool any = false;
    for (TElement* b : bars) {
        const double diff = a - DirAngle(b->Corner4, b->Corner3);
        const bool same = SameValue(diff, 0) || SameValue(std::fabs(diff), 360);
        const bool opposite = SameValue(std::fabs(diff), 180);
        if (!same && !opposite)
            continue;
        any = true;
        const TRealPoint from = same ? b->Corner4 : b->Corner1;
        const TRealPoint to = Foot(r1, r2, from);
        ClearSelection();
        b->Selected = true;
        if (!SamePoint(from, to) && !MoveSelection(to.X - from.X, to.Y - from.Y))
            return false;
    }
    ClearSelection();
    if (!any)
        return false;
    RebuildModel();
    return true;
}

} // namespace velaris
