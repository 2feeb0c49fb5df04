#include "warehouse/ui/min_stock_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/guarded.h"
#include "db/main_data.h"
#include "warehouse/ui/grid_cells.h"

namespace velaris::warehouse {

namespace {
enum Column { ArticleColumn, NameColumn, QtyColumn, UnitColumn };
}

TMinWhsForm::TMinWhsForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setWindowTitle(QStringLiteral("Минимальное количество на складе"));
    grid_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Мин. кол-во"),
                         QStringLiteral("Ед.изм.")},
        this);
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    auto* fill = new QPushButton(QStringLiteral("Заполнить"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, fill})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(fill, &QPushButton::clicked, this, [this] { fillAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) { edited(row, column); });
    resize(560, 420);
    reload();
}

void TMinWhsForm::reload()
{
    filling_ = true;
    app::guarded(data_.messages(), [&] { rows_ = minimumQuantities(data_.engine()); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        grid_->setItem(r, ArticleColumn, cell(rows_[size_t(r)].Artikl, true));
        grid_->setItem(r, NameColumn, cell(rows_[size_t(r)].Name));
        grid_->setItem(r, QtyColumn, cell(ruNumber(rows_[size_t(r)].MinQty, 3), true));
        grid_->setItem(r, UnitColumn, cell(rows_[size_t(r)].Unit));
    }
    filling_ = false;
}

void TMinWhsForm::edited(int row, int column)
{
    if (filling_ || (column != ArticleColumn && column != QtyColumn))
        return;
    const bool isNew = row >= int(rows_.size());
    const QString artikl = grid_->item(row, ArticleColumn) ? grid_->item(row, ArticleColumn)->text().trimmed() : QString();
    const QString qtyText = grid_->item(row, QtyColumn) ? grid_->item(row, QtyColumn)->text() : QString();
    if (isNew && (artikl.isEmpty() || qtyText.trimmed().isEmpty()))
        return;
    app::guarded(data_.messages(), [&] {
        storeMinimum(data_.engine(), isNew ? QString() : rows_[size_t(row)].Artikl, artikl,
            parseQuantity(qtyText).value_or(0));
    });
    reload();
}

void TMinWhsForm::addRow()
{
    filling_ = true;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, ArticleColumn, cell(QString(), true));
    grid_->setItem(row, NameColumn, cell(QString()));
    grid_->setItem(row, QtyColumn, cell(QString(), true));
    grid_->setItem(row, UnitColumn, cell(QString()));
    grid_->setCurrentCell(row, ArticleColumn);
    filling_ = false;
}

void TMinWhsForm::deleteCurrent()
{
    const int row = grid_->currentRow();
    if (row >= 0 && row < int(rows_.size()))
        app::guarded(data_.messages(), [&] { deleteMinimum(data_.engine(), rows_[size_t(row)].Artikl); });
    reload();
}

void TMinWhsForm::fillAll()
{
    app::guarded(data_.messages(), [&] { fillMinimums(data_.engine()); });
    reload();
}

} // namespace velaris::warehouse
