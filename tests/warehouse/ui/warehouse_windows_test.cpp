// The warehouse windows under the offscreen platform on both drivers: the window
// "Склад" with its tabs and note commands, the note window posting with and without
// "Отриц. склад", replacements, products and hand lines, the order list and window, and
// the pictures of the README (written with VELARIS_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/main_form.h"
#include "db/main_data.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "documents/ui/print_choice_dialog.h"
#include "warehouse/component_orders.h"
#include "warehouse/offcuts.h"
#include "warehouse/stock.h"
#include "warehouse/ui/min_stock_form.h"
#include "warehouse/ui/note_form.h"
#include "warehouse/ui/order_form.h"
#include "warehouse/ui/product_order_dialog.h"
#include "warehouse/ui/order_list_form.h"
#include "warehouse/ui/simple_stock_form.h"
#include "warehouse/ui/warehouse_form.h"
#include "warehouse/warehouse_fixture.h"
#include "production/production_rows.h"

using namespace velaris;
using namespace velaris::warehouse;

namespace {

// Drives the warehouse windows without a user and compares what their grids show with what lands
// in the database. Rows are prepared and checked through engine(), while the windows work through
// data, which has its own engine, so a window's change counts only once the other one can read it.
// Questions and notices go to messages: script() queues the answers, and asked and shown keep the
// texts. Several tests follow the Made value of a product: 1 when free, 2 while it is in an open
// issue note, 3 once that note is posted.
class WarehouseWindowsTest : public test::WarehouseTest {
protected:
    // Creates the schema first, then connects the second engine and loads settings and rights, and
    // only after that adds the articles and invoice 1. B is entered as a replacement for A, and
    // invoice 1 is shown to users as number 15.
    void SetUp() override
    {
        WarehouseTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the code below would go on with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        data = std::make_unique<db::TMainData>(messages);
        data->connect(openSecondEngine());
        data->loadRunTimeValues();
        data->employee = QStringLiteral("Администратор");
        ASSERT_TRUE(data->loadRights());
        ASSERT_TRUE(data->keepsStock());
        article("A");
        article("B");
        article("C");
        engine().exec("UPDATE TypeProf SET Name='Профиль рамы' WHERE Artikl='A'");
        engine().exec("INSERT INTO ArtChn (Artikl1, Artikl2) VALUES ('A', 'B')");
        invoice(1, 2, 1, 15);
    }
    // A cell without an item reads as an empty string, so a missing value fails the comparison
    // instead of crashing the test.
    QString text(QTableWidget* grid, int row, int column)
    {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    // A product of invoice 1 needing `a` of A and 1 of C, in a new issue note.
    int issueNote(int product, double a)
    {
        // The parameter product hides the fixture method of the same name, hence this->. The
        // product starts with Made 1, and addProduct below raises it to 2; the note is returned
        // unposted.
        this->product(1, product, 1);
        spec(1, product, "A", a);
        spec(1, product, "C", 1);
        const Note n = createNote(engine(), false, QStringLiteral("Администратор"));
        EXPECT_TRUE(addProduct(engine(), n.MoveNo, {1, 1, product}));
        return n.MoveNo;
    }
    void save(QWidget& w, const char* name)
    {
        // The widget is rendered even when no directory is set, so the drawing code runs in
        // ordinary test runs too. The ASSERT below leaves only save(), not the calling test.
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }

    // Declared before data, which is built on it, so that it is destroyed after data.
    RecordingMessages messages;
    std::unique_ptr<db::TMainData> data;
};

} // namespace

VELARIS_DB_TEST_P(WarehouseWindowsTest, OrderForProductsTakesBarsFromTheCuttingPlanOrByLength)
{
    // Product 1/1/1: five pieces of 3,5 m of a profile cut from bars of 6 m: 17,5 m is
    // 3 bars by length, but each bar holds one piece: the plan cuts 5. Product 1/1/2
    // is left out in the dialog.
    production::test::addArticle(engine(), "KV70-R");
    product(1, 1, 1);
    production::test::addPiece(engine(), {1, 1, 1}, 1, "KV70-R", 3.5, 90, 90, 5);
    product(1, 2, 1);
    spec(1, 2, "C", 4);
    // Order number 0 opens a new order of department 1 rather than looking for a stored one.
    TZakForm form(*data, 1, 0);
    ASSERT_TRUE(form.found());
    bool plan = true;
    QStringList listed;
    // Stands in for running the dialog: it sets the selection and the plan box, and returning true
    // counts as accepting. plan is captured by reference, so changing it later changes the second
    // run.
    form.chooseProducts = [&](ProductOrderDialog& dialog) {
        for (int r = 0; r < dialog.productList()->rowCount(); ++r)
            listed << text(dialog.productList(), r, 2);
        // Only the first row stays selected, so article C of product 1/1/2 must not reach the
        // order; the single row checked below proves it.
        dialog.productList()->clearSelection();
        dialog.productList()->selectRow(0);
        EXPECT_TRUE(dialog.planBox()->isChecked()); // the plan is the default
        dialog.planBox()->setChecked(plan);
        if (isLocal() && plan)
            save(dialog, "product_order_dialog.png");
        return true;
    };
    form.fillForProducts();
    // Checked before the second fillForProducts(), because the callback appends to listed on each
    // run.
    EXPECT_EQ(listed, (QStringList{"1", "2"}));
    QTableWidget* work = form.workGrid();
    ASSERT_EQ(work->rowCount(), 1);
    EXPECT_EQ(text(work, 0, 0), QStringLiteral("KV70-R"));
    // A bar of 6 m takes one piece of 3,5 m and leaves 2,5 m, too short for another, so five
    // pieces need 5 bars: 5 × 6 = 30 m.
    EXPECT_EQ(text(work, 0, 7), QStringLiteral("30,000"));
    plan = false;
    form.fillForProducts();
    ASSERT_EQ(work->rowCount(), 1);
    // By length 17,5 / 6 = 2,92 is rounded up to 3 bars, 18 m. The row count of 1 also shows that
    // a second fill replaces the earlier line instead of adding to it.
    EXPECT_EQ(text(work, 0, 7), QStringLiteral("18,000"));
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, WarehouseWindowShowsNotesStockAndFreeStock)
{
    postedNote(true, "A", 10);
    // The note stays unposted, so its 4 of A and 1 of C are a reserve and the balance of A remains
    // 10.
    const int issue = issueNote(1, 4);
    app::TMainForm main(*data);
    main.updateCommands();
    main.show();
    main.findAction(QStringLiteral("&Склад"))->trigger();
    main.findAction(QStringLiteral("&Склад"))->trigger(); // brought to the front, not opened twice
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
    auto* form = qobject_cast<TWhsForm*>(main.mdiArea()->subWindowList().front()->widget());
    ASSERT_TRUE(form);

    QTableWidget* notes = form->notesGrid();
    ASSERT_EQ(notes->rowCount(), 1);
    EXPECT_EQ(text(notes, 0, 0), QStringLiteral("Прих."));
    EXPECT_EQ(text(notes, 0, 5), QStringLiteral("Да"));
    // Switching the button is enough to reload the list: it now holds the issue note in place of
    // the receipt.
    form->issuesButton()->setChecked(true);
    ASSERT_EQ(notes->rowCount(), 1);
    EXPECT_EQ(text(notes, 0, 0), QStringLiteral("Расх."));
    EXPECT_EQ(text(notes, 0, 4), QDate::currentDate().toString("dd.MM.yyyy"));

    form->tabs()->setCurrentIndex(1);
    ASSERT_EQ(form->stockGrid()->rowCount(), 1);
    EXPECT_EQ(text(form->stockGrid(), 0, 2), QStringLiteral("10,000 шт."));
    form->tabs()->setCurrentIndex(2);
    ASSERT_EQ(form->freeGrid()->rowCount(), 3);
    EXPECT_EQ(text(form->freeGrid(), 0, 3), QStringLiteral("6,0000")); // 10 less the reserve of 4
    // C was never received, so it has no balance to draw on: 0 less the reserve of 1 gives −1.
    // Free stock may go below zero.
    EXPECT_EQ(text(form->freeGrid(), 2, 3), QStringLiteral("-1,0000"));
    // Written after the window was opened, so the row can appear only if the tab reads the
    // database again when it is switched to. The length 2976.6 is shown cut down to 2976, not
    // rounded up.
    addOffcuts(engine(), "A", 2976.6, 2, 3);
    form->tabs()->setCurrentIndex(3);
    ASSERT_EQ(form->offcutGrid()->rowCount(), 1);
    EXPECT_EQ(text(form->offcutGrid(), 0, 0) + "/" + text(form->offcutGrid(), 0, 2) + "/" +
                  text(form->offcutGrid(), 0, 3),
              QStringLiteral("3/2976/2"));
    if (isLocal())
        save(*form, "stock_offcuts.png");

    // Deleting: an open note is refused, a closed one goes after the question.
    form->tabs()->setCurrentIndex(0);
    // Opens the selected issue note as a second subwindow, which is what makes the deletion below
    // refused.
    form->editNote();
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 2);
    form->deleteNote();
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Закройте форму накладной, которую нужно удалить"));
    main.mdiArea()->subWindowList().back()->close();
    QApplication::processEvents();
    // Objects released with deleteLater() survive processEvents() and go only when their
    // DeferredDelete events are sent. Without this the closed note window could still exist and
    // block the deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One scripted "no" keeps the note. The next deleteNote() finds the script used up and goes
    // through, so an unscripted question counts as answered yes.
    messages.script({false});
    form->deleteNote();
    EXPECT_EQ(messages.asked.last(), QStringLiteral("Удалить накладную?"));
    EXPECT_EQ(notes->rowCount(), 1);
    form->deleteNote();
    EXPECT_EQ(notes->rowCount(), 0);
    // Deleting the issue note frees its product: Made falls from 2 back to 1, and the product can
    // be put in another note.
    EXPECT_EQ(made(1, 1), 1);
    form->receiptsButton()->setChecked(true);
    form->deleteNote();
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Нельзя удалить проведенную накладную"));
    (void)issue;
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, NoteWindowReplacesAndPostsByTheNegativeStockSetting)
{
    postedNote(true, "A", 2);
    postedNote(true, "B", 10);
    const int moveNo = issueNote(1, 5);
    TMoveForm form(*data, moveNo);
    std::vector<std::vector<Shortage>> shownShortages;
    // Collects the lists the window would show, so a shortage does not stop the test at a dialog.
    form.setShortageDialog([&](const std::vector<Shortage>& list) { shownShortages.push_back(list); });
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Расходная накладная №1"));
    QTableWidget* lines = form.linesGrid();
    ASSERT_EQ(lines->rowCount(), 2);
    // The first figure is the invoice number shown to users, 15, and not its key InvNum, which is
    // 1.
    EXPECT_EQ(text(lines, 0, 0), QStringLiteral("15/1/1"));
    EXPECT_EQ(text(lines, 0, 1), QStringLiteral("A"));
    EXPECT_FALSE(lines->item(0, 1)->flags() & Qt::ItemIsEditable); // a product's article
    EXPECT_FALSE(form.postedLabel()->isVisibleTo(&form));
    auto* replacement = qobject_cast<QComboBox*>(lines->cellWidget(0, 3));
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->count(), 2);

    // A shortage with "Отриц. склад" = "Нет": listed, not posted.
    form.postNote();
    ASSERT_EQ(shownShortages.size(), 1u);
    // Two articles are short: A by 5 − 2 = 3, and C by 1, as none was ever received.
    EXPECT_EQ(shownShortages[0].size(), 2u);
    EXPECT_FALSE(readNote(engine(), moveNo).posted);

    // Replaced by B the article A is no longer short; C still is, and "Да" lets it go.
    form.replaceLine(0, "B");
    // Artikl1 is the article that will really leave the stock. Without a replacement it equals the
    // line's own article, as the check after clearReplacement() shows.
    EXPECT_EQ(noteLines(engine(), moveNo)[0].Artikl1, "B");
    // clearReplacement() takes no row and works on the current one, so the cell must be set first.
    form.linesGrid()->setCurrentCell(0, 1);
    form.clearReplacement();
    EXPECT_EQ(noteLines(engine(), moveNo)[0].Artikl1, "A");
    form.replaceLine(0, "B");
    // Changed while the window is already open, so the following postNote() must read the setting
    // afresh rather than keep the value from its creation.
    db::writeSettingText(engine(), db::key::NegativeStock, QStringLiteral("Да"));
    // Posting with a shortage asks twice. The first answer is yes and the second, to the question
    // about the shortage, is no, which must leave the note unposted.
    messages.script({true, false});
    form.postNote();
    EXPECT_EQ(messages.asked.last(), QStringLiteral("Не хватает комплектующих на складе.\nПровести накладную ?"));
    EXPECT_FALSE(readNote(engine(), moveNo).posted);
    messages.script({true, true});
    form.postNote();
    EXPECT_TRUE(readNote(engine(), moveNo).posted);
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Накладная проведена."));
    // The replacement is what gets written off: B goes from 10 to 10 − 5 = 5, while A keeps its 2
    // although the product's specification names A.
    EXPECT_DOUBLE_EQ(balance("B"), 5);
    EXPECT_DOUBLE_EQ(balance("A"), 2);
    EXPECT_EQ(made(1, 1), 3);
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, PostedNoteIsReadOnlyUntilUnposted)
{
    postedNote(true, "A", 10);
    postedNote(true, "C", 10);
    const int moveNo = issueNote(1, 4);
    // The stock of 10 covers both the 4 of A and the 1 of C, so posting succeeds even with the
    // last argument false.
    ASSERT_TRUE(postNote(engine(), moveNo, false).posted);
    TMoveForm form(*data, moveNo);
    form.resize(760, 420);
    EXPECT_FALSE(form.editable());
    EXPECT_TRUE(form.postedLabel()->isVisibleTo(&form));
    EXPECT_FALSE(form.postButton()->isVisibleTo(&form));
    EXPECT_TRUE(form.unpostButton()->isVisibleTo(&form));
    EXPECT_FALSE(form.tabs()->isTabVisible(1));
    // In a posted note the replacement column holds no combo box, so the article written off can't
    // be changed any more.
    EXPECT_FALSE(form.linesGrid()->cellWidget(0, 3));
    if (isLocal())
        save(form, "posted_note.png");
    form.unpostNote();
    EXPECT_FALSE(readNote(engine(), moveNo).posted);
    EXPECT_TRUE(form.editable());
    EXPECT_TRUE(form.tabs()->isTabVisible(1));
    EXPECT_DOUBLE_EQ(balance("A"), 10);
    // Unposting returns the 4 of A to the stock but keeps the product in its note, so Made goes
    // from 3 to 2 and not to 1.
    EXPECT_EQ(made(1, 1), 2);
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, NoteWindowTakesProductsAndHandLines)
{
    product(1, 1, 2);
    spec(1, 1, "A", 1.5);
    product(1, 2, 1);
    spec(1, 2, "C", 1);
    const Note issue = createNote(engine(), false, QStringLiteral("Администратор"));
    TMoveForm form(*data, issue.MoveNo);
    ASSERT_EQ(form.availableGrid()->rowCount(), 2);
    // With true all available products are taken, whatever is selected; removeProducts(false)
    // further down moves only the current row.
    form.addProducts(true);
    EXPECT_EQ(form.availableGrid()->rowCount(), 0);
    EXPECT_EQ(form.inNoteGrid()->rowCount(), 2);
    ASSERT_EQ(form.linesGrid()->rowCount(), 2);
    // The quantity is that of one product times the number ordered: 1,5 × 2 = 3.
    EXPECT_EQ(text(form.linesGrid(), 0, 4), QStringLiteral("3,0000"));
    form.inNoteGrid()->setCurrentCell(1, 0);
    form.removeProducts(false);
    EXPECT_EQ(form.inNoteGrid()->rowCount(), 1);
    // Only the removed product is released; the one still in the note stays at 2.
    EXPECT_EQ(made(1, 2), 1);
    EXPECT_EQ(made(1, 1), 2);

    const Note receipt = createNote(engine(), true, QStringLiteral("Администратор"));
    TMoveForm r(*data, receipt.MoveNo);
    // A receipt note takes no products and has nothing to replace, so the products tab and the
    // replacement button are hidden.
    EXPECT_FALSE(r.tabs()->isTabVisible(1));
    EXPECT_FALSE(r.noReplacementButton()->isVisibleTo(&r));
    r.addLine();
    r.linesGrid()->item(0, 1)->setText("X");
    // The row with the unknown article X still exists at this point, since its quantity cell is
    // used here. Once the quantity is in, the row is refused and dropped from the grid.
    r.linesGrid()->item(0, 4)->setText("2,5");
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Вы неправильно ввели артикул"));
    EXPECT_EQ(r.linesGrid()->rowCount(), 0);
    r.addLine();
    r.linesGrid()->item(0, 1)->setText("A");
    EXPECT_TRUE(noteLines(engine(), receipt.MoveNo).empty()); // waits for the quantity
    r.linesGrid()->item(0, 4)->setText("2,5");
    ASSERT_EQ(noteLines(engine(), receipt.MoveNo).size(), 1u);
    EXPECT_DOUBLE_EQ(noteLines(engine(), receipt.MoveNo)[0].QtyIn, 2.5);
    EXPECT_EQ(text(r.linesGrid(), 0, 2), QStringLiteral("Профиль рамы"));
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, OrderWindowFillsAndFollowsItsState)
{
    engine().exec("INSERT INTO Clients (ClNum, ClDep, ClName, ClTyp) VALUES (7, 1, 'Профиль-Снаб', 1)");
    engine().exec("INSERT INTO GroupPr (GroupNo, GroupName, GroupPost, Zapas) VALUES (1, 'Профили', 7, 30)");
    engine().exec("UPDATE TypeProf SET GroupNo=1, Pack1=6, Pack2=0 WHERE Artikl IN ('A', 'B')");
    const int receipt = postedNote(true, "A", 4);
    // Moves the receipt to the start of the day 20 days ago, which gives the statistics a known
    // period to spread the use over.
    engine().exec("UPDATE MoveWhs SET MovDate=:d WHERE MoveNo=:n",
                  {{"d", db::sqlTimestamp(QDate::currentDate().addDays(-20).startOfDay())}, {"n", receipt}});
    product(1, 1, 2);
    spec(1, 1, "A", 5);

    TZakMForm list(*data);
    EXPECT_EQ(list.grid()->rowCount(), 0);
    list.newOrder();
    ASSERT_TRUE(list.choice());
    // The list window does not create the order itself; it leaves a choice with number 0, meaning
    // a new one, for its caller.
    EXPECT_EQ(list.choice()->number, 0);

    TZakForm form(*data, 1, 0);
    ASSERT_TRUE(form.found());
    EXPECT_EQ(form.startDateEdit()->text(), defaultStartDate(QDate::currentDate()).toString("dd.MM.yyyy"));
    EXPECT_TRUE(form.allSuppliers()->isChecked());
    form.chooseSupplier(7);
    EXPECT_EQ(form.supplierBox()->currentText(), QStringLiteral("Профиль-Снаб"));
    EXPECT_FALSE(form.allSuppliers()->isChecked());
    form.deliveryDaysEdit()->setText("10");
    form.fill();
    QTableWidget* work = form.workGrid();
    // A and B belong to the group supplied by client 7. C has no group, so choosing the supplier
    // leaves it out.
    ASSERT_EQ(work->rowCount(), 2);
    EXPECT_EQ(text(work, 0, 0), QStringLiteral("A"));
    // 10 used over 20 days and some hours of today: about 0,48 a day; 4 − 10 reserved
    // leaves −6; the need for 30 + 10 days is about 0,48 × 40 + 6, ordered in sixes.
    EXPECT_TRUE(text(work, 0, 2).startsWith(QStringLiteral("0,4"))) << text(work, 0, 2).toStdString();
    EXPECT_TRUE(text(work, 0, 2).endsWith(QStringLiteral(" шт.")));
    EXPECT_EQ(text(work, 0, 4), QStringLiteral("30"));
    // Only the start of the figure is compared because the daily use shrinks as the day goes on.
    // Towards midnight it is 10 / 21 = 0,476, and 0,476 × 40 + 6 is still just over 25.
    EXPECT_TRUE(text(work, 0, 5).startsWith(QStringLiteral("25,"))) << text(work, 0, 5).toStdString();
    // A need of 25 and a fraction is rounded up to whole packages of 6: 5 × 6 = 30.
    EXPECT_EQ(text(work, 0, 7), QStringLiteral("30,000"));
    if (isLocal()) {
        form.resize(1000, 420);
        save(form, "component_order.png");
    }

    // 31 February has the right format but is no date, so recalculate() must report it.
    form.startDateEdit()->setText("31.02.2026");
    form.recalculate();
    EXPECT_TRUE(messages.shown.last().startsWith(QStringLiteral("Неверно указана начальная дата статистики")));
    form.startDateEdit()->setText(defaultStartDate(QDate::currentDate()).toString("dd.MM.yyyy"));

    form.setState(order_state::Running);
    EXPECT_FALSE(form.workGrid()->isVisibleTo(&form));
    EXPECT_TRUE(form.readOnlyGrid()->isVisibleTo(&form));
    EXPECT_EQ(text(form.readOnlyGrid(), 0, 3), QStringLiteral("30,000 шт."));
    messages.script({false});
    form.setState(order_state::Preparing);
    EXPECT_EQ(messages.asked.last(), QStringLiteral("Убрать отметку о выполнении?"));
    // Read through the other engine: after a "no" the stored state must still be Running, not just
    // the one on the screen.
    EXPECT_EQ(findOrder(engine(), 1, 1)->Mad, order_state::Running);
    form.setState(order_state::Preparing);
    EXPECT_EQ(findOrder(engine(), 1, 1)->Mad, order_state::Preparing);
    EXPECT_TRUE(form.workGrid()->isVisibleTo(&form));

    int printedOrder = 0;
    // Keeps the order number only if the print request is of type 3. −1 would mean a wrong type,
    // and 0 that printing was never requested.
    form.openPrint = [&](const documents::PrintContext& c) { printedOrder = c.firstType == 3 ? c.WhOrdNo : -1; };
    form.printDocuments();
    EXPECT_EQ(printedOrder, 1);

    // An unknown number does not stop the constructor: the form exists, but found() is false, and
    // the caller has to check it before use.
    TZakForm missing(*data, 1, 99);
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Заказ не найден!"));
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, SimpleStockAndMinimumWindowsEditInPlace)
{
    engine().exec("INSERT INTO ChnInf (ToDep, Typ, InvNo, DepNo, OrdNo) VALUES (2, 9, 31, 1, 0)");
    {
        TSimpleWhsForm stockForm(*data);
        stockForm.addRow();
        stockForm.grid()->item(0, 0)->setText("A");
        stockForm.grid()->item(0, 2)->setText("12,5");
        // A row is stored as soon as it has an article and a quantity, with no separate save.
        EXPECT_DOUBLE_EQ(balance("A"), 12.5);
        stockForm.addRow();
        stockForm.grid()->item(1, 0)->setText("A");
        stockForm.grid()->item(1, 2)->setText("1");
        EXPECT_EQ(messages.shown.last(), QStringLiteral("Строка с таким же артикулом уже есть"));
        EXPECT_EQ(stockForm.grid()->rowCount(), 1);
        // Editing a quantity sets the balance to the new figure: 3, not 12,5 + 3.
        stockForm.grid()->item(0, 2)->setText("3");
        EXPECT_DOUBLE_EQ(balance("A"), 3);
        // Accepting the window also removes the ChnInf row of type 9 inserted at the start, as the
        // count after the block confirms.
        stockForm.accept();
    }
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=31").toInt(), 0);

    TMinWhsForm minimum(*data);
    minimum.addRow();
    minimum.grid()->item(0, 0)->setText("B");
    minimum.grid()->item(0, 2)->setText("0");
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Вы забыли указать количество"));
    minimum.fillAll();
    // fillAll() brings in the three articles A, B and C. The refused zero for B must not leave an
    // extra row behind.
    ASSERT_EQ(minimum.grid()->rowCount(), 3);
    minimum.grid()->item(1, 2)->setText("4");
    EXPECT_EQ(engine().scalar("SELECT MinQty FROM MinWhs WHERE Artikl='B'").toDouble(), 4);
    EXPECT_EQ(text(minimum.grid(), 1, 3), QStringLiteral("шт."));
}

VELARIS_DB_TEST_P(WarehouseWindowsTest, StockWithReservePicture)
{
    if (!isLocal())
        GTEST_SKIP() << "the picture does not depend on the driver";
    for (const char* a : {"D", "E", "F"})
        article(a);
    engine().exec("UPDATE TypeProf SET Name='Створка Кварта 70' WHERE Artikl='B'");
    engine().exec("UPDATE TypeProf SET Name='Импост Кварта 70' WHERE Artikl='C'");
    engine().exec("UPDATE TypeProf SET Name='Стеклопакет 4-16-4', Unit=2 WHERE Artikl='D'");
    engine().exec("UPDATE TypeProf SET Name='Ручка оконная' WHERE Artikl='E'");
    engine().exec("UPDATE TypeProf SET Name='Петля нижняя' WHERE Artikl='F'");
    // The stock grows by 7 from article to article: 40 of A, 47 of B, up to 75 of F.
    for (const char* a : {"A", "B", "C", "D", "E", "F"})
        postedNote(true, a, 40 + 7 * (a[0] - 'A'));
    product(1, 1, 3);
    // With three pieces ordered, the need for A is 3 × 4,25 = 12,75 and for E 3 × 8,25 = 24,75. C
    // and F are not needed, so the picture shows rows with and without a reserve.
    for (const char* a : {"A", "B", "D", "E"})
        spec(1, 1, a, 4.25 + (a[0] - 'A'));
    // Passed to the form and therefore declared before it, so that it is destroyed after the form.
    NoteWindows notes(*data, {});
    TWhsForm form(*data, notes);
    form.tabs()->setCurrentIndex(2);
    form.resize(720, 360);
    EXPECT_EQ(form.freeGrid()->rowCount(), 6);
    save(form, "stock_with_reserve.png");
}

INSTANTIATE_DB_SUITE(WarehouseWindowsTest);
