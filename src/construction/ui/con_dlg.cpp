/*
 * Two modal dialogs that pick one entry from a list. Their constructors build the controls from
 * the data passed in and connect the buttons to the plain accept and reject of QDialog. Nothing is
 * written back to the caller's data: after the dialog closes, the caller checks its result and
 * asks chosen() for the selection.
 */
#include "construction/ui/con_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "construction/ui/buttons.h"

namespace velaris::ui {

TConDlg::TConDlg(const TConnectionRequest& r, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Соединение"));
    ConBox = new QComboBox(this);
    ConBox->setObjectName(QStringLiteral("ConBox"));
    ConBox->addItems(r.Names);
    // An index of −1 leaves the box without a selection, and chosen() then returns −1 unless the
    // user picks an entry.
    ConBox->setCurrentIndex(r.Current);
    auto* grid = new QGridLayout(this);
    // The labels are made without a parent; adding them to the dialog's layout hands them to the
    // dialog, which deletes them.
    grid->addWidget(new QLabel(QStringLiteral("Тип")), 0, 0);
    grid->addWidget(ConBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Элемент 1")), 1, 0);
    grid->addWidget(new QLabel(r.Artikl1), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Элемент 2")), 2, 0);
    grid->addWidget(new QLabel(r.Artikl2), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Угол")), 3, 0);
    grid->addWidget(new QLabel(r.AngleText), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Длина шва")), 4, 0);
    grid->addWidget(new QLabel(QString::number(r.SeamLength)), 4, 1);
    auto* buttons = okCancel(this);
    grid->addWidget(buttons, 5, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TConDlg::chosen() const { return ConBox->currentIndex(); }

// The rows are moved into rows_, so the body must read the member, not the emptied parameter.
TVklPropForm::TVklPropForm(std::vector<TInsertRow> rows, int current, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows))
{
    setWindowTitle(QStringLiteral("Арматура, вставки"));
    Grid = new QTableWidget(static_cast<int>(rows_.size()), 1, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Название")});
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        // The table takes ownership of the item. Grid row i must stay entry i of rows_, because
        // chosen() maps the row back by its index; sorting the grid would break that.
        Grid->setItem(i, 0, new QTableWidgetItem(rows_[std::size_t(i)].second));
        // If no row carries the current number, none is selected here. If several do, the last one
        // stays selected, since the grid allows only one selected row.
        if (rows_[std::size_t(i)].first == current)
            Grid->selectRow(i);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Да"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Отмена"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<int> TVklPropForm::chosen() const
{
    // One column and single selection mean the list holds one item at most.
    const QList<QTableWidgetItem*> sel = Grid->selectedItems();
    if (sel.isEmpty())
        return std::nullopt;
    return rows_[std::size_t(sel.front()->row())].first;
}

} // namespace velaris::ui
