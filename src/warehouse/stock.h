// What the stock holds: the balances summed over all stocks, the reserve of the open
// products and the free quantity (balance − reserve), each read with grouped queries.
#pragma once

#include <QHash>
#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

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

// Σ Whs.TotQty per article over all stocks.
QHash<QString, double> balanceByArticle(db::Engine& engine);
// The reserve per article: the specification of every product not yet issued (Made
// below 3) of an invoice at most in production and either in production, non-cash
// or measurement, or permanent — once per piece, an accessory row once.
QHash<QString, double> reserveByArticle(db::Engine& engine);

// The simple stock window of installations without notes work edits stock 1 directly.
// A second row of an article: "Строка с таким же артикулом уже есть".
void storeStockRow(db::Engine& engine, const QString& oldArtikl, const QString& artikl, double qty);
void deleteStockRow(db::Engine& engine, const QString& artikl);

// Quantities as the stock windows show them: "1 234,500 шт".
QString stockQuantityText(double qty, int decimals, const QString& unit);

} // namespace velaris::warehouse
