// What the stock holds: the balances summed over all stocks, the reserve of the open
// products and the free quantity (balance − reserve), each read with grouped queries.
#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "warehouse/stock_notes.h"

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

// An article needed beyond what the stock holds ("Нехватает на складе").
struct Shortage {
    QString Artikl;
    QString Name;
    double missing = 0; // need − what there is ("Недостает")
    QString Unit;
};

struct StockRow {
    QString Artikl;
    QString Name;
    QString Unit;
    double qty = 0;     // balance over all stocks
    double reserve = 0; // only in freeStock()
    double freeQty() const { return qty - reserve; }
};

// Every article with a balance (tab "Состояние склада"), in article order.
std::vector<StockRow> stockBalances(db::Engine& engine);
// Every catalogue article with its balance and reserve (tab "Состояние склада с учетом
// резерва"), in article order.
std::vector<StockRow> freeStock(db::Engine& engine);

// A grouped query's first column (an article) with its second (a sum).
QHash<QString, double> articleSums(db::Engine& engine, const QString& sql, const QVariantMap& params = {});
// Σ Whs.TotQty per article over all stocks.
QHash<QString, double> balanceByArticle(db::Engine& engine);
// The reserve per article: the specification of every product not yet issued (Made
// below 3) of an invoice at most in production and either in production, non-cash
// or measurement, or permanent — once per piece, an accessory row once.
// `except`: a product left out of the reserve.
QHash<QString, double> reserveByArticle(db::Engine& engine, const NoteProduct& except = {});

// Whether the end of a calculation looks at the stock: "Пров.склад" is not "Нет".
bool stockCheckEnabled(db::Engine& engine);
// The stored specification of the product against the free stock, the product's own
// reserve not counted against itself: the articles it needs more of than there is.
std::vector<Shortage> productShortages(db::Engine& engine, const NoteProduct& product);

// The simple stock window of installations without notes work edits stock 1 directly.
// A second row of an article: "Строка с таким же артикулом уже есть".
void storeStockRow(db::Engine& engine, const QString& oldArtikl, const QString& artikl, double qty);
void deleteStockRow(db::Engine& engine, const QString& artikl);

// Quantities as the stock windows show them: "1 234,500 шт".
QString stockQuantityText(double qty, int decimals, const QString& unit);

} // namespace velaris::warehouse
