/*
 * Shows two dialogs, one for browsing, editing and choosing clients and one for editing currencies
 * in a grid. The client dialog holds the list in rows_ with index_ as its position, and typing
 * only sets dirty_; moving on, adding or accepting first goes through StorePending(), which writes
 * the edits and reads the list again. The currency grid has no such pending state: a finished cell
 * edit stores its whole row. In both, filling_ is set while code fills the widgets, so that their
 * change signals are not taken for the user's typing. Database work runs inside db::guarded, whose
 * result tells whether it succeeded.
 */
#include "sales/ui/clients_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

// The edits of a client, in the order of edits_.
struct ClientField {
    const char* caption;
    // The limit also cuts text set by code, so lowering it would shorten longer stored values the
    // next time such a client is saved.
    int maxLength;
    QString sales::ClientRow::*member;
};
// Position is the only link between an entry and its edit: show() and edited() pair edits_[i] with
// ClientFields[i], so edits must be created from this table in this order.
const ClientField ClientFields[] = {
    {"Клиент", 60, &sales::ClientRow::ClName},      {"Город", 30, &sales::ClientRow::ClTown},
    {"Индекс", 6, &sales::ClientRow::ClPostCode},   {"Телефон", 30, &sales::ClientRow::ClPhone},
    {"Факс", 30, &sales::ClientRow::ClFax},         {"Имя", 30, &sales::ClientRow::ClPerson},
    {"Банк", 40, &sales::ClientRow::Bank},          {"Р/счет №", 40, &sales::ClientRow::Account},
    {"Код банка", 40, &sales::ClientRow::CodeBank},
};

QPushButton* navButton(const QString& text, QWidget* owner, const std::function<void()>& onClick)
{
    auto* b = new QPushButton(text);
    // Buttons in a dialog are auto-default otherwise, and Enter in an edit could then move or
    // delete instead of searching.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, onClick);
    return b;
}

} // namespace

// --- Clients.

TClientsForm::TClientsForm(db::TMainData& data, int department, int startClient, bool supplier, QWidget* parent)
    : QDialog(parent), data_(data), book_(data, department), supplier_(supplier)
{
    setObjectName(QStringLiteral("TClientsForm"));
    setWindowTitle(QStringLiteral("Клиенты"));
    auto* form = new QFormLayout;
    for (const ClientField& f : ClientFields) {
        auto* edit = new QLineEdit;
        edit->setMaxLength(f.maxLength);
        // textEdited is not emitted by setText(), so no filling_ check is needed here; the plain
        // text edits only have textChanged, which show() triggers too.
        connect(edit, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
        edits_.push_back(edit);
        form->addRow(QString::fromUtf8(f.caption), edit);
        // Puts the address right after the name; it is a multi-line edit and so has no entry in
        // ClientFields.
        if (edits_.size() == 1) {
            address_ = new QPlainTextEdit;
            address_->setMaximumHeight(48);
            connect(address_, &QPlainTextEdit::textChanged, this, [this] {
                if (!filling_)
                    dirty_ = true;
            });
            form->addRow(QStringLiteral("Адрес"), address_);
        }
    }
    auto* kind = new QGroupBox(QStringLiteral("Тип"));
    buyer_ = new QRadioButton(QStringLiteral("Покупатель"));
    seller_ = new QRadioButton(QStringLiteral("Поставщик"));
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(buyer_);
    kindLayout->addWidget(seller_);
    // clicked comes from the user alone; setChecked() in show() does not emit it.
    for (QRadioButton* r : {buyer_, seller_})
        connect(r, &QRadioButton::clicked, this, [this] { dirty_ = true; });
    form->addRow(kind);
    note_ = new QPlainTextEdit;
    note_->setMaximumHeight(60);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            dirty_ = true;
    });
    form->addRow(QStringLiteral("Примечание"), note_);

    auto* navigator = new QHBoxLayout;
    navigator->addWidget(navButton(QStringLiteral("|<"), this, [this] { Go(0); }));
    navigator->addWidget(navButton(QStringLiteral("<"), this, [this] { Go(std::max(0, index_ - 1)); }));
    // The position may run past the end, or be -1 for an empty list in the next button: Go()
    // ignores both.
    navigator->addWidget(navButton(QStringLiteral(">"), this, [this] { Go(index_ + 1); }));
    navigator->addWidget(navButton(QStringLiteral(">|"), this, [this] { Go(int(rows_.size()) - 1); }));
    navigator->addWidget(navButton(QStringLiteral("+"), this, [this] { NewClient(); }));
    navigator->addWidget(navButton(QStringLiteral("−"), this, [this] { DeleteCurrent(); }));

    pattern_ = new QLineEdit;
    auto* search = new QPushButton(QStringLiteral("&Поиск"));
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, [this] { Search(pattern_->text()); });
    found_ = new QTableWidget(0, 2);
    found_->setHorizontalHeaderLabels({QStringLiteral("Клиент"), QStringLiteral("Телефон")});
    found_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    found_->setSelectionBehavior(QAbstractItemView::SelectRows);
    found_->verticalHeader()->hide();
    found_->horizontalHeader()->setStretchLastSection(true);
    connect(found_, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // Storing comes first because it rereads rows_. The client is then looked up by number, as
        // a position found earlier could point to another row of the new list.
        if (row < 0 || row >= int(foundRows_.size()) || !StorePending())
            return;
        const int wanted = foundRows_[size_t(row)].ClNum;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].ClNum == wanted)
                Go(int(i));
    });
    auto* searchBox = new QVBoxLayout;
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Шаблон имени")));
    searchRow->addWidget(pattern_, 1);
    searchRow->addWidget(search);
    searchBox->addLayout(searchRow);
    searchBox->addWidget(found_, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole)->setAutoDefault(false);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TClientsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TClientsForm::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(navigator);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(searchBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Without a wanted client, or if it is not found, the first one is shown. That is also what
    // remains for a startClient of 0 when the department's clients cannot be edited.
    db::guarded(data_.messages(), [&] { reload(startClient > 0 ? startClient : -1); });
    if (startClient == 0 && book_.editable())
        NewClient();
    else if (startClient < 0 && !rows_.empty())
        Go(0);
}

// Selects by number because positions change when the list is read again. An empty list leaves
// index_ at -1 and a blank form.
void TClientsForm::reload(int clNum)
{
    rows_ = book_.clients();
    index_ = rows_.empty() ? -1 : 0;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].ClNum == clNum)
            index_ = int(i);
    if (index_ >= 0)
        show(rows_[size_t(index_)]);
    else
        show({});
}

void TClientsForm::show(const sales::ClientRow& row)
{
    filling_ = true;
    for (size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(row.*(ClientFields[i].member));
    address_->setPlainText(row.ClAddress);
    note_->setPlainText(row.ClNote);
    (row.ClTyp == 1 ? seller_ : buyer_)->setChecked(true);
    filling_ = false;
    // The form now equals the row, so leaving it stores nothing.
    dirty_ = false;
}

sales::ClientRow TClientsForm::edited() const
{
    // Starting from the loaded row keeps the values that have no widget, above all the client
    // number; a new client starts from an empty row.
    sales::ClientRow row = index_ >= 0 ? rows_[size_t(index_)] : sales::ClientRow{};
    for (size_t i = 0; i < edits_.size(); ++i)
        row.*(ClientFields[i].member) = edits_[i]->text();
    // A plain text edit has no length limit of its own, so the address is cut to 80 characters
    // here.
    row.ClAddress = address_->toPlainText().left(80);
    row.ClNote = note_->toPlainText();
    row.ClTyp = seller_->isChecked() ? 1 : 0;
    return row;
}

// The gate before leaving a client: true means nothing is pending or it was stored, false means
// the caller must stay. After a failed store the typed text remains for correction, except where
// the book is not editable and the stored client is shown again.
bool TClientsForm::StorePending()
{
    if (!dirty_)
        return true;
    int number = 0;
    const bool ok = db::guarded(data_.messages(), [&] { number = book_.store(edited()); });
    if (!ok) {
        // Changes of another department's client are cancelled.
        if (!book_.editable())
            db::guarded(data_.messages(), [&] { reload(index_ >= 0 ? rows_[size_t(index_)].ClNum : -1); });
        return false;
    }
    // The stored number finds the client again, including a new one that had no position yet.
    db::guarded(data_.messages(), [&] { reload(number); });
    return true;
}

void TClientsForm::Go(int index)
{
    // The range is checked after storing, against the list as reread; a move past the end
    // therefore still saves the edits.
    if (!StorePending() || index < 0 || index >= int(rows_.size()))
        return;
    index_ = index;
    show(rows_[size_t(index)]);
}

void TClientsForm::NewClient()
{
    if (!StorePending())
        return;
    // Clients are only created in one's own department.
    if (!book_.editable())
        return;
    // -1 marks a client that is not in rows_, so edited() will not start from the one shown
    // before.
    index_ = -1;
    sales::ClientRow fresh;
    fresh.ClTyp = supplier_ ? 1 : 0;
    show(fresh);
    // A blank client left untouched is not pending and is dropped without a store.
    dirty_ = false;
}

void TClientsForm::DeleteCurrent()
{
    if (index_ < 0) {
        Go(0);
        return;
    }
    const int number = rows_[size_t(index_)].ClNum;
    bool deleted = false;
    db::guarded(data_.messages(), [&] { deleted = book_.remove(number); });
    // Rereading also discards edits typed into the deleted client. If nothing was deleted, the
    // form stays as it is.
    if (deleted)
        db::guarded(data_.messages(), [&] { reload(-1); });
}

void TClientsForm::Search(const QString& pattern)
{
    if (pattern.isEmpty())
        return;
    // If the search fails, the earlier hits stay. The table's row numbers index foundRows_
    // directly, so sorting the table would open the wrong client.
    db::guarded(data_.messages(), [&] { foundRows_ = book_.search(pattern); });
    found_->setRowCount(int(foundRows_.size()));
    for (int i = 0; i < int(foundRows_.size()); ++i) {
        found_->setItem(i, 0, new QTableWidgetItem(foundRows_[size_t(i)].ClName));
        found_->setItem(i, 1, new QTableWidgetItem(foundRows_[size_t(i)].ClPhone));
    }
}

void TClientsForm::accept()
{
    if (!StorePending())
        return;
    // 0 means accepted with no client selected.
    chosen_ = index_ >= 0 ? rows_[size_t(index_)].ClNum : 0;
    QDialog::accept();
}

void TClientsForm::reject()
{
    // Edits still pending are dropped, while those stored by earlier moves remain.
    chosen_ = 0;
    QDialog::reject();
}

int ChooseClient(db::TMainData& data, int department, int clNum, QWidget* parent)
{
    // Keeps two outcomes apart for the caller: -1 for a cancelled dialog, 0 for an accepted one
    // without a client.
    TClientsForm form(data, department, clNum, false, parent);
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.ChosenClient();
}

// --- Currencies.

namespace {

// The header labels and both cells arrays follow this order and must change with it; ColumnCount
// stays last because it sizes them.
enum CurrencyColumn { ColName, ColShort, ColRp, ColMnRp, ColPrec, ColRod, ColNumber, ColumnCount };

} // namespace

TCurenForm::TCurenForm(db::TMainData& data, QWidget* parent)
    : QDialog(parent), data_(data), book_(std::make_unique<sales::CurrencyBook>(data.engine()))
{
    setObjectName(QStringLiteral("TCurenForm"));
    setWindowTitle(QStringLiteral("Валюта"));
    grid_ = new QTableWidget(0, ColumnCount);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Валюта"), QStringLiteral("Сокращение"),
                                      QStringLiteral("Род.пад."), QStringLiteral("Род.пад. мн.ч."),
                                      QStringLiteral("Точность"), QStringLiteral("Род"), QString()});
    // The hidden column carries the currency's number, so storeRow() can read the whole record
    // from the grid.
    grid_->setColumnHidden(ColNumber, true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeRow(item->row());
    });
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(navButton(QStringLiteral("|<"), this, [this] { grid_->setCurrentCell(0, 0); }));
    navigator->addWidget(navButton(QStringLiteral("<"), this,
                                   [this] { grid_->setCurrentCell(std::max(0, grid_->currentRow() - 1), 0); }));
    navigator->addWidget(navButton(QStringLiteral(">"), this, [this] {
        grid_->setCurrentCell(std::min(grid_->rowCount() - 1, grid_->currentRow() + 1), 0);
    }));
    navigator->addWidget(
        navButton(QStringLiteral(">|"), this, [this] { grid_->setCurrentCell(grid_->rowCount() - 1, 0); }));
    navigator->addWidget(navButton(QStringLiteral("Новый"), this, [this] { NewRow(); }));
    navigator->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Закрыть"));
    // Closing has nothing to store, as each edit was written at once; a new row still without a
    // name is simply gone.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    navigator->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(navigator);
    resize(700, 300);
    db::guarded(data_.messages(), [this] { fill(); });
}

TCurenForm::~TCurenForm() = default; // the book marks the table changed

void TCurenForm::fill()
{
    filling_ = true;
    const auto rows = book_->currencies();
    grid_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::CurrencyRow& c = rows[size_t(i)];
        const QString cells[ColumnCount] = {c.CurName,
                                            c.CurShortName,
                                            c.CurRp,
                                            c.CurMnRp,
                                            QString::number(c.Prec),
                                            sales::curRodText(c.CurRod),
                                            QString::number(c.Curency)};
        for (int col = 0; col < ColumnCount; ++col)
            grid_->setItem(i, col, new QTableWidgetItem(cells[col]));
    }
    filling_ = false;
}

void TCurenForm::NewRow()
{
    filling_ = true;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    // Number 0 marks a row that is not stored yet. The precision starts at 2, and filling_ keeps
    // these cells from being stored one by one.
    const QString cells[ColumnCount] = {
        QString(), QString(), QString(), QString(), QStringLiteral("2"), sales::curRodText(1), QStringLiteral("0")};
    for (int col = 0; col < ColumnCount; ++col)
        grid_->setItem(row, col, new QTableWidgetItem(cells[col]));
    filling_ = false;
    grid_->setCurrentCell(row, ColName);
}

void TCurenForm::storeRow(int row)
{
    auto cell = [&](int col) { return grid_->item(row, col) ? grid_->item(row, col)->text() : QString(); };
    sales::CurrencyRow c;
    c.Curency = cell(ColNumber).toInt();
    c.CurName = cell(ColName).trimmed();
    c.CurShortName = cell(ColShort).trimmed();
    c.CurRp = cell(ColRp).trimmed();
    c.CurMnRp = cell(ColMnRp).trimmed();
    // Text that is not a whole number gives a precision of 0.
    c.Prec = cell(ColPrec).toInt();
    c.CurRod = sales::curRodFromText(cell(ColRod));
    // A new row waits for its name.
    if (c.Curency == 0 && c.CurName.isEmpty())
        return;
    int number = 0;
    // After a failure the cells keep what was typed, and the next edit in the row tries again.
    if (!db::guarded(data_.messages(), [&] { number = book_->store(c); }))
        return;
    filling_ = true;
    // Writing the number back makes the next edit change this currency; with 0 left in place it
    // would be stored as new again. filling_ stops these two setText() calls from starting
    // storeRow() once more.
    grid_->item(row, ColNumber)->setText(QString::number(number));
    grid_->item(row, ColRod)->setText(sales::curRodText(c.CurRod));
    filling_ = false;
}

void TCurenForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        db::guarded(data_.messages(), [this] { book_->remove(0); });
        return;
    }
    // Passing on the other keys keeps the dialog's own handling, such as Escape closing it.
    QDialog::keyPressEvent(event);
}

} // namespace velaris::ui
