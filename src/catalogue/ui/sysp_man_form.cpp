/*
 * Edits a tree of systems beside two grids, which list the profiles and fittings of the selected
 * system when it has no subsystems. Each edit, drop or deletion is run against the database
 * through attempt(), and after a change to the tree the model is rebuilt from the database, with
 * selection and expanded nodes carried over by number. The grids keep their rows in vectors
 * parallel to the table rows and store a row whenever one of its cells changes. The flag filling_
 * tells changes made by code from those made by the user, so it must be up during any fill.
 * Closing marks the table once if anything was stored.
 */
#include "catalogue/ui/sysp_man_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "catalogue/fitting_catalogue.h"
#include "catalogue/system_tree.h"
#include "catalogue/ui/choice_cells.h"
#include "db/deletes.h"
#include "db/guarded.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::catalogue::ui {

namespace {

const QString NodeMime = QStringLiteral("application/x-velaris-system-node");
constexpr int NumberRole = Qt::UserRole;
// Being negative, it fails the tests for a positive number that guard dragging and deleting, and
// never equals the root's 0.
constexpr int Unstored = -1; // a new node whose name is still being typed

// No item gives 0, the same number as the root, so callers that must tell them apart have to test
// the item itself.
int numberOf(const QStandardItem* item) { return item ? item->data(NumberRole).toInt() : 0; }

// Every item of the tree, the root first.
std::vector<QStandardItem*> allItems(const QStandardItemModel* model)
{
    // Walks breadth first, with the result serving as its own queue: a root with A and B, and C
    // under A, gives root, A, B, C. The loop goes by index because push_back may move the vector's
    // storage.
    std::vector<QStandardItem*> out;
    if (QStandardItem* root = model->item(0))
        out.push_back(root);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int c = 0; c < out[i]->rowCount(); ++c)
            out.push_back(out[i]->child(c));
    return out;
}

// The default mark as shown: typing text with "-" clears it, other text sets it,
// empty text clears it.
QString dfltText(int dflt) { return dflt > 0 ? QStringLiteral("+") : QStringLiteral("-"); }
// A minus anywhere wins: "+-" gives 0, while "+" or any other text without a minus gives 1.
int dfltOf(const QString& text) { return text.isEmpty() || text.contains(QLatin1Char('-')) ? 0 : 1; }

} // namespace

// --- The tree view

QMimeData* SystemTreeView::dragData(int no1, bool copy)
{
    auto* data = new QMimeData;
    // The payload is the number and the copy flag with a space between: "12 1" copies node 12 and
    // "12 0" moves it. dropTarget() splits it the same way, so the two must change together.
    data->setData(NodeMime, QStringLiteral("%1 %2").arg(no1).arg(copy ? 1 : 0).toLatin1());
    return data;
}

void SystemTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    const int no1 = index.data(NumberRole).toInt();
    // Turns down the root (0), an unstored node (-1) and an empty selection, which also reads as
    // 0.
    if (no1 <= 0)
        return;
    // Copy or move is decided when the drag starts, by Ctrl.
    const bool copy = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(no1, copy));
    // The result is ignored and the base class is not called, since that would remove the dragged
    // rows from the model after a move. The tree changes only through the dropped callback.
    drag->exec(copy ? Qt::CopyAction : Qt::MoveAction);
}

// Used both while hovering and at the drop, so the cursor never promises what the drop refuses by
// this test. The output arguments may be filled even when the answer is false.
bool SystemTreeView::dropTarget(const QMimeData* data, const QPoint& pos, int& no1, int& targetNo, bool& copy) const
{
    if (!data || !data->hasFormat(NodeMime))
        return false;
    const QList<QByteArray> parts = data->data(NodeMime).split(' ');
    if (parts.size() != 2)
        return false;
    no1 = parts[0].toInt();
    copy = parts[1] == "1";
    const QModelIndex target = indexAt(pos);
    if (!target.isValid())
        return false;
    targetNo = target.data(NumberRole).toInt();
    // The root is a valid target, hence >= 0, but a node not yet stored (-1) is not. Without a
    // canDrop callback every such pair is allowed.
    return no1 > 0 && targetNo >= 0 && (!canDrop || canDrop(no1, targetNo, copy));
}

void SystemTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is checked on entry; whether a node under the cursor can take the drop is
    // decided at each move.
    if (event->mimeData()->hasFormat(NodeMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SystemTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    int no1 = 0, targetNo = 0;
    bool copy = false;
    if (dropTarget(event->mimeData(), event->position().toPoint(), no1, targetNo, copy)) {
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SystemTreeView::dropEvent(QDropEvent* event)
{
    int no1 = 0, targetNo = 0;
    bool copy = false;
    if (!dropTarget(event->mimeData(), event->position().toPoint(), no1, targetNo, copy)) {
        event->ignore();
        return;
    }
    // The event is answered before the callback runs, because the callback can show a message or
    // rebuild the whole tree.
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    if (dropped)
        dropped(no1, targetNo, copy);
}

// --- The window

TSyspManForm::TSyspManForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages)
{
    setWindowTitle(QStringLiteral("Системы профилей"));
    model_ = new QStandardItemModel(this);
    tree_ = new SystemTreeView;
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDropIndicatorShown(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree_->canDrop = [this](int no1, int targetNo, bool copy) {
        if (copy)
            return true;
        // Not onto itself nor into its own subtree.
        for (const QStandardItem* at = itemOf(targetNo); at; at = at->parent())
            if (numberOf(at) == no1)
                return false;
        return true;
    };
    tree_->dropped = [this](int no1, int targetNo, bool copy) { dropped(no1, targetNo, copy); };

    auto treeAction = [this](const QString& text, QKeySequence key, void (TSyspManForm::*run)()) {
        auto* a = new QAction(text, this);
        a->setShortcut(key);
        // Limits the key to the tree and its children, so Delete or Insert pressed in one of the
        // grids does not act on a system.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, run);
        tree_->addAction(a);
        return a;
    };
    treeAction(QStringLiteral("Н&овый"), QKeySequence(Qt::Key_Insert), &TSyspManForm::newSystem);
    treeAction(QStringLiteral("&Переименовать"), QKeySequence(Qt::Key_F2), &TSyspManForm::renameSelected);
    QAction* remove =
        treeAction(QStringLiteral("&Удалить"), QKeySequence(Qt::Key_Delete), &TSyspManForm::deleteSelected);

    auto* bar = new QToolBar;
    bar->addAction(QStringLiteral("Новая система"), this, &TSyspManForm::newSystem);
    QAction* removeSystem = bar->addAction(QStringLiteral("Удалить систему"), this, &TSyspManForm::deleteSelected);
    // Deleting is for a node other than the root.
    auto enableDelete = [this, remove, removeSystem] {
        const bool notRoot = selectedNumber() != 0;
        remove->setEnabled(notRoot);
        removeSystem->setEnabled(notRoot);
    };

    profiles_ = makeGrid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("По умолч.")});
    profiles_->setItemDelegateForColumn(
        pArtikl, new ChoiceDelegate([this] { return articleChoices(engine_, isSystemProfileType); }, this));
    fittings_ = makeGrid(
        {QStringLiteral("Тип фурнитуры"), QStringLiteral("Цвет"), QStringLiteral("Ручка"), QStringLiteral("Петли")});
    fittings_->setItemDelegateForColumn(fFurnNo, new ChoiceDelegate(
                                                     [this] {
                                                         std::vector<Choice> out;
                                                         for (const FurnTypeRow& t : furnTypes(engine_, false))
                                                             out.push_back({t.FurnNo, t.Name, {}});
                                                         return out;
                                                     },
                                                     this));
    fittings_->setItemDelegateForColumn(fColor,
                                        new ChoiceDelegate([this] { return colourChoices(engine_, false); }, this));
    fittings_->setItemDelegateForColumn(
        fArtRuch, new ChoiceDelegate([this] { return articleChoices(engine_, [](int t) { return t == 11; }); }, this));
    fittings_->setItemDelegateForColumn(
        fArtPetl, new ChoiceDelegate([this] { return articleChoices(engine_, [](int t) { return t == 12; }); }, this));
    // The name column takes the spare width, so the narrow default column at the end must not
    // stretch as well.
    profiles_->horizontalHeader()->setSectionResizeMode(pName, QHeaderView::Stretch);
    profiles_->horizontalHeader()->setStretchLastSection(false);

    grids_ = new QWidget;
    auto* right = new QVBoxLayout(grids_);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("Профили в системе")));
    right->addWidget(profiles_, 1);
    right->addLayout(buttonRow(this, {{QStringLiteral("Добавить профиль"), [this] { addProfileEntry(); }},
                                      {QStringLiteral("Удалить профиль"), [this] { deleteProfileEntry(); }}}));
    right->addWidget(new QLabel(QStringLiteral("Возможные типы фурнитуры")));
    right->addWidget(fittings_, 1);
    right->addLayout(buttonRow(this, {{QStringLiteral("Добавить тип"), [this] { addFittingEntry(); }},
                                      {QStringLiteral("Удалить тип"), [this] { deleteFittingEntry(); }}}));
    // Shares the right pane with the grids; showSelected() makes exactly one of the two visible.
    hint_ = new QLabel(QStringLiteral("Профили и фурнитура задаются у систем без подсистем"));
    hint_->setAlignment(Qt::AlignCenter);
    auto* rightPane = new QWidget;
    auto* rightLayout = new QVBoxLayout(rightPane);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(grids_);
    rightLayout->addWidget(hint_);

    auto* split = new QSplitter;
    split->addWidget(tree_);
    split->addWidget(rightPane);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(split, 1);

    // A name is stored once the edit has ended: the tree is read again then, which
    // the item being edited must not see.
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (filling_)
            return;
        // Numbers and text are copied instead of the item pointer, because a reload may delete the
        // item before the queued call runs. The parent's number is needed for a new node, which
        // has no number of its own yet.
        const int no1 = numberOf(item), parentNo = numberOf(item->parent());
        const QString name = item->text().trimmed();
        QMetaObject::invokeMethod(
            this, [this, no1, parentNo, name] { nameEdited(no1, parentNo, name); }, Qt::QueuedConnection);
    });
    // An edit of a new node left with Esc or an empty name leaves nothing behind.
    connect(tree_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // Queued because the editor is still closing. After a typed name the delegate commits
        // before it closes, so nameEdited() is queued first and its reload has already removed the
        // unstored item when this runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (const QStandardItem* item : allItems(model_))
                    if (numberOf(item) == Unstored && item->text().trimmed().isEmpty()) {
                        // The reload deletes the items the loop is walking over, so the loop must
                        // end here.
                        reload();
                        return;
                    }
            },
            Qt::QueuedConnection);
    });
    connect(profiles_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeProfile(item->row());
    });
    connect(fittings_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeFitting(item->row());
    });
    reload();
    // The tree gets its selection model from setModel(), so this cannot be connected earlier. It
    // follows the first reload, and the select() below then brings the actions and grids up to
    // date.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, enableDelete] {
        enableDelete();
        showSelected();
    });
    // The first node is selected when the window opens.
    QStandardItem* root = model_->item(0);
    // Falls back to the root when there are no systems yet.
    select(root && root->rowCount() > 0 ? numberOf(root->child(0)) : 0);
    resize(900, 560);
}

// The text must match exactly, including the ampersand of the menu captions. The search covers
// nested children, so the toolbar's actions are found too.
QAction* TSyspManForm::action(const QString& text) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The pointer holds only until the next reload(), which deletes all items; keep the number for
// anything longer.
QStandardItem* TSyspManForm::itemOf(int no1) const
{
    for (QStandardItem* item : allItems(model_))
        if (numberOf(item) == no1)
            return item;
    return nullptr;
}

int TSyspManForm::selectedNumber() const { return numberOf(model_->itemFromIndex(tree_->currentIndex())); }

void TSyspManForm::select(int no1)
{
    if (QStandardItem* item = itemOf(no1)) {
        tree_->setCurrentIndex(item->index());
        tree_->scrollTo(item->index());
    }
    // Called even though a changed current item triggers it as well: selecting the item that is
    // already current emits no signal, and the grids would keep old rows. An unknown number leaves
    // the selection as it was.
    showSelected();
}

void TSyspManForm::reload()
{
    // Selection and expanded nodes are remembered by number, since clear() below destroys the
    // items and their indexes.
    const int selected = tree_->currentIndex().isValid() ? selectedNumber() : 0;
    std::vector<int> expanded;
    for (QStandardItem* item : allItems(model_))
        if (tree_->isExpanded(item->index()))
            expanded.push_back(numberOf(item));
    // Read before the model is cleared, so if the read throws, the old tree is still complete and
    // filling_ is not left set.
    const SystemNode tree = readSystemTree(engine_);
    filling_ = true;
    model_->clear();
    std::function<QStandardItem*(const SystemNode&)> make = [&](const SystemNode& node) {
        auto* item = new QStandardItem(node.Name);
        item->setData(node.No1, NumberRole);
        item->setDropEnabled(true);
        // The root can take drops but cannot itself be dragged.
        item->setDragEnabled(node.No1 != 0);
        for (const SystemNode& child : node.children)
            item->appendRow(make(child));
        return item;
    };
    model_->appendRow(make(tree));
    filling_ = false;
    tree_->expand(model_->item(0)->index());
    // Nodes that no longer exist are passed over.
    for (int no : expanded)
        if (QStandardItem* item = itemOf(no))
            tree_->expand(item->index());
    // A node that is gone, or was never stored, gives way to the root.
    select(itemOf(selected) ? selected : 0);
}

// Callers set changed_ and update their rows only when this returns true, so a refused change
// leaves their state as it was.
bool TSyspManForm::attempt(const std::function<void()>& change) { return db::guarded(messages_, change); }

void TSyspManForm::newSystem()
{
    QStandardItem* parent = model_->itemFromIndex(tree_->currentIndex());
    if (!parent)
        parent = model_->item(0);
    // An unstored node has no number that a child could be stored under.
    if (numberOf(parent) == Unstored)
        return;
    // The node exists only in the tree until its name is entered; nameEdited() then adds it to the
    // database.
    auto* item = new QStandardItem;
    item->setData(Unstored, NumberRole);
    filling_ = true;
    parent->appendRow(item);
    filling_ = false;
    // The parent must be open before editing starts, or the new item would not be visible for its
    // editor. Making it current hides the grids, since an unstored node has no entries to show.
    tree_->expand(parent->index());
    tree_->setCurrentIndex(item->index());
    tree_->edit(item->index());
}

void TSyspManForm::renameSelected()
{
    if (tree_->currentIndex().isValid())
        tree_->edit(tree_->currentIndex());
}

void TSyspManForm::nameEdited(int no1, int parentNo, const QString& name)
{
    if (no1 == 0) {
        // The root has no row: its name stays.
        reload();
        return;
    }
    // The number to select afterwards. A new node under 4 that is stored as 31 selects 31; if it
    // is refused or its name is empty, the assignment is not reached and the parent, 4, is
    // selected.
    int shown = no1;
    if (no1 == Unstored) {
        shown = parentNo;
        if (!name.isEmpty() && attempt([&] { shown = addSystem(engine_, parentNo, name); }))
            changed_ = true;
    } else if (attempt([&] { renameSystem(engine_, no1, name); })) {
        changed_ = true;
    }
    // In its sorted place; a refused new node is gone.
    reload();
    select(shown);
}

void TSyspManForm::deleteSelected()
{
    const int no1 = selectedNumber();
    if (no1 <= 0)
        return;
    if (!messages_.askYesNo(QStringLiteral("Удалить данную систему ?")))
        return;
    // Read while the node is still in the tree. A positive number rules out the root, so there is
    // a parent.
    const int parentNo = numberOf(itemOf(no1)->parent());
    if (attempt([&] { deleteSystem(engine_, no1); })) {
        changed_ = true;
        // The order matters: reload() keeps the selected number, so with the parent selected first
        // it stays selected. With the deleted node still selected, reload() would fall back to the
        // root.
        select(parentNo);
        reload();
    }
}

void TSyspManForm::dropped(int no1, int targetNo, bool copy)
{
    // A move keeps its number, while a copy is given a new one by copySystem(): copying 5 may
    // select 31, moving 5 selects 5.
    int shown = no1;
    const bool done = copy ? attempt([&] { shown = copySystem(engine_, no1, targetNo); })
                           : attempt([&] { moveSystem(engine_, no1, targetNo); });
    if (!done)
        return;
    changed_ = true;
    reload();
    // reload() reopens only nodes that were open before, so a closed target would hide what was
    // just dropped into it.
    if (QStandardItem* target = itemOf(targetNo))
        tree_->expand(target->index());
    select(shown);
}

void TSyspManForm::showSelected()
{
    const QStandardItem* item = model_->itemFromIndex(tree_->currentIndex());
    // The test for an unstored node comes on top of having no children, because a new node has
    // none either but has no number to load entries for.
    const bool leaf = item && item->rowCount() == 0 && numberOf(item) != Unstored;
    grids_->setVisible(leaf);
    hint_->setVisible(!leaf);
    if (leaf) {
        fillProfiles();
        fillFittings();
    }
}

void TSyspManForm::fillProfiles()
{
    // Setting a cell emits itemChanged, which without the flag would store each row while it is
    // being shown.
    filling_ = true;
    // Row r of the grid is entry r of this vector. Storing and deleting rely on that, so both must
    // grow and be refilled together.
    profileRows_ = profileEntries(engine_, selectedNumber());
    const std::vector<SysProfRow>& rows = profileRows_;
    profiles_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        profiles_->setItem(r, pArtikl, choiceCell(rows[r].Artikl, rows[r].Artikl));
        profiles_->setItem(r, pName, textCell(articleName(engine_, rows[r].Artikl), false));
        profiles_->setItem(r, pDflt, textCell(dfltText(rows[r].Dflt)));
    }
    filling_ = false;
}

void TSyspManForm::fillFittings()
{
    filling_ = true;
    fittingRows_ = fittingEntries(engine_, selectedNumber());
    const std::vector<SysProfRow>& rows = fittingRows_;
    fittings_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const SysProfRow& e = rows[r];
        // The cell keeps the number as its key and shows the name. If no name is found the number
        // is shown instead, so type 7 without a row appears as "7".
        const QVariant name = engine_.scalar(QStringLiteral("SELECT Name FROM FurnType WHERE FurnNo=:FurnNo"),
                                             {{QStringLiteral("FurnNo"), e.FurnNo}});
        fittings_->setItem(
            r, fFurnNo,
            choiceCell(e.FurnNo, name.isValid() ? db::Engine::readString(name) : QString::number(e.FurnNo)));
        fittings_->setItem(r, fColor, choiceCell(e.Color, colourName(engine_, e.Color)));
        fittings_->setItem(r, fArtRuch, choiceCell(e.ArtRuch, e.ArtRuch));
        fittings_->setItem(r, fArtPetl, choiceCell(e.ArtPetl, e.ArtPetl));
    }
    filling_ = false;
}

void TSyspManForm::addProfileEntry()
{
    filling_ = true;
    // The old count is the index of the new row. Grid and vector each grow by one, and nothing is
    // written to the database until a cell of the row is changed.
    const int r = profiles_->rowCount();
    profiles_->setRowCount(r + 1);
    profileRows_.push_back(newSystemEntry(selectedNumber()));
    profiles_->setItem(r, pArtikl, choiceCell(QString(), QString()));
    profiles_->setItem(r, pName, textCell(QString(), false));
    profiles_->setItem(r, pDflt, textCell(dfltText(profileRows_.back().Dflt)));
    filling_ = false;
    profiles_->setCurrentCell(r, pArtikl);
}

void TSyspManForm::addFittingEntry()
{
    filling_ = true;
    const int r = fittings_->rowCount();
    fittings_->setRowCount(r + 1);
    fittingRows_.push_back(newSystemEntry(selectedNumber()));
    // The reference stays valid because nothing is added to the vector while it is in use.
    const SysProfRow& e = fittingRows_.back();
    fittings_->setItem(r, fFurnNo, choiceCell(0, QString()));
    fittings_->setItem(r, fColor, choiceCell(e.Color, colourName(engine_, e.Color)));
    fittings_->setItem(r, fArtRuch, choiceCell(QString(), QString()));
    fittings_->setItem(r, fArtPetl, choiceCell(QString(), QString()));
    filling_ = false;
    fittings_->setCurrentCell(r, fFurnNo);
}

void TSyspManForm::storeProfile(int row)
{
    // Works on a copy, so a refused store leaves the kept entry unchanged while the grid shows
    // what was typed.
    SysProfRow e = profileRows_.at(row);
    const QVariant key = cellKey(profiles_, row, pArtikl);
    // A picked article has a key, which is preferred; if the key is missing or empty, the cell's
    // text is taken as the article.
    e.Artikl = key.isValid() && !key.toString().isEmpty() ? key.toString() : cellText(profiles_, row, pArtikl);
    e.Dflt = dfltOf(cellText(profiles_, row, pDflt));
    e.FurnNo = 0;
    if (!attempt([&] { e = storeProfileEntry(engine_, e); }))
        return; // the row stays as typed
    changed_ = true;
    // The returned entry replaces the old one. deleteProfileEntry() later looks at its No1 to see
    // whether the row is stored.
    profileRows_[row] = e;
    // Rewriting the name and mark would otherwise emit itemChanged and store the same row again
    // from within this call.
    filling_ = true;
    profiles_->item(row, pName)->setText(articleName(engine_, e.Artikl));
    profiles_->item(row, pDflt)->setText(dfltText(e.Dflt));
    filling_ = false;
}

void TSyspManForm::storeFitting(int row)
{
    SysProfRow e = fittingRows_.at(row);
    // Only keys are read here, never the shown text; a cell without a key gives 0 or an empty
    // string.
    e.FurnNo = cellKey(fittings_, row, fFurnNo).toInt();
    e.Color = cellKey(fittings_, row, fColor).toInt();
    e.ArtRuch = cellKey(fittings_, row, fArtRuch).toString();
    e.ArtPetl = cellKey(fittings_, row, fArtPetl).toString();
    // After a refusal the cells stay as typed, and changing any cell of the row tries the store
    // again with all four values.
    if (!attempt([&] { e = storeFittingEntry(engine_, e); }))
        return;
    changed_ = true;
    // No cell is rewritten afterwards, so filling_ is not needed here.
    fittingRows_[row] = e;
}

void TSyspManForm::deleteProfileEntry()
{
    const int row = profiles_->currentRow();
    // With no current row the index is -1, which must not reach the vector.
    if (row < 0 || row >= int(profileRows_.size()))
        return;
    // Only a stored entry needs the question and the database. An unstored row simply disappears,
    // because the refill below shows only what the database holds.
    if (profileRows_[row].No1 > 0) {
        if (!messages_.askYesNo(QStringLiteral("Удалить профиль из системы ?")))
            return;
        if (!attempt([&] { deleteEntry(engine_, profileRows_[row].No1); }))
            return;
        changed_ = true;
    }
    fillProfiles();
}

void TSyspManForm::deleteFittingEntry()
{
    const int row = fittings_->currentRow();
    if (row < 0 || row >= int(fittingRows_.size()))
        return;
    // Follows the same rule as for profiles: a stored entry is confirmed and deleted, an unstored
    // one goes with the refill. Answering no, or a refused deletion, leaves the grid as it is.
    if (fittingRows_[row].No1 > 0) {
        if (!messages_.askYesNo(QStringLiteral("Удалить тип фурнитуры из системы ?")))
            return;
        if (!attempt([&] { deleteEntry(engine_, fittingRows_[row].No1); }))
            return;
        changed_ = true;
    }
    fillFittings();
}

void TSyspManForm::closeEvent(QCloseEvent* event)
{
    // One mark at closing covers all edits of the session, and a window in which nothing was
    // stored leaves the table unmarked.
    if (changed_)
        db::markTableChanged(engine_, SysProfTableNo);
    event->accept();
}

} // namespace velaris::catalogue::ui
