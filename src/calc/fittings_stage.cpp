#include "calc/fittings_stage.h"

#include "calc/calc_geometry.h"
#include "platform/rounding.h"

#include <cmath>
#include <set>

namespace velaris::calc {

std::pair<int, int> sashSize(const std::vector<SashSide>& s)
{
    if (s.size() != 4)
        return {0, 0};
    for (const SashSide& side : s)
        if (side.Angle != 90 || side.Radius != 0)
            return {0, 0};
    if (s[2].Len != s[0].Len || s[3].Len != s[1].Len)
        return {0, 0};
    return {int(Round(s[0].Len)), int(Round(s[1].Len))};
}

namespace {

bool setFits(CalcCatalogue& catalogue, const CalcConstruction& c)
{
    const FurnTypeRow* type = catalogue.furnType(c.FurnNo);
    if (!type || c.GlassWeight > type->MaxP || !c.sidesWalked)
        return false;
    const auto& sides = c.sides;
    size_t side = 0;
    int i = 1;
    bool matched = false;
    for (const FurndetRow& r : catalogue.furndet(c.FurnNo)) {
        bool ok = r.SideNo == i && side < sides.size();
        if (ok) {
            const SashSide& s = sides[side];
            ok = r.MinLength <= s.Len && s.Len <= r.MaxLength && r.MinAlp <= s.Angle && s.Angle <= r.MaxAlp &&
                 r.MinRadius <= s.Radius && s.Radius <= r.MaxRadius && (s.Radius == 0 || (r.Clockw == 1) == s.Clockw);
        }
        if (!ok) {
            if (r.SideNo >= i)
                return false;
            break;
        }
        matched = true;
        ++i;
        ++side;
    }
    return matched && side == sides.size();
}

// Handle height parameters of the article query: (FixRuch, HRuch).
std::pair<int, int> handleHeight(const CalcProduct& product, const CalcConstruction& c)
{
    if (c.FixRuch || c.HandleElem < 0)
        return {1, -1};
    const CalcElement& e = product.elements[c.HandleElem];
    const bool p1Lower = e.P1.y() < e.P2.y() || (e.P1.y() == e.P2.y() && e.P1.x() <= e.P2.x());
    const QPointF end = p1Lower ? e.P1 : e.P2;
    const QPointF corner = p1Lower ? e.Corner1 : e.Corner2;
    const bool vertical = std::abs(e.P2.x() - e.P1.x()) < std::abs(e.P2.y() - e.P1.y());
    const double d = vertical ? std::abs(end.y() - corner.y()) : std::abs(end.x() - corner.x());
    return {0, c.HRuch - int(Round(d))};
}

enum class StmtResult { Applies, DoesNotApply, ConfigError };

StmtResult checkConditions(const std::vector<FurnStmtRow>& conds, const std::vector<SashSide>& sides)
{
    int j = 1;
    for (const FurnStmtRow& c : conds) {
        if (c.SideNo < j || c.SideNo > int(sides.size()))
            return StmtResult::ConfigError;
        j = c.SideNo;
        const SashSide& s = sides[j - 1];
        if (!(c.MinLength <= s.Len && s.Len <= c.MaxLength && c.MinAlp <= s.Angle && s.Angle <= c.MaxAlp &&
              c.MinRadius <= s.Radius && s.Radius <= c.MaxRadius))
            return StmtResult::DoesNotApply;
    }
    return StmtResult::Applies;
}

} // namespace

void CalcFittings(CalcRun& run)
{
    CalcProduct& product = run.product;
    std::set<int> seen;
    for (CalcConstruction& c : product.constructions) {
        if (run.CalcFailed)
            return;
        if (!seen.insert(c.ConsNo).second)
            continue;
        c.W = c.H = 0;
        if (c.FurnNo < 1)
            continue;
        if (c.sidesWalked)
            std::tie(c.W, c.H) = sashSize(c.sides);
        bool failedHere = false;
        if (!setFits(run.catalogue, c)) {
            run.fail(QStringLiteral("Фурнитура не подходит для этих размеров!"));
            failedHere = true;
        }
        const auto [fixRuch, hRuch] = handleHeight(product, c);
        bool handlePlaced = false, hingePlaced = false;
        const auto& rows = run.catalogue.furnSpc(c.FurnNo);
        for (const FurnSpcRow& r : rows) {
            if (r.ChldNo != 0)
                continue;
            if (!(r.Color == -1 || r.Color == c.Color))
                continue;
            const bool handleOrHinge = r.prof.ElementType == etHandle || r.prof.ElementType == etHinge;
            if (!(r.Artikl == c.ArtRuch || r.Artikl == c.ArtPetl || !handleOrHinge))
                continue;
            if (!((r.FixRuch == fixRuch && r.FixRuch == 1) || (r.MinRuch <= hRuch && r.MaxRuch >= hRuch)))
                continue;
            const StmtResult res = checkConditions(run.catalogue.furnStmt(r.SpecNo), c.sides);
            if (res == StmtResult::ConfigError) {
                run.fail(QStringLiteral("Ошибка в конфигурации фурнитуры (критерии отбора спецификации)"));
                return;
            }
            if (res == StmtResult::DoesNotApply)
                continue;
            run.spec.AddSpecLine(r.Artikl, 0, c.ConsNo, 0, r.Qty, 0, 0, 0, 0, 0, false, 0);
            if (!c.ArtRuch.isEmpty() && r.Artikl == c.ArtRuch)
                handlePlaced = true;
            if (!c.ArtPetl.isEmpty() && r.Artikl == c.ArtPetl)
                hingePlaced = true;
            for (const FurnSpcRow& child : rows)
                if (child.SpecNo == r.SpecNo && child.ChldNo != 0)
                    run.spec.AddSpecLine(child.Artikl, 0, c.ConsNo, 0, child.Qty, 0, 0, 0, 0, 0, false, 0);
        }
        run.step(30);
        if (failedHere)
            return;
        if ((!c.ArtRuch.isEmpty() && !handlePlaced) || (!c.ArtPetl.isEmpty() && !hingePlaced)) {
            run.fail(QStringLiteral("Не возможно поставить такие петли или ручку"));
            return;
        }
    }
    // Records sharing a number carry the first one's size.
    for (CalcConstruction& c : product.constructions)
        if (const CalcConstruction* first = product.construction(c.ConsNo); first && first != &c) {
            c.W = first->W;
            c.H = first->H;
        }
}

} // namespace velaris::calc
