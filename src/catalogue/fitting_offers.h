// What the fittings dialog offers one sash: the fitting types of its system that carry
// its weight and whose side rules accept its sides, the handles and hinges of a type
// in its colour, and the checks of a chosen handle, hinge and handle height against
// their side conditions (the dialog's rules of catalogue/fitting_rules.h).
#pragma once

#include <QString>
#include <vector>

#include "catalogue/fitting_rules.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

// A fitting type as a system offers it (FurnType with its SysProf row).
struct FurnTypeOffer {
    int FurnNo = 0;
    QString Name;
    int Ruchka = 0;
    int Color = 0;
    QString ColorName;
    QString ArtRuch, ArtPetl;
};

// A handle or hinge of a fitting type (FurnSpc) with its article's name.
struct FurnItemOffer {
    int SpecNo = 0;
    QString Artikl;
    QString Name;
};

class FittingOffers {
public:
    explicit FittingOffers(db::Engine& engine) : engine_(engine) {}

    // Fitting types of the system offered for the sash.
    std::vector<FurnTypeOffer> types(const SashShape& sides, double weight, int sysNo);
    // Items of the fitting type in the colour whose article is of the kind (handle, hinge).
    std::vector<FurnItemOffer> items(int furnNo, int color, int kind);
    // Whether the item's side conditions accept the sash.
    bool itemFits(int specNo, const SashShape& sides);
    // Whether some item of the type whose handle height range holds `height` fits the sash.
    bool heightFits(int furnNo, int height, const SashShape& sides);

private:
    db::Engine& engine_;
};

} // namespace velaris::catalogue
