// Posting and unposting of stock notes and the rebuild of the balances (Whs) from the
// posted lines. Each is one write transaction that holds the stock tables, so two
// workstations never interleave on Whs and a failure leaves everything as before.
#pragma once

#include <QString>
#include <vector>

#include "warehouse/stock.h"

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

// The shortage check of an issue note: per article actually moved (Artikl1), the
// summed QtyOut against the balance of that article in the note's stock. Empty for
// receipts.
std::vector<Shortage> noteShortages(db::Engine& engine, int moveNo);

// Whether "Отриц. склад" allows posting beyond the stock ("Да", any case).
bool negativeStockAllowed(db::Engine& engine);

struct PostResult {
    bool posted = false;
    std::vector<Shortage> shortages; // found inside the posting transaction
};

// Posts the note: every line and the note marked posted, the balances rebuilt, the
// stock marked changed for the exchange, the products of an issue note at Made 3.
// An issue note short of stock is posted only with `allowShortage`; otherwise
// nothing changes and the shortages are returned. A posted note stays as it is.
PostResult postNote(db::Engine& engine, int moveNo, bool allowShortage);
// Unposts the note: lines and note editable again, balances rebuilt, products back
// at Made 2.
void unpostNote(db::Engine& engine, int moveNo);

// DELETE FROM Whs, then one row per stock and article actually moved with the sum of
// QtyIn − QtyOut over posted lines; sums within 0.00000001 of zero are not kept.
void rebuildBalances(db::Engine& engine);

} // namespace velaris::warehouse
