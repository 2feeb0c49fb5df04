// The windows "Системы профилей" and "Фурнитура" driven through their controls under
// the offscreen platform: the tree with its drags and name edits, the grids of a
// leaf, the pages of the fittings catalogue with their checks, and the table marks
// left on closing. With VELARIS_SCREENSHOT_DIR set, both windows are saved there.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "catalogue/demo_catalogue.h"
#include "app/main_form.h"
#include "catalogue/catalogue.h"
#include "catalogue/changes.h"
#include "catalogue/fitting_catalogue.h"
#include "catalogue/fitting_offers.h"
#include "catalogue/system_tree.h"
#include "catalogue/ui/choice_cells.h"
#include "catalogue/ui/furn_form.h"
#include "catalogue/ui/sysp_man_form.h"
#include "construction/ui/furn_prop_form.h"
#include "db/engine.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::catalogue;
using namespace velaris::catalogue::ui;

namespace {

// Operates the windows for profile systems and fittings as a user would, with drags, typed names
// and cell edits, and compares what they show with what the catalogue functions read back. Most
// edits store as soon as a cell changes, so the tests seldom call a store function. The change
// marks follow a fixed order: prepare the data, call markAllSent(), use and close the window, then
// ask changedTables() which tables it touched. The last tests check that a catalogue and an offer
// source opened earlier notice the changes, and that the main menu opens both windows.
class SystemsFittingsWindowsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    // Marks every reference table as sent, so that the marks a window leaves show.
    void markAllSent()
    {
        // Writes one row per table number. The list has to match the set in changedTables(): a
        // number found there but not here would look changed in every test.
        for (int table : {12, 13, 14, 15, 25})
            engine().insertRow(QStringLiteral("ChnInf"), {{QStringLiteral("ToDep"), 2},
                                                          {QStringLiteral("Typ"), 9},
                                                          {QStringLiteral("InvNo"), table},
                                                          {QStringLiteral("DepNo"), 0},
                                                          {QStringLiteral("OrdNo"), -1},
                                                          {QStringLiteral("Podt"), 1}});
    }
    // Tables the exchange will send again.
    std::set<int> changedTables()
    {
        // Starts with all the tables and strikes out those that still have their sent row. What
        // remains are the tables whose row a window has removed.
        std::set<int> out{12, 13, 14, 15, 25};
        QSqlQuery q = engine().query(QStringLiteral("SELECT InvNo FROM ChnInf WHERE Typ=9"));
        while (q.next())
            out.erase(q.value(0).toInt());
        return out;
    }
    void save(QWidget& w, const char* name)
    {
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        // The pictures are written for the local database alone, so a run on the other driver does
        // not overwrite them.
        if (!dir.isEmpty() && isLocal()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }

    RecordingMessages messages;
};

// Drags node `no1` onto `target` as a user would drop it; whether the view let it drop.
bool dragOnto(SystemTreeView* tree, QStandardItem* target, int no1, bool copy)
{
    // The position comes from the drawn tree, so the window has to be shown and the target visible
    // before a drag.
    const QPoint pos = tree->visualRect(target->index()).center();
    // The events keep a plain pointer to this data, so it has to live until the drop has been
    // handled.
    std::unique_ptr<QMimeData> data(SystemTreeView::dragData(no1, copy));
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Enter, move and drop are sent in the order Qt itself uses. Ctrl is given as the modifier for
    // a copy, matching the flag inside the data.
    QDragEnterEvent enter(pos, actions, data.get(), Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier);
    // The viewport is the widget that receives drag events in an item view, and the position is in
    // its coordinates.
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(pos, actions, data.get(), Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    // Qt sends no drop where the last move was not accepted, so the drag ends here and the tree
    // stays as it was.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(pos, actions, data.get(), Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted();
}

// Writes the items on screen in the form "name(child,child)", so a test can state the expected
// tree as one string, root included.
QString shape(const QStandardItem* item)
{
    QStringList children;
    for (int i = 0; i < item->rowCount(); ++i)
        children << shape(item->child(i));
    return children.isEmpty() ? item->text() : item->text() + '(' + children.join(',') + ')';
}

// Types a name into the open editor of the tree and presses Enter.
void typeName(SystemTreeView* tree, const QString& name)
{
    // An item view creates its editor as a child of the viewport. If none is open, the ASSERT ends
    // this helper and records a failure, but the calling test goes on.
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no name editor open";
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits, then the window stores the name: each a posted step.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, SystemTreeDragsMoveAndCtrlDragsCopy)
{
    const int a = addSystem(engine(), 0, QStringLiteral("A"));
    const int b = addSystem(engine(), 0, QStringLiteral("B"));
    SysProfRow entry = newSystemEntry(a);
    // The entry is there for the copy: it shows that a Ctrl drag takes the contents of the node
    // along.
    entry.Artikl = QStringLiteral("P1");
    storeProfileEntry(engine(), entry);
    // Called after the set-up, so that the marks found at the end come from the window and not
    // from the calls above.
    markAllSent();
    {
        TSyspManForm form(engine(), messages);
        form.show();
        EXPECT_EQ(form.selectedNumber(), a); // the first node
        SystemTreeView* tree = form.tree();

        ASSERT_TRUE(dragOnto(tree, form.itemOf(b), a, false));
        EXPECT_EQ(shape(form.itemOf(0)), "Системы(B(A))");
        // Not into its own subtree.
        EXPECT_FALSE(dragOnto(tree, form.itemOf(a), b, false));
        EXPECT_EQ(shape(form.itemOf(0)), "Системы(B(A))");

        ASSERT_TRUE(dragOnto(tree, form.itemOf(0), a, true));
        EXPECT_EQ(shape(form.itemOf(0)), "Системы(A,B(A))");
        // The selection goes to the new node, which is how its number can be read here.
        const int copy = form.selectedNumber();
        EXPECT_NE(copy, a);
        // at(0) throws if the copy has no entry, so a missing one also fails the test.
        EXPECT_EQ(profileEntries(engine(), copy).at(0).Artikl, "P1");
        form.close();
    }
    // Read after the window has been closed and destroyed. Moving and copying systems touches one
    // table of the five.
    EXPECT_EQ(changedTables(), std::set<int>{25});
    // Read again: the tree is where the drags left it.
    TSyspManForm again(engine(), messages);
    // A second window builds its tree from the database, so this checks the stored state and not
    // the items the drags moved.
    EXPECT_EQ(shape(again.itemOf(0)), "Системы(A,B(A))");
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, SystemTreeNamesNodesAsTheyAreTyped)
{
    markAllSent();
    TSyspManForm form(engine(), messages);
    form.show();
    form.select(0);
    // Adds a node under the selected one and opens its name editor; typeName() then finishes the
    // step.
    form.newSystem();
    typeName(form.tree(), QStringLiteral("Кварта"));
    const int made = form.selectedNumber();
    // Number 0 is the root, so a stored node has to have a higher one.
    ASSERT_GT(made, 0);
    EXPECT_EQ(shape(form.itemOf(0)), "Системы(Кварта)");
    form.newSystem(); // under the selected node
    typeName(form.tree(), QStringLiteral("Вариант"));
    EXPECT_EQ(shape(form.itemOf(0)), "Системы(Кварта(Вариант))");
    EXPECT_EQ(readSystemTree(engine()).children.at(0).children.at(0).Name, "Вариант");

    // The root keeps its name; a node with a row is renamed in place.
    form.select(0);
    form.renameSelected();
    typeName(form.tree(), QStringLiteral("Другое"));
    EXPECT_EQ(form.itemOf(0)->text(), "Системы");
    form.select(made);
    form.renameSelected();
    typeName(form.tree(), QStringLiteral("Кварта 70"));
    EXPECT_EQ(readSystemTree(engine()).children.at(0).Name, "Кварта 70");

    // A new node left empty leaves nothing behind.
    form.newSystem();
    // Confirming an empty name gives the new node up: it does not appear in the tree.
    typeName(form.tree(), QString());
    EXPECT_EQ(shape(form.itemOf(0)), "Системы(Кварта 70(Вариант))");

    // Deleting asks first; "No" keeps the node, "Yes" removes the branch.
    EXPECT_FALSE(form.action(QStringLiteral("&Удалить")) == nullptr);
    form.select(made);
    // Two answers for the two calls that follow: the first keeps the branch, the second deletes
    // it.
    messages.script({false, true});
    form.deleteSelected();
    EXPECT_EQ(readSystemTree(engine()).children.size(), 1u);
    form.deleteSelected();
    // Both calls asked, so the first one kept the node because of the answer and not because it
    // did nothing.
    EXPECT_EQ(messages.asked, QStringList({"Удалить данную систему ?", "Удалить данную систему ?"}));
    // "Вариант" was the child of the deleted node and has gone with it.
    EXPECT_TRUE(readSystemTree(engine()).children.empty());
    form.select(0);
    // The root cannot be deleted, so the command is disabled while it is selected.
    EXPECT_FALSE(form.action(QStringLiteral("Удалить систему"))->isEnabled());
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, LeafGridsStoreEntriesWithTheirChecks)
{
    loadDemoCatalogue(engine());
    // Placed under system 1 of the demo data, which therefore is no longer a leaf.
    const int variant = addSystem(engine(), 1, QStringLiteral("Вариант"));
    TSyspManForm form(engine(), messages);
    form.show();
    // A node with sub-systems shows no grids.
    form.select(1);
    EXPECT_FALSE(form.profiles()->isVisible());
    form.select(variant);
    ASSERT_TRUE(form.profiles()->isVisible());
    EXPECT_EQ(form.profiles()->rowCount(), 0);

    // Two frames, both marked default: the second is stored without the mark.
    for (const char* art : {"KV70-R", "KV70-R-OAK"}) {
        form.addProfileEntry();
        const int row = form.profiles()->rowCount() - 1;
        EXPECT_EQ(cellText(form.profiles(), row, TSyspManForm::pDflt), "+");
        // Choosing the article completes the row and stores it. Until then it exists in the grid
        // alone, already marked "+".
        chooseInCell(form.profiles(), row, TSyspManForm::pArtikl,
                     {QString::fromLatin1(art), QString::fromLatin1(art), {}});
    }
    EXPECT_EQ(cellText(form.profiles(), 0, TSyspManForm::pDflt), "+");
    // Both articles are frames, and the first already holds the default for that element type, so
    // the second falls back to "-".
    EXPECT_EQ(cellText(form.profiles(), 1, TSyspManForm::pDflt), "-");
    EXPECT_FALSE(cellText(form.profiles(), 0, TSyspManForm::pName).isEmpty());
    // The same article again is refused and not stored.
    form.addProfileEntry();
    chooseInCell(form.profiles(), 2, TSyspManForm::pArtikl, {QStringLiteral("KV70-R"), QStringLiteral("KV70-R"), {}});
    EXPECT_EQ(messages.shown.value(0), "Такой артикул уже есть в списке");
    // The third row was refused, so the database still has the two entries from the loop.
    EXPECT_EQ(profileEntries(engine(), variant).size(), 2u);

    // A fitting type with its handle; the same type and colour twice is refused.
    for (int i = 0; i < 2; ++i) {
        form.addFittingEntry();
        const int row = form.fittings()->rowCount() - 1;
        // The handle is chosen while the row has no fitting type yet. It has to be kept until the
        // type completes the row.
        chooseInCell(form.fittings(), row, TSyspManForm::fArtRuch,
                     {QStringLiteral("H-01"), QStringLiteral("H-01"), {}});
        chooseInCell(form.fittings(), row, TSyspManForm::fFurnNo, {2, QStringLiteral("Поворотно-откидная"), {}});
    }
    // Counts this one message among all those shown, so other notices given while the rows were
    // incomplete do not matter.
    EXPECT_EQ(messages.shown.filter("Такой тип фурнитуры уже есть в списке").size(), 1);
    const std::vector<SysProfRow> fittings = fittingEntries(engine(), variant);
    ASSERT_EQ(fittings.size(), 1u);
    EXPECT_EQ(fittings[0].FurnNo, 2);
    EXPECT_EQ(fittings[0].ArtRuch, "H-01");
    // The colour was not chosen anywhere above: a new fitting entry starts out white.
    EXPECT_EQ(fittings[0].Color, WhiteColor);

    form.resize(920, 520);
    form.select(variant);
    save(form, "systems_window.png");
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, FittingTypesAndSidesPage)
{
    markAllSent();
    {
        TFurnForm form(engine(), messages);
        form.show();
        EXPECT_EQ(form.windowTitle(), "Фурнитура");
        // With no fitting type there is nothing a side or a specification row could belong to, so
        // each call gives the same message.
        form.newSide();
        form.newMainRow();
        EXPECT_EQ(messages.shown, QStringList({"Не задан тип фурнитуры", "Не задан тип фурнитуры"}));
        messages.shown.clear();

        form.newType();
        ASSERT_EQ(form.types()->rowCount(), 1);
        // The row comes with its default values but is not stored yet.
        EXPECT_EQ(cellText(form.types(), 0, TFurnForm::tMaxP), "100");
        // An empty name is refused, the row stays to be named.
        form.types()->item(0, TFurnForm::tMaxP)->setText(QStringLiteral("120"));
        EXPECT_EQ(messages.shown, QStringList({"Введите НАЗВАНИЕ типа"}));
        EXPECT_TRUE(furnTypes(engine(), true).empty());
        form.types()->item(0, TFurnForm::tName)->setText(QStringLiteral("Поворотная"));
        ASSERT_EQ(furnTypes(engine(), true).size(), 1u);
        // The 120 was typed while the name was missing. The refused row kept it, and naming the
        // type stored both together.
        EXPECT_EQ(furnTypes(engine(), true)[0].MaxP, 120);
        EXPECT_EQ(form.windowTitle(), "Фурнитура: тип Поворотная");

        for (int i = 0; i < 4; ++i)
            form.newSide();
        ASSERT_EQ(form.sides()->rowCount(), 4);
        // The sides are numbered in the order they are added, so the fourth gets number 4.
        EXPECT_EQ(cellText(form.sides(), 3, TFurnForm::sSideNo), "4");
        EXPECT_EQ(cellText(form.sides(), 3, TFurnForm::sMaxLength), "10000");
        EXPECT_TRUE(cellChecked(form.sides(), 3, TFurnForm::sClockw));
        form.sides()->item(3, TFurnForm::sOs)->setCheckState(Qt::Checked);
        EXPECT_EQ(furnSides(engine(), form.currentType()).at(3).Os, 1);
        // The number of sides in the type's own row is kept in step with the rows of the side
        // grid.
        EXPECT_EQ(furnTypes(engine(), true)[0].SideNum, 4);

        // The handle on side 4; side 2 deleted: three sides, the handle on side 3.
        form.types()->item(0, TFurnForm::tRuchka)->setText(QStringLiteral("4"));
        // Row 1 is side 2, because rows count from 0 and sides from 1.
        form.sides()->setCurrentCell(1, TFurnForm::sMinLength);
        messages.script({true});
        form.deleteSide();
        ASSERT_EQ(form.sides()->rowCount(), 3);
        // The sides after the deleted one move up: 3 becomes 2 and 4 becomes 3. The axis tick
        // stays with its side, and the handle's side number changes from 4 to 3 to keep pointing
        // at it.
        EXPECT_EQ(cellText(form.sides(), 2, TFurnForm::sSideNo), "3");
        EXPECT_TRUE(cellChecked(form.sides(), 2, TFurnForm::sOs));
        EXPECT_EQ(cellText(form.types(), 0, TFurnForm::tRuchka), "3");
        EXPECT_EQ(furnTypes(engine(), true)[0].SideNum, 3);

        // A used type stays; a deleted-marked type is listed only with "Показывать удаленные".
        engine().exec(QStringLiteral("INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo, FurnNo) VALUES (1,1,1,1,:F)"),
                      {{QStringLiteral("F"), form.currentType()}});
        messages.shown.clear();
        form.deleteType();
        EXPECT_EQ(messages.shown,
                  QStringList({"Данный тип фурнитуры используется в изделиях, поэтому его нельзя удалить!"}));
        EXPECT_EQ(form.types()->rowCount(), 1);
        form.types()->item(0, TFurnForm::tHiden)->setCheckState(Qt::Checked);
        form.showDeleted()->setChecked(true);
        // setChecked() signals only a change of state, so the box is switched on and off again to
        // make the list load anew without the hidden type.
        form.showDeleted()->setChecked(false);
        EXPECT_EQ(form.types()->rowCount(), 0);
        form.showDeleted()->setChecked(true);
        EXPECT_EQ(form.types()->rowCount(), 1);
        form.close();
    }
    // The specification page was not edited, and table 13 is not among the marks here; the test of
    // that page leaves 13 instead.
    EXPECT_EQ(changedTables(), (std::set<int>{12, 14, 15}));
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, FittingSpecificationPage)
{
    loadDemoCatalogue(engine());
    FurnTypeRow type = newFurnType();
    type.Name = QStringLiteral("Без спецификации");
    // The number is taken from the returned row, since the local variable does not have it.
    const int furnNo = storeFurnType(engine(), type).FurnNo;
    // Storing the type above is part of the set-up, so the tables are marked as sent after it.
    markAllSent();
    {
        TFurnForm form(engine(), messages);
        form.show();
        form.selectType(furnNo);
        form.pages()->setCurrentIndex(1);
        ASSERT_EQ(form.mainGrid()->rowCount(), 0);
        // A condition and a child row both belong to a main row. The page has none yet, so both
        // calls are refused.
        form.newCondition();
        form.newChildRow();
        EXPECT_EQ(messages.shown, QStringList({"Не задан элемент спецификации", "Не задан элемент спецификации"}));
        messages.shown.clear();

        form.newMainRow();
        const int row = form.mainGrid()->rowCount() - 1;
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cQty), "1");
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cColor), "Любой");
        // The edit tries to store the row and fails for want of an article, but the 2 stays in the
        // cell and is stored with the article later.
        form.mainGrid()->item(row, TFurnForm::cQty)->setText(QStringLiteral("2"));
        EXPECT_EQ(messages.shown, QStringList({"Вы забыли указать Артикул в спецификации"}));
        chooseInCell(form.mainGrid(), row, TFurnForm::cArtikl, {QStringLiteral("HG-K"), QStringLiteral("HG-K"), {}});
        // The number exists from the moment the article was chosen, since that stored the row. The
        // conditions and child rows are looked up by it.
        const int specNo = form.currentSpec();
        ASSERT_GT(specNo, 0);
        // Standard handle height: both columns empty, "не стандартной" unchecked.
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cMinRuch), "");
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cMaxRuch), "");
        EXPECT_FALSE(cellChecked(form.mainGrid(), row, TFurnForm::cSpecial));
        // Filling in one limit makes the handle height non-standard: the box ticks itself, and the
        // other limit is shown as 0 instead of empty.
        form.mainGrid()->item(row, TFurnForm::cMaxRuch)->setText(QStringLiteral("1200"));
        EXPECT_TRUE(cellChecked(form.mainGrid(), row, TFurnForm::cSpecial));
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cMinRuch), "0");
        // Taking the tick away clears both limits. They are stored as 0, which the grid shows as
        // empty cells for a standard height.
        form.mainGrid()->item(row, TFurnForm::cSpecial)->setCheckState(Qt::Unchecked);
        FurnSpcRow stored;
        // Looks the row up by its number, so the check does not depend on the order in which
        // mainRows() returns them.
        for (const FurnSpcRow& e : mainRows(engine(), furnNo))
            if (e.SpecNo == specNo)
                stored = e;
        EXPECT_EQ(stored.Qty, 2);
        EXPECT_EQ(stored.MaxRuch, 0);
        EXPECT_EQ(cellText(form.mainGrid(), row, TFurnForm::cMaxRuch), "");

        // A condition on side 1 and then one on the next free side; a child row.
        form.newCondition();
        form.newCondition();
        ASSERT_EQ(form.conditionGrid()->rowCount(), 2);
        // The second condition takes the first side not yet used, so two calls in a row do not
        // clash on side 1.
        EXPECT_EQ(cellText(form.conditionGrid(), 1, TFurnForm::kSideNo), "2");
        EXPECT_EQ(cellText(form.conditionGrid(), 0, TFurnForm::kMaxAlp), "180");
        form.newChildRow();
        form.childGrid()->item(0, TFurnForm::cQty)->setText(QStringLiteral("3"));
        // A child row has its own text for the missing article. As in the main grid, the quantity
        // typed before it is kept and stored with it.
        EXPECT_EQ(messages.shown.last(), "Вы забыли указать Артикул в дополнительной спецификации");
        chooseInCell(form.childGrid(), 0, TFurnForm::cArtikl, {QStringLiteral("H-01"), QStringLiteral("H-01"), {}});
        ASSERT_EQ(childRows(engine(), specNo).size(), 1u);
        EXPECT_EQ(childRows(engine(), specNo)[0].Qty, 3);

        // Deleting the main row takes the rest with it.
        messages.script({true});
        form.deleteMainRow();
        // Checked by the number of the deleted row, so child rows or conditions left without their
        // main row would show here.
        EXPECT_TRUE(childRows(engine(), specNo).empty());
        EXPECT_TRUE(conditions(engine(), specNo).empty());
        form.close();
    }
    EXPECT_EQ(changedTables(), (std::set<int>{13, 14}));
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, CopyWindowOffersTheOtherTypesAndCopies)
{
    loadDemoCatalogue(engine());
    FurnTypeRow empty = newFurnType();
    empty.Name = QStringLiteral("Новая");
    // Stored first, because the window selects a type by the number it gets here.
    empty = storeFurnType(engine(), empty);
    TFurnForm form(engine(), messages);
    form.show();
    form.selectType(empty.FurnNo);
    QStringList offered;
    // Replaces running the dialog: it notes the offered names, picks the second one and returns
    // the choice as the dialog would.
    form.runCopyDialog = [&](TCopyFurn& dialog) {
        for (int i = 0; i < dialog.list()->count(); ++i)
            offered << dialog.list()->item(i)->text();
        dialog.list()->setCurrentRow(1);
        return dialog.chosen();
    };
    // The button is found by its caption. click() handles the whole copy before it returns, so the
    // results can be checked straight afterwards.
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Копировать"))
            b->click();
    // "Новая" itself is not in the list: a type is not offered as its own source.
    EXPECT_EQ(offered, QStringList({"Поворотная", "Поворотно-откидная", "Откидная"}));
    EXPECT_EQ(messages.shown, QStringList({"Даные скопированы"}));
    EXPECT_EQ(form.sides()->rowCount(), 4);
    // Row 1 of the list is "Поворотно-откидная", which has number 2, so the copy is compared with
    // that type.
    EXPECT_EQ(furnSides(engine(), empty.FurnNo).size(), furnSides(engine(), 2).size());
    EXPECT_EQ(mainRows(engine(), empty.FurnNo).size(), mainRows(engine(), 2).size());

    form.selectType(2);
    form.resize(960, 560);
    save(form, "fittings_window.png");
    form.pages()->setCurrentIndex(1);
    save(form, "fittings_specification.png");
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, ATypeAddedInTheCatalogueIsOfferedByTheEditorsFittingsDialog)
{
    loadDemoCatalogue(engine());
    // The editor's source exists before the catalogue changes, as an open editor's does.
    FittingOffers source(engine());
    velaris::TFittingsRequest request;
    // Four sides, which is why the new type below is also given four.
    request.Sides.resize(4);
    const int lengths[] = {1262, 535, 1262, 535};
    for (int i = 0; i < 4; ++i) {
        request.Sides[std::size_t(i)].Len = lengths[i];
        request.Sides[std::size_t(i)].Angle = 90;
    }
    // Each call builds a new dialog on the same source, so a changed answer has to come from the
    // source and not from a dialog that was left open.
    auto offered = [&] {
        velaris::ui::TFurnPropForm dialog(request, 10, 1, source, messages);
        QStringList names;
        for (const FurnTypeOffer& r : dialog.offered())
            names << r.Name;
        return names;
    };
    ASSERT_FALSE(offered().contains("Раздвижная"));
    // The editor's catalogue, open before the change and asked before it.
    DbCatalogue editorCatalogue(engine());
    // Asked before the change on purpose: if the catalogue keeps answers, it now holds one that
    // has to be given up later.
    const QString frameBefore = editorCatalogue.defaultArticle(1, etFrame);
    ASSERT_EQ(frameBefore, "KV70-R");
    const std::uint64_t changesBefore = changeCount();

    // The type with four sides, made in "Фурнитура" ...
    TFurnForm furn(engine(), messages);
    furn.show();
    furn.newType();
    const int row = furn.types()->rowCount() - 1;
    furn.types()->item(row, TFurnForm::tName)->setText(QStringLiteral("Раздвижная"));
    for (int i = 0; i < 4; ++i)
        furn.newSide();
    // Read while the window still has the type selected; the systems window needs the number to
    // allow it there.
    const int furnNo = furn.currentType();
    furn.close();
    // ... and allowed in the system in "Системы профилей".
    TSyspManForm systems(engine(), messages);
    systems.show();
    systems.select(1);
    systems.addFittingEntry();
    // Choosing the type completes the entry and stores it. The handle is left out, and that is
    // accepted without a message.
    chooseInCell(systems.fittings(), systems.fittings()->rowCount() - 1, TSyspManForm::fFurnNo,
                 {furnNo, QStringLiteral("Раздвижная"), {}});
    systems.close();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();

    EXPECT_TRUE(offered().contains("Раздвижная")) << offered().join(", ").toStdString();
    ASSERT_TRUE(editorCatalogue.furnType(furnNo).has_value());
    // One detail row for each of the four sides.
    EXPECT_EQ(editorCatalogue.furnDetails(furnNo).size(), 4u);
    EXPECT_GT(changeCount(), changesBefore); // every keeper of rows was told

    // Another frame made the system's default in the catalogue window: the open editor
    // takes it for its next frame.
    systems.show();
    systems.select(1);
    // The old default has to lose its mark first. While it still holds it, a second frame marked
    // "+" would be stored as "-".
    for (int row = 0; row < systems.profiles()->rowCount(); ++row)
        if (cellText(systems.profiles(), row, TSyspManForm::pArtikl) == "KV70-R")
            systems.profiles()->item(row, TSyspManForm::pDflt)->setText(QStringLiteral("-"));
    // The rows are searched again instead of reusing an index, so the code does not rely on the
    // first edit leaving the grid's order alone.
    for (int row = 0; row < systems.profiles()->rowCount(); ++row)
        if (cellText(systems.profiles(), row, TSyspManForm::pArtikl) == "KV70-R-OAK")
            systems.profiles()->item(row, TSyspManForm::pDflt)->setText(QStringLiteral("+"));
    // The same catalogue object answered "KV70-R" before, so an answer kept from then would fail
    // here.
    EXPECT_EQ(editorCatalogue.defaultArticle(1, etFrame), "KV70-R-OAK");
}

VELARIS_DB_TEST_P(SystemsFittingsWindowsTest, MenuCommandsOpenBothWindows)
{
    db::TMainData data(messages);
    // The main data gets a connection of its own, apart from the one the fixture uses.
    data.connect(openSecondEngine());
    data.loadRunTimeValues();
    // The employee has to be set before loadRights(), which decides on the rights the menu
    // commands depend on.
    data.employee = QStringLiteral("Администратор");
    ASSERT_TRUE(data.loadRights());
    {
        app::TMainForm form(data);
        form.updateCommands();
        form.show();
        form.findAction(QStringLiteral("Системы &профилей"))->trigger();
        // These windows open inside the main form and are not modal: trigger() returns with the
        // window still open, so both can be listed together.
        form.findAction(QStringLiteral("&Фурнитура"))->trigger();
        QStringList titles;
        // The sub-windows are listed in the order they were created, so the expected titles follow
        // the order of the two commands.
        for (QMdiSubWindow* sub : form.mdiArea()->subWindowList())
            titles << sub->widget()->windowTitle();
        EXPECT_EQ(titles, QStringList({"Системы профилей", "Фурнитура"}));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        form.mdiArea()->closeAllSubWindows();
    }
    // Comes after the block, so the main form and its windows are destroyed while their connection
    // is still open.
    data.disconnect();
}

} // namespace

INSTANTIATE_DB_SUITE(SystemsFittingsWindowsTest);
