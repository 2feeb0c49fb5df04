/*
 * Shows a two-page chooser and leaves the result in public fields for the caller to read after OK.
 * The constructor fills the system tree and the scheme list from the database before it connects
 * their signals, then calls updateOk once to set the button. Selecting a scheme loads it to
 * propose its size, and updateOk follows the current page and selection. On OK, accept takes only
 * the visible page's choice, with SchemeChosen telling the caller which set of fields applies.
 */
#include "construction/ui/prof_sys_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/readers.h"
#include "construction/model.h"
#include "construction/persistence.h"
#include "construction/product_pictures.h"
#include "construction/ui/ru_number.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/rounding.h"
#include "schemes/standard_schemes.h"

namespace velaris::ui {

namespace {
// KeyRole holds the system's No1 in the tree and the OrdNo in the scheme list. DepRole is set on
// scheme items alone, since a scheme is found by department and number together.
constexpr int KeyRole = Qt::UserRole;
constexpr int DepRole = Qt::UserRole + 1;
} // namespace

TProfSysDlg::TProfSysDlg(db::Engine& engine, Registry& registry, Messages& messages, QWidget* parent)
    : QDialog(parent), engine_(engine), registry_(registry), messages_(messages)
{
    setWindowTitle(QStringLiteral("Выбор"));
    resize(520, 460);
    Pages = new QTabWidget(this);
    Tree = new QTreeWidget;
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    // The tree has to stay the first page: updateOk and accept take page index 0 for it and treat
    // the other index as the schemes.
    Pages->addTab(Tree, QStringLiteral("Выбор системы"));

    auto* schemesPage = new QWidget;
    auto* schemesLayout = new QVBoxLayout(schemesPage);
    Schemes = new QListWidget;
    Schemes->setObjectName(QStringLiteral("Schemes"));
    Schemes->setIconSize(QSize(176, 122));
    // Long scheme names wrap instead of being cut off; the tooltip holds them too.
    Schemes->setWordWrap(true);
    Schemes->setTextElideMode(Qt::ElideNone);
    schemesLayout->addWidget(Schemes);
    auto* size = new QHBoxLayout;
    // These starting sizes remain in the fields until a selected scheme loads with a positive
    // width and height.
    WEdit = new QLineEdit(QStringLiteral("1000"));
    WEdit->setObjectName(QStringLiteral("WEdit"));
    HEdit = new QLineEdit(QStringLiteral("1000"));
    HEdit->setObjectName(QStringLiteral("HEdit"));
    size->addWidget(new QLabel(QStringLiteral("Ширина")));
    size->addWidget(WEdit);
    size->addWidget(new QLabel(QStringLiteral("мм")));
    size->addWidget(new QLabel(QStringLiteral("Высота")));
    size->addWidget(HEdit);
    size->addWidget(new QLabel(QStringLiteral("мм")));
    schemesLayout->addLayout(size);
    Pages->addTab(schemesPage, QStringLiteral("Выбор из типовых схем"));

    auto* buttons = new QDialogButtonBox;
    OkButton = buttons->addButton(QStringLiteral("&Да"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("&Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TProfSysDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TProfSysDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);

    buildTree();
    buildSchemes();
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { updateOk(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] { updateOk(); });
    connect(Schemes, &QListWidget::currentRowChanged, this, [this] {
        // Selecting another scheme replaces sizes typed by hand, so they are to be entered after
        // the scheme is picked.
        proposeSchemeSize();
        updateOk();
    });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double click on a group is left to the tree, which folds or unfolds it.
        if (item->childCount() == 0)
            accept();
    });
    connect(Schemes, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    updateOk();
}

// Builds the tree in one pass, using a map from No1 to the item already created. A row hangs under
// the item whose No1 equals its SysNo, or under the root when SysNo is 0 or not yet in the map.
// With SysNo 3, a row lands under system 3 only if that row was read earlier, so parents have to
// come before their children.
void TProfSysDlg::buildTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* root = new QTreeWidgetItem(Tree, {QStringLiteral("Системы")});
    root->setData(0, KeyRole, 0);
    std::map<int, QTreeWidgetItem*> nodes;
    QTreeWidgetItem* first = nullptr;
    try {
        for (const catalogue::SysProfRow& system : catalogue::readProfileSystems(engine_)) {
            auto parent = nodes.find(system.SysNo);
            QTreeWidgetItem* under = system.SysNo != 0 && parent != nodes.end() ? parent->second : root;
            auto* item = new QTreeWidgetItem(under, {system.Artikl});
            item->setData(0, KeyRole, system.No1);
            nodes[system.No1] = item;
            if (first == nullptr)
                first = item;
        }
    } catch (const db::DbError& e) {
        // A failed read is only logged; the systems added before it stay in the tree and the
        // dialog still opens.
        qWarning("profile systems: %s", qUtf8Printable(e.text()));
    }
    Tree->expandAll();
    // Missing or non-numeric registry text turns into 0. When no system has the stored number, the
    // first one read becomes current, or nothing if none was read. That first one may be a group,
    // in which case OK stays disabled until a leaf is selected.
    const int stored = registry_.readText(Hive::Machine, QString::fromLatin1(reg::DefSysNo)).toInt();
    auto chosen = nodes.find(stored);
    Tree->setCurrentItem(chosen != nodes.end() ? chosen->second : first);
    // Qt stacks override cursors, so this call has to pair with the one at the top of the method.
    QApplication::restoreOverrideCursor();
}

void TProfSysDlg::buildSchemes()
{
    try {
        // Each picture is fetched inside the loop, so a database error on one of them ends the
        // listing with the schemes added so far.
        for (const schemes::StandardScheme& scheme : schemes::ListSchemes(engine_)) {
            QImage picture(SchemePictureSize, QImage::Format_ARGB32);
            picture.fill(Qt::white);
            QPainter canvas(&picture);
            DrawStoredPicture(canvas, QRectF(QPointF(0, 0), QSizeF(SchemePictureSize)),
                              schemes::SchemePicture(engine_, scheme.Department, scheme.OrdNo));
            // Painting has to finish before the image is converted to a pixmap for the icon.
            canvas.end();
            auto* item = new QListWidgetItem(
                QIcon(QPixmap::fromImage(picture)),
                QStringLiteral("№ ") + QString::number(scheme.OrdNo) + QStringLiteral("  ") + scheme.Note, Schemes);
            item->setToolTip(item->text());
            item->setData(KeyRole, scheme.OrdNo);
            item->setData(DepRole, scheme.Department);
        }
    } catch (const db::DbError& e) {
        qWarning("standard schemes: %s", qUtf8Printable(e.text()));
    }
}

// Loads the whole scheme into a temporary model just to learn its dimensions. If loading throws or
// a dimension is not positive, both fields keep their present text.
void TProfSysDlg::proposeSchemeSize()
{
    QListWidgetItem* item = Schemes->currentItem();
    if (item == nullptr)
        return;
    // The model keeps a pointer to the catalogue, so the catalogue is declared first and destroyed
    // last.
    catalogue::DbCatalogue catalogue(engine_);
    TIzdData scheme(&catalogue, nullptr);
    // Anything the loader reports goes to this local object instead of messages_, as merely moving
    // through the list should not raise messages.
    RecordingMessages quiet;
    try {
        LoadProduct(engine_, TProductKey{0, item->data(DepRole).toInt(), item->data(KeyRole).toInt()}, scheme, &quiet,
                    true);
    } catch (const std::exception& e) {
        qWarning("standard scheme size: %s", e.what());
        return;
    }
    if (scheme.ProductWidth > 0 && scheme.ProductHeight > 0) {
        // A stored width of 1234.56 is rounded to 1234.6 and shown as "1234,6", which
        // ParseRuNumber reads back on OK.
        WEdit->setText(ShortNumber(RoundTo(scheme.ProductWidth, 1)));
        HEdit->setText(ShortNumber(RoundTo(scheme.ProductHeight, 1)));
    }
}

void TProfSysDlg::updateOk()
{
    if (Pages->currentIndex() == 0) {
        QTreeWidgetItem* item = Tree->currentItem();
        // A system with children serves as a group and cannot be chosen itself.
        OkButton->setEnabled(item != nullptr && item->childCount() == 0);
    } else {
        OkButton->setEnabled(Schemes->currentItem() != nullptr);
    }
}

// Double clicks call this directly without passing through OkButton, so the selection is checked
// again here. Each early return leaves the dialog open and the result fields untouched.
void TProfSysDlg::accept()
{
    if (Pages->currentIndex() == 0) {
        QTreeWidgetItem* item = Tree->currentItem();
        if (item == nullptr || item->childCount() != 0)
            return;
        SysNo = item->data(0, KeyRole).toInt();
        SchemeChosen = false;
        // Remembered for the next opening, when buildTree makes this system current.
        registry_.writeText(Hive::Machine, QString::fromLatin1(reg::DefSysNo), QString::number(SysNo));
        QDialog::accept();
        return;
    }
    QListWidgetItem* item = Schemes->currentItem();
    if (item == nullptr)
        return;
    const std::optional<double> w = ParseRuNumber(WEdit->text());
    const std::optional<double> h = ParseRuNumber(HEdit->text());
    if (!w || !h || !(*w > 0) || !(*h > 0)) {
        messages_.error(QStringLiteral("Задайте ширину и высоту"));
        return;
    }
    SchemeChosen = true;
    SchemeW = RoundTo(*w, 1);
    SchemeH = RoundTo(*h, 1);
    SchemeOrdNo = item->data(KeyRole).toInt();
    SchemeDepNo = item->data(DepRole).toInt();
    QDialog::accept();
}

} // namespace velaris::ui
