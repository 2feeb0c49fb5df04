/*
 * Joins the catalogue readers to the dialog's rules: the readers narrow the rows by system,
 * weight, colour, kind or height, and the rule functions then test them against the sash. Nothing
 * is cached, so each call reads the tables again.
 */
#include "catalogue/fitting_offers.h"

#include "catalogue/readers.h"

namespace velaris::catalogue {

std::vector<FurnTypeOffer> FittingOffers::types(const SashShape& sides, double weight, int sysNo)
{
    std::vector<FurnTypeOffer> out;
    for (const SystemFurnType& t : readSystemFurnTypes(engine_, sysNo, static_cast<int>(sides.size()), weight))
        if (DialogOffersFurnType(readFurndet(engine_, t.type.FurnNo), sides))
            out.push_back({t.type.FurnNo, t.type.Name, t.type.Ruchka, t.system.Color, t.ColorName, t.system.ArtRuch,
                           t.system.ArtPetl});
    return out;
}

std::vector<FurnItemOffer> FittingOffers::items(int furnNo, int color, int kind)
{
    std::vector<FurnItemOffer> out;
    // An item whose article is not found is still offered, with an empty name.
    for (const WithArticle<FurnSpcRow>& r : readFurnSpcOfKind(engine_, furnNo, color, kind))
        out.push_back({r.row.SpecNo, r.row.Artikl, r.article ? r.article->Name : QString()});
    return out;
}

bool FittingOffers::itemFits(int specNo, const SashShape& sides)
{
    return DialogOffersFurnItem(readFurnStmt(engine_, specNo), sides);
}

// One fitting item is enough; if no item covers the height, the answer is false.
bool FittingOffers::heightFits(int furnNo, int height, const SashShape& sides)
{
    for (int specNo : readFurnSpcForHeight(engine_, furnNo, height))
        if (itemFits(specNo, sides))
            return true;
    return false;
}

} // namespace velaris::catalogue
