/*
 * Supplies the article grid with minimum quantities: the base class handles typing and refreshing,
 * and the overrides pass each read, store and delete to the functions of component_orders.h.
 */
#include "warehouse/ui/min_stock_form.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "db/guarded.h"
#include "db/main_data.h"
#include "warehouse/component_orders.h"

namespace velaris::warehouse {

TMinWhsForm::TMinWhsForm(db::TMainData& data, QWidget* parent)
    : ArticleRowsForm(data, QStringLiteral("Минимальное количество на складе"), QStringLiteral("Мин. кол-во"), true,
                      parent)
{
    auto* fill = new QPushButton(QStringLiteral("Заполнить"));
    // Position 2 is right after "Добавить" and "Удалить", before the stretch.
    buttons()->insertWidget(2, fill);
    connect(fill, &QPushButton::clicked, this, [this] { fillAll(); });
    // Only now does the virtual read() reach this class, so the first fill belongs here and not in
    // the base constructor.
    reload();
}

std::vector<ArticleRow> TMinWhsForm::read()
{
    std::vector<ArticleRow> rows;
    for (const MinimumRow& m : minimumQuantities(data_.engine()))
        rows.push_back({m.Artikl, m.Name, m.Unit, m.MinQty});
    return rows;
}

void TMinWhsForm::store(const QString& oldArtikl, const QString& artikl, double qty)
{
    storeMinimum(data_.engine(), oldArtikl, artikl, qty);
}

void TMinWhsForm::remove(const QString& artikl) { deleteMinimum(data_.engine(), artikl); }

void TMinWhsForm::fillAll()
{
    // The reload follows even when filling fails, so the grid shows the stored state.
    db::guarded(data_.messages(), [&] { fillMinimums(data_.engine()); });
    reload();
}

} // namespace velaris::warehouse
