/*
 * Shows one invoice in a window of five tabs and passes the user's changes to an invoice session,
 * which stores and computes them. Open builds the window first, then opens the session with the
 * window's own editors object, and only then fills the tabs through Refresh. Apart from deleting
 * the whole invoice, changes run through act, which guards the call and then shows the session's
 * state again, so a refused value does not stay on screen. While Refresh writes to the widgets
 * showing_ is set, and field handlers that could take this for typing check it. The session ends
 * in closeEvent or, failing that, in the destructor, and a closed session is not shown again.
 */
#include "sales/ui/invoice_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "calc/product_events.h"
#include "construction/ui/order_form.h"
#include "db/engine.h"
#include "documents/ui/edt_form.h"
#include "documents/ui/print_choice_dialog.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "sales/ui/clients_form.h"

namespace velaris::ui {

namespace {

// The row of the product grid and the drawing box, 353 to 245.
constexpr int ProductRowHeight = 61;
// Adding 0.5 turns the truncating cast into rounding: 61 * 1.4408163265 is 87.89, so the width is
// 88 and not 87.
constexpr int PictureWidth = int(ProductRowHeight * 1.4408163265 + 0.5);

QLocale russian() { return QLocale(QLocale::Russian); }

// Fixed decimals with the Russian comma whatever the system's regional settings are: decimal(2.5,
// 3) gives "2,500".
QString decimal(double v, int decimals) { return russian().toString(v, 'f', decimals); }

// A number typed with a decimal comma or point; `ok` false when it is none.
double typedNumber(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble(ok);
}

// Makes the list used on every tab: one whole row is selected at a time, so the handlers can work
// from currentRow() alone, and cells are not edited in place, so a double click is free to open a
// product.
QTableWidget* grid(const QStringList& titles)
{
    auto* g = new QTableWidget(0, int(titles.size()));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The table owns the item given to setItem and deletes the one it replaces, so refilling the same
// cells at each refresh does not pile up items.
void setCell(QTableWidget* g, int row, int column, const QString& text, bool right = false)
{
    auto* item = new QTableWidgetItem(text);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->setItem(row, column, item);
}

// Always returns a picture of the full box size; a drawing that is empty or cannot be parsed
// leaves it plain white, so the row keeps its look.
QPixmap productPicture(const QByteArray& svg)
{
    QPixmap pixmap(PictureWidth, ProductRowHeight);
    pixmap.fill(Qt::white);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        // The painter lives only inside this block, so painting has ended before the pixmap is
        // returned.
        QPainter painter(&pixmap);
        QSizeF size = renderer.defaultSize();
        // One pixel is kept free on each side and the rest is centred. A square drawing is scaled
        // to 59 by 59 in the 88 by 61 box and starts at x = 14.5, y = 1.
        size.scale(PictureWidth - 2, ProductRowHeight - 2, Qt::KeepAspectRatio);
        renderer.render(
            &painter, QRectF(QPointF((PictureWidth - size.width()) / 2, (ProductRowHeight - size.height()) / 2), size));
    }
    return pixmap;
}

// The button has no parent until a layout places it. Passing owner as the context ends the
// connection together with the window, whose pointer the callbacks capture.
QPushButton* button(const QString& text, QWidget* owner, const std::function<void()>& onClick)
{
    auto* b = new QPushButton(text);
    QObject::connect(b, &QPushButton::clicked, owner, onClick);
    return b;
}

} // namespace

// --- The editors of the area.

bool AreaEditors::editorOpen(int invNum, int department, int ordNo) const
{
    // A form opened without an area has no neighbouring windows to search, so no editor counts as
    // open.
    if (!area_)
        return false;
    // An ordNo of -1 matches an editor of any product of the invoice; any other value must match
    // the product too.
    for (QMdiSubWindow* sub : area_->subWindowList())
        if (auto* e = qobject_cast<TOrderForm*>(sub->widget()))
            if (e->InvNo == invNum && e->DepNo == department && (ordNo == -1 || e->OrdNo == ordNo))
                return true;
    return false;
}

void AreaEditors::closeEditors(int invNum, int department)
{
    if (!area_)
        return;
    // subWindowList returns the list by value, so windows that close during the loop do not
    // disturb it. All editors of the invoice are closed, whichever product they show.
    for (QMdiSubWindow* sub : area_->subWindowList())
        if (auto* e = qobject_cast<TOrderForm*>(sub->widget()); e && e->InvNo == invNum && e->DepNo == department)
            sub->close();
}

// --- Opening.

TInvoiceForm* TInvoiceForm::Open(QMdiArea* area, db::TMainData& data, int invNum, int department,
                                 const AddChild& addChild)
{
    // 0 stands for no invoice; OpenNew relies on the same meaning.
    if (invNum == 0)
        return nullptr;
    // Only windows of this area are searched. The match needs both number and department, since
    // SameInvoice compares the pair, and the window found is returned without a new session being
    // opened.
    if (area)
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* other = qobject_cast<TInvoiceForm*>(sub->widget());
                other && other->SameInvoice(invNum, department)) {
                area->setActiveSubWindow(sub);
                return other;
            }
    std::unique_ptr<sales::InvoiceSession> session;
    // The session keeps a reference to the window's own editors object; open it
    // with a stand-in first and hand the window the session it opened.
    auto* form = new TInvoiceForm(data, area, nullptr);
    // Both outcomes count as failure: an error inside open, and an open that returns no session.
    // The form is then deleted while its session_ is still null, so its destructor has nothing to
    // close.
    if (!db::guarded(data.messages(),
                     [&] { session = sales::InvoiceSession::open(data, form->editors_, invNum, department); }) ||
        !session) {
        delete form;
        return nullptr;
    }
    // The session must be in place before Refresh, which returns at once without one; this is the
    // first time the tabs get their values.
    form->session_ = std::move(session);
    form->Refresh();
    // Without an area the form is returned hidden and without a parent, so showing and deleting it
    // is left to the caller.
    if (area) {
        QMdiSubWindow* sub = addChild ? addChild(form) : area->addSubWindow(form);
        // Closing the subwindow deletes it and the form inside it, so the pointer returned here
        // must not be used after that.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(900, 600);
        form->show();
        sub->show();
        area->setActiveSubWindow(sub);
    }
    return form;
}

TInvoiceForm* TInvoiceForm::OpenNew(QMdiArea* area, db::TMainData& data, int kind, const AddChild& addChild)
{
    // Stays 0 when newInvoice fails, so the test below covers the failure and the result of
    // guarded is not needed.
    int number = 0;
    db::guarded(data.messages(), [&] { number = data.newInvoice(kind); });
    return number == 0 ? nullptr : Open(area, data, number, data.department, addChild);
}

int TInvoiceForm::AskKind(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Новый счет"), QStringLiteral("Новый счет"),
                    QMessageBox::Cancel, parent);
    // The position in this array is the value returned: "Расчет" gives 0, "Без.нал." 1 and "Замер"
    // 2. The buttons share one role, so they are told apart by pointer. Cancel or closing the box
    // matches none and gives -1.
    QAbstractButton* kinds[] = {box.addButton(QStringLiteral("Расчет"), QMessageBox::AcceptRole),
                                box.addButton(QStringLiteral("Без.нал."), QMessageBox::AcceptRole),
                                box.addButton(QStringLiteral("Замер"), QMessageBox::AcceptRole)};
    box.exec();
    for (int kind = 0; kind < 3; ++kind)
        if (box.clickedButton() == kinds[kind])
            return kind;
    return -1;
}

// Has to work with a null session, which is what Open passes. Building the tabs reads only the
// database, for the article list, and the handlers touch the session later, when the user acts.
TInvoiceForm::TInvoiceForm(db::TMainData& data, QMdiArea* area, std::unique_ptr<sales::InvoiceSession> session)
    : data_(data), area_(area), editors_(area), session_(std::move(session))
{
    setObjectName(QStringLiteral("TInvoiceForm"));
    // Child widgets inherit this locale, so the spin boxes show and accept a decimal comma.
    setLocale(russian());
    tabs_ = new QTabWidget;
    tabs_->addTab(buildProducts(), QStringLiteral("Изделия"));
    tabs_->addTab(buildAccessories(), QStringLiteral("Аксессуары"));
    tabs_->addTab(buildWorks(), QStringLiteral("Работы"));
    tabs_->addTab(buildPayments(), QStringLiteral("Оплата"));
    tabs_->addTab(buildDocuments(), QStringLiteral("Документы"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    // Leaving a tab recomputes the amount.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        // The session is null until Open hands it over. Going through act also shows every tab
        // again, so the amount on the first tab follows the recomputation.
        if (session_ && !showing_)
            act([this] { session_->recomputeAmount(); });
    });
    // A calculation stored a product of this invoice: its price and the amount are new.
    connect(&calc::ProductEvents::instance(), &calc::ProductEvents::productStored, this, [this](int inv, int dep, int) {
        // The event source is shared by the whole program, so products of other invoices are
        // reported here too and have to be filtered out.
        if (session_ && SameInvoice(inv, dep))
            act([this] {
                // The reload runs before readOnly is asked, and a read-only invoice is read again
                // but not passed to adoptHolderRow.
                session_->reload();
                if (!session_->readOnly())
                    session_->adoptHolderRow();
            });
    });
}

// Ends the session when the form is deleted without a close event, for example when it never had a
// window. The closed() test avoids a second close after closeEvent, and the call is guarded
// because an exception leaving a destructor would end the program.
TInvoiceForm::~TInvoiceForm()
{
    if (session_ && !session_->closed())
        db::guarded(data_.messages(), [this] { session_->close(); });
}

// A number identifies an invoice only together with its department. A form that has no session yet
// matches nothing.
bool TInvoiceForm::SameInvoice(int invNum, int department) const
{
    return session_ && session_->invNum() == invNum && session_->department() == department;
}

// Runs a change and then shows the session's state whether or not the change succeeded: after a
// failure this puts the stored values back over what was typed. The result speaks of the action
// only. If the action closed the session, there is nothing left to show and the refresh is
// skipped.
bool TInvoiceForm::act(const std::function<void()>& action)
{
    const bool ok = db::guarded(data_.messages(), action);
    if (session_ && !session_->closed())
        Refresh();
    return ok;
}

// A failing session close does not keep the window open, as the event is accepted in either case;
// the destructor tries again if the session still is not closed.
void TInvoiceForm::closeEvent(QCloseEvent* event)
{
    if (session_ && !session_->closed())
        db::guarded(data_.messages(), [this] { session_->close(); });
    event->accept();
}

// --- Products.

QWidget* TInvoiceForm::buildProducts()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    currency_ = new QComboBox;
    currency_->setObjectName(QStringLiteral("currency"));
    ratio_ = new QLineEdit;
    ratio_->setObjectName(QStringLiteral("ratio"));
    itemDiscount_ = new QSpinBox;
    itemDiscount_->setRange(-1000, 1000);
    discountPcnt_ = new QDoubleSpinBox;
    discountPcnt_->setRange(-1000, 1000);
    discountAbs_ = new QDoubleSpinBox;
    discountAbs_->setRange(-1e9, 1e12);
    client_ = new QLabel;
    amount_ = new QLabel;
    amount_->setObjectName(QStringLiteral("amount"));
    auto* clientRow = new QHBoxLayout;
    clientRow->addWidget(client_, 1);
    clientRow->addWidget(button(QStringLiteral("Клиент"), this, [this] {
        // A negative result leaves the client as it is. The dialog also opens for a read-only
        // invoice, but a choice made there is dropped.
        const int chosen = ChooseClient(data_, session_->department(), session_->row().ClNum, this);
        if (chosen >= 0 && !session_->readOnly())
            act([&] { session_->setClient(chosen); });
    }));
    form->addRow(QStringLiteral("Клиент:"), clientRow);
    form->addRow(QStringLiteral("Валюта:"), currency_);
    form->addRow(QStringLiteral("Курс:"), ratio_);
    form->addRow(QStringLiteral("Скидка на изделия, %:"), itemDiscount_);
    form->addRow(QStringLiteral("Скидка, %:"), discountPcnt_);
    form->addRow(QStringLiteral("Скидка:"), discountAbs_);
    form->addRow(QStringLiteral("Сумма:"), amount_);

    nonCash_ = new QCheckBox(QStringLiteral("Без.нал."));
    cancelled_ = new QCheckBox(QStringLiteral("Отменен"));
    paid_ = new QCheckBox(QStringLiteral("Оплачен"));
    production_ = new QCheckBox(QStringLiteral("В производстве"));
    deleteInvoice_ = button(QStringLiteral("Удалить счет"), this, [this] {
        // Uses guarded and not act, so nothing is refreshed afterwards. Success alone does not
        // close the window: the session must also report itself closed, which means a call that
        // returns without ending it leaves the invoice on screen.
        if (db::guarded(data_.messages(), [this] { session_->deleteInvoice(); }) && session_->closed())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                sub->close();
    });
    auto* marks = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{nonCash_, cancelled_, paid_, production_, deleteInvoice_})
        marks->addWidget(w);
    marks->addStretch();

    // activated comes only from the user's choice, not from code, so refilling the list in
    // showHeader does not set the currency and no showing_ test is needed.
    connect(currency_, &QComboBox::activated, this,
            [this](int index) { act([&] { session_->setCurrency(currency_->itemData(index).toInt()); }); });
    connect(ratio_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus just leaves the field. setText clears the
        // modified mark, so only typed text passes; the displayed rate, cut to 10 significant
        // digits, is not written back over the stored one.
        if (showing_ || !ratio_->isModified())
            return;
        bool ok = false;
        const double r = typedNumber(ratio_->text(), &ok);
        // Text that is no number is passed on as 0, and the session decides what to do with it.
        act([&] { session_->setRatio(ok ? r : 0); });
    });
    // Leaving the field untouched emits this signal too, so the value is compared with the stored
    // one and nothing is sent without a change.
    connect(itemDiscount_, &QSpinBox::editingFinished, this, [this] {
        if (!showing_ && itemDiscount_->value() != session_->row().ItemDiscount)
            act([this] { session_->setItemDiscount(itemDiscount_->value()); });
    });
    connect(discountPcnt_, &QDoubleSpinBox::editingFinished, this, [this] {
        if (!showing_ && discountPcnt_->value() != session_->row().DiscountPcnt)
            act([this] { session_->setDiscountPcnt(discountPcnt_->value()); });
    });
    connect(discountAbs_, &QDoubleSpinBox::editingFinished, this, [this] {
        if (!showing_ && discountAbs_->value() != session_->row().DiscountAbs)
            act([this] { session_->setDiscountAbs(discountAbs_->value()); });
    });
    // clicked is emitted for the user's click but not for setChecked, so showHeader can set these
    // boxes without starting a change.
    connect(nonCash_, &QCheckBox::clicked, this, [this](bool on) { act([&] { session_->setNonCash(on); }); });
    connect(cancelled_, &QCheckBox::clicked, this, [this](bool on) { act([&] { session_->setCancelled(on); }); });
    connect(paid_, &QCheckBox::clicked, this, [this](bool on) { onPaid(on); });
    connect(production_, &QCheckBox::clicked, this, [this](bool on) { onProduction(on); });

    // Other code depends on these positions: SelectedProduct reads the product number from column
    // 1 and the quantity field reads column 3, so a new column must not shift them.
    products_ = grid({QString(), QStringLiteral("№"), QStringLiteral("Цена"), QStringLiteral("Кол-во"),
                      QStringLiteral("Стоимость"), QStringLiteral("Площадь изделия"), QStringLiteral("Примечание")});
    products_->setObjectName(QStringLiteral("products"));
    products_->setColumnWidth(0, PictureWidth + 4);
    products_->setIconSize(QSize(PictureWidth, ProductRowHeight));
    products_->verticalHeader()->setDefaultSectionSize(ProductRowHeight);
    connect(products_, &QTableWidget::cellDoubleClicked, this, [this] { OpenProduct(SelectedProduct()); });
    productsTotal_ = new QLabel;
    productsTotal_->setObjectName(QStringLiteral("productsTotal"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Нов.изделие"), this, [this] { NewProduct(); }));
    buttons->addWidget(button(QStringLiteral("Эскиз"), this, [this] { OpenProduct(SelectedProduct()); }));
    productQty_ = new QSpinBox;
    productQty_->setObjectName(QStringLiteral("productQty"));
    productQty_->setRange(0, 100000);
    buttons->addWidget(new QLabel(QStringLiteral("Кол-во:")));
    buttons->addWidget(productQty_);
    // The row is -1 when no row is current, and a row may not have its cells yet; in both cases
    // the quantity field keeps its value.
    connect(products_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && products_->item(row, 3))
            productQty_->setValue(products_->item(row, 3)->text().toInt());
    });
    connect(productQty_, &QSpinBox::editingFinished, this, [this] {
        const int ord = SelectedProduct();
        const int row = products_->currentRow();
        if (showing_ || ord == 0 || row < 0 || productQty_->value() == products_->item(row, 3)->text().toInt())
            return;
        act([&] { session_->setProductQty(ord, productQty_->value()); });
    });
    buttons->addWidget(button(QStringLiteral("Удалить"), this, [this] {
        const int ord = SelectedProduct();
        if (ord == 0)
            return;
        // Tested before the question, so the user is not asked to confirm a deletion that cannot
        // take place.
        if (session_->readOnly()) {
            data_.messages().error(QStringLiteral("Нельзя редактировать оплаченный счет"));
            return;
        }
        if (data_.messages().askYesNo(QStringLiteral("Удалить запись?")))
            act([&] { session_->deleteProduct(ord); });
    }));
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(marks);
    // The widgets above were made without a parent. Once they are in a layout installed on the
    // page they belong to the page and are deleted with it.
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(products_, 1);
    layout->addLayout(buttons);
    layout->addWidget(productsTotal_);
    return page;
}

// Gives the product number of the current row, not its position, and 0 when there is none. Callers
// take 0 as "no product".
int TInvoiceForm::SelectedProduct() const
{
    const int row = products_->currentRow();
    if (row < 0 || !products_->item(row, 1))
        return 0;
    return products_->item(row, 1)->text().toInt();
}

void TInvoiceForm::NewProduct()
{
    int ord = 0;
    // The product is stored first because the editor needs its number. If that fails, ord is still
    // 0 and no editor may be opened.
    if (!act([&] { ord = session_->newProduct(); }))
        return;
    // A new product whose first frame is cancelled leaves no empty row behind.
    if (!TOrderForm::OpenEditor(area_, data_, session_->invNum(), session_->row().InvN, session_->department(), ord,
                                false, session_->row().ContNo))
        act([&] { session_->deleteProduct(ord); });
    Refresh();
}

void TInvoiceForm::OpenProduct(int ordNo)
{
    // With nothing selected, an empty invoice goes straight to a new product; if products exist,
    // nothing happens.
    if (ordNo == 0) {
        if (session_->products().empty())
            NewProduct();
        return;
    }
    // Stays 0 when the number is not in the list, so such a product is judged by the payment test
    // alone.
    int made = 0;
    for (const sales::ProductRow& p : session_->products())
        if (p.OrdNo == ordNo)
            made = p.Made;
    // The first matching reason wins. Made = 2 gives the stock message even on a paid invoice,
    // while Made = 1 with keepsStock() true passes the second test and can still be stopped by
    // payment.
    QString reason;
    if (made >= 2)
        reason = QStringLiteral("Это изделие есть в складской накладной, поэтому его нельзя редактировать!");
    else if (made == 1 && !data_.keepsStock())
        reason = QStringLiteral("Это изделие передано в производство, поэтому его нельзя редактировать!");
    else if (session_->readOnly() || session_->row().Paid > 0)
        reason = QStringLiteral("Это изделие оплачено, поэтому его нельзя редактировать!");
    // A reason does not prevent opening: the user is told why and the editor still opens, but it
    // is switched to read-only below.
    if (!reason.isEmpty())
        data_.messages().inform(reason);
    TOrderForm* editor = TOrderForm::OpenEditor(area_, data_, session_->invNum(), session_->row().InvN,
                                                session_->department(), ordNo, false, session_->row().ContNo);
    if (editor && !reason.isEmpty())
        editor->ReadOnly = true;
}

void TInvoiceForm::onProduction(bool on)
{
    // Starts as Refused so that a call which fails before giving a result does not close the
    // window.
    sales::Production result = sales::Production::Refused;
    act([&] { result = session_->setInProduction(on); });
    // Only Released closes the window; any other result leaves it open with the box set again by
    // the refresh in act.
    if (result == sales::Production::Released)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
}

void TInvoiceForm::onPaid(bool on)
{
    // The click has already flipped the box. The refresh in act sets it from row().Paid, so it
    // flips back when the change did not go through.
    act([&] { session_->setPaid(on); });
}

// --- Accessories.

QWidget* TInvoiceForm::buildAccessories()
{
    auto* page = new QWidget;
    accessories_ =
        grid({QStringLiteral("Изделие"), QStringLiteral("Артикул"), QStringLiteral("Кол-во"), QStringLiteral("Длина"),
              QStringLiteral("Ширина"), QStringLiteral("Цена"), QStringLiteral("Стоимость")});
    accessories_->setObjectName(QStringLiteral("accessories"));
    article_ = new QComboBox;
    article_->setObjectName(QStringLiteral("article"));
    onlyAccessories_ = new QCheckBox(QStringLiteral("Показывать только аксессуары"));
    // Set before the signal is connected, so building the tab reads the article list once, in the
    // call at the end.
    onlyAccessories_->setChecked(true);
    connect(onlyAccessories_, &QCheckBox::toggled, this, [this] { fillArticles(); });
    accQty_ = new QDoubleSpinBox;
    accQty_->setObjectName(QStringLiteral("accQty"));
    accQty_->setRange(0, 1e6);
    accQty_->setDecimals(3);
    accQty_->setValue(1);
    accLen_ = new QDoubleSpinBox;
    accLen_->setRange(0, 1e5);
    accLen_->setDecimals(3);
    accWidth_ = new QDoubleSpinBox;
    accWidth_->setRange(0, 1e5);
    accWidth_->setDecimals(3);
    dopDiscount_ = new QSpinBox;
    dopDiscount_->setRange(-1000, 1000);
    connect(dopDiscount_, &QSpinBox::editingFinished, this, [this] {
        if (!showing_ && dopDiscount_->value() != session_->row().DopDiscount)
            act([this] { session_->setDopDiscount(dopDiscount_->value()); });
    });
    accessoriesTotal_ = new QLabel;
    accessoriesTotal_->setObjectName(QStringLiteral("accessoriesTotal"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Артикул:"), article_);
    form->addRow(QString(), onlyAccessories_);
    form->addRow(QStringLiteral("Кол-во:"), accQty_);
    form->addRow(QStringLiteral("Длина:"), accLen_);
    form->addRow(QStringLiteral("Ширина:"), accWidth_);
    form->addRow(QStringLiteral("Скидка на аксессуары, %:"), dopDiscount_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Добавить"), this, [this] { addAccessory(); }));
    buttons->addWidget(button(QStringLiteral("Удалить"), this, [this] {
        const int row = accessories_->currentRow();
        // The grid holds no keys, so its row number is used as an index here; this needs the
        // session to list accessories in the order showAccessories showed them. The copy is taken
        // before the question, so the answer applies to the row picked at that time.
        const auto rows = session_->accessories();
        if (row >= 0 && row < int(rows.size()) && data_.messages().askYesNo(QStringLiteral("Удалить запись?")))
            act([&] { session_->deleteAccessory(rows[size_t(row)]); });
    }));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(accessories_, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(accessoriesTotal_);
    // Needs article_ and onlyAccessories_ to exist already. Refresh does not fill this list again,
    // so the chosen article stays selected after an accessory is added.
    fillArticles();
    return page;
}

void TInvoiceForm::fillArticles()
{
    // Cleared before the query, so a failed read leaves no articles of the former filter to choose
    // from.
    article_->clear();
    db::guarded(data_.messages(), [this] {
        QSqlQuery q = data_.engine().query(
            onlyAccessories_->isChecked()
                ? QStringLiteral("SELECT Artikl, Name FROM TypeProf WHERE ElementType=9 ORDER BY Artikl")
                : QStringLiteral("SELECT Artikl, Name FROM TypeProf ORDER BY Artikl"));
        while (q.next()) {
            const QString code = db::Engine::readString(q.value(0));
            // The user sees code and name, but the item's data holds the code alone, which is what
            // addAccessory reads.
            article_->addItem(code + QLatin1Char(' ') + db::Engine::readString(q.value(1)), code);
        }
    });
}

void TInvoiceForm::addAccessory()
{
    act([this] {
        // SelectedProduct may be 0 here; showAccessories leaves the product column empty for such
        // a row.
        sales::AccessoryRow a = session_->newAccessory(SelectedProduct());
        a.Artikl = article_->currentData().toString();
        // The article must be set before its price is looked up. The price is kept without the
        // invoice's ratio, which showAccessories applies for display.
        a.Price = session_->articlePrice(a.Artikl);
        a.Qty = accQty_->value();
        a.Len = accLen_->value();
        a.Width = accWidth_->value();
        // Rows of one article and size are told apart by their element number.
        int elem = 0;
        // Takes the highest number among all accessories of the invoice, whatever their article.
        // With 1, 2 and 5 in use the new row gets 6, gaps are not filled, and the first row gets
        // 1.
        for (const sales::AccessoryRow& other : session_->accessories())
            elem = std::max(elem, other.ElemNo);
        a.ElemNo = elem + 1;
        session_->storeAccessory(a);
    });
}

// --- Works.

QWidget* TInvoiceForm::buildWorks()
{
    auto* page = new QWidget;
    works_ = grid({QStringLiteral("Работа"), QStringLiteral("%"), QStringLiteral("Цена"), QStringLiteral("Скидка, %")});
    works_->setObjectName(QStringLiteral("works"));
    workName_ = new QLineEdit;
    workName_->setObjectName(QStringLiteral("workName"));
    workName_->setMaxLength(20);
    workPercent_ = new QSpinBox;
    workPercent_->setRange(0, 1000);
    workAbs_ = new QDoubleSpinBox;
    workAbs_->setObjectName(QStringLiteral("workAbs"));
    workAbs_->setRange(0, 1e12);
    workDiscount_ = new QSpinBox;
    workDiscount_->setRange(-1000, 1000);
    // A percentage clears the absolute price and the other way round.
    connect(workPercent_, &QSpinBox::valueChanged, this, [this](int v) {
        // The test for 0 stops the two fields from clearing each other in turn. Entering 10
        // percent sets a price of 500 to 0; that change reaches the other handler with 0 and ends
        // there, leaving the 10 in place.
        if (v != 0)
            workAbs_->setValue(0);
    });
    connect(workAbs_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (v != 0)
            workPercent_->setValue(0);
    });
    worksTotal_ = new QLabel;
    worksTotal_->setObjectName(QStringLiteral("worksTotal"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название:"), workName_);
    form->addRow(QStringLiteral("Процент от суммы:"), workPercent_);
    form->addRow(QStringLiteral("Цена:"), workAbs_);
    form->addRow(QStringLiteral("Скидка, %:"), workDiscount_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Добавить"), this, [this] { addWork(); }));
    buttons->addWidget(button(QStringLiteral("Удалить"), this, [this] {
        const int row = works_->currentRow();
        // A work is deleted by its name as read from column 0, so showWorks must put the name
        // there unchanged.
        if (row >= 0 && data_.messages().askYesNo(QStringLiteral("Удалить запись?")))
            act([&] { session_->deleteWork(works_->item(row, 0)->text()); });
    }));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(works_, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(worksTotal_);
    return page;
}

void TInvoiceForm::addWork()
{
    act([this] {
        // The values follow the field order of WorkRow. Because the two price fields clear each
        // other, at most one of percentage and absolute price differs from 0 here; both may be 0.
        session_->storeWork({workName_->text(), workPercent_->value(), workAbs_->value(), workDiscount_->value()});
    });
}

// --- Payments.

QWidget* TInvoiceForm::buildPayments()
{
    auto* page = new QWidget;
    payments_ = grid({QStringLiteral("Дата"), QStringLiteral("Сумма"), QStringLiteral("Валюта"), QStringLiteral("Курс"),
                      QStringLiteral("Тип"), QStringLiteral("В $"), QStringLiteral("Примечание")});
    payments_->setObjectName(QStringLiteral("payments"));
    payAmount_ = new QDoubleSpinBox;
    // Negative amounts can be entered as well.
    payAmount_->setRange(-1e12, 1e12);
    payAmount_->setDecimals(2);
    payCurrency_ = new QComboBox;
    payRatio_ = new QLineEdit;
    payType_ = new QLineEdit(QStringLiteral("Нал."));
    paymentsTotal_ = new QLabel;
    paymentsTotal_->setObjectName(QStringLiteral("paymentsTotal"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сумма:"), payAmount_);
    form->addRow(QStringLiteral("Валюта:"), payCurrency_);
    form->addRow(QStringLiteral("Курс:"), payRatio_);
    form->addRow(QStringLiteral("Тип:"), payType_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Добавить"), this, [this] { addPayment(); }));
    buttons->addWidget(button(QStringLiteral("Удалить"), this, [this] {
        const int row = payments_->currentRow();
        // As with accessories, the grid row serves as an index into a list read again, so both
        // must have the same order. The payment is then deleted by its PDate, not by the date text
        // shown.
        const auto rows = session_->payments();
        if (row >= 0 && row < int(rows.size()) && data_.messages().askYesNo(QStringLiteral("Удалить запись?")))
            act([&] { session_->deletePayment(rows[size_t(row)].PDate); });
    }));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(payments_, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(paymentsTotal_);
    return page;
}

void TInvoiceForm::addPayment()
{
    act([this] {
        // Starts from the row newPayment prepares, so fields not set below, such as the note, keep
        // what it gave them.
        sales::PaymentRow p = session_->newPayment();
        p.Amnt = payAmount_->value();
        p.Curency = payCurrency_->currentData().toInt();
        bool ok = false;
        const double r = typedNumber(payRatio_->text(), &ok);
        // An empty rate keeps the one from newPayment, but only for a payment in the invoice's
        // currency. In another currency an empty or unreadable rate becomes 0, and "92,5" becomes
        // 92.5 in either case.
        p.Ratio = p.Curency == session_->row().Curency && payRatio_->text().isEmpty() ? p.Ratio : (ok ? r : 0);
        p.Typ = sales::paymentTypeFromText(payType_->text());
        session_->storePayment(p);
    });
}

// --- Documents.

QWidget* TInvoiceForm::buildDocuments()
{
    auto* page = new QWidget;
    documents_ = grid({QStringLiteral("№"), QStringLiteral("Документ")});
    documents_->setObjectName(QStringLiteral("documents"));
    template_ = new QComboBox;
    contNo_ = new QLineEdit;
    contNo_->setMaxLength(30);
    finDate_ = new QDateEdit;
    finDate_->setCalendarPopup(true);
    finDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    connect(contNo_, &QLineEdit::editingFinished, this, [this] {
        if (!showing_ && contNo_->text().trimmed() != session_->row().ContNo)
            act([this] { session_->setContractNumber(contNo_->text()); });
    });
    connect(finDate_, &QDateEdit::editingFinished, this, [this] {
        if (!showing_ && finDate_->date() != session_->row().FinDate.date())
            act([this] { session_->setFinDate(finDate_->date().startOfDay()); });
    });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Шаблон:"), template_);
    form->addRow(QStringLiteral("Договор №"), contNo_);
    form->addRow(QStringLiteral("Дата окончания изготовления"), finDate_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Добавить"), this, [this] {
        if (template_->currentIndex() < 0)
            return;
        // A template is identified by two numbers, which showDocuments packs into a QPoint: x is
        // DocNo and y is DepNo.
        const QPoint key = template_->currentData().toPoint();
        act([&] { session_->attachTemplate(key.x(), key.y()); });
    }));
    buttons->addWidget(button(QStringLiteral("Удалить"), this, [this] {
        const int row = documents_->currentRow();
        if (row >= 0 && data_.messages().askYesNo(QStringLiteral("Удалить запись?")))
            act([&] { session_->deleteAttachment(documents_->item(row, 0)->text().toInt()); });
    }));
    buttons->addWidget(button(QStringLiteral("Редактировать документ"), this, [this] { editDocument(); }));
    buttons->addWidget(button(QStringLiteral("Печать"), this, [this] {
        documents::PrintContext context;
        context.department = session_->department();
        context.InvNum = session_->invNum();
        // Lists every product of the invoice for the dialog, not only the one selected on the
        // first tab.
        for (const sales::ProductRow& p : session_->products())
            context.products.push_back({session_->invNum(), session_->department(), p.OrdNo});
        db::guarded(data_.messages(), [&] {
            documents::TPrintChDlg dialog(data_.engine(), data_.messages(), context, this);
            dialog.exec();
        });
    }));
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(documents_, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return page;
}

// Opens the template editor on the current attachment; a standard template becomes
// the department's own copy when saved, and the attachment then points to it.
void TInvoiceForm::editDocument()
{
    const int row = documents_->currentRow();
    if (row < 0)
        return;
    // Column 0 holds the attachment's DNo. The attachments are searched by it rather than by row
    // position, and if it is no longer among them nothing opens.
    const int dNo = documents_->item(row, 0)->text().toInt();
    for (const documents::InstanceRow& a : session_->attachments()) {
        if (a.instance.DNo != dNo)
            continue;
        const documents::TemplateTarget target{documents::EditorOwner::Invoice,
                                               documents::dtInvoice,
                                               session_->department(),
                                               a.DocNo,
                                               a.DocDepNo,
                                               a.instance};
        db::guarded(data_.messages(), [&] {
            auto* editor = new documents::TEdtForm(data_.engine(), data_.messages(), target, this);
            // The editor is a child of this form and is deleted with it, so its saved handler
            // cannot outlive the form. Having a parent would otherwise embed it in the form, and
            // this flag makes it a window of its own.
            editor->setWindowFlag(Qt::Window);
            editor->setAttribute(Qt::WA_DeleteOnClose);
            editor->setReadOnly(session_->readOnly()); // a closed invoice's documents are only looked at
            connect(editor, &documents::TEdtForm::saved, this, [this] { Refresh(); });
            editor->show();
        });
        return;
    }
}

// --- Showing the state.

void TInvoiceForm::Refresh()
{
    if (!session_)
        return;
    // Writing to widgets can set off their handlers; disabling a spin box that has the focus, for
    // one, makes it emit editingFinished. The flag keeps such signals from being taken for the
    // user's edits.
    showing_ = true;
    db::guarded(data_.messages(), [this] {
        // All parts share one guard, so a failure in one leaves the following tabs as they were.
        showHeader();
        showProducts();
        showAccessories();
        showWorks();
        showPayments();
        showDocuments();
    });
    // Cleared after guarded has returned, on failure too; left set, it would make the field
    // handlers ignore every later edit.
    showing_ = false;
}

void TInvoiceForm::showHeader()
{
    const sales::InvoiceRow& row = session_->row();
    const bool readOnly = session_->readOnly();
    setWindowTitle(session_->caption());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(session_->caption());

    currency_->clear();
    payCurrency_->clear();
    QSqlQuery q = data_.engine().query(QStringLiteral("SELECT Curency, CurName FROM Curency ORDER BY Curency"));
    while (q.next()) {
        currency_->addItem(db::Engine::readString(q.value(1)), q.value(0).toInt());
        payCurrency_->addItem(db::Engine::readString(q.value(1)), q.value(0).toInt());
    }
    // findData gives -1 for a currency that is not in the table, which leaves the box without a
    // choice. The payment's currency is set back to the invoice's at each refresh.
    currency_->setCurrentIndex(currency_->findData(row.Curency));
    payCurrency_->setCurrentIndex(payCurrency_->findData(row.Curency));
    currency_->setEnabled(!readOnly);
    // Up to 10 significant digits without trailing zeros, so 92.5 is shown as "92,5".
    ratio_->setText(russian().toString(row.Ratio, 'g', 10));
    // The rate has a rule of its own, rateEditable, and does not simply follow readOnly like the
    // fields below.
    ratio_->setReadOnly(!session_->rateEditable());
    itemDiscount_->setValue(row.ItemDiscount);
    discountPcnt_->setValue(row.DiscountPcnt);
    discountAbs_->setValue(row.DiscountAbs);
    // paid_ is not in this list, so it can still be clicked on a read-only invoice.
    for (QWidget* w : std::initializer_list<QWidget*>{itemDiscount_, discountPcnt_, discountAbs_, nonCash_, cancelled_})
        w->setEnabled(!readOnly);

    QString client = QStringLiteral("—");
    if (row.ClNum > 0) {
        // Client numbers are looked up together with the invoice's department. A ClNum of 0 or
        // less skips the query and leaves the dash.
        const QVariant name =
            data_.engine().scalar(QStringLiteral("SELECT ClName FROM Clients WHERE ClNum=:c AND ClDep=:d"),
                                  {{QStringLiteral("c"), row.ClNum}, {QStringLiteral("d"), row.Department}});
        client = db::Engine::readString(name);
    }
    client_->setText(client);
    amount_->setText(sales::amountText(row.Amount, session_->currency().Prec) + QLatin1Char(' ') +
                     session_->currency().CurShortName);
    nonCash_->setChecked(row.TermPaym == 1);
    cancelled_->setChecked(row.InvState == 1);
    // InvState 1 checks the box; from 2 upwards the mark does not apply and the box is hidden.
    cancelled_->setVisible(row.InvState < 2);
    paid_->setChecked(row.Paid > 0);
    production_->setChecked(session_->productionChecked());
    production_->setEnabled(session_->productionEnabled());
    deleteInvoice_->setVisible(session_->isTemporary());
}

void TInvoiceForm::showProducts()
{
    // Remembered before the rows are overwritten, and as a product number rather than a row,
    // because rows can shift when products are added or deleted.
    const int selected = SelectedProduct();
    const auto rows = session_->products();
    const int prec = session_->currency().Prec;
    products_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::ProductRow& p = rows[size_t(i)];
        auto* picture = new QTableWidgetItem;
        picture->setData(Qt::DecorationRole, productPicture(p.Scheme));
        products_->setItem(i, 0, picture);
        setCell(products_, i, 1, QString::number(p.OrdNo), true);
        setCell(products_, i, 2, sales::amountText(p.Price, prec), true);
        setCell(products_, i, 3, russian().toString(p.Qty, 'f', 0), true);
        setCell(products_, i, 4, sales::amountText(p.cost(), prec), true);
        setCell(products_, i, 5, decimal(p.S, 2) + QStringLiteral(" кв.м."), true);
        setCell(products_, i, 6, p.Note);
        // If product 3 was selected and the list is now 1, 3, 4, the second row becomes current;
        // with no former selection the first one does. This comes after the row's cells are set,
        // since the currentCellChanged handler reads the quantity cell.
        if (p.OrdNo == selected || (selected == 0 && i == 0))
            products_->setCurrentCell(i, 1);
    }
    products_->setColumnWidth(5, 120);
    // One calculation feeds the total lines of three tabs, so the accessories and works totals are
    // set here and not in their own show methods.
    const calc::InvoiceTotals t = session_->totals();
    productsTotal_->setText(sales::productsTotalText(t, session_->currency()));
    accessoriesTotal_->setText(sales::accessoriesTotalText(t, session_->currency()));
    worksTotal_->setText(sales::worksTotalText(t, session_->currency()));
}

void TInvoiceForm::showAccessories()
{
    const auto rows = session_->accessories();
    const sales::CurrencyRow& c = session_->currency();
    const double ratio = session_->row().Ratio;
    // The titles carry the currency's short name, so they are set anew at each refresh in case the
    // currency was changed.
    accessories_->setHorizontalHeaderItem(5, new QTableWidgetItem(QStringLiteral("Цена ") + c.CurShortName));
    accessories_->setHorizontalHeaderItem(6, new QTableWidgetItem(QStringLiteral("Стоимость ") + c.CurShortName));
    accessories_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::AccessoryRow& a = rows[size_t(i)];
        // A negative cost means there is none to show, and its cell is left empty below.
        const double cost = sales::accessoryCost(a, session_->articleDimension(a.Artikl), ratio, c.Prec);
        setCell(accessories_, i, 0, a.OrdNo == 0 ? QString() : QString::number(a.OrdNo), true);
        setCell(accessories_, i, 1, a.Artikl);
        setCell(accessories_, i, 2, decimal(a.Qty, 3), true);
        setCell(accessories_, i, 3, a.Len == 0 ? QString() : decimal(a.Len, 3), true);
        setCell(accessories_, i, 4, a.Width == 0 ? QString() : decimal(a.Width, 3), true);
        // Converted to the invoice's currency for display only: a price of 10 at a ratio of 92.5
        // is shown as 925.
        setCell(accessories_, i, 5, sales::amountText(a.Price * ratio, c.Prec), true);
        setCell(accessories_, i, 6, cost < 0 ? QString() : sales::amountText(cost, c.Prec), true);
    }
    dopDiscount_->setValue(session_->row().DopDiscount);
    dopDiscount_->setEnabled(!session_->readOnly());
}

void TInvoiceForm::showWorks()
{
    const auto rows = session_->works();
    works_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::WorkRow& w = rows[size_t(i)];
        setCell(works_, i, 0, w.NameWork);
        // Zeros are shown as empty cells, so a work priced by percentage shows only the percentage
        // and one with an absolute price only that price.
        setCell(works_, i, 1, w.PriceInPer == 0 ? QString() : QString::number(w.PriceInPer), true);
        setCell(works_, i, 2, w.PriceAbs == 0 ? QString() : sales::amountText(w.PriceAbs, session_->currency().Prec),
                true);
        setCell(works_, i, 3, w.DiscountOnWork == 0 ? QString() : QString::number(w.DiscountOnWork), true);
    }
}

void TInvoiceForm::showPayments()
{
    const auto rows = session_->payments();
    payments_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const sales::PaymentRow& p = rows[size_t(i)];
        setCell(payments_, i, 0, p.PayDate.date().toString(QStringLiteral("dd.MM.yyyy")));
        setCell(payments_, i, 1, decimal(p.Amnt, 2), true);
        // Each payment has its own currency, so the name is read for every row and not taken from
        // the invoice.
        setCell(payments_, i, 2, sales::readCurrency(data_.engine(), p.Curency).CurShortName);
        setCell(payments_, i, 3, russian().toString(p.Ratio, 'g', 10), true);
        setCell(payments_, i, 4, sales::paymentTypeText(p.Typ));
        setCell(payments_, i, 5, decimal(p.baseAmount(), 2), true);
        setCell(payments_, i, 6, p.Note);
    }
    paymentsTotal_->setText(session_->paymentsText());
}

void TInvoiceForm::showDocuments()
{
    const auto rows = session_->attachments();
    documents_->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        setCell(documents_, i, 0, QString::number(rows[size_t(i)].instance.DNo), true);
        setCell(documents_, i, 1, rows[size_t(i)].name);
    }
    // Filling the emptied box selects its first template again, so a choice made earlier does not
    // survive a refresh.
    template_->clear();
    for (const documents::TemplateRow& t : session_->templates())
        template_->addItem(t.Name, QPoint(t.DocNo, t.DepNo));
    contNo_->setText(session_->row().ContNo);
    // QDateEdit cannot show an empty date, so today's date appears when the invoice has no valid
    // one.
    finDate_->setDate(session_->row().FinDate.isValid() ? session_->row().FinDate.date() : QDate::currentDate());
}

} // namespace velaris::ui
