// The fittings catalogue: fitting types (FurnType) with their sides (Furndet), the
// specification of a type (FurnSpc main rows and their child rows) and the side
// conditions of a main row (FurnStmt). Reading, storing with the checks and numbering
// of new rows, deleting with what depends on it, copying one type's content into
// another. Every multi-row change is one transaction.
#pragma once

#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int FurndetTableNo = 12;
inline constexpr int FurnSpcTableNo = 13;
inline constexpr int FurnStmtTableNo = 14;
inline constexpr int FurnTypeTableNo = 15;

// The defaults of each row type are those of a new row.
struct FurnTypeEntry {
    int FurnNo = 0; // 0: not stored yet
    QString Name;
    int SideNum = 0;
    double MaxP = 100;
    int Ruchka = 0;
    int Hiden = 0;
    double RatA = 0, RatB = 0;
};

struct FurnSideEntry {
    int FurnNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 10000;
    int MinAlp = 90, MaxAlp = 90;
    int MinRadius = 0, MaxRadius = 0;
    int Clockw = 1;
    int Stoyka = 0;
    int Stoykrep = 0;
    int Os = 0;
    int MinAl = 0, MaxAl = 160;
};

// A main row (ChldNo 0) or a child row of the specification.
struct FurnSpcEntry {
    int SpecNo = 0; // 0: a main row not stored yet
    int ChldNo = 0; // 0 for a main row; -1: a child row not stored yet
    int FurnNo = 0;
    QString Artikl;
    double Qty = 1;
    double RatA = 0, RatB = 0;
    int FixRuch = 1;
    int MinRuch = 0, MaxRuch = 0;
    int Color = -1;

    // "не стандартной": a handle height range of its own.
    bool specialHandleHeight() const { return MinRuch != 0 || MaxRuch != 0; }
};

struct FurnStmtEntry {
    int SpecNo = 0;
    int SideNo = 1;
    int MinLength = 0, MaxLength = 10000;
    int MinAlp = 0, MaxAlp = 180;
    int MinRadius = 0, MaxRadius = 0;
};

// --- Types
// In number order; deleted types (Hiden) only when `withDeleted`.
std::vector<FurnTypeEntry> furnTypes(db::Engine& engine, bool withDeleted);
// Types other than `furnNo`: the sources a type can be copied from.
std::vector<FurnTypeEntry> copySources(db::Engine& engine, int furnNo);
// Stores a type (an empty name is refused); a new one gets its number.
FurnTypeEntry storeFurnType(db::Engine& engine, FurnTypeEntry type);
// A stored product's construction uses the type.
bool furnTypeUsed(db::Engine& engine, int furnNo);
// Deletes a type with its sides, its specification and the conditions of its rows.
// A used type is refused with a UserError.
void deleteFurnType(db::Engine& engine, int furnNo);

// --- Sides
std::vector<FurnSideEntry> furnSides(db::Engine& engine, int furnNo);
// A new side of the type with the defaults and the next side number (not stored).
FurnSideEntry newSide(db::Engine& engine, int furnNo);
// Stores a side and sets the type's SideNum to the number of its sides.
void storeSide(db::Engine& engine, const FurnSideEntry& side);
// Deletes a side; the sides after it move up by one and take their conditions
// (FurnStmt.SideNo) and the handle side (FurnType.Ruchka) with them; conditions on
// the deleted side go with it. A side of a used type is refused with a UserError.
void deleteSide(db::Engine& engine, int furnNo, int sideNo);

// --- Specification
std::vector<FurnSpcEntry> mainRows(db::Engine& engine, int furnNo);
std::vector<FurnSpcEntry> childRows(db::Engine& engine, int specNo);
// Stores a main row of type `row.FurnNo` (a new one gets the next SpecNo).
FurnSpcEntry storeMainRow(db::Engine& engine, FurnSpcEntry row);
// Stores a child row of main row `row.SpecNo` (a new one gets the next ChldNo).
FurnSpcEntry storeChildRow(db::Engine& engine, FurnSpcEntry row);
// Deletes a main row with its conditions and its child rows.
void deleteMainRow(db::Engine& engine, int specNo);
void deleteChildRow(db::Engine& engine, int specNo, int chldNo);

// --- Conditions of a main row
std::vector<FurnStmtEntry> conditions(db::Engine& engine, int specNo);
// Stores a condition; `oldSideNo` is its side as stored (0 for a new one).
void storeCondition(db::Engine& engine, const FurnStmtEntry& condition, int oldSideNo);
void deleteCondition(db::Engine& engine, int specNo, int sideNo);

// Replaces the sides and the specification of type `toFurnNo` by copies of those of
// `fromFurnNo` and sets its SideNum; all or nothing.
void copyFurnType(db::Engine& engine, int fromFurnNo, int toFurnNo);

} // namespace velaris::catalogue
