// The fitting data the fittings dialog reads (fitting types of the system, their side
// rules, handle and hinge items with their side rules and handle heights) and the
// matching of those rules against the walked sides of a sash.
#pragma once

#include <QString>
#include <vector>

#include "catalogue/catalogue.h"
#include "construction/contours.h"

namespace velaris::db {
class Engine;
}

namespace velaris::ui {

// One row of the fitting-type query of a system.
struct TFurnRow {
    int FurnNo = 0;
    QString Name;
    int Ruchka = 0;
    int Color = 0;
    QString ColorName;
    QString ArtRuch, ArtPetl;
};

// A handle or hinge item of a fitting type (FurnSpc).
struct TFurnItem {
    int SpecNo = 0;
    QString Artikl;
    QString Name; // TypeProf.Name, shown beside the code
};

// A side rule of an item (FurnStmt).
struct TFurnStmtRow {
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
};

class FurnSource {
public:
    virtual ~FurnSource() = default;
    virtual std::vector<TFurnRow> types(int sideNum, double weight, int sysNo) = 0;
    virtual std::vector<catalogue::FurndetRow> details(int furnNo) = 0;
    // Items of the fitting type in the colour whose article is of the kind (11 handle, 12 hinge).
    virtual std::vector<TFurnItem> items(int furnNo, int color, int kind) = 0;
    virtual std::vector<TFurnStmtRow> rules(int specNo) = 0;
    // Items whose handle-height range holds the height.
    virtual std::vector<int> heightItems(int furnNo, int height) = 0;
};

// The statements of the fittings dialog over the database.
class DbFurnSource : public FurnSource {
public:
    explicit DbFurnSource(db::Engine& engine) : engine_(engine) {}
    std::vector<TFurnRow> types(int sideNum, double weight, int sysNo) override;
    std::vector<catalogue::FurndetRow> details(int furnNo) override;
    std::vector<TFurnItem> items(int furnNo, int color, int kind) override;
    std::vector<TFurnStmtRow> rules(int specNo) override;
    std::vector<int> heightItems(int furnNo, int height) override;

private:
    db::Engine& engine_;
};

// Whether one side rule of a fitting type accepts the side.
bool SideMatches(const catalogue::FurndetRow& rule, const TSashSide& side);
// Whether the rules, in table order, accept the sides one by one and are as many.
bool FurnTypeFits(const std::vector<catalogue::FurndetRow>& rules, const std::vector<TSashSide>& sides);
// Whether every side rule of an item names an existing side that it accepts.
bool ItemFits(const std::vector<TFurnStmtRow>& rules, const std::vector<TSashSide>& sides);
// Height of the fittings line above the construction line at the lower end of the
// handle side (side number `ruchka`, 1-based), rounded; 0 without a handle side.
int HandleOffset(const std::vector<TSashSide>& sides, int ruchka);

} // namespace velaris::ui
