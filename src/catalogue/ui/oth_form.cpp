/*
 * Lists element types in a grid and stores a cell edit as soon as it is made, with no separate
 * save step. The mode fixed at construction decides which types are read and which cells can be
 * edited. The grid's cellChanged signal leads to edited, which writes the change and then calls
 * reload, so the grid shows what is stored. Since reload itself changes cells, filling_ marks that
 * time and edited ignores the signals it causes. The number cell of a row carries the type number,
 * and edits, deletion and the final choice take it from there.
 */
#include "catalogue/ui/oth_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/price_service.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {
enum Column { NumberColumn, NameColumn, NormColumn };
}

TOthForm::TOthForm(db::Engine& engine, Messages& messages, Mode mode, int preselected, QWidget* parent)
    : CatalogueWindow(engine, messages, {TypeElTableNo}, parent), mode_(mode)
{
    setWindowTitle(mode == Mode::WasteNorms ? QStringLiteral("Норма отходов") : QStringLiteral("Типы комплектующих"));
    grid_ = new QTableWidget(0, mode == Mode::WasteNorms ? 3 : 2, this);
    // Three labels serve both modes: with two columns QTableWidget ignores the third.
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Номер"), QStringLiteral("Название"), QStringLiteral("Норма отходов, %")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    if (mode == Mode::CustomTypes) {
        auto* add = new QPushButton(QStringLiteral("Добавить"));
        auto* remove = new QPushButton(QStringLiteral("Удалить"));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        connect(add, &QPushButton::clicked, this, &TOthForm::addType);
        connect(remove, &QPushButton::clicked, this, &TOthForm::deleteCurrent);
    }
    buttons->addStretch();
    auto* close = new QPushButton(mode == Mode::CustomTypes ? QStringLiteral("Выбрать") : QStringLiteral("Закрыть"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    connect(grid_, &QTableWidget::cellChanged, this, &TOthForm::edited);
    reload(preselected);
    resize(460, 420);
}

void TOthForm::reload(int select)
{
    // Must be set before the first setItem, which emits cellChanged; otherwise filling the grid
    // would write the loaded names back as edits.
    filling_ = true;
    std::vector<ElementType> types;
    read([&] { types = elementTypes(engine_, mode_ == Mode::CustomTypes); });
    grid_->setRowCount(int(types.size()));
    for (int r = 0; r < int(types.size()); ++r) {
        const ElementType& t = types[size_t(r)];
        auto* number = new QTableWidgetItem(QString::number(t.TypeNum));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        number->setData(Qt::UserRole, t.TypeNum);
        grid_->setItem(r, NumberColumn, number);
        auto* name = new QTableWidgetItem(t.TypeName);
        if (mode_ == Mode::WasteNorms)
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid_->setItem(r, NameColumn, name);
        if (mode_ == Mode::WasteNorms)
            grid_->setItem(r, NormColumn, new QTableWidgetItem(QString::number(t.TypeOth)));
        if (t.TypeNum == select)
            grid_->setCurrentCell(r, NameColumn);
    }
    filling_ = false;
}

void TOthForm::edited(int row, int column)
{
    if (filling_)
        return;
    const int typeNum = grid_->item(row, NumberColumn)->data(Qt::UserRole).toInt();
    const QString text = grid_->item(row, column)->text().trimmed();
    write([&] {
        if (column == NormColumn) {
            // toInt accepts whole numbers only: "12" gives 12, while "12.5", "12 %" and an empty
            // cell leave ok false, and the throw then skips setWasteNorm.
            bool ok = false;
            const int norm = text.toInt(&ok);
            if (!ok)
                throw UserError(QStringLiteral("Норма отходов — целое число"));
            setWasteNorm(engine_, typeNum, norm);
        } else {
            renameCustomType(engine_, typeNum, text);
        }
    });
    // Runs whether or not the write succeeded, so a refused text gives way to the stored one and
    // the same type stays current.
    reload(typeNum);
}

void TOthForm::addType()
{
    int typeNum = 0;
    write([&] { typeNum = addCustomType(engine_, QStringLiteral("Новый тип")); });
    reload(typeNum);
    if (grid_->currentRow() >= 0)
        grid_->editItem(grid_->item(grid_->currentRow(), NameColumn));
}

void TOthForm::deleteCurrent()
{
    const int typeNum = chosenType();
    // With no current row chosenType answers 0, and the question is not even asked.
    if (typeNum == 0 || !messages_.askYesNo(QStringLiteral("Удалить тип?")))
        return;
    write([&] { deleteCustomType(engine_, typeNum); });
    reload();
}

int TOthForm::chosenType() const
{
    const int row = grid_->currentRow();
    return row < 0 ? 0 : grid_->item(row, NumberColumn)->data(Qt::UserRole).toInt();
}

} // namespace velaris::catalogue
