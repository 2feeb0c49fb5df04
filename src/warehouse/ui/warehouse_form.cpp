/*
 * Shows stock notes, balances, free stock and offcuts on four tabs, and keeps track of the open
 * note windows. Only the visible tab is read, when it is chosen or when refresh() is called, so
 * each grid is as fresh as its last visit. Note commands work on the MoveNo kept in the first cell
 * of the current row. Opening goes through NoteWindows, which holds one window per note and
 * signals its closing; the warehouse window answers by rereading the visible tab. Creating and
 * deleting also require an installation that keeps the stock.
 */
#include "warehouse/ui/warehouse_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "warehouse/offcuts.h"
#include "warehouse/stock.h"
#include "warehouse/stock_notes.h"
#include "warehouse/ui/grid_cells.h"
#include "warehouse/ui/note_form.h"

namespace velaris::warehouse {

namespace {

// Serves both as the window's object name and as the name its place is saved under.
const QString LayoutName = QStringLiteral("TWhsForm");

} // namespace

NoteWindows::NoteWindows(db::TMainData& data, AddChild addChild, QObject* parent)
    : QObject(parent), data_(data), addChild_(std::move(addChild))
{
}

// Returns the window already open for the note, or creates one and hands it to addChild_. Without
// that callback the form is shown as a window of its own.
TMoveForm* NoteWindows::open(int moveNo)
{
    // Indexing the map adds an empty entry for an unknown note, which is filled below. A QPointer
    // turns null once its window is destroyed, so a stale entry leads to a new window.
    if (TMoveForm* w = open_[moveNo]) {
        // Inside an MDI area the form's parent is its subwindow, and that has to be restored from
        // a minimized state and activated. For a form shown on its own the cast gives null and
        // raise() alone applies.
        if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->showNormal();
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        }
        w->raise();
        return w;
    }
    auto* w = new TMoveForm(data_, moveNo);
    open_[moveNo] = w;
    // By the time destroyed is emitted the form's own part is gone, so the handler uses just the
    // captured number. The entry is erased before the signal goes out, so listeners asking
    // isOpen() already get false.
    connect(w, &QObject::destroyed, this, [this, moveNo] {
        open_.erase(moveNo);
        emit noteClosed(moveNo);
    });
    if (addChild_)
        addChild_(w);
    else
        w->show();
    return w;
}

bool NoteWindows::isOpen(int moveNo) const
{
    // Looks up without indexing, which would insert an entry, and counts an entry with a null
    // pointer as closed.
    const auto it = open_.find(moveNo);
    return it != open_.end() && it->second;
}

// Keeps references to the data and to the note windows, so both must outlive this window.
TWhsForm::TWhsForm(db::TMainData& data, NoteWindows& notes, QWidget* parent)
    : QWidget(parent), data_(data), notes_(notes)
{
    setWindowTitle(QStringLiteral("Склад"));
    setObjectName(LayoutName);
    // The window deletes itself on closing, so a plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    tabs_ = new QTabWidget(this);

    auto* notesTab = new QWidget;
    auto* kind = new QGroupBox(QStringLiteral("Накладные"));
    receipts_ = new QRadioButton(QStringLiteral("Приходные"));
    issues_ = new QRadioButton(QStringLiteral("Расходные"));
    receipts_->setChecked(true);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(receipts_);
    kindLayout->addWidget(issues_);
    auto* only = new QGroupBox(QStringLiteral("Показывать только"));
    unposted_ = new QCheckBox(QStringLiteral("непроведенные"));
    (new QHBoxLayout(only))->addWidget(unposted_);
    notesGrid_ = makeGrid({QStringLiteral("Тип"), QStringLiteral("Склад №"), QStringLiteral("Накладная №"),
                           QStringLiteral("Сотрудник"), QStringLiteral("Дата"), QStringLiteral("Проведена")},
                          this);
    notesGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    noteText_ = new QPlainTextEdit;
    noteText_->setReadOnly(true);
    noteText_->setMaximumHeight(70);
    newButton_ = new QPushButton(QStringLiteral("Новая"));
    auto* edit = new QPushButton(QStringLiteral("Редактировать"));
    deleteButton_ = new QPushButton(QStringLiteral("Удалить"));
    auto* top = new QHBoxLayout;
    top->addWidget(kind);
    top->addWidget(only);
    top->addStretch();
    top->addWidget(newButton_);
    top->addWidget(edit);
    top->addWidget(deleteButton_);
    auto* notesLayout = new QVBoxLayout(notesTab);
    notesLayout->addLayout(top);
    notesLayout->addWidget(notesGrid_, 1);
    notesLayout->addWidget(new QLabel(QStringLiteral("Примечания")));
    notesLayout->addWidget(noteText_);
    tabs_->addTab(notesTab, QStringLiteral("Накладные"));

    stockGrid_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Количество")}, this);
    stockGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs_->addTab(stockGrid_, QStringLiteral("Состояние склада"));
    freeGrid_ = makeGrid(
        {QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Ед."), QStringLiteral("Свободно")},
        this);
    freeGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs_->addTab(freeGrid_, QStringLiteral("Состояние склада с учетом резерва"));
    offcutGrid_ = makeGrid(
        {QStringLiteral("Склад"), QStringLiteral("Артикул"), QStringLiteral("Длина, мм"), QStringLiteral("Количество")},
        this);
    offcutGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabs_->addTab(offcutGrid_, QStringLiteral("Обрезки профилей"));
    (new QVBoxLayout(this))->addWidget(tabs_);

    // Only the installation that keeps the stock changes notes.
    newButton_->setEnabled(data_.keepsStock());
    deleteButton_->setEnabled(data_.keepsStock());
    // Connected after the tabs are added: adding the first tab already emits currentChanged, which
    // would start a refresh while later grids do not exist yet.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refresh(); });
    // The two radio buttons exclude each other, so a switch in either direction toggles this one
    // once and the grid is filled once.
    connect(receipts_, &QRadioButton::toggled, this, [this] { fillNotes(); });
    connect(unposted_, &QCheckBox::toggled, this, [this] { fillNotes(); });
    connect(notesGrid_, &QTableWidget::currentCellChanged, this, [this] {
        const int moveNo = currentNote();
        // The text stays empty unless a note is read, so losing the current row clears the field
        // instead of leaving the previous note's remarks.
        QString text;
        if (moveNo != 0)
            db::guarded(data_.messages(), [&] { text = readNote(data_.engine(), moveNo).Note; });
        noteText_->setPlainText(text);
    });
    connect(notesGrid_, &QTableWidget::cellDoubleClicked, this, [this] { editNote(); });
    connect(newButton_, &QPushButton::clicked, this, [this] { newNote(); });
    connect(edit, &QPushButton::clicked, this, [this] { editNote(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteNote(); });
    // Work in a note window may have changed the list or the quantities on view.
    connect(&notes_, &NoteWindows::noteClosed, this, [this] { refresh(); });
    resize(720, 460);
    // Comes last so that selecting a row during the first filling already reaches the handler that
    // loads the remarks.
    refresh();
}

int TWhsForm::currentNote() const
{
    const int row = notesGrid_->currentRow();
    // A row can exist without items, since setRowCount() creates rows empty; that counts as no
    // note too.
    if (row < 0 || !notesGrid_->item(row, 0))
        return 0;
    return notesGrid_->item(row, 0)->data(Qt::UserRole).toInt();
}

void TWhsForm::refresh()
{
    db::guarded(data_.messages(), [&] {
        // The indices follow the order of the addTab() calls in the constructor, and the default
        // branch is the offcuts tab, index 3. Inserting a tab means renumbering here.
        switch (tabs_->currentIndex()) {
        case 0:
            fillNotes();
            break;
        case 1:
            fillStock();
            break;
        case 2:
            fillFree();
            break;
        default:
            fillOffcuts();
        }
    });
}

// Rebuilds the grid and keeps the current note where possible. With MoveNo 4, 7 and 9 listed and 7
// current, the row starts as 2, the last, and the loop changes it to 1. If the filter has dropped
// 7, it stays 2. An empty list gives -1 and no row is selected.
void TWhsForm::fillNotes()
{
    // Must be read before the row count changes, because shrinking the grid can move the current
    // row.
    const int keep = currentNote();
    const auto list = listNotes(data_.engine(), receipts_->isChecked(), unposted_->isChecked());
    notesGrid_->setRowCount(int(list.size()));
    int current = int(list.size()) - 1;
    for (int r = 0; r < int(list.size()); ++r) {
        const Note& n = list[size_t(r)];
        auto* type = cell(n.receipt ? QStringLiteral("Прих.") : QStringLiteral("Расх."));
        type->setData(Qt::UserRole, n.MoveNo);
        notesGrid_->setItem(r, 0, type);
        notesGrid_->setItem(r, 1, cell(QString::number(n.WhsNo)));
        notesGrid_->setItem(r, 2, cell(QString::number(n.NaklNo)));
        notesGrid_->setItem(r, 3, cell(n.Employer));
        notesGrid_->setItem(r, 4, cell(n.MovDate.toString(QStringLiteral("dd.MM.yyyy"))));
        notesGrid_->setItem(r, 5, cell(n.posted ? QStringLiteral("Да") : QStringLiteral("Нет")));
        if (n.MoveNo == keep)
            current = r;
    }
    if (current >= 0)
        notesGrid_->setCurrentCell(current, 0);
}

void TWhsForm::fillStock()
{
    const auto rows = stockBalances(data_.engine());
    stockGrid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        stockGrid_->setItem(r, 0, cell(rows[size_t(r)].Artikl));
        stockGrid_->setItem(r, 1, cell(rows[size_t(r)].Name));
        auto* qty = cell(stockQuantityText(rows[size_t(r)].qty, 3, rows[size_t(r)].Unit));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        stockGrid_->setItem(r, 2, qty);
    }
    stockGrid_->resizeColumnsToContents();
}

void TWhsForm::fillFree()
{
    const auto rows = freeStock(data_.engine());
    freeGrid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const StockRow& s = rows[size_t(r)];
        freeGrid_->setItem(r, 0, cell(s.Artikl));
        freeGrid_->setItem(r, 1, cell(s.Name));
        freeGrid_->setItem(r, 2, cell(s.Unit));
        auto* qty = cell(ruNumber(s.freeQty(), 4));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Only values below zero turn red; an exact zero keeps the normal colour.
        if (s.freeQty() < 0)
            qty->setForeground(Qt::red);
        freeGrid_->setItem(r, 3, qty);
    }
    freeGrid_->resizeColumnsToContents();
}

void TWhsForm::fillOffcuts()
{
    const auto rows = offcutRows(data_.engine());
    offcutGrid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const OffcutRow& o = rows[size_t(r)];
        offcutGrid_->setItem(r, 0, cell(QString::number(o.WhsNo)));
        offcutGrid_->setItem(r, 1, cell(o.Artikl));
        // Writes length to column 2 and quantity to column 3. The first pair is spelled out
        // because the element type of the list is deduced from it.
        for (const auto& [column, value] : {std::pair{2, o.Len}, {3, o.Qty}}) {
            auto* number = cell(QString::number(value));
            number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            offcutGrid_->setItem(r, column, number);
        }
    }
    offcutGrid_->resizeColumnsToContents();
}

void TWhsForm::newNote()
{
    // Checked here as well as on the button, because editNote() comes this way when there is no
    // current note.
    if (!data_.keepsStock())
        return;
    db::guarded(data_.messages(), [&] {
        const Note n = createNote(data_.engine(), receipts_->isChecked(), data_.employee);
        // Lifts the filter before the new note is shown. When the box was already clear no toggled
        // signal is sent, so the explicit fillNotes() below is needed.
        unposted_->setChecked(false);
        fillNotes();
        // Opened by its own number, since fillNotes() may have kept an earlier note as the current
        // row.
        notes_.open(n.MoveNo);
    });
}

void TWhsForm::editNote()
{
    const int moveNo = currentNote();
    if (moveNo == 0) {
        newNote();
        return;
    }
    db::guarded(data_.messages(), [&] { notes_.open(moveNo); });
}

void TWhsForm::deleteNote()
{
    const int moveNo = currentNote();
    if (moveNo == 0 || !data_.keepsStock())
        return;
    db::guarded(data_.messages(), [&] {
        // The state is read from the database again because the grid may be older than the last
        // posting. The refusals come before the question, so the user is asked only about a note
        // that passed both checks.
        if (readNote(data_.engine(), moveNo).posted)
            throw UserError(QStringLiteral("Нельзя удалить проведенную накладную"));
        if (notes_.isOpen(moveNo))
            throw UserError(QStringLiteral("Закройте форму накладной, которую нужно удалить"));
        if (!data_.messages().askYesNo(QStringLiteral("Удалить накладную?"), QStringLiteral("Удаление")))
            return;
        // The qualified name is required: plain deleteNote would find this member function, which
        // takes no arguments.
        warehouse::deleteNote(data_.engine(), moveNo, data_.department);
        fillNotes();
    });
}

void TWhsForm::closeEvent(QCloseEvent* event)
{
    // The place is saved before the base class handles the event, while the window still has its
    // geometry.
    saveChildPlace(data_, LayoutName, this);
    QWidget::closeEvent(event);
}

} // namespace velaris::warehouse
