/*
 * Lists the standard templates in an editable grid and opens the text editor on the current one.
 * rows_ and the grid rows match by index. Each edit of a cell, a check box or the type list ends
 * in storeRow, which updates the record, stores it and redraws the row through fillRow. filling_
 * keeps that redraw from being taken for another edit. A new template lives only in rows_ until it
 * has a name, so refresh, which reloads rows_ from the database, drops an unnamed one.
 */
#include "documents/ui/doc_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "documents/ui/edt_form.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

TDocForm::TDocForm(db::Engine& engine, Messages& messages, int department, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages), department_(department)
{
    setWindowTitle(QStringLiteral("Типовые документы"));
    grid_ = new QTableWidget(0, 5);
    grid_->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Отдел"), QStringLiteral("Тип"),
                                      QStringLiteral("Название"), QStringLiteral("Документ удален")});
    grid_->horizontalHeader()->setSectionResizeMode(cName, QHeaderView::Stretch);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* edit = new QPushButton(QStringLiteral("&Редактировать"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { addTemplate(); });
    connect(edit, &QPushButton::clicked, this, [this] { editCurrent(); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (!filling_)
            storeRow(row);
    });
    // The parent is set with the Window flag, as a plain child would be drawn inside this form.
    // Closing deletes the editor, so a pointer returned by editCurrent is good only while its
    // window is open.
    showEditor = [this](TEdtForm* editor) {
        editor->setParent(this, Qt::Window);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    };
    refresh();
    resize(720, 420);
}

void TDocForm::refresh()
{
    rows_ = standardTemplates(engine_);
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r)
        fillRow(r);
}

void TDocForm::fillRow(int row)
{
    const bool wasFilling = filling_;
    filling_ = true;
    const TemplateRecord& t = rows_[row];
    auto fixed = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    grid_->setItem(row, cNo, fixed(t.DocNo ? QString::number(t.DocNo) : QString()));
    grid_->setItem(row, cDep, fixed(t.DepNo ? QString::number(t.DepNo) : QString()));
    auto* type = new QComboBox;
    type->addItem(QString(), 0);
    for (int k = dtInvoice; k <= dtWarehouseNote; ++k)
        type->addItem(documentTypeCaption(k), k);
    // findData gives -1 for a type that is not in the list, and the maximum turns that into entry
    // 0, the blank one.
    type->setCurrentIndex(std::max(0, type->findData(t.DocTyp)));
    // The row is looked up by the widget, so the handler does not depend on a row number fixed
    // when the list was made. `activated` comes from the user's choice alone, not from
    // setCurrentIndex. The type must go into rows_ here, since storeRow reads only the name and
    // the check box from the grid.
    connect(type, &QComboBox::activated, this, [this, type] {
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (grid_->cellWidget(r, cType) == type) {
                rows_[r].DocTyp = type->currentData().toInt();
                storeRow(r);
            }
    });
    grid_->setCellWidget(row, cType, type);
    grid_->setItem(row, cName, new QTableWidgetItem(t.Name));
    auto* hidden = new QTableWidgetItem;
    // Leaves out the editable flag: the cell can be ticked but takes no text. Ticking it emits
    // cellChanged and so stores the row.
    hidden->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    hidden->setCheckState(t.Hiden ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(row, cHidden, hidden);
    filling_ = wasFilling;
}

void TDocForm::addTemplate()
{
    rows_.push_back(TemplateRecord{0, 0, 0, QString(), 1, false});
    grid_->setRowCount(int(rows_.size()));
    fillRow(int(rows_.size()) - 1);
    grid_->setCurrentCell(int(rows_.size()) - 1, cName);
}

// Needs the name and check box cells to exist, so fillRow must have run for the row. A type chosen
// for an unnamed new template stays in rows_ and is stored along with the name.
void TDocForm::storeRow(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    TemplateRecord& t = rows_[row];
    t.Name = grid_->item(row, cName)->text().trimmed().left(30);
    t.Hiden = grid_->item(row, cHidden)->checkState() == Qt::Checked;
    if (t.DocNo == 0 && t.Name.isEmpty())
        return; // a new row is stored once it has a name
    try {
        storeStandardTemplate(engine_, t, department_);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
    // Shows the number and department a new template has just received, and the name trimmed and
    // cut to 30 characters. It runs after an error too.
    fillRow(row);
}

TEdtForm* TDocForm::editCurrent()
{
    const int row = grid_->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return nullptr;
    if (grid_->item(row, cName)->text().trimmed().isEmpty()) {
        messages_.warn(QStringLiteral("Не задано название"));
        return nullptr;
    }
    // Storing first gives a new template its number, which the target below carries to the editor;
    // the record is read only after that. The Catalogue owner makes the editor change the standard
    // template itself instead of a copy.
    storeRow(row);
    const TemplateRecord& t = rows_[row];
    TemplateTarget target{EditorOwner::Catalogue, t.DocTyp, department_, t.DocNo, t.DepNo, {}};
    try {
        auto* editor = new TEdtForm(engine_, messages_, target);
        showEditor(editor);
        return editor;
    } catch (const UserError& e) {
        messages_.error(e.text());
        return nullptr;
    }
}

} // namespace velaris::documents
