/*
 * Supplies the shared article-row window with stock balances: reading, storing and removing rows
 * go straight to the stock functions, and a changed stock is marked when the window ends.
 */
#include "warehouse/ui/simple_stock_form.h"

#include "db/guarded.h"
#include "db/deletes.h"
#include "db/main_data.h"
#include "warehouse/stock.h"

namespace velaris::warehouse {

TSimpleWhsForm::TSimpleWhsForm(db::TMainData& data, QWidget* parent)
    : ArticleRowsForm(data, QStringLiteral("Склад"), QStringLiteral("Кол-во"), false, parent)
{
    // The first load is made here because a virtual call from the base constructor would not yet
    // reach read() below.
    reload();
}

std::vector<ArticleRow> TSimpleWhsForm::read()
{
    std::vector<ArticleRow> rows;
    for (const StockRow& s : stockBalances(data_.engine()))
        rows.push_back({s.Artikl, s.Name, s.Unit, s.qty});
    return rows;
}

void TSimpleWhsForm::store(const QString& oldArtikl, const QString& artikl, double qty)
{
    storeStockRow(data_.engine(), oldArtikl, artikl, qty);
}

void TSimpleWhsForm::remove(const QString& artikl) { deleteStockRow(data_.engine(), artikl); }

void TSimpleWhsForm::done(int result)
{
    if (changed())
        db::guarded(data_.messages(), [&] { db::markTableChanged(data_.engine(), StockTableNo); });
    ArticleRowsForm::done(result);
}

} // namespace velaris::warehouse
