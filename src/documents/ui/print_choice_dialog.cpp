/*
 * Lets the user pick an object and one of its documents, then previews or prints the document. The
 * dialog has one tab per document type, with objects on the left and documents on the right, and
 * both lists keep their database keys in the item data. Choosing an invoice also refills the
 * products tab, whose rows belong to that invoice. Preview and printing share prepareChosen(),
 * which turns the current rows back into keys and fills the report form. The type number ties it
 * together: it is the page's tag and, less one, the index of the tab and of both list vectors.
 */
#include "documents/ui/print_choice_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "db/engine.h"
#include "documents/document_generator.h"
#include "documents/report_output.h"
#include "documents/ui/report_preview.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

namespace {

// The shape of the data differs by list: three numbers for a product, four for a document instance
// and a single number for the other objects. Readers must unpack what the fill methods stored.
constexpr int KeyRole = Qt::UserRole;

QString objectCaption(int type)
{
    switch (type) {
    case dtInvoice:
        return QStringLiteral("Счет");
    case dtProducts:
        return QStringLiteral("Изделие");
    case dtWarehouseOrder:
        return QStringLiteral("Заказ");
    case dtScheme:
        return QStringLiteral("Типовая схема");
    case dtWarehouseNote:
        return QStringLiteral("Накладная");
    }
    // dtStatistics has no case above and ends here: its object is a period, not a record.
    return QStringLiteral("Период");
}

} // namespace

TPrintChDlg::TPrintChDlg(db::Engine& engine, Messages& messages, PrintContext context, QWidget* parent)
    : QDialog(parent), engine_(engine), messages_(messages), context_(std::move(context))
{
    setWindowTitle(QStringLiteral("Печать"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    // The pages are made in ascending type order without gaps, which objects() and documents()
    // need for their type - 1 lookup. A type inserted in the range needs its place in that order.
    for (int type = dtInvoice; type <= dtWarehouseNote; ++type) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel(objectCaption(type)));
        auto* objects = new QListWidget;
        // Several products can go into one document; the other types take one object at a time.
        objects->setSelectionMode(type == dtProducts ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
        left->addWidget(objects);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("Название документа")));
        auto* docs = new QListWidget;
        right->addWidget(docs);
        row->addLayout(left, 1);
        row->addLayout(right, 1);
        page->setProperty("Tag", type);
        tabs_->addTab(page, documentTypeCaption(type));
        objects_.push_back(objects);
        documents_.push_back(docs);
        // Runs on a user's selection, while fillObjects() blocks the list's signals. The products'
        // documents are therefore refilled explicitly after the products and do not follow by
        // themselves.
        connect(objects, &QListWidget::itemSelectionChanged, this, [this, type] {
            if (type == dtInvoice) {
                fillObjects(dtProducts); // the products of the chosen invoice
                fillDocuments(dtProducts);
            }
            fillDocuments(type);
        });
        connect(docs, &QListWidget::itemDoubleClicked, this, [this] { preview(); });
    }
    onlyNotIssued_ = new QCheckBox(QStringLiteral("Показывать только"), this);
    auto* filter = new QHBoxLayout;
    filter->addWidget(onlyNotIssued_);
    filter->addWidget(new QLabel(QStringLiteral("изделия, комплектующие которого не выдавались")));
    filter->addStretch();
    layout->addLayout(filter);
    // Invoices come first, because the product rows are read for whichever invoice is current
    // afterwards.
    connect(onlyNotIssued_, &QCheckBox::toggled, this, [this] {
        fillObjects(dtInvoice);
        fillObjects(dtProducts);
    });

    auto* buttons = new QDialogButtonBox(this);
    // Buttons with an action role do not close the dialog, so several documents can be printed in
    // one visit.
    QPushButton* print = buttons->addButton(QStringLiteral("&Печать"), QDialogButtonBox::ActionRole);
    QPushButton* show = buttons->addButton(QStringLiteral("П&росмотр"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Справка"), QDialogButtonBox::HelpRole);
    // Enter previews, so a stray key press does not send anything to the printer.
    show->setDefault(true);
    connect(print, &QPushButton::clicked, this, [this] { printDirectly(); });
    connect(show, &QPushButton::clicked, this, [this] { preview(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { openHelpContents(); });
    layout->addWidget(buttons);

    // Objects of all types are filled before any documents, since the documents of invoices and
    // warehouse orders depend on the current object. Within this loop the invoices precede the
    // products for the same reason.
    for (int type = dtInvoice; type <= dtWarehouseNote; ++type)
        fillObjects(type);
    for (int type = dtInvoice; type <= dtWarehouseNote; ++type)
        fillDocuments(type);
    // Clamped before the subtraction, so a firstType of 0 opens the first tab and one beyond the
    // range opens the last.
    tabs_->setCurrentIndex(std::clamp(context_.firstType, int(dtInvoice), int(dtWarehouseNote)) - 1);
    resize(720, 420);
}

QListWidget* TPrintChDlg::objects(int type) const { return objects_[type - 1]; }
QListWidget* TPrintChDlg::documents(int type) const { return documents_[type - 1]; }
int TPrintChDlg::currentType() const { return tabs_->currentWidget()->property("Tag").toInt(); }

// Builds the rows of one type as text, key and preselection, then puts them into the list. The
// queries finish before the list is touched, so an exception from one of them leaves the old rows
// in place.
void TPrintChDlg::fillObjects(int type)
{
    QListWidget* list = objects(type);
    const QVariantMap dep{{"Department", context_.department}};
    // Hides an invoice as soon as one of its lines has Made above 0: lines with 0 and 2 hide it,
    // lines with 0 and NULL do not. An invoice without lines stays visible.
    const QString notIssued =
        onlyNotIssued_ && onlyNotIssued_->isChecked()
            ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM InvSpec WHERE InvSpec.InvNum=Invoices.InvNum AND "
                             "InvSpec.Department=Invoices.Department AND InvSpec.Made>0)")
            : QString();
    struct Entry {
        QString text;
        QVariant key;
        bool chosen;
    };
    std::vector<Entry> entries;
    switch (type) {
    case dtInvoice:
        // Newest numbers come first. The left join keeps invoices whose client record is missing.
        // The date and the client's name are substituted in one arg() call, so a percent sign with
        // a digit in a date or name is not taken for a placeholder.
        for (const QVariantMap& r :
             allRows(engine_,
                     "SELECT Invoices.InvNum, Invoices.InvDate, Clients.ClName FROM Invoices LEFT JOIN Clients "
                     "ON Clients.ClNum=Invoices.ClNum AND Clients.ClDep=Invoices.Department "
                     "WHERE Invoices.Department=:Department AND Invoices.InvNum>0" +
                         notIssued + " ORDER BY Invoices.InvNum DESC",
                     dep))
            entries.push_back({QStringLiteral("№ %1 от %2  %3")
                                   .arg(field(r, "InvNum").toInt())
                                   .arg(formatDate(field(r, "InvDate")), fieldText(r, "ClName")),
                               field(r, "InvNum"), field(r, "InvNum").toInt() == context_.InvNum});
        break;
    case dtProducts: {
        // The invoice selected in the first tab decides; the number from the context serves only
        // when that list has no current row.
        int invNum = context_.InvNum;
        if (QListWidgetItem* inv = objects(dtInvoice)->currentItem())
            invNum = inv->data(KeyRole).toInt();
        // The product-level form of the filter: here NULL counts as not made, like 0.
        const QString made = onlyNotIssued_ && onlyNotIssued_->isChecked()
                                 ? QStringLiteral(" AND (Made IS NULL OR Made<=0)")
                                 : QString();
        for (const QVariantMap& r :
             allRows(engine_,
                     "SELECT OrdNo, Qty, S FROM InvSpec WHERE InvNum=:InvNum AND Department=:Department "
                     "AND OrdNo>0" +
                         made + " ORDER BY OrdNo",
                     {{"InvNum", invNum}, {"Department", context_.department}})) {
            // A product is known by invoice, department and order number together, and the same
            // three values are stored in the row in this order for chosenObject().
            const ProductKey key{invNum, context_.department, field(r, "OrdNo").toInt()};
            const bool chosen =
                std::find(context_.products.begin(), context_.products.end(), key) != context_.products.end();
            entries.push_back({QStringLiteral("Изделие № %1/%2/%3, %4 шт.")
                                   .arg(invNum)
                                   .arg(key.Department)
                                   .arg(key.OrdNo)
                                   .arg(field(r, "Qty").toDouble()),
                               QVariantList{invNum, key.Department, key.OrdNo}, chosen});
        }
        break;
    }
    case dtWarehouseOrder:
        for (const QVariantMap& r :
             allRows(engine_, "SELECT WhOrdNo, OrdDat FROM OrdWhs WHERE DepNo=:Department ORDER BY WhOrdNo DESC", dep))
            entries.push_back({QStringLiteral("Заказ № %1 от %2")
                                   .arg(field(r, "WhOrdNo").toInt())
                                   .arg(formatDate(field(r, "OrdDat"))),
                               field(r, "WhOrdNo"), field(r, "WhOrdNo").toInt() == context_.WhOrdNo});
        break;
    // A single fixed row fills the list; chosenObject() does not read its key.
    case dtStatistics:
        entries.push_back({QStringLiteral("Период задается параметрами документа"), 0, true});
        break;
    case dtScheme:
        // Schemes are stored in the same table as products, under invoice number 0, which is why
        // they are asked for with InvNum=0.
        for (const QVariantMap& r :
             allRows(engine_,
                     "SELECT OrdNo, Note FROM InvSpec WHERE InvNum=0 AND Department=:Department ORDER BY OrdNo", dep))
            entries.push_back({QStringLiteral("Схема № %1 %2").arg(field(r, "OrdNo").toInt()).arg(fieldText(r, "Note")),
                               field(r, "OrdNo"), false});
        break;
    case dtWarehouseNote:
        // The notes are not filtered by department, unlike the other queries here. Prihod of 1 or
        // more marks a receipt, anything lower an issue.
        for (const QVariantMap& r :
             allRows(engine_, "SELECT MoveNo, NaklNo, MovDate, Prihod FROM MoveWhs ORDER BY MovDate DESC, MoveNo DESC"))
            entries.push_back(
                {QStringLiteral("%1 № %2 от %3")
                     .arg(field(r, "Prihod").toInt() >= 1 ? QStringLiteral("Приходная") : QStringLiteral("Расходная"))
                     .arg(field(r, "NaklNo").toInt())
                     .arg(formatDate(field(r, "MovDate"))),
                 field(r, "MoveNo"), field(r, "MoveNo").toInt() == context_.MoveNo});
        break;
    }
    // Clearing and preselecting would otherwise fire the selection handler repeatedly and refill
    // other lists in the middle of this one.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const Entry& e : entries) {
        auto* item = new QListWidgetItem(e.text, list);
        item->setData(KeyRole, e.key);
        if (e.chosen) {
            item->setSelected(true);
            // The Select flag adds to the selection. The default would clear it in the products
            // list, and of several products from the context only the last would stay selected.
            list->setCurrentItem(item, QItemSelectionModel::Select);
        }
    }
    // When the context matches nothing, the first row is taken so that the documents have an
    // owner. Products are left without a selection: the user has to pick them.
    if (!list->currentItem() && list->count() > 0 && type != dtProducts) {
        list->setCurrentRow(0);
        list->item(0)->setSelected(true);
    }
}

void TPrintChDlg::fillDocuments(int type)
{
    QListWidget* list = documents(type);
    std::vector<InstanceRow> rows;
    QListWidgetItem* owner = objects(type)->currentItem();
    // Invoices and warehouse orders have documents of their own, so the list stays empty while no
    // owner is current. The remaining types show the department's documents, whatever object is
    // selected.
    if (type == dtInvoice || type == dtWarehouseOrder) {
        if (owner)
            rows = ownerInstances(engine_, type, owner->data(KeyRole).toInt(), context_.department);
    } else {
        rows = departmentInstances(engine_, type, context_.department);
    }
    list->clear();
    for (const InstanceRow& r : rows) {
        auto* item = new QListWidgetItem(r.name, list);
        // The four parts identify the instance; prepareChosen() reads them back by position.
        item->setData(KeyRole, QVariantList{r.instance.Typ, r.instance.InvNo, r.instance.DepNo, r.instance.DNo});
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// Fills the object from the current tab and returns false when nothing usable is selected. It
// starts from a fresh object, so no key of an earlier choice remains.
bool TPrintChDlg::chosenObject(DocumentObject& object) const
{
    const int type = currentType();
    object = DocumentObject();
    object.type = type;
    object.Department = context_.department;
    QListWidget* list = objects(type);
    // Accepted without an object, since the period comes from the document's parameters.
    if (type == dtStatistics)
        return true;
    // Reads the selected rows and not the current one: in an extended selection a row can be
    // current without being selected.
    if (type == dtProducts) {
        for (QListWidgetItem* item : list->selectedItems()) {
            const QVariantList k = item->data(KeyRole).toList();
            object.products.push_back({k[0].toInt(), k[1].toInt(), k[2].toInt()});
        }
        return !object.products.empty();
    }
    QListWidgetItem* item = list->currentItem();
    if (!item)
        return false;
    const int key = item->data(KeyRole).toInt();
    // The number means something different in each tab, so it goes into the field of its type. The
    // last branch is left for the warehouse notes, as the statistics and products have already
    // returned.
    if (type == dtInvoice)
        object.InvNum = key;
    else if (type == dtWarehouseOrder)
        object.WhOrdNo = key;
    else if (type == dtScheme)
        object.schemeNo = key;
    else
        object.MoveNo = key;
    return true;
}

// The common gate for preview and printing: it warns and returns false before the form is touched
// if the choice is incomplete. chosenObject() must run before the next test, which uses the type
// and products it filled in.
bool TPrintChDlg::prepareChosen(TUniRepForm& form)
{
    DocumentObject object;
    QListWidgetItem* doc = documents(currentType())->currentItem();
    if (!doc || !chosenObject(object)) {
        messages_.warn(QStringLiteral("Выберите объект и документ"));
        return false;
    }
    // hasUnsavedProduct is optional; while it is not set, the check is skipped.
    if (object.type == dtProducts && hasUnsavedProduct && hasUnsavedProduct(object.products)) {
        messages_.warn(QStringLiteral("Сначала пересчитайте изделие, которое хотите распечатать"));
        return false;
    }
    const QVariantList k = doc->data(KeyRole).toList();
    return form.prepare({k[0].toInt(), k[1].toInt(), k[2].toInt(), k[3].toInt()}, object, messages_);
}

void TPrintChDlg::preview()
{
    TUniRepForm form(engine_);
    if (!prepareChosen(form))
        return;
    // The current item exists here, because prepareChosen() has just refused a missing document.
    form.report().ReportTitle = documents(currentType())->currentItem()->text();
    // A set showPreview replaces the modal window. The report belongs to the local form, so the
    // callback must not keep the reference after it returns.
    if (showPreview) {
        showPreview(form.report());
        return;
    }
    TXPreview window(form.report(), messages_, this);
    window.exec();
}

// The choice is checked before the printer, so an incomplete one is reported first. The metrics
// are then fitted to the printer's page before run(), and the pages are read only after run() has
// succeeded. If run() returns false, nothing is painted.
void TPrintChDlg::printDirectly()
{
    TUniRepForm form(engine_);
    if (!prepareChosen(form))
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        messages_.error(QStringLiteral("Принтер не установлен!"));
        return;
    }
    fitToPrinter(form.report().metrics, printer.pageLayout());
    if (!form.report().run())
        return;
    try {
        printer.setDocName(QStringLiteral("Веларис"));
        // A UserError raised while painting is replaced by one fixed message about the printer;
        // its own text is not shown.
        paintPages(form.report().pages(), printer);
    } catch (const UserError&) {
        messages_.error(QStringLiteral("Принтер не обнаружен"));
    }
}

} // namespace velaris::documents
