/*
 * Turns each sash's fitting set into specification lines and stores the sash's nominal size.
 * CalcFittings takes a construction number once: size from the walked sides, a check of the whole
 * set, the handle height, then the set's rows, where an accepted parent row brings its child rows
 * along. The closing pass copies sizes to records repeating a number, so it has to follow the main
 * loop.
 */
#include "calc/fittings_stage.h"

#include "catalogue/fitting_rules.h"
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
    // Lengths are compared before rounding, so opposite sides of 800.0 and 800.4 give 0, 0
    // although both round to 800.
    if (s[2].Len != s[0].Len || s[3].Len != s[1].Len)
        return {0, 0};
    return {int(Round(s[0].Len)), int(Round(s[1].Len))};
}

namespace {

bool setFits(catalogue::CalcCatalogue& catalogue, const SashView& v, const catalogue::SashShape& shape)
{
    const catalogue::FurnTypeRow* type = catalogue.furnType(v.c->FurnNo);
    return type && v.sidesWalked &&
           catalogue::CalcFurnTypeFits(*type, catalogue.furndet(v.c->FurnNo), v.c->GlassWeight, shape);
}

// Handle height parameters of the article query: (FixRuch, HRuch).
std::pair<int, int> handleHeight(const TIzdData& izd, const TConstruction& c)
{
    // Membership in the product is tested before the handle element is dereferenced. The pair {1,
    // -1} then admits rows with FixRuch 1, or rows whose range contains -1.
    if (c.FixRuch || !c.HandleElem || izd.Elements.indexOf(c.HandleElem) < 0)
        return {1, -1};
    const TElement& e = *c.HandleElem;
    const bool p1Lower = e.P1.Y < e.P2.Y || (e.P1.Y == e.P2.Y && e.P1.X <= e.P2.X);
    const TRealPoint end = p1Lower ? e.P1 : e.P2;
    const TRealPoint corner = p1Lower ? e.Corner1 : e.Corner2;
    const bool vertical = std::abs(e.P2.X - e.P1.X) < std::abs(e.P2.Y - e.P1.Y);
    const double d = vertical ? std::abs(end.Y - corner.Y) : std::abs(end.X - corner.X);
    // HRuch is reduced by the distance between the element's lower end and its corner, along the
    // element's main axis: HRuch 500 with the end 40 from the corner gives 460.
    return {0, c.HRuch - int(Round(d))};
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
        // Cleared before the FurnNo test, so a sash without a fitting set ends with 0, 0 and not
        // an earlier size.
        v.W = v.H = 0;
        if (c.FurnNo < 1)
            continue;
        if (v.sidesWalked)
            std::tie(v.W, v.H) = sashSize(v.sides);
        bool failedHere = false;
        const catalogue::SashShape shape = ShapeOf(v.sides);
        // A misfit does not stop the sash at once: its rows are still worked through, and
        // failedHere ends the stage after the progress step.
        if (!setFits(run.catalogue, v, shape)) {
            run.fail(QStringLiteral("Фурнитура не подходит для этих размеров!"));
            failedHere = true;
        }
        const auto [fixRuch, hRuch] = handleHeight(product.izd, c);
        bool handlePlaced = false, hingePlaced = false;
        const auto& rows = run.catalogue.furnSpc(c.FurnNo);
        for (const catalogue::FurnSpcRow& r : rows) {
            // Child rows are added with their parent below, without colour, height or side tests
            // of their own.
            if (r.ChldNo != 0)
                continue;
            if (!(r.Color == -1 || r.Color == c.Color))
                continue;
            const int kind = run.catalogue.articleOf(r.Artikl).ElementType;
            const bool handleOrHinge = kind == etHandle || kind == etHinge;
            // Handles and hinges pass only when they are the sash's chosen articles; other kinds
            // always pass.
            if (!(r.Artikl == c.ArtRuch || r.Artikl == c.ArtPetl || !handleOrHinge))
                continue;
            if (!((r.FixRuch == fixRuch && r.FixRuch == 1) || (r.MinRuch <= hRuch && r.MaxRuch >= hRuch)))
                continue;
            const catalogue::FurnStmtResult res =
                catalogue::CalcFurnStmtResult(run.catalogue.furnStmt(r.SpecNo), shape);
            if (res == catalogue::FurnStmtResult::ConfigError) {
                run.fail(QStringLiteral("Ошибка в конфигурации фурнитуры (критерии отбора спецификации)"));
                return;
            }
            if (res == catalogue::FurnStmtResult::DoesNotApply)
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
        // An empty handle or hinge article demands nothing; a chosen one must have come from some
        // accepted parent row.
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
