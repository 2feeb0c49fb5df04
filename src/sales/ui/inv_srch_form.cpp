/*
 * Shows invoices in an MDI child window with three tabs, for temporary invoices, permanent
 * invoices and search results, and lets the user open, create, delete and transfer them. ShowList
 * reuses a list window already present in the area. fill writes a tab's grid and its entry in
 * rows_ together, so a grid row number leads to the invoice behind it. A cell edit goes to
 * onEdited, which stores it through the sales functions and then queues a Refresh, so the grid
 * returns to what the database holds. While filling_ is set, the form's own writes to cells are
 * not taken for edits.
 */
#include "sales/ui/inv_srch_form.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "sales/ui/invoice_form.h"

namespace velaris::ui {

namespace {

// The values are tab positions and also indexes into grids_, rows_ and GridNames, so these must
// keep one order.
enum Tab { Temporary = 0, Permanent = 1, Found = 2 };

// Permanent columns.
enum PermanentColumn {
    // The order must match the header list in buildPermanent, because fill and onEdited address
    // cells by these values. The first four columns have the same positions in the other two
    // grids.
    PNumber,
    PDepartment,
    PDate,
    PClient,
    PProduction,
    PSp,
    PWorks,
    PPaid,
    PPayment,
    PFinDate,
    PArch,
    PStock
};

QString dayText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// "Тип" offers its three texts in a pick list.
class KindDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        // The box also accepts text outside the list. onEdited parses whatever comes back and
        // stores nothing when it is not a known kind.
        box->setEditable(true);
        for (int kind = 0; kind <= 2; ++kind)
            box->addItem(sales::invoiceKindText(kind));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The cast relies on createEditor, which makes nothing but combo boxes.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Changing the cell makes the table emit cellChanged, which is how the picked text reaches
        // onEdited.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

QTableWidget* newGrid(const QStringList& headers)
{
    auto* grid = new QTableWidget(0, int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QPushButton* button(QBoxLayout* row, const QString& text, QObject* owner, const std::function<void()>& action)
{
    auto* b = new QPushButton(text);
    // owner is the context of the connection: once it is destroyed Qt drops the connection, so an
    // action that captured the form cannot run after it.
    QObject::connect(b, &QPushButton::clicked, owner, action);
    row->addWidget(b);
    return b;
}

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    // A new QTableWidgetItem is editable by default, so a read-only cell has to lose the flag
    // explicitly.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Half-checked gives no value, which is different from unchecked: that one asks for invoices
// without the mark.
std::optional<bool> triState(const QCheckBox* box)
{
    if (box->checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    return box->checkState() == Qt::Checked;
}

} // namespace

TInvSrchForm* TInvSrchForm::ShowList(QMdiArea* area, db::TMainData& data, const AddChild& addChild)
{
    // A list already open in this area is brought to the front and reread, so no second one is
    // built beside it.
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* list = qobject_cast<TInvSrchForm*>(sub->widget())) {
            area->setActiveSubWindow(sub);
            list->Refresh();
            return list;
        }
    auto* form = new TInvSrchForm(data, area, addChild);
    QMdiSubWindow* sub = addChild ? addChild(form) : area->addSubWindow(form);
    // Closing the subwindow deletes it, and the form inside goes with it as its child.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(1000, 500);
    // Must come after the form has been put into its subwindow, because RestoreLayout moves the
    // parent widget, and after the resize, so that a stored size replaces the default 1000 by 500.
    form->RestoreLayout();
    form->show();
    sub->show();
    area->setActiveSubWindow(sub);
    form->Refresh();
    return form;
}

TInvSrchForm::TInvSrchForm(db::TMainData& data, QMdiArea* area, AddChild addChild)
    : data_(data), area_(area), addChild_(std::move(addChild)), rows_(3)
{
    setObjectName(QStringLiteral("TInvSrchForm"));
    setWindowTitle(QStringLiteral("Счета"));
    tabs_ = new QTabWidget;
    // These three calls must stay in the order of Tab: each build function appends its grid to
    // grids_, and that position is the tab number used throughout the form.
    tabs_->addTab(buildTemporary(), QStringLiteral("Временные счета"));
    tabs_->addTab(buildPermanent(), QStringLiteral("Счета"));
    tabs_->addTab(buildSearch(), QStringLiteral("Поиск"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged and would run Refresh on a half-built form.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { Refresh(); });
    // Coming back to the list shows what other windows changed meanwhile.
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && sub->widget() == this)
            Refresh();
    });
}

namespace {

// Saving and restoring must use the same name, or a stored layout is not found again.
const QString LayoutName = QStringLiteral("TInvSrchForm");

// The grids of the three tabs, by the names their widths are stored under.
const std::array<QString, 3> GridNames = {QStringLiteral("TempGrid"), QStringLiteral("InvGrid"),
                                          QStringLiteral("SrchGrid")};

} // namespace

void TInvSrchForm::SaveLayout() const
{
    // Inside an MDI area the subwindow carries the position and size the user sees, so it is
    // measured rather than the form within it.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    db::WindowLayout layout;
    layout.left = frame->x();
    layout.top = frame->y();
    layout.width = frame->width();
    layout.height = frame->height();
    layout.maximized = frame->isMaximized();
    for (size_t g = 0; g < grids_.size(); ++g) {
        // g counts the grids in tab order, which is also the order of GridNames.
        db::GridLayout grid{GridNames[g], {}};
        for (int c = 0; c < grids_[g]->columnCount(); ++c)
            grid.columnWidths.push_back(grids_[g]->columnWidth(c));
        layout.grids.push_back(std::move(grid));
    }
    // This runs while the window closes. A failure is logged and goes no further, since an
    // exception from here would skip the rest of closeEvent.
    try {
        data_.saveLayout(LayoutName, layout);
    } catch (const std::exception& e) {
        qWarning("%s: saving the window layout failed: %s", qUtf8Printable(LayoutName), e.what());
    }
}

void TInvSrchForm::RestoreLayout()
{
    // Describes the grids as they are now, by name and column count, for restoreLayout to work
    // with.
    std::vector<db::GridShape> shapes;
    for (size_t g = 0; g < grids_.size(); ++g)
        shapes.push_back({GridNames[g], grids_[g]->columnCount()});
    const auto layout = data_.restoreLayout(LayoutName, shapes);
    if (!layout)
        return;
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // A stored size of zero or less is ignored together with its position, and the frame keeps the
    // geometry ShowList gave it.
    if (layout->width > 0 && layout->height > 0)
        frame->setGeometry(layout->left, layout->top, layout->width, layout->height);
    // Both loops stop at the shorter side, so a layout with fewer grids or columns than the form,
    // or with more, never indexes past either. Widths of zero or less are skipped, as they would
    // hide the column.
    for (size_t g = 0; g < grids_.size() && g < layout->grids.size(); ++g) {
        const std::vector<int>& widths = layout->grids[g].columnWidths;
        for (int c = 0; c < int(widths.size()) && c < grids_[g]->columnCount(); ++c)
            if (widths[size_t(c)] > 0)
                grids_[g]->setColumnWidth(c, widths[size_t(c)]);
    }
}

void TInvSrchForm::closeEvent(QCloseEvent* event)
{
    SaveLayout();
    QWidget::closeEvent(event);
}

QWidget* TInvSrchForm::buildTemporary()
{
    auto* page = new QWidget;
    auto* grid = newGrid({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Дата"),
                          QStringLiteral("Клиент"), QStringLiteral("Тип")});
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // deleted along with the grid.
    grid->setItemDelegateForColumn(4, new KindDelegate(grid));
    grids_.push_back(grid);
    // The signal also fires when fill puts items into the grid; onEdited drops those calls by
    // checking filling_.
    connect(grid, &QTableWidget::cellChanged, this, [this](int r, int c) { onEdited(Temporary, r, c); });
    // A double click on "Тип" starts the editor of that cell, so only the other columns open the
    // invoice.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int c) {
        if (c != 4)
            OpenCurrent();
    });
    auto* buttons = new QHBoxLayout;
    button(buttons, QStringLiteral("Открыть"), this, [this] { OpenCurrent(); })->setDefault(true);
    button(buttons, QStringLiteral("Новый"), this, [this] { NewInvoice(); });
    button(buttons, QStringLiteral("Удалить"), this, [this] { DeleteCurrent(); });
    button(buttons, QStringLiteral("В постоянные"), this, [this] { ToPermanent(); });
    buttons->addStretch();
    // Closes the surrounding subwindow, not just the form, which would leave an empty frame
    // behind.
    button(buttons, QStringLiteral("Закрыть"), this, [this] {
        if (parentWidget())
            parentWidget()->close();
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    layout->addLayout(buttons);
    return page;
}

QWidget* TInvSrchForm::buildPermanent()
{
    auto* page = new QWidget;
    auto* grid = newGrid({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Дата"),
                          QStringLiteral("Клиент"), QStringLiteral("В пр-во"), QStringLiteral("Заказ с/п"),
                          QStringLiteral("Работы"), QStringLiteral("Оплачено % "), QStringLiteral("Оплата"),
                          QStringLiteral("Дата выпол."), QStringLiteral("Архив"), QStringLiteral("Склад")});
    grids_.push_back(grid);
    connect(grid, &QTableWidget::cellChanged, this, [this](int r, int c) { onEdited(Permanent, r, c); });
    showArchived_ = new QCheckBox(QStringLiteral("Показывать архивные счета"));
    showArchived_->setObjectName(QStringLiteral("showArchived"));
    // Refresh passes the state of this box to the query, so a toggle needs a new read and not just
    // hidden rows.
    connect(showArchived_, &QCheckBox::toggled, this, [this] { Refresh(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showArchived_);
    buttons->addStretch();
    button(buttons, QStringLiteral("Открыть"), this, [this] { OpenCurrent(); })->setDefault(true);
    button(buttons, QStringLiteral("Во временные"), this, [this] { ToTemporary(); });
    button(buttons, QStringLiteral("Закрыть"), this, [this] {
        if (parentWidget())
            parentWidget()->close();
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    layout->addLayout(buttons);
    return page;
}

QWidget* TInvSrchForm::buildSearch()
{
    auto* page = new QWidget;
    number_ = new QLineEdit;
    number_->setObjectName(QStringLiteral("number"));
    // Prefilled with the user's own department, so typing a number alone is enough for OpenCurrent
    // to look up an invoice directly.
    department_ = new QLineEdit(QString::number(data_.department));
    department_->setObjectName(QStringLiteral("department"));
    client_ = new QLineEdit;
    client_->setObjectName(QStringLiteral("client"));
    cancelled_ = new QCheckBox(QStringLiteral("Отмененные"));
    paid_ = new QCheckBox(QStringLiteral("Оплаченные"));
    for (QCheckBox* box : {cancelled_, paid_}) {
        box->setTristate(true);
        // Half-checked at the start, so neither mark restricts the search until the user sets it.
        box->setCheckState(Qt::PartiallyChecked);
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Счет №"), number_);
    form->addRow(QStringLiteral("Отдел №"), department_);
    form->addRow(QStringLiteral("Клиент"), client_);
    form->addRow(cancelled_);
    form->addRow(paid_);
    auto* grid =
        newGrid({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Дата"), QStringLiteral("Клиент")});
    // With editing off, a double click is free to open the invoice.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids_.push_back(grid);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { OpenCurrent(); });
    auto* buttons = new QHBoxLayout;
    button(buttons, QStringLiteral("Поиск"), this, [this] { Search(); });
    button(buttons, QStringLiteral("Открыть"), this, [this] { OpenCurrent(); })->setDefault(true);
    // Starts an invoice of kind 0 at once, without the question that NewInvoice puts through
    // AskKind.
    button(buttons, QStringLiteral("Новый"), this,
           [this] { act([this] { TInvoiceForm::OpenNew(area_, data_, 0, addChild_); }); });
    buttons->addStretch();
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(side);
    top->addWidget(grid, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(buttons);
    return page;
}

// Replaces the content of one tab. The first four columns are common to the three grids, and the
// rest depend on the tab. Cells created as editable here are the ones onEdited knows how to store,
// so the two must be changed together.
void TInvSrchForm::fill(int tab, const std::vector<sales::InvoiceListRow>& rows)
{
    QTableWidget* grid = grids_[size_t(tab)];
    // Taken before the row count changes, since shrinking the grid can move or drop the current
    // row.
    const int keepRow = grid->currentRow();
    // setItem emits cellChanged for each cell; without the flag, filling the list would write its
    // values back to the database.
    filling_ = true;
    rows_[size_t(tab)] = rows;
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const sales::InvoiceListRow& v = rows[size_t(r)];
        grid->setItem(r, 0, cell(v.shownNumber(), false));
        grid->setItem(r, 1, cell(QString::number(v.Department), false));
        grid->setItem(r, 2, cell(dayText(v.InvDate), false));
        grid->setItem(r, 3, cell(v.clientName, false));
        if (tab == Temporary)
            grid->setItem(r, 4, cell(sales::invoiceKindText(v.TermPaym), true));
        if (tab == Permanent) {
            // The mark appears from InvState 2 upwards; 0 and 1 leave the cell unmarked.
            grid->setItem(r, PProduction, cell(sales::markText(v.InvState >= 2), true));
            grid->setItem(r, PSp, cell(sales::markText(v.Sp > 0), true));
            grid->setItem(r, PWorks, cell(v.works, false));
            grid->setItem(r, PPaid, cell(QString::number(v.paidShare), false));
            // Any TermPaym other than 0 reads "Б/н.", so kinds 1 and 2, which have separate texts
            // on the temporary tab, look alike here.
            grid->setItem(r, PPayment, cell(v.TermPaym != 0 ? QStringLiteral("Б/н.") : QStringLiteral("Нал."), false));
            // An unset date gives an empty cell that can still be edited, so a date can be entered
            // where there was none.
            grid->setItem(r, PFinDate,
                          cell(v.FinDate.isValid() ? v.FinDate.toString(QStringLiteral("dd.MM.yy")) : QString(), true));
            grid->setItem(r, PArch, cell(sales::markText(v.Arch > 0), true));
            grid->setItem(r, PStock, cell(sales::markText(v.issued), false));
        }
    }
    filling_ = false;
    grid->resizeColumnsToContents();
    // Keeps the row number, not the invoice: with row 7 current, a new list of 10 stays on row 7,
    // while a list of 5 goes to its last row, 4. A first fill has no current row and also goes to
    // the last one.
    if (!rows.empty())
        grid->setCurrentCell(keepRow >= 0 && keepRow < int(rows.size()) ? keepRow : int(rows.size()) - 1, 0);
}

// Reads just the visible tab. The others may be out of date meanwhile, which does no harm because
// switching tabs comes through here again.
void TInvSrchForm::Refresh()
{
    db::guarded(data_.messages(), [this] {
        switch (tabs_->currentIndex()) {
        case Temporary:
            fill(Temporary, sales::temporaryInvoices(data_.engine()));
            break;
        case Permanent:
            fill(Permanent, sales::permanentInvoices(data_.engine(), showArchived_->isChecked()));
            break;
        case Found:
            // Results are not reread once a search has succeeded; they stay until the user
            // searches again. Before that, arriving on the tab tries a search with the fields as
            // they stand.
            if (!searched_)
                Search();
            break;
        }
    });
}

void TInvSrchForm::Search()
{
    sales::InvoiceSearch search{number_->text(), department_->text(), client_->text(), triState(cancelled_),
                                triState(paid_)};
    // Without any condition nothing is queried, and the earlier results stay in the grid.
    if (search.empty())
        return;
    if (act([&] { fill(Found, sales::searchInvoices(data_.engine(), search)); })) {
        // Set only on success, so after a failed search the next Refresh of this tab tries again.
        searched_ = true;
        // Overrides the row that fill kept: a new search starts at its last result.
        if (grids_[Found]->rowCount() > 0)
            grids_[Found]->setCurrentCell(grids_[Found]->rowCount() - 1, 0);
    }
}

bool TInvSrchForm::current(int tab, int& invNum, int& department) const
{
    const int r = grids_[size_t(tab)]->currentRow();
    const auto& rows = rows_[size_t(tab)];
    // Returns false for an empty list or no current row and leaves both out parameters untouched,
    // so callers must test the result before using them.
    if (r < 0 || r >= int(rows.size()))
        return false;
    invNum = rows[size_t(r)].InvNum;
    department = rows[size_t(r)].Department;
    return true;
}

void TInvSrchForm::open(int invNum, int department)
{
    // Disabled so that the list takes no clicks or keys should events be processed while the
    // invoice is being opened.
    setEnabled(false);
    act([&] { TInvoiceForm::Open(area_, data_, invNum, department, addChild_); });
    setEnabled(true);
}

void TInvSrchForm::OpenCurrent()
{
    const int tab = tabs_->currentIndex();
    // Typed values win over the current row: with number 12 and department 3 entered, invoice 12
    // of department 3 is opened whichever result is highlighted. If either field is blank, the
    // current row decides.
    if (tab == Found && !number_->text().trimmed().isEmpty() && !department_->text().trimmed().isEmpty()) {
        int invNum = 0, department = 0;
        if (!act([&] {
                invNum = sales::integerFromText(number_->text());
                department = sales::integerFromText(department_->text());
            }))
            return;
        // InvNum alone does not identify an invoice, so both parts of the key are compared. If the
        // pair does not exist nothing opens, and the highlighted row is not used in its place.
        const bool exists =
            data_.engine()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:InvNum AND "
                                       "Department=:Department"),
                        {{QStringLiteral("InvNum"), invNum}, {QStringLiteral("Department"), department}})
                .toInt() > 0;
        if (exists)
            open(invNum, department);
        return;
    }
    int invNum = 0, department = 0;
    if (current(tab, invNum, department))
        open(invNum, department);
}

void TInvSrchForm::NewInvoice()
{
    const int kind = TInvoiceForm::AskKind(this);
    // A negative kind means that no kind was chosen, and no invoice is started.
    if (kind >= 0)
        act([&] { TInvoiceForm::OpenNew(area_, data_, kind, addChild_); });
    Refresh();
}

void TInvSrchForm::DeleteCurrent()
{
    int invNum = 0, department = 0;
    // The row is checked first, so the question is not asked when there is nothing to delete. The
    // key is read before the question, and the same invoice is deleted whatever happens to the
    // grid meanwhile.
    if (!current(Temporary, invNum, department) || !data_.messages().askYesNo(QStringLiteral("Удалить этот счет?")))
        return;
    act([&] { sales::deleteListedInvoice(data_, invNum, department); });
    Refresh();
}

void TInvSrchForm::ToPermanent()
{
    int invNum = 0, department = 0;
    if (!current(Temporary, invNum, department) ||
        !data_.messages().askYesNo(QStringLiteral("Перенести этот счет в постоянные счета?")))
        return;
    act([&] { sales::makePermanent(data_, invNum, department); });
    // Runs whether or not the transfer succeeded. The invoice then leaves this list if it was
    // moved; the permanent tab reads its own list when the user switches to it.
    Refresh();
}

void TInvSrchForm::ToTemporary()
{
    int invNum = 0, department = 0;
    // Reads the permanent grid, as the button for this action is on that page; the other two
    // actions with a question read the temporary one.
    if (!current(Permanent, invNum, department) ||
        !data_.messages().askYesNo(QStringLiteral("Переместить этот счет во временные счета?")))
        return;
    act([&] { sales::makeTemporary(data_, invNum, department); });
    Refresh();
}

void TInvSrchForm::onEdited(int tab, int row, int col)
{
    // Leaves out the form's own writes during fill and any row without an invoice behind it.
    if (filling_ || row < 0 || row >= int(rows_[size_t(tab)].size()))
        return;
    // A copy, so the key stays valid even if rows_ is refilled while the action runs.
    const sales::InvoiceListRow v = rows_[size_t(tab)][size_t(row)];
    const QString text = grids_[size_t(tab)]->item(row, col)->text().trimmed();
    act([&] {
        if (tab == Temporary && col == 4) {
            // Text that is not a known kind yields no value, so nothing is stored and the queued
            // Refresh brings the old text back. The branches below work the same way.
            if (auto kind = sales::invoiceKindFromText(text))
                sales::setInvoiceKind(data_, v.InvNum, v.Department, *kind);
        } else if (tab == Permanent && (col == PSp || col == PArch)) {
            // The two mark columns share one path and differ only in the field name handed on:
            // "Sp" for one, "Arch" for the other.
            if (auto mark = sales::markFromText(text))
                sales::setInvoiceMark(data_, v.InvNum, v.Department, col == PSp ? "Sp" : "Arch", *mark);
        } else if (tab == Permanent && col == PProduction) {
            // The invoice's present InvState is passed along because the text alone does not
            // decide the result.
            if (auto release = sales::productionFromText(text, v.InvState))
                sales::setInvoiceProduction(data_, v.InvNum, v.Department, *release);
        } else if (tab == Permanent && col == PFinDate) {
            if (auto day = sales::finDateFromText(text))
                sales::setInvoiceFinDate(data_, v.InvNum, v.Department, *day);
        }
    });
    // The row shows what was stored (a refused or unreadable text disappears); after
    // the edit's signal has returned, since refilling replaces the edited item.
    QMetaObject::invokeMethod(this, &TInvSrchForm::Refresh, Qt::QueuedConnection);
}

// True means that the action ran to its end. Search and OpenCurrent depend on this to avoid going
// on with results or numbers that were never obtained.
bool TInvSrchForm::act(const std::function<void()>& action) { return db::guarded(data_.messages(), action); }

} // namespace velaris::ui
