/*
 * Lets the user pick products from a given list and decide how bar articles are counted. The
 * dialog keeps its own copy of the products and shows product r in row r, which is how a selection
 * is turned back into products. It changes no order itself: the caller reads the chosen products
 * and the plan setting once the dialog is accepted.
 */
#include "warehouse/ui/product_order_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velaris::warehouse {

ProductOrderDialog::ProductOrderDialog(const std::vector<NoteProduct>& products, QWidget* parent)
    : QDialog(parent), products_(products), list_(new QTableWidget(int(products.size()), 3)),
      plan_(new QCheckBox(QStringLiteral("Число хлыстов по плану раскроя")))
{
    setWindowTitle(QStringLiteral("Заказ по изделиям"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Изделие")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < int(products.size()); ++r) {
        const NoteProduct& p = products[size_t(r)];
        // The values stand in the order of the column headers set above.
        const int values[] = {p.InvNo, p.DepNo, p.OrdNo};
        for (int c = 0; c < 3; ++c)
            list_->setItem(r, c, new QTableWidgetItem(QString::number(values[c])));
    }
    // All products start selected, so accepting at once answers with the full list.
    list_->selectAll();
    plan_->setChecked(true);
    plan_->setToolTip(QStringLiteral("Артикулы «Раскрой» заказываются хлыстами по плану раскроя изделий, "
                                     "иначе — общей длиной деталей, деленной на длину хлыста"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Заполнить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Строки заказа заменяются комплектующими выбранных изделий")));
    layout->addWidget(list_, 1);
    layout->addWidget(plan_);
    layout->addWidget(buttons);
    resize(420, 360);
}

// Whole rows are selected, so the first cell speaks for its row. The row number is also the index
// in products_, which holds only while the grid is not sorted: with rows 0 and 2 selected the
// result is products_[0] and products_[2]. No selection gives an empty vector, and the dialog can
// still be accepted then.
std::vector<NoteProduct> ProductOrderDialog::chosen() const
{
    std::vector<NoteProduct> list;
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, 0)->isSelected())
            list.push_back(products_[size_t(r)]);
    return list;
}

bool ProductOrderDialog::barsFromPlan() const { return plan_->isChecked(); }

} // namespace velaris::warehouse
