// The size–price table of a standard scheme: the price of the scheme stretched to every
// width and height of a grid, stored in TypSch. The computation runs without a window:
// each cell scales the construction as loaded and calculates it in price-only mode over
// a catalogue cache kept for the whole run. Worker threads each take whole height rows
// with their own database connection and their own copy of the scheme; the table in
// the database is replaced in one transaction only once the new one is there.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "construction/persistence.h"

namespace velaris::db {
class Engine;
}

namespace velaris::schemes {

// The six settings "Мин. шир. для схем" … "Шаг высоты для схем", in mm.
struct PriceTableParams {
    int MinW = 0, MaxW = 0, StepW = 0;
    int MinH = 0, MaxH = 0, StepH = 0;
};

// TypSch keeps sizes in small integer columns.
constexpr int MaxTableSize = 32767;

// Throws UserError "Недопустимые параметры рассчета" unless 1 ≤ MinW < MaxW,
// 1 ≤ MinH ≤ MaxH, both steps ≥ 1 and no size above MaxTableSize.
void ValidateParams(const PriceTableParams& p);

// min, min + step, … while below max, then max itself (the last step is clamped).
std::vector<int> GridValues(int min, int max, int step);

// Reads and writes the six settings.
PriceTableParams ReadParams(db::Engine& engine);
void WriteParams(db::Engine& engine, const PriceTableParams& p);

struct PriceCell {
    int W = 0, H = 0;
    double Price = 0;      // 0: the size did not price (not stored)
    bool Computed = false; // false: skipped, its row had ended
};

struct PriceTable {
    std::vector<int> widths, heights;
    std::vector<PriceCell> cells; // the priced cells, by height and width
    bool stopped = false;         // stopped between two cells: the rows so far
    int cellsDone = 0;            // cells gone through (computed or skipped)

    // Price at (w, h), 0 when that cell has none.
    double price(int w, int h) const;
};

class PriceTableRun {
public:
    // `scheme` is the standard scheme (invoice 0). `engine` stays open for the run; the
    // worker threads open their own connections to the same database.
    PriceTableRun(db::Engine& engine, TProductKey scheme, PriceTableParams params);

    // Worker threads; 1 computes on the calling thread over `engine`.
    int threads = 1;
    // Called on the calling thread after each cell (computed or skipped), in the order
    // the cells were done; `done` of `total` cells are through.
    std::function<void(const PriceCell& cell, int done, int total)> onCell;

    // Ends the run between two cells; may be called from onCell or any thread.
    void stop() { stop_ = true; }

    // Validates the parameters, then computes. Throws UserError for invalid parameters or
    // a missing scheme, DbError when a connection fails; the database is not written.
    PriceTable compute();

private:
    db::Engine& engine_;
    TProductKey scheme_;
    PriceTableParams params_;
    std::atomic<bool> stop_ = false;
};

// Replaces the scheme's table in TypSch by the priced cells in one transaction, each
// row with the time of computation, and marks TypSch changed for the exchange.
void StorePriceTable(db::Engine& engine, const TProductKey& scheme, const PriceTable& table);

// The stored table of a scheme.
PriceTable ReadPriceTable(db::Engine& engine, const TProductKey& scheme);

// "Осталось 00:01:10.   Всего 00:02:00": the time left and the whole run's time estimated
// from the time taken so far and the fraction of cells done.
QString TimeEstimate(qint64 elapsedMs, int done, int total);

} // namespace velaris::schemes
