/*
 * Keeps an in-memory copy of the rows a derived window reads and turns edits in the grid into
 * calls of that window's store() and remove(). reload() fills rows_ and the grid in the same
 * order, so a grid row below rows_.size() is a stored one and a row at or past it is still being
 * typed. After a store or a delete everything is read again, so the grid shows what was really
 * kept. While the code itself writes cells, filling_ stops edited() from taking them for typing.
 */
#include "warehouse/ui/article_rows_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "warehouse/ui/grid_cells.h"

namespace velaris::warehouse {

namespace {
enum Column { ArticleColumn, NameColumn, QtyColumn, UnitColumn };
}

// The grid stays empty here: read() is pure virtual at this point, so the derived constructor has
// to call reload() itself.
ArticleRowsForm::ArticleRowsForm(db::TMainData& data, const QString& title, const QString& qtyCaption, bool withUnit,
                                 QWidget* parent)
    : QDialog(parent), data_(data), withUnit_(withUnit)
{
    setWindowTitle(title);
    QStringList columns{QStringLiteral("Артикул"), QStringLiteral("Название"), qtyCaption};
    if (withUnit)
        columns << QStringLiteral("Ед.изм.");
    grid_ = makeGrid(columns, this);
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    buttons_ = new QHBoxLayout;
    buttons_->addWidget(add);
    buttons_->addWidget(remove);
    buttons_->addStretch();
    buttons_->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons_);
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) { edited(row, column); });
    resize(560, 420);
}

void ArticleRowsForm::reload()
{
    filling_ = true;
    // When read() throws, the assignment does not happen and the grid is drawn again from the
    // previous rows_.
    db::guarded(data_.messages(), [&] { rows_ = read(); });
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const ArticleRow& a = rows_[size_t(r)];
        grid_->setItem(r, ArticleColumn, cell(a.Artikl, true));
        grid_->setItem(r, NameColumn, cell(a.Name));
        grid_->setItem(r, QtyColumn, cell(ruNumber(a.qty, 3), true));
        if (withUnit_)
            grid_->setItem(r, UnitColumn, cell(a.Unit));
    }
    filling_ = false;
}

void ArticleRowsForm::edited(int row, int column)
{
    if (filling_ || (column != ArticleColumn && column != QtyColumn))
        return;
    const bool isNew = row >= int(rows_.size());
    const QString artikl =
        grid_->item(row, ArticleColumn) ? grid_->item(row, ArticleColumn)->text().trimmed() : QString();
    const QString qtyText = grid_->item(row, QtyColumn) ? grid_->item(row, QtyColumn)->text() : QString();
    if (isNew && (artikl.isEmpty() || qtyText.trimmed().isEmpty()))
        return;
    // guarded() stands left of || on purpose: with changed_ first, a window that has already
    // changed something would skip the store.
    changed_ = db::guarded(data_.messages(),
                           [&] {
                               // An empty old article marks a new row; a quantity that is not a
                               // number goes to store() as 0.
                               store(isNew ? QString() : rows_[size_t(row)].Artikl, artikl,
                                     parseQuantity(qtyText).value_or(0));
                           }) ||
               changed_;
    reload();
}

void ArticleRowsForm::addRow()
{
    filling_ = true;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setItem(row, c, cell(QString(), c == ArticleColumn || c == QtyColumn));
    grid_->setCurrentCell(row, ArticleColumn);
    filling_ = false;
}

void ArticleRowsForm::deleteCurrent()
{
    // A row still being typed has no entry in rows_, so nothing is removed for it and the reload
    // simply drops it.
    const int row = grid_->currentRow();
    if (row >= 0 && row < int(rows_.size()))
        changed_ = db::guarded(data_.messages(), [&] { remove(rows_[size_t(row)].Artikl); }) || changed_;
    reload();
}

} // namespace velaris::warehouse
