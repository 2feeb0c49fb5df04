#include "warehouse/ui/simple_stock_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/guarded.h"
#include "db/deletes.h"
#include "db/main_data.h"
#include "warehouse/stock_notes.h"
#include "warehouse/ui/grid_cells.h"

namespace velaris::warehouse {

namespace {
enum Column { ArticleColumn, NameColumn, QtyColumn };
}

TSimpleWhsForm::TSimpleWhsForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setWindowTitle(QStringLiteral("Склад"));
    grid_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Кол-во")}, this);
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) { edited(row, column); });
    resize(520, 420);
    reload();
}

void TSimpleWhsForm::reload()
{
    filling_ = true;
    app::guarded(data_.messages(), [&] { rows_ = stockBalances(data_.engine()); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        grid_->setItem(r, ArticleColumn, cell(rows_[size_t(r)].Artikl, true));
        grid_->setItem(r, NameColumn, cell(rows_[size_t(r)].Name));
        grid_->setItem(r, QtyColumn, cell(ruNumber(rows_[size_t(r)].qty, 3), true));
    }
    filling_ = false;
}

void TSimpleWhsForm::edited(int row, int column)
{
    if (filling_ || (column != ArticleColumn && column != QtyColumn))
        return;
    const bool isNew = row >= int(rows_.size());
    const QString artikl = grid_->item(row, ArticleColumn) ? grid_->item(row, ArticleColumn)->text().trimmed() : QString();
    const QString qtyText = grid_->item(row, QtyColumn) ? grid_->item(row, QtyColumn)->text() : QString();
    if (isNew && (artikl.isEmpty() || qtyText.trimmed().isEmpty()))
        return;
    changed_ = app::guarded(data_.messages(), [&] {
        storeStockRow(data_.engine(), isNew ? QString() : rows_[size_t(row)].Artikl, artikl,
            parseQuantity(qtyText).value_or(0));
    }) || changed_;
    reload();
}

void TSimpleWhsForm::addRow()
{
    filling_ = true;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, ArticleColumn, cell(QString(), true));
    grid_->setItem(row, NameColumn, cell(QString()));
    grid_->setItem(row, QtyColumn, cell(QString(), true));
    grid_->setCurrentCell(row, ArticleColumn);
    filling_ = false;
}

void TSimpleWhsForm::deleteCurrent()
{
    const int row = grid_->currentRow();
    if (row >= 0 && row < int(rows_.size()))
        changed_ = app::guarded(data_.messages(), [&] { deleteStockRow(data_.engine(), rows_[size_t(row)].Artikl); }) ||
                   changed_;
    reload();
}

void TSimpleWhsForm::done(int result)
{
    if (changed_)
        app::guarded(data_.messages(), [&] { db::markTableChanged(data_.engine(), StockTableNo); });
    QDialog::done(result);
}

} // namespace velaris::warehouse
