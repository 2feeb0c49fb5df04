/*
 * Builds the window for one warehouse order and keeps the screen, the in-memory order and the
 * stored order in step. User actions change order_ or one line, store it through calls wrapped in
 * db::guarded, then redraw from the database. reload() refreshes the header and hands over to
 * showView(), which picks the editable statistics grid while the order is being prepared and the
 * plain read-only grid otherwise. The editable grid's rows match lines_ by index, and filling_
 * keeps the program's own cell writes from being taken for user edits. Date and days typed in the
 * right panel are parsed again on each redraw of the editable grid.
 */
#include "warehouse/ui/order_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "documents/ui/print_choice_dialog.h"
#include "platform/user_error.h"
#include "production/cutting_job.h"
#include "warehouse/product_orders.h"
#include "warehouse/ui/grid_cells.h"
#include "warehouse/ui/product_order_dialog.h"

namespace velaris::warehouse {

namespace {

// Serves both as the object name and as the key under which closeEvent saves the window's place,
// so the two stay equal.
const QString LayoutName = QStringLiteral("TZakForm");
// The start date is written to its field and parsed back with this one format; a change here
// affects display and parsing together.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// Column indexes of work_. Their order must match the header list passed to makeGrid in the
// constructor, since cells are placed by these values and the edit handler compares against
// QtyColumn.
enum WorkColumn {
    ArticleColumn,
    NameColumn,
    RateColumn,
    DaysLeftColumn,
    NormColumn,
    NeedColumn,
    PackageColumn,
    QtyColumn
};

// The hourglass while a long step runs.
struct WaitCursor {
    // Qt stacks override cursors, so each set needs exactly one restore. Doing it in the
    // destructor keeps the pair intact on an early return or an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QTableWidgetItem* number(const QString& text)
{
    auto* item = cell(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// "12" with unit "кг" gives "12 кг"; an empty unit gives just "12", with no trailing space.
QString withUnit(const QString& number, const QString& unit)
{
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

} // namespace

// Number 0 creates a new order in the department; another number is looked up. The widgets are
// built before the database is touched, so when no order is obtained the window still exists, but
// the constructor returns before the order's editing signals are connected.
TZakForm::TZakForm(db::TMainData& data, int department, int number, QWidget* parent) : QWidget(parent), data_(data)
{
    setObjectName(LayoutName);
    // Closing destroys the object, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Заказ на склад"));

    numberLabel_ = new QLabel;
    date_ = new QDateEdit;
    date_->setDisplayFormat(DateFormat);
    date_->setCalendarPopup(true);
    auto* stateBox = new QGroupBox(QStringLiteral("Состояние"));
    auto* stateLayout = new QHBoxLayout(stateBox);
    states_ = new QButtonGroup(this);
    // Button ids are the state values themselves: a click passes its id straight to setState(),
    // and reload() finds the button from order_.Mad. This relies on the states being consecutive
    // integers.
    for (int s = order_state::Preparing; s <= order_state::Cancelled; ++s) {
        auto* b = new QRadioButton(orderStateText(s));
        states_->addButton(b, s);
        stateLayout->addWidget(b);
    }
    auto* supplierBox = new QGroupBox(QStringLiteral("Поставщик"));
    auto* supplierLayout = new QHBoxLayout(supplierBox);
    // Has no text because the combo box beside it acts as its label. It excludes "Все" through
    // Qt's auto-exclusive rule for radio buttons with the same parent, without a button group.
    oneSupplier_ = new QRadioButton;
    supplier_ = new QComboBox;
    supplier_->setMinimumWidth(200);
    allSuppliers_ = new QRadioButton(QStringLiteral("Все"));
    supplierLayout->addWidget(oneSupplier_);
    supplierLayout->addWidget(supplier_, 1);
    supplierLayout->addWidget(allSuppliers_);
    auto* header = new QFormLayout;
    header->addRow(QStringLiteral("Заказ №"), numberLabel_);
    header->addRow(QStringLiteral("Дата"), date_);
    auto* top = new QHBoxLayout;
    top->addLayout(header);
    top->addWidget(stateBox);
    top->addWidget(supplierBox, 1);

    work_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Расх.в день"),
                      QStringLiteral("Ост.(дней)"), QStringLiteral("Норма(дней)"), QStringLiteral("Требуется"),
                      QStringLiteral("Упаковка"), QStringLiteral("Заказ")},
                     this);
    readOnly_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Упаковка"),
                          QStringLiteral("Количество")},
                         this);
    readOnly_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightPanel_ = new QWidget;
    startDate_ = new QLineEdit;
    // Starts as a valid number so that the first showView() can parse it; an empty field would be
    // refused by readInputs().
    deliveryDays_ = new QLineEdit(QStringLiteral("0"));
    recalc_ = new QPushButton(QStringLiteral("Пересчитать"));
    fill_ = new QPushButton(QStringLiteral("Заполнить"));
    forProducts_ = new QPushButton(QStringLiteral("По изделиям..."));
    auto* right = new QVBoxLayout(rightPanel_);
    right->addWidget(new QLabel(QStringLiteral("Начальная дата статистики")));
    right->addWidget(startDate_);
    right->addWidget(new QLabel(QStringLiteral("Заказ (дней)")));
    right->addWidget(deliveryDays_);
    right->addWidget(recalc_);
    right->addWidget(fill_);
    right->addWidget(forProducts_);
    right->addStretch();
    auto* orderTab = new QWidget;
    auto* orderLayout = new QHBoxLayout(orderTab);
    // Both grids share the same place in the layout; showView() makes exactly one of them visible.
    orderLayout->addWidget(work_, 1);
    orderLayout->addWidget(readOnly_, 1);
    orderLayout->addWidget(rightPanel_);

    // The order's documents are printed through the print dialog, on its order tab.
    auto* documentsTab = new QWidget;
    auto* documentsLayout = new QVBoxLayout(documentsTab);
    auto* print = new QPushButton(QStringLiteral("Печать"));
    documentsLayout->addWidget(new QLabel(QStringLiteral("Документы заказа печатаются из диалога «Печать».")));
    documentsLayout->addWidget(print);
    documentsLayout->addStretch();
    // printDocuments() goes through this callable, so the modal dialog can be replaced without
    // touching the button's handler.
    openPrint = [this](const documents::PrintContext& context) {
        documents::TPrintChDlg dialog(data_.engine(), data_.messages(), context, this);
        dialog.exec();
    };
    connect(print, &QPushButton::clicked, this, [this] { printDocuments(); });

    tabs_ = new QTabWidget(this);
    tabs_->addTab(orderTab, QStringLiteral("Заказ"));
    tabs_->addTab(documentsTab, QStringLiteral("Документы"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabs_, 1);
    resize(980, 560);

    // found_ becomes true only once an order is actually in hand, and the check below depends on
    // that.
    db::guarded(data_.messages(), [&] {
        if (number == 0) {
            order_ = createOrder(data_.engine(), department);
            found_ = true;
        } else if (const auto o = findOrder(data_.engine(), number, department)) {
            order_ = *o;
            found_ = true;
        }
        // The blank entry carries 0, the value that order_.Pst holds when no single supplier is
        // chosen. It must stay first, because syncSupplier() falls back to index 0.
        supplier_->addItem(QString(), 0);
        for (const Supplier& s : suppliers(data_.engine(), data_.department))
            supplier_->addItem(s.name, s.ClNum);
    });
    if (!found_) {
        data_.messages().error(QStringLiteral("Заказ не найден!"));
        return;
    }
    // Must come before the reload() below: for an order in preparation showView() parses this
    // text, and an empty field would bring up the date error as the window opens.
    startDate_->setText(defaultStartDate(QDate::currentDate()).toString(DateFormat));

    connect(recalc_, &QPushButton::clicked, this, [this] { recalculate(); });
    connect(fill_, &QPushButton::clicked, this, [this] { fill(); });
    connect(forProducts_, &QPushButton::clicked, this, [this] { fillForProducts(); });
    chooseProducts = [](ProductOrderDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // idClicked and activated report user actions only, so the setChecked and setCurrentIndex
    // calls made while refreshing do not come back here as edits.
    connect(states_, &QButtonGroup::idClicked, this, [this](int id) { setState(id); });
    connect(supplier_, &QComboBox::activated, this, [this] { chooseSupplier(supplier_->currentData().toInt()); });
    connect(allSuppliers_, &QRadioButton::clicked, this, [this] { chooseSupplier(0); });
    connect(oneSupplier_, &QRadioButton::clicked, this, [this] { chooseSupplier(supplier_->currentData().toInt()); });
    // editingFinished comes on Enter or loss of focus, so the order is stored once per edit and
    // not at each keystroke.
    connect(date_, &QDateEdit::editingFinished, this, [this] {
        order_.OrdDat = date_->date();
        db::guarded(data_.messages(), [&] { storeOrder(data_.engine(), order_); });
    });
    // cellChanged also fires for setItem calls, hence the filling_ test: without it, filling the
    // grid would store lines and start another refill. A quantity that cannot be parsed is
    // reported and not stored, and reload() then redraws the grid from stored data.
    connect(work_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_ || column != QtyColumn || row >= int(lines_.size()))
            return;
        const auto qty = parseQuantity(work_->item(row, column)->text());
        if (!qty) {
            data_.messages().error(QStringLiteral("Неверно указано количество"));
            reload();
            return;
        }
        editLine(row, lines_[size_t(row)].Pck, *qty);
    });
    reload();
}

// Parses the right panel, reporting the first bad field and returning nullopt. Surrounding spaces
// are ignored; for the days "0" and "14" pass, while an empty text, "-1" and "1.5" are refused.
// The current time is taken anew at each call, so results depend on when the grid is redrawn.
std::optional<OrderInputs> TZakForm::readInputs()
{
    const QDate start = QDate::fromString(startDate_->text().trimmed(), DateFormat);
    if (!start.isValid()) {
        data_.messages().error(QStringLiteral("Неверно указана начальная дата статистики: ") + startDate_->text());
        return std::nullopt;
    }
    bool ok = false;
    const int days = deliveryDays_->text().trimmed().toInt(&ok);
    if (!ok || days < 0) {
        data_.messages().error(QStringLiteral("Неверно указано число дней заказа: ") + deliveryDays_->text());
        return std::nullopt;
    }
    return OrderInputs{start, days, QDateTime::currentDateTime()};
}

// Reads the order again before showing it, so an in-memory change that failed to store is replaced
// by the stored values. If the lookup returns nothing, the order already in memory stays on
// display.
void TZakForm::reload()
{
    if (!found_)
        return;
    db::guarded(data_.messages(), [&] {
        if (const auto o = findOrder(data_.engine(), order_.WhOrdNo, order_.DepNo))
            order_ = *o;
    });
    numberLabel_->setText(QStringLiteral("%1/%2").arg(order_.WhOrdNo).arg(order_.DepNo));
    setWindowTitle(QStringLiteral("Заказ на склад №%1/%2").arg(order_.WhOrdNo).arg(order_.DepNo));
    // An order without a valid date shows today; order_.OrdDat itself is not changed here.
    date_->setDate(order_.OrdDat.isValid() ? order_.OrdDat : QDate::currentDate());
    // The clamp maps a state above Cancelled to Cancelled and a negative one to 0, so the lookup
    // stays in range; the null test covers an id without a button.
    if (QAbstractButton* b = states_->button(std::clamp(order_.Mad, 0, int(order_state::Cancelled))))
        b->setChecked(true);
    syncSupplier();
    showView();
}

// Chooses the view from the order's state. The read-only view needs no statistics inputs; the
// editable one is recomputed from them at each call, and when they are invalid the method stops
// after the message and leaves the grid's previous rows in place.
void TZakForm::showView()
{
    const bool preparing = order_.preparing();
    for (QWidget* w : std::initializer_list<QWidget*>{supplier_, oneSupplier_, allSuppliers_, recalc_, fill_,
                                                      forProducts_, startDate_})
        w->setEnabled(preparing);
    work_->setVisible(preparing);
    rightPanel_->setVisible(preparing);
    readOnly_->setVisible(!preparing);
    if (!preparing) {
        db::guarded(data_.messages(), [&] { fillReadOnly(); });
        return;
    }
    const std::optional<OrderInputs> inputs = readInputs();
    if (!inputs)
        return;
    db::guarded(data_.messages(), [&] { fillWork(warehouse::workGrid(data_.engine(), order_, *inputs)); });
}

// Replaces lines_ before touching the cells, because handlers look up a row's data by its index.
// filling_ stays set until the last cell is written.
void TZakForm::fillWork(const std::vector<WorkLine>& lines)
{
    filling_ = true;
    lines_ = lines;
    work_->setRowCount(int(lines_.size()));
    for (int r = 0; r < int(lines_.size()); ++r) {
        const WorkLine& l = lines_[size_t(r)];
        work_->setItem(r, ArticleColumn, cell(l.Artikl));
        work_->setItem(r, NameColumn, cell(l.Name));
        work_->setItem(r, RateColumn, number(withUnit(ruNumber(l.rate, 3), l.Unit)));
        // Rounds to the nearest whole day, halves away from zero: 6.4 shows as 6 and 6.5 as 7.
        work_->setItem(r, DaysLeftColumn, number(QString::number(std::llround(l.daysLeft))));
        work_->setItem(r, NormColumn, number(QString::number(l.norm)));
        work_->setItem(r, NeedColumn, number(withUnit(ruNumber(l.need, 3), l.Unit)));
        auto* package = new QComboBox;
        for (int p : packageChoices(l.pack1, l.pack2))
            package->addItem(QString::number(p), p);
        if (package->findData(l.Pck) < 0) // a package stored before the article's sizes changed
            package->insertItem(0, QString::number(l.Pck), l.Pck);
        package->setCurrentIndex(package->findData(l.Pck));
        // The row number is captured by value, but the quantity is read from lines_ at the moment
        // of choice, so changing the package keeps the line's current quantity.
        connect(package, &QComboBox::activated, this,
                [this, r, package] { editLine(r, package->currentData().toInt(), lines_[size_t(r)].Qty); });
        work_->setCellWidget(r, PackageColumn, package);
        // Shown without the unit, unlike rate and need, since this cell's text is what
        // parseQuantity gets back after an edit.
        auto* qty = cell(ruNumber(l.Qty, 3), true);
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        work_->setItem(r, QtyColumn, qty);
    }
    work_->resizeColumnsToContents();
    filling_ = false;
}

// Writes columns by literal index, 0 to 3, in the order of the headers given to readOnly_ in the
// constructor.
void TZakForm::fillReadOnly()
{
    const auto lines = orderLines(data_.engine(), order_);
    readOnly_->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        readOnly_->setItem(r, 0, cell(lines[size_t(r)].Artikl));
        readOnly_->setItem(r, 1, cell(lines[size_t(r)].Name));
        readOnly_->setItem(r, 2, number(QString::number(lines[size_t(r)].Pck)));
        readOnly_->setItem(r, 3, number(withUnit(ruNumber(lines[size_t(r)].Qty, 3), lines[size_t(r)].Unit)));
    }
    readOnly_->resizeColumnsToContents();
}

void TZakForm::syncSupplier()
{
    // A supplier missing from the list gives -1, which max turns into 0, the blank entry.
    // order_.Pst keeps its value, and the single-supplier button is still the one checked.
    const int index = supplier_->findData(order_.Pst);
    supplier_->setCurrentIndex(std::max(0, index));
    (order_.Pst != 0 ? oneSupplier_ : allSuppliers_)->setChecked(true);
}

// Zero means all suppliers. Clicking the single-supplier button while the blank entry is current
// also yields 0, and syncSupplier() then moves the mark back to "Все".
void TZakForm::chooseSupplier(int clNum)
{
    if (!order_.preparing())
        return;
    order_.Pst = clNum;
    db::guarded(data_.messages(), [&] { storeOrder(data_.engine(), order_); });
    syncSupplier();
}

// Only a return to Preparing asks for confirmation. Qt has already checked the clicked button by
// then, so a refusal needs reload() to move the mark back to the stored state.
void TZakForm::setState(int mad)
{
    if (mad == order_.Mad)
        return;
    if (mad == order_state::Preparing && !data_.messages().askYesNo(QStringLiteral("Убрать отметку о выполнении?"))) {
        reload();
        return;
    }
    order_.Mad = mad;
    db::guarded(data_.messages(), [&] { storeOrder(data_.engine(), order_); });
    reload();
}

// Stores a changed package or quantity. The old article and package are kept because the package
// may be the very thing that changes: going from 10 to 25 passes oldPck 10 next to a line holding
// 25. The edit is made on a copy; lines_ takes the new values only when showView() refills the
// grid.
void TZakForm::editLine(int row, int pck, double qty)
{
    if (row < 0 || row >= int(lines_.size()))
        return;
    WorkLine line = lines_[size_t(row)];
    const QString oldArtikl = line.Artikl;
    const int oldPck = line.Pck;
    line.Pck = pck;
    line.Qty = qty;
    db::guarded(data_.messages(), [&] { storeOrderLine(data_.engine(), order_, oldArtikl, oldPck, line); });
    showView();
}

// Inputs are checked first, so a bad date or day count is reported and nothing is recalculated.
// The hourglass lasts through showView(), which queries the grid again.
void TZakForm::recalculate()
{
    const std::optional<OrderInputs> inputs = readInputs();
    if (!inputs || !order_.preparing())
        return;
    WaitCursor wait;
    db::guarded(data_.messages(), [&] { recalculateOrder(data_.engine(), order_, *inputs); });
    showView();
}

// Follows the same checks and redraw as recalculate(), but runs fillOrder on the order.
void TZakForm::fill()
{
    const std::optional<OrderInputs> inputs = readInputs();
    if (!inputs || !order_.preparing())
        return;
    WaitCursor wait;
    db::guarded(data_.messages(), [&] { fillOrder(data_.engine(), order_, *inputs); });
    showView();
}

// Fills the order from products picked in a dialog and does not use the date and days fields for
// the filling itself. The returns inside the lambda leave only the lambda, so the grid is redrawn
// even after a cancelled or empty choice.
void TZakForm::fillForProducts()
{
    if (!order_.preparing())
        return;
    db::guarded(data_.messages(), [&] {
        ProductOrderDialog dialog(orderableProducts(data_.engine()), this);
        if (!chooseProducts(dialog) || dialog.chosen().empty())
            return;
        // Created after the dialog has closed, so the hourglass does not cover the user's
        // choosing.
        WaitCursor wait;
        const std::vector<NoteProduct> products = dialog.chosen();
        PlannedBars planned;
        // Without this option planned stays empty and no cutting plan is computed; with it, the
        // chosen products are planned and the new bars are passed on by article.
        if (dialog.barsFromPlan()) {
            std::vector<TProductKey> keys;
            for (const NoteProduct& p : products)
                keys.push_back({p.InvNo, p.DepNo, p.OrdNo});
            planned = production::planProducts(data_.engine(), keys, production::readCuttingSettings(data_.engine()))
                          .newBarsByArticle();
        }
        fillOrderForProducts(data_.engine(), order_, products, planned);
    });
    showView();
}

void TZakForm::printDocuments()
{
    documents::PrintContext context;
    context.department = data_.department;
    context.WhOrdNo = order_.WhOrdNo;
    context.firstType = documents::dtWarehouseOrder;
    openPrint(context);
}

// The place is saved only for a window that showed an order, so one that failed to find its order
// does not overwrite the saved place.
void TZakForm::closeEvent(QCloseEvent* event)
{
    if (found_)
        saveChildPlace(data_, LayoutName, this);
    QWidget::closeEvent(event);
}

} // namespace velaris::warehouse
