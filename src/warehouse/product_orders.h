// A component order for chosen products: what they need of each article, an article
// cut from bars (TypeProf.Optim = 1) in whole bars of its length TypeProf.Length1 —
// by default ⌈length ÷ bar length⌉, or the new bars a cutting plan of the products uses.
#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "warehouse/component_orders.h"
#include "warehouse/stock_notes.h"

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

// New bars per article, as a cutting plan of the products counts them.
using PlannedBars = QHash<QString, int>;

struct ProductNeed {
    QString Artikl;
    double qty = 0; // in the article's unit; bar articles: bars × bar length, in metres
    bool cutFromBars = false;
    int bars = 0;      // bar articles only
    double length = 0; // bar articles only: Σ pieces, metres
};

// The products that may be ordered for: not yet cut (Made below 5) of invoices in
// production (InvState above 1, InvNum not 0), by invoice, department and product.
std::vector<NoteProduct> orderableProducts(db::Engine& engine);

// Per article, in article order: Σ TotQty × copies (an accessory row once); a bar
// article's pieces Σ Len × round(copies × Qty), in `planned` bars where it holds the
// article, else in ⌈length ÷ bar length⌉.
std::vector<ProductNeed> productNeeds(db::Engine& engine, const std::vector<NoteProduct>& products,
                                      const PlannedBars& planned = {});

// "По изделиям": the lines of an order in preparation become the products' needs,
// each with the article's first package, rounded up to whole packages; one transaction.
void fillOrderForProducts(db::Engine& engine, const Order& order, const std::vector<NoteProduct>& products,
                          const PlannedBars& planned = {});

} // namespace velaris::warehouse
