// The fittings catalogue: fitting types (FurnType) with their sides (Furndet), the
// specification of a type (FurnSpc main rows and their child rows) and the side
// conditions of a main row (FurnStmt). Reading, storing with the checks and numbering
// of new rows, deleting with what depends on it, copying one type's content into
// another. Every multi-row change is one transaction.
#pragma once

#include <QString>
#include <vector>

#include "catalogue/catalogue_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int FurndetTableNo = 12;
inline constexpr int FurnSpcTableNo = 13;
inline constexpr int FurnStmtTableNo = 14;
inline constexpr int FurnTypeTableNo = 15;

// New rows with their defaults; a number of 0 means not stored yet.
FurnTypeRow newFurnType();
// A main row (ChldNo 0) of a type's specification.
FurnSpcRow newMainRow(int furnNo);
// A child row of a main row (ChldNo 0 until it is stored).
FurnSpcRow newChildRow(const FurnSpcRow& main);
FurnStmtRow newCondition(int specNo);
// "не стандартной": the row has a handle height range of its own.
inline bool specialHandleHeight(const FurnSpcRow& row) { return row.MinRuch != 0 || row.MaxRuch != 0; }

// --- Types
// In number order; deleted types (Hiden) only when `withDeleted`.
std::vector<FurnTypeRow> furnTypes(db::Engine& engine, bool withDeleted);
// Types other than `furnNo`: the sources a type can be copied from.
std::vector<FurnTypeRow> copySources(db::Engine& engine, int furnNo);
// Stores a type (an empty name is refused); a new one gets its number.
FurnTypeRow storeFurnType(db::Engine& engine, FurnTypeRow type);
// A stored product's construction uses the type.
bool furnTypeUsed(db::Engine& engine, int furnNo);
// Deletes a type with its sides, its specification and the conditions of its rows.
// A used type is refused with a UserError.
void deleteFurnType(db::Engine& engine, int furnNo);

// --- Sides
std::vector<FurndetRow> furnSides(db::Engine& engine, int furnNo);
// A new side of the type with the defaults and the next side number (not stored).
FurndetRow newSide(db::Engine& engine, int furnNo);
// Stores a side and sets the type's SideNum to the number of its sides.
void storeSide(db::Engine& engine, const FurndetRow& side);
// Deletes a side; the sides after it move up by one and take their conditions
// (FurnStmt.SideNo) and the handle side (FurnType.Ruchka) with them; conditions on
// the deleted side go with it. A side of a used type is refused with a UserError.
void deleteSide(db::Engine& engine, int furnNo, int sideNo);

// --- Specification
std::vector<FurnSpcRow> mainRows(db::Engine& engine, int furnNo);
std::vector<FurnSpcRow> childRows(db::Engine& engine, int specNo);
// Stores a main row of type `row.FurnNo` (a new one gets the next SpecNo).
FurnSpcRow storeMainRow(db::Engine& engine, FurnSpcRow row);
// Stores a child row of main row `row.SpecNo` (a new one, ChldNo 0, gets the next ChldNo).
FurnSpcRow storeChildRow(db::Engine& engine, FurnSpcRow row);
// Deletes a main row with its conditions and its child rows.
void deleteMainRow(db::Engine& engine, int specNo);
void deleteChildRow(db::Engine& engine, int specNo, int chldNo);

// --- Conditions of a main row
std::vector<FurnStmtRow> conditions(db::Engine& engine, int specNo);
// Stores a condition; `oldSideNo` is its side as stored (0 for a new one).
void storeCondition(db::Engine& engine, const FurnStmtRow& condition, int oldSideNo);
void deleteCondition(db::Engine& engine, int specNo, int sideNo);

// Replaces the sides and the specification of type `toFurnNo` by copies of those of
// `fromFurnNo` and sets its SideNum; all or nothing.
void copyFurnType(db::Engine& engine, int fromFurnNo, int toFurnNo);

} // namespace velaris::catalogue
