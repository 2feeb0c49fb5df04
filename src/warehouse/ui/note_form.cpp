/*
 * Edits one stock note: its header fields, its lines and, for an unposted issue note, the products
 * taken into it. Changes to lines and products are written at once and the grids are then read
 * again, which keeps shownLines_ in step with the rows of lines_. Header edits stay in the widgets
 * until storeFields() compares them with note_, the note as last read; that happens before
 * posting, when the window loses activation and when it closes. While the code fills the line
 * grid, filling_ keeps lineEdited() quiet.
 */
#include "warehouse/ui/note_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "db/guarded.h"
#include "db/main_data.h"
#include "warehouse/ui/grid_cells.h"
#include "warehouse/ui/shortage_dialog.h"

namespace velaris::warehouse {

namespace {

// Serves as the object name and as the key of the saved window place; under another name, places
// saved earlier would not be found.
const QString LayoutName = QStringLiteral("TMoveForm");
const QString NoReplacement = QStringLiteral("без замены");

// The order must match the captions given to makeGrid() for lines_.
enum Column { ProductColumn, ArticleColumn, NameColumn, ReplacementColumn, QtyColumn, UnitColumn };

} // namespace

TMoveForm::TMoveForm(db::TMainData& data, int moveNo, QWidget* parent) : QWidget(parent), data_(data)
{
    setObjectName(LayoutName);
    setAttribute(Qt::WA_DeleteOnClose);
    // Not guarded, unlike the later reads: for a number without a note the exception leaves the
    // constructor and no window comes into being.
    note_ = readNote(data_.engine(), moveNo);
    // postNote() shows both of its shortage lists through this. exec() waits until the dialog is
    // closed, so the question whether to post anyway comes after the list.
    showShortages_ = [this](const std::vector<Shortage>& list) {
        TShortageDlg dialog(list, this);
        dialog.exec();
    };

    number_ = new QSpinBox;
    number_->setRange(1, std::numeric_limits<int>::max());
    date_ = new QDateEdit;
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setCalendarPopup(true);
    stock_ = new QSpinBox;
    stock_->setRange(1, 32767);
    text_ = new QPlainTextEdit;
    text_->setMaximumHeight(60);
    postedLabel_ = new QLabel(QStringLiteral("Накладная проведена"));
    postedLabel_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    post_ = new QPushButton(QStringLiteral("Провести"));
    unpost_ = new QPushButton(QStringLiteral("Отменить проводку"));
    noReplacement_ = new QPushButton(QStringLiteral("Без замены"));
    addLine_ = new QPushButton(QStringLiteral("Добавить строку"));
    deleteLine_ = new QPushButton(QStringLiteral("Удалить строку"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Накладная №"), number_);
    fields->addRow(QStringLiteral("Дата"), date_);
    fields->addRow(QStringLiteral("Склад №"), stock_);
    auto* commands = new QVBoxLayout;
    commands->addWidget(postedLabel_);
    commands->addWidget(post_);
    commands->addWidget(unpost_);
    commands->addWidget(noReplacement_);
    commands->addStretch();
    auto* header = new QHBoxLayout;
    header->addLayout(fields);
    auto* textBox = new QVBoxLayout;
    textBox->addWidget(new QLabel(QStringLiteral("Примечания")));
    textBox->addWidget(text_);
    header->addLayout(textBox, 1);
    header->addLayout(commands);

    lines_ = makeGrid({QStringLiteral("Изделие"), QStringLiteral("Артикул"), QStringLiteral("Название"),
                       QStringLiteral("Замена на"), QStringLiteral("Кол-во"), QStringLiteral("Ед.")},
                      this);
    auto* linesTab = new QWidget;
    auto* linesLayout = new QVBoxLayout(linesTab);
    linesLayout->addWidget(lines_);
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(addLine_);
    lineButtons->addWidget(deleteLine_);
    lineButtons->addStretch();
    linesLayout->addLayout(lineButtons);

    available_ = makeGrid({QStringLiteral("Изделие"), QStringLiteral("Кол-во")}, this);
    // makeGrid() allows typing in cells; the product grids are only for choosing rows.
    available_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    inNote_ = makeGrid({QStringLiteral("Изделие"), QStringLiteral("Кол-во")}, this);
    inNote_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    productsTab_ = new QWidget;
    auto* productsLayout = new QGridLayout(productsTab_);
    productsLayout->addWidget(new QLabel(QStringLiteral("Доступные изделия")), 0, 0);
    productsLayout->addWidget(new QLabel(QStringLiteral("Изделия в накладной")), 0, 2);
    productsLayout->addWidget(available_, 1, 0);
    productsLayout->addWidget(inNote_, 1, 2);
    auto* moves = new QVBoxLayout;
    const struct {
        const char* text;
        const char* tip;
        bool add, all;
    } buttons[] = {{">", "Добавить выбранные изделия", true, false},
                   {">>", "Добавить все изделия", true, true},
                   {"<", "Убрать выбранные изделия", false, false},
                   {"<<", "Убрать все изделия", false, true}};
    moves->addStretch();
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setObjectName(QString::fromUtf8(b.tip));
        // Copied by value because the table of buttons is gone once the constructor ends, while
        // the click handler lives on.
        const bool add = b.add, all = b.all;
        connect(button, &QPushButton::clicked, this,
                [this, add, all] { add ? addProducts(all) : removeProducts(all); });
        moves->addWidget(button);
    }
    moves->addStretch();
    productsLayout->addLayout(moves, 1, 1);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(linesTab, QStringLiteral("Накладная"));
    tabs_->addTab(productsTab_, QStringLiteral("Добавление комплектующих изделий"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(tabs_, 1);

    connect(post_, &QPushButton::clicked, this, [this] { postNote(); });
    connect(unpost_, &QPushButton::clicked, this, [this] { unpostNote(); });
    connect(noReplacement_, &QPushButton::clicked, this, [this] { clearReplacement(); });
    connect(addLine_, &QPushButton::clicked, this, [this] { addLine(); });
    connect(deleteLine_, &QPushButton::clicked, this, [this] { deleteCurrentLine(); });
    connect(lines_, &QTableWidget::cellChanged, this, [this](int row, int column) { lineEdited(row, column); });
    resize(760, 480);
    // Comes last because reload() touches the widgets, the tabs and the grids created above.
    reload();
}

// The condition for every change but unposting. note_.posted dates from the last read, so a note
// posted meanwhile at another workstation can still pass here; storeHandLine() and
// setReplacement() refuse it themselves.
bool TMoveForm::editable() const { return !note_.posted && data_.keepsStock(); }

void TMoveForm::reload()
{
    // If the read fails, note_ keeps its former contents and the window is refreshed from those.
    db::guarded(data_.messages(), [&] { note_ = readNote(data_.engine(), note_.MoveNo); });
    setWindowTitle(noteCaption(note_));
    const bool edit = editable();
    filling_ = true;
    number_->setValue(note_.NaklNo);
    // A note without a valid date shows today. That differs from note_, so the next storeFields()
    // on an editable note writes today's date.
    date_->setDate(note_.MovDate.isValid() ? note_.MovDate : QDate::currentDate());
    stock_->setValue(std::max(1, note_.WhsNo));
    text_->setPlainText(note_.Note);
    filling_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{number_, date_, stock_})
        w->setEnabled(edit);
    text_->setReadOnly(!edit);
    postedLabel_->setVisible(note_.posted);
    post_->setVisible(edit);
    noReplacement_->setVisible(edit && !note_.receipt);
    // Unposting is offered exactly where editing is not: on a posted note, in the installation
    // that keeps the stock.
    unpost_->setVisible(note_.posted && data_.keepsStock());
    addLine_->setVisible(edit);
    deleteLine_->setVisible(edit);
    // Tab 1 is the products tab. Receipts take no products, and the product lists are read below
    // only under the same condition.
    tabs_->setTabVisible(1, edit && !note_.receipt);
    db::guarded(data_.messages(), [&] {
        fillLines();
        if (edit && !note_.receipt)
            fillProducts();
    });
}

// Reads the lines again and rebuilds the rows, which also discards a new row not yet stored.
// Callers run it under db::guarded, since the queries in it may throw.
void TMoveForm::fillLines()
{
    const int keep = lines_->currentRow();
    filling_ = true;
    shownLines_ = noteLines(data_.engine(), note_.MoveNo);
    const bool edit = editable();
    lines_->setRowCount(int(shownLines_.size()));
    for (int r = 0; r < int(shownLines_.size()); ++r) {
        const NoteLine& l = shownLines_[size_t(r)];
        // Only hand-entered lines get editable article and quantity cells; lines of a product
        // follow its specification and can only have their replacement changed.
        const bool hand = l.product.InvNo == 0;
        lines_->setItem(r, ProductColumn, cell(hand ? QString() : productText(l.shownInvoice, l.product)));
        lines_->setItem(r, ArticleColumn, cell(l.Artikl, edit && hand));
        lines_->setItem(r, NameColumn, cell(l.Name));
        lines_->setItem(r, ReplacementColumn, cell(l.replaced() ? l.Artikl1 : NoReplacement));
        // Rows that survive setRowCount() keep their cell widgets, so a combo box of the line
        // shown here before would otherwise stay on a line that has no replacements.
        lines_->removeCellWidget(r, ReplacementColumn);
        // This is one query per line, made only where a replacement may be chosen.
        const QStringList choices = edit && !note_.receipt ? replacementsFor(data_.engine(), l.Artikl) : QStringList();
        if (!choices.isEmpty()) {
            auto* box = new QComboBox;
            box->addItem(NoReplacement);
            box->addItems(choices);
            box->setCurrentText(l.replaced() ? l.Artikl1 : NoReplacement);
            // activated comes only from the user's choice, so setCurrentText() above stores
            // nothing. The captured row stays right because every refill makes new boxes. Entry 0
            // is "без замены" and is passed on as an empty string, whatever its text.
            connect(box, &QComboBox::activated, this,
                    [this, r, box] { replaceLine(r, box->currentIndex() == 0 ? QString() : box->currentText()); });
            lines_->setCellWidget(r, ReplacementColumn, box);
        }
        auto* qty = cell(ruNumber(note_.receipt ? l.QtyIn : l.QtyOut, 4), edit && hand);
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines_->setItem(r, QtyColumn, qty);
        lines_->setItem(r, UnitColumn, cell(l.Unit));
    }
    lines_->resizeColumnsToContents();
    // The current row is restored by position, not by article. If row 4 of five was deleted, four
    // rows remain and 4 is out of range, so nothing is set.
    if (keep >= 0 && keep < lines_->rowCount())
        lines_->setCurrentCell(keep, ArticleColumn);
    filling_ = false;
}

void TMoveForm::fillProducts()
{
    auto fill = [](QTableWidget* grid, const std::vector<AvailableProduct>& list) {
        grid->setRowCount(int(list.size()));
        for (int r = 0; r < int(list.size()); ++r) {
            auto* name = cell(productText(list[size_t(r)].shownNumber, list[size_t(r)].key));
            // The cell text carries the shown invoice number, which may differ from InvNo, so the
            // real key travels with the item as InvNo, DepNo, OrdNo. chosen() reads it back in
            // that order.
            name->setData(Qt::UserRole, QVariantList{list[size_t(r)].key.InvNo, list[size_t(r)].key.DepNo,
                                                     list[size_t(r)].key.OrdNo});
            grid->setItem(r, 0, name);
            grid->setItem(r, 1, cell(ruNumber(list[size_t(r)].Qty, 0)));
        }
    };
    fill(available_, availableProducts(data_.engine()));
    fill(inNote_, noteProducts(data_.engine(), note_.MoveNo));
}

void TMoveForm::lineEdited(int row, int column)
{
    if (filling_ || (column != ArticleColumn && column != QtyColumn))
        return;
    // A row past the stored lines was added by addLine() and is not in the database yet.
    const bool isNew = row >= int(shownLines_.size());
    // Starting from the stored line keeps the fields that the grid does not edit.
    NoteLine line = isNew ? NoteLine{} : shownLines_[size_t(row)];
    const QTableWidgetItem* article = lines_->item(row, ArticleColumn);
    const QTableWidgetItem* qtyItem = lines_->item(row, QtyColumn);
    line.Artikl = article ? article->text().trimmed() : QString();
    const QString qtyText = qtyItem ? qtyItem->text() : QString();
    // A new line waits until both its article and its quantity are typed.
    if (isNew && (line.Artikl.isEmpty() || qtyText.trimmed().isEmpty()))
        return;
    // Text that is not a number counts as 0, which storeHandLine() refuses with its request for a
    // quantity.
    const std::optional<double> qty = parseQuantity(qtyText);
    (note_.receipt ? line.QtyIn : line.QtyOut) = qty.value_or(0);
    // A replacement belongs to the old article. If A was replaced by B and the user types C,
    // Artikl1 is emptied and storeHandLine() makes it C; without this, C would go out as B.
    if (line.Artikl != (isNew ? QString() : shownLines_[size_t(row)].Artikl))
        line.Artikl1.clear();
    db::guarded(data_.messages(), [&] {
        storeHandLine(data_.engine(), note_.MoveNo, isNew ? QString() : shownLines_[size_t(row)].Artikl, line);
    });
    // A separate guarded call, so that a refused edit is also overwritten with the stored values.
    db::guarded(data_.messages(), [&] { fillLines(); });
}

// The new row exists only in the grid until lineEdited() has both its article and its quantity.
void TMoveForm::addLine()
{
    if (!editable())
        return;
    // Creating the cells and making one current would otherwise reach lineEdited() as edits.
    filling_ = true;
    const int row = lines_->rowCount();
    lines_->insertRow(row);
    lines_->setItem(row, ProductColumn, cell(QString()));
    lines_->setItem(row, ArticleColumn, cell(QString(), true));
    lines_->setItem(row, NameColumn, cell(QString()));
    lines_->setItem(row, ReplacementColumn, cell(NoReplacement));
    lines_->setItem(row, QtyColumn, cell(QString(), true));
    lines_->setItem(row, UnitColumn, cell(QString()));
    lines_->setCurrentCell(row, ArticleColumn);
    filling_ = false;
}

void TMoveForm::deleteCurrentLine()
{
    const int row = lines_->currentRow();
    if (!editable() || row < 0)
        return;
    // A row not yet stored has nothing to delete in the database; the refill below removes it from
    // the grid.
    if (row < int(shownLines_.size()))
        db::guarded(data_.messages(), [&] {
            deleteLine(data_.engine(), note_.MoveNo, shownLines_[size_t(row)].product, shownLines_[size_t(row)].Artikl);
        });
    db::guarded(data_.messages(), [&] { fillLines(); });
}

void TMoveForm::replaceLine(int row, const QString& replacement)
{
    // Covers the -1 that clearReplacement() passes when no row is current, and a new row that has
    // no stored line behind it.
    if (row < 0 || row >= int(shownLines_.size()))
        return;
    db::guarded(data_.messages(), [&] {
        setReplacement(data_.engine(), note_.MoveNo, shownLines_[size_t(row)].product, shownLines_[size_t(row)].Artikl,
                       replacement);
    });
    db::guarded(data_.messages(), [&] { fillLines(); });
}

void TMoveForm::clearReplacement() { replaceLine(lines_->currentRow(), QString()); }

// Collects the keys before anything is written, so the callers' loops do not depend on the grid
// while they change the note.
std::vector<NoteProduct> TMoveForm::chosen(QTableWidget* grid, bool all) const
{
    std::vector<NoteProduct> list;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* item = grid->item(r, 0);
        // Without any selection the current row counts as chosen. Rows are selected whole, so
        // looking at column 0 is enough.
        const bool take = all || item->isSelected() || (grid->selectedItems().isEmpty() && r == grid->currentRow());
        if (!take)
            continue;
        const QVariantList key = item->data(Qt::UserRole).toList();
        list.push_back({key.value(0).toInt(), key.value(1).toInt(), key.value(2).toInt()});
    }
    return list;
}

void TMoveForm::addProducts(bool all)
{
    if (!editable() || note_.receipt)
        return;
    QStringList taken;
    db::guarded(data_.messages(), [&] {
        // An exception ends the loop for the remaining products; the reload below then shows which
        // ones the note has.
        for (const NoteProduct& p : chosen(available_, all))
            if (!addProduct(data_.engine(), note_.MoveNo, p))
                taken << QStringLiteral("%1/%2/%3").arg(p.InvNo).arg(p.DepNo).arg(p.OrdNo);
    });
    // A product that another note took after the list was read is not an error: addProduct()
    // returns false, the loop goes on, and one message names them all.
    if (!taken.isEmpty())
        data_.messages().warn(QStringLiteral("Эти изделия уже взяты в другую накладную: ") +
                              taken.join(QStringLiteral(", ")));
    // The full reload refreshes the lines as well as both product lists, because taking a product
    // adds lines for its specification.
    reload();
}

void TMoveForm::removeProducts(bool all)
{
    if (!editable() || note_.receipt)
        return;
    db::guarded(data_.messages(), [&] {
        // Removing a product deletes its lines and makes it available again, so here too
        // everything is reloaded.
        for (const NoteProduct& p : chosen(inNote_, all))
            removeProduct(data_.engine(), note_.MoveNo, p);
    });
    reload();
}

// Returns false only when the store failed. A read-only note or unchanged fields give true, so
// postNote() can go on.
bool TMoveForm::storeFields()
{
    if (!editable())
        return true;
    Note changed = note_;
    changed.NaklNo = number_->value();
    changed.MovDate = date_->date();
    changed.WhsNo = stock_->value();
    changed.Note = text_->toPlainText();
    // Losing activation happens often; without this comparison each time would write the note and
    // renew its employee and time.
    if (changed.NaklNo == note_.NaklNo && changed.MovDate == note_.MovDate && changed.WhsNo == note_.WhsNo &&
        changed.Note == note_.Note)
        return true;
    const bool stored = db::guarded(data_.messages(), [&] { storeNote(data_.engine(), changed, data_.employee); });
    // Also runs after a refusal: the widgets go back to the stored values, and a number already in
    // use disappears from the field.
    reload();
    return stored;
}

void TMoveForm::postNote()
{
    // The shortage check and the posting get only the note's number and work on stored data, so
    // the typed fields have to be stored first.
    if (!editable() || !storeFields())
        return;
    Messages& messages = data_.messages();
    if (!messages.askYesNo(QStringLiteral("Провести накладную?"), QStringLiteral("Проводка")))
        return;
    db::guarded(messages, [&] {
        bool allowShortage = false;
        const std::vector<Shortage> shortages = noteShortages(data_.engine(), note_.MoveNo);
        if (!shortages.empty()) {
            showShortages_(shortages);
            // Going on despite a shortage needs both the installation's permission and the user's
            // consent; only then is allowShortage passed as true. The return leaves just the
            // lambda, with the note unposted and the window open.
            if (!negativeStockAllowed(data_.engine()) ||
                !messages.askYesNo(QStringLiteral("Не хватает комплектующих на складе.\nПровести накладную ?")))
                return;
            allowShortage = true;
        }
        // The check is repeated inside the posting: stock taken meanwhile by another
        // workstation shows up here.
        const PostResult result = warehouse::postNote(data_.engine(), note_.MoveNo, allowShortage);
        // Nothing was posted, so the window stays open with the new shortages shown, and the user
        // can start again.
        if (!result.posted) {
            showShortages_(result.shortages);
            return;
        }
        messages.inform(QStringLiteral("Накладная проведена."));
        // note_ still says unposted here, but closing writes no fields to the posted note, since
        // storeFields() above has left them equal to note_.
        close();
    });
}

void TMoveForm::unpostNote()
{
    if (!note_.posted || !data_.keepsStock())
        return;
    if (!data_.messages().askYesNo(QStringLiteral("Вы действительно хотите отменить проводку этой накладной?")))
        return;
    // The qualification is needed: inside the class the plain name finds the member without
    // parameters and hides the free function, as in postNote().
    db::guarded(data_.messages(), [&] { warehouse::unpostNote(data_.engine(), note_.MoveNo); });
    // The note now reads as unposted, which makes the fields and the line buttons available again.
    reload();
}

void TMoveForm::changeEvent(QEvent* event)
{
    // The event comes on gaining activation as well as on losing it; only the loss stores. Without
    // a connection the store is not tried.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && data_.isConnected())
        storeFields();
    QWidget::changeEvent(event);
}

void TMoveForm::closeEvent(QCloseEvent* event)
{
    // The result is not used: after a refusal the message is shown and the window closes all the
    // same.
    if (data_.isConnected())
        storeFields();
    saveChildPlace(data_, LayoutName, this);
    QWidget::closeEvent(event);
}

} // namespace velaris::warehouse
