/*
 * Shows the component orders in a modal grid and turns the user's action into an answer for the
 * caller. Each row carries its order's key in column 0, the number as the cell's text and the
 * department under Qt::UserRole, and both editing and deleting read it back from there. Editing
 * and creating only record a choice and accept the dialog, so opening the order is left to the
 * caller. Deleting is done here and followed by a fresh read of the grid. After "Закрыть" no
 * choice is set.
 */
#include "warehouse/ui/order_list_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "warehouse/component_orders.h"
#include "warehouse/ui/grid_cells.h"

namespace velaris::warehouse {

TZakMForm::TZakMForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setWindowTitle(QStringLiteral("Заказы на склад"));
    grid_ = makeGrid({QStringLiteral("Заказ №"), QStringLiteral("Отдел"), QStringLiteral("Дата"),
                      QStringLiteral("Поставщик"), QStringLiteral("Состояние")},
                     this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* edit = new QPushButton(QStringLiteral("Редактировать"));
    auto* add = new QPushButton(QStringLiteral("Новый"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    auto* close = new QPushButton(QStringLiteral("&Закрыть"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {edit, add, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    connect(edit, &QPushButton::clicked, this, [this] { editCurrent(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { editCurrent(); });
    connect(add, &QPushButton::clicked, this, [this] { newOrder(); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 380);
    fill();
}

void TZakMForm::fill()
{
    db::guarded(data_.messages(), [&] {
        const auto list = listOrders(data_.engine(), data_.department);
        grid_->setRowCount(int(list.size()));
        for (int r = 0; r < int(list.size()); ++r) {
            const Order& o = list[size_t(r)].order;
            auto* number = cell(QString::number(o.WhOrdNo));
            // An order is addressed by number and department together, so the department travels
            // with the number cell.
            number->setData(Qt::UserRole, o.DepNo);
            grid_->setItem(r, 0, number);
            grid_->setItem(r, 1, cell(QString::number(o.DepNo)));
            grid_->setItem(r, 2, cell(o.OrdDat.toString(QStringLiteral("dd.MM.yyyy"))));
            grid_->setItem(r, 3, cell(list[size_t(r)].supplierName));
            grid_->setItem(r, 4, cell(orderStateText(o.Mad)));
        }
        // Positioned on the last order, as users look for the newest first.
        if (!list.empty())
            grid_->setCurrentCell(int(list.size()) - 1, 0);
    });
}

void TZakMForm::editCurrent()
{
    // The current row is -1 when the grid has none, as with an empty list; the dialog then stays
    // open.
    const int row = grid_->currentRow();
    if (row < 0)
        return;
    // The number is parsed from the cell text, so column 0 must stay a plain integer: toInt()
    // gives 0 for anything else, and 0 means a new order.
    choice_ = OrderChoice{grid_->item(row, 0)->data(Qt::UserRole).toInt(), grid_->item(row, 0)->text().toInt()};
    accept();
}

void TZakMForm::newOrder()
{
    choice_ = OrderChoice{data_.department, 0};
    accept();
}

void TZakMForm::deleteCurrent()
{
    const int row = grid_->currentRow();
    // The row is tested first, so the question is not asked when there is nothing to delete.
    if (row < 0 || !data_.messages().askYesNo(QStringLiteral("Удалить заказ?")))
        return;
    db::guarded(data_.messages(), [&] {
        deleteOrder(data_.engine(), grid_->item(row, 0)->text().toInt(),
                    grid_->item(row, 0)->data(Qt::UserRole).toInt());
    });
    // The reread makes the last remaining order current, not the neighbour of the deleted one.
    fill();
}

} // namespace velaris::warehouse
