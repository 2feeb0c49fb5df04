/*
 * Presents a finished list of shortages in a read-only grid, one row per entry in the order given.
 * It computes nothing and offers no decision, only "OK", and the vector is needed just during
 * construction because its values are put into cells there.
 */
#include "warehouse/ui/shortage_dialog.h"

#include <QDialogButtonBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "warehouse/ui/grid_cells.h"

namespace velaris::warehouse {

TShortageDlg::TShortageDlg(const std::vector<Shortage>& shortages, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Нехватает на складе"));
    grid_ = makeGrid(
        {QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Недостает"), QStringLiteral("Ед.")},
        this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setRowCount(int(shortages.size()));
    for (int r = 0; r < int(shortages.size()); ++r) {
        const Shortage& s = shortages[size_t(r)];
        grid_->setItem(r, 0, cell(s.Artikl));
        grid_->setItem(r, 1, cell(s.Name));
        auto* missing = cell(ruNumber(s.missing, 3));
        // Right alignment lets the quantities be compared down the column.
        missing->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(r, 2, missing);
        grid_->setItem(r, 3, cell(s.Unit));
    }
    // Widths are taken from the cell contents, so this has to follow the filling loop.
    grid_->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(buttons);
    resize(520, 320);
}

} // namespace velaris::warehouse
