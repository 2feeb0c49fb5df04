// Profile offcuts kept in stock (table OffWhs): per stock, article and length in whole
// millimetres, how many pieces lie there. The cutting plan reuses them before new bars;
// writing a machine task takes the ones it cuts from and puts the kept remainders in.
#pragma once

#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

// The stock the workshop's offcuts go to.
inline constexpr int OffcutStock = 1;

struct OffcutRow {
    int WhsNo = OffcutStock;
    QString Artikl;
    int Len = 0; // mm
    int Qty = 0;
};

// Every row, by stock and article, longest first.
std::vector<OffcutRow> offcutRows(db::Engine& engine);

// A length as stored: whole millimetres, never longer than the piece really is.
int offcutLength(double mm);

// Adds `qty` pieces of `len` mm (cut down to whole millimetres) of the article to the
// stock in a transaction. Refuses an article not in the catalogue and a length or
// count below 1.
void addOffcuts(db::Engine& engine, const QString& artikl, double len, int qty, int whsNo = OffcutStock);

// Inside the caller's transaction: one more piece in `whsNo`; one piece fewer from the
// lowest stock that holds one of the article and length, or UserError when none does.
void putOffcut(db::Engine& engine, int whsNo, const QString& artikl, int len, int qty = 1);
void takeOffcut(db::Engine& engine, const QString& artikl, int len);

} // namespace velaris::warehouse
