/*
 * Converts stock rows into the length lists the planner works with, and books a finished plan back
 * as single offcuts taken and put.
 */
#include "production/offcut_stock.h"

#include <algorithm>

#include "db/engine.h"
#include "warehouse/offcuts.h"

namespace velaris::production {

StockOffcuts stockOffcuts(db::Engine& engine)
{
    StockOffcuts offcuts;
    // A row with Qty 3 and Len 1200 becomes three entries of 1200, so the plan can use up each
    // piece separately.
    for (const warehouse::OffcutRow& row : warehouse::offcutRows(engine))
        offcuts[row.Artikl].insert(offcuts[row.Artikl].end(), row.Qty, double(row.Len));
    for (auto& lengths : offcuts)
        std::sort(lengths.begin(), lengths.end(), std::greater<>());
    return offcuts;
}

void applyPlanToOffcuts(db::Engine& engine, const CuttingPlan& plan)
{
    db::Transaction t(engine);
    for (size_t a = 0; a < plan.articles.size(); ++a) {
        // plan.jobs and plan.articles run in parallel: the same index must mean the same article
        // in both.
        const ArticleJob& job = plan.jobs[a];
        for (const CutBar& bar : plan.articles[a].bars) {
            // bar.offcut is an index into the job's offcut list; a negative value means the bar is
            // not cut from an offcut.
            if (bar.offcut >= 0)
                warehouse::takeOffcut(engine, job.artikl, warehouse::offcutLength(job.offcuts[bar.offcut]));
            if (bar.remainderKept)
                warehouse::putOffcut(engine, warehouse::OffcutStock, job.artikl,
                                     warehouse::offcutLength(bar.remainder));
        }
    }
    t.commit();
}

} // namespace velaris::production
