#include "calc/fittings_stage.h"

#include "platform/rounding.h"

#include <cmath>
#include <set>

namespace velaris::calc {

std::pair<int, int> sashSize(const std::vector<TSashSide>& s)
{
    if (s.size() != 4)
        return {0, 0};
    for (const TSashSide& side : s)
        if (side.Angle != 90 || side.Radius != 0)
            return {0, 0};
    if (s[2].Len != s[0].Len || s[3].Len != s[1].Len)
        return {0, 0};
    return {int(Round(s[0].Len)), int(Round(s[1].Len))};
}

namespace {

bool setFits(catalogue::CalcCatalogue& catalogue, const SashView& v)
{
    const TConstruction& c = *v.c;
    const catalogue::FurnTypeRow* type = catalogue.furnType(c.FurnNo);
    if (!type || c.GlassWeight > type->MaxP || !v.sidesWalked)
        return false;
    const auto& sides = v.sides;
    size_t side = 0;
    int i = 1;
    bool matched = false;
    for (const catalogue::FurndetRow& r : catalogue.furndet(c.FurnNo)) {
        bool ok = r.SideNo == i && side < sides.size();
        if (ok) {
            const TSashSide& s = sides[side];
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
std::pair<int, int> handleHeight(const TIzdData& izd, const TConstruction& c)
{
    if (c.FixRuch || !c.HandleElem || izd.Elements.indexOf(c.HandleElem) < 0)
        return {1, -1};
    const TElement& e = *c.HandleElem;
    const bool p1Lower = e.P1.Y < e.P2.Y || (e.P1.Y == e.P2.Y && e.P1.X <= e.P2.X);
    const TRealPoint end = p1Lower ? e.P1 : e.P2;
    const TRealPoint corner = p1Lower ? e.Corner1 : e.Corner2;
    const bool vertical = std::abs(e.P2.X - e.P1.X) < std::abs(e.P2.Y - e.P1.Y);
    const double d = vertical ? std::abs(end.Y - corner.Y) : std::abs(end.X - corner.X);
    return {0, c.HRuch - int(Round(d))};
}

enum class StmtResult { Applies, DoesNotApply, ConfigError };

StmtResult checkConditions(const std::vector<catalogue::FurnStmtRow>& conds, const std::vector<TSashSide>& sides)
{
    int j = 1;
    for (const catalogue::FurnStmtRow& c : conds) {
        if (c.SideNo < j || c.SideNo > int(sides.size()))
            return StmtResult::ConfigError;
        j = c.SideNo;
        const TSashSide& s = sides[j - 1];
        if (!(c.MinLength <= s.Len && s.Len <= c.MaxLength && c.MinAlp <= s.Angle && s.Angle <= c.MaxAlp &&
              c.MinRadius <= s.Radius && s.Radius <= c.MaxRadius))
            return StmtResult::DoesNotApply;
    }
    return StmtResult::Applies;
}

} // namespace

void CalcFittings(CalcRun& run)
{
    ProductView& product = run.product;
    std::set<int> seen;
    for (SashView& v : product.constructions) {
        if (run.CalcFailed)
            return;
        const TConstruction& c = *v.c;
        if (!seen.insert(c.ConsNo).second)
            continue;
        v.W = v.H = 0;
        if (c.FurnNo < 1)
            continue;
        if (v.sidesWalked)
            std::tie(v.W, v.H) = sashSize(v.sides);
        bool failedHere = false;
        if (!setFits(run.catalogue, v)) {
            run.fail(QStringLiteral("Фурнитура не подходит для этих размеров!"));
            failedHere = true;
        }
        const auto [fixRuch, hRuch] = handleHeight(product.izd, c);
        bool handlePlaced = false, hingePlaced = false;
        const auto& rows = run.catalogue.furnSpc(c.FurnNo);
        for (const catalogue::FurnSpcRow& r : rows) {
            if (r.ChldNo != 0)
                continue;
            if (!(r.Color == -1 || r.Color == c.Color))
                continue;
            const bool handleOrHinge = run.catalogue.articleOf(r.Artikl).ElementType == etHandle ||
                                       run.catalogue.articleOf(r.Artikl).ElementType == etHinge;
            if (!(r.Artikl == c.ArtRuch || r.Artikl == c.ArtPetl || !handleOrHinge))
                continue;
            if (!((r.FixRuch == fixRuch && r.FixRuch == 1) || (r.MinRuch <= hRuch && r.MaxRuch >= hRuch)))
                continue;
            const StmtResult res = checkConditions(run.catalogue.furnStmt(r.SpecNo), v.sides);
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
            for (const catalogue::FurnSpcRow& child : rows)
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
    for (SashView& v : product.constructions)
        if (const SashView* first = product.construction(v.c->ConsNo); first && first != &v) {
            v.W = first->W;
            v.H = first->H;
        }
}

} // namespace velaris::calc
