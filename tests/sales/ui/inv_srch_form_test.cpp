// The invoice list window under the offscreen platform on both drivers: at most one
// list, the tabs over a seeded set, a typed mark stored through the grid, deletion
// with its question, and the search tab's hostile template. With
// VELARIS_SCREENSHOT_DIR set the tabs are written there (docs/screenshots).
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "sales/sales_fixture.h"
#include "sales/ui/inv_srch_form.h"

using namespace velaris;
using namespace velaris::test;
using velaris::ui::TInvSrchForm;

namespace {

// Seeds four invoices of one client, then works the list window through its grids, check box and
// search fields, comparing what the grids show with what the tables hold. The steps of the first
// test build on each other: invoice 2 is deleted on the first tab, invoice 3 is archived on the
// second, and the search on the third counts what is left, so reordering them changes the expected
// numbers. The second test closes the window and opens a new one in the same area to compare
// widths and geometry.
class InvSrchFormTest : public SalesTest {
protected:
    void seed()
    {
        prepare();
        data.department = 1;
        engine().insertRow(QStringLiteral("Clients"), {{QStringLiteral("ClNum"), 1},
                                                       {QStringLiteral("ClDep"), 1},
                                                       {QStringLiteral("ClName"), QStringLiteral("ООО Рассвет")}});
        // InvN decides the tab: 0 puts an invoice on the temporary list, another number on the
        // permanent one. The invoice number is also the day in December, so it has to stay within
        // 1 to 31.
        const auto invoice = [&](int inv, int invN, int termPaym) {
            engine().insertRow(QStringLiteral("Invoices"),
                               {{QStringLiteral("InvNum"), inv},
                                {QStringLiteral("Department"), 1},
                                {QStringLiteral("InvN"), invN},
                                {QStringLiteral("ClNum"), 1},
                                {QStringLiteral("InvDate"), QDateTime(QDate(2026, 12, inv), QTime(9, 0))},
                                {QStringLiteral("TermPaym"), termPaym},
                                {QStringLiteral("Amount"), 1000},
                                {QStringLiteral("Ratio"), 1},
                                {QStringLiteral("Paid"), 0},
                                {QStringLiteral("InvState"), 0},
                                {QStringLiteral("Arch"), 0},
                                {QStringLiteral("Sp"), 0}});
        };
        invoice(1, 0, 0);
        invoice(2, 0, 2);
        invoice(3, 1, 1);
        invoice(4, 2, 0);
        engine().insertRow(QStringLiteral("DopWork"), {{QStringLiteral("InvNo"), 3},
                                                       {QStringLiteral("DepNo"), 1},
                                                       {QStringLiteral("NameWork"), QStringLiteral("Монтаж")}});
        // A payment of 250 against the 1000 of invoice 3, both at ratio 1, gives the 25 expected
        // in column 7 of the permanent list.
        engine().insertRow(QStringLiteral("Paymnt"),
                           {{QStringLiteral("InvNo"), 3},
                            {QStringLiteral("DepNo"), 1},
                            {QStringLiteral("PDate"), QDateTime(QDate(2026, 12, 5), QTime(9, 0))},
                            {QStringLiteral("Amnt"), 250},
                            {QStringLiteral("Ratio"), 1},
                            {QStringLiteral("Curency"), 1}});
    }
    void screenshot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        // Without the variable, or in a run where isLocal() is false, nothing is written and the
        // test goes on.
        if (dir.isEmpty() || !isLocal())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().toImage().save(dir + QLatin1Char('/') + name));
    }
    // Reads one column from top to bottom, so a comparison covers row count, order and text at
    // once. Each cell of the column must have an item, because item() returns null for an empty
    // cell and the result is used directly.
    QStringList column(QTableWidget* grid, int col)
    {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << grid->item(r, col)->text();
        return texts;
    }
};

VELARIS_DB_TEST_P(InvSrchFormTest, TabsEditsDeletionAndSearch)
{
    seed();
    QMdiArea area;
    area.resize(1020, 520);
    area.show();
    TInvSrchForm* list = TInvSrchForm::ShowList(&area, data);
    ASSERT_NE(list, nullptr);
    // A second call with the same area returns the window already open instead of adding another.
    EXPECT_EQ(TInvSrchForm::ShowList(&area, data), list);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Счета"));
    EXPECT_EQ(list->Tabs()->tabText(0), QStringLiteral("Временные счета"));

    QTableWidget* temporary = list->Grid(0);
    EXPECT_EQ(column(temporary, 0), (QStringList{QStringLiteral("Вр. 1"), QStringLiteral("Вр. 2")}));
    EXPECT_EQ(column(temporary, 4), (QStringList{QStringLiteral("Расчет"), QStringLiteral("Замер")}));
    EXPECT_EQ(temporary->item(0, 3)->text(), QStringLiteral("ООО Рассвет"));
    screenshot(area, QStringLiteral("invoice_list_temporary.png"));

    // "Тип" typed in the grid is stored; a text of no kind changes nothing.
    temporary->item(0, 4)->setText(QStringLiteral("Без.нал."));
    // Pending events are run after each edit, so that anything the edit has queued is finished
    // before the table is read.
    QCoreApplication::processEvents();
    temporary->item(1, 4)->setText(QStringLiteral("чепуха"));
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT TermPaym FROM Invoices WHERE InvNum=1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT TermPaym FROM Invoices WHERE InvNum=2")), 2);
    // The refused text is also gone from the cell: invoice 2 still has TermPaym 2, shown again as
    // its old word.
    EXPECT_EQ(list->Grid(0)->item(1, 4)->text(), QStringLiteral("Замер"));

    // Deleting asks first; No keeps the invoice.
    temporary->setCurrentCell(1, 0);
    // The answers are used in order: the first DeleteCurrent gets No and leaves invoice 2, the
    // second gets Yes and removes it. Each call works on the current row, which is why the row is
    // set again before the second one.
    messages.script({false, true});
    list->DeleteCurrent();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=2")), 1);
    temporary->setCurrentCell(1, 0);
    list->DeleteCurrent();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=2")), 0);
    EXPECT_TRUE(messages.asked.contains(QStringLiteral("Удалить этот счет?")));

    list->Tabs()->setCurrentIndex(1);
    QTableWidget* permanent = list->Grid(1);
    ASSERT_EQ(permanent->rowCount(), 2);
    // Permanent invoices show InvN, not InvNum: invoices 3 and 4 appear as 1 and 2. Row 0 is
    // therefore invoice 3, the one with the work and the payment.
    EXPECT_EQ(column(permanent, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(permanent->item(0, 6)->text(), QStringLiteral("Монтаж"));
    EXPECT_EQ(permanent->item(0, 7)->text(), QStringLiteral("25"));
    EXPECT_EQ(permanent->item(0, 8)->text(), QStringLiteral("Б/н."));
    screenshot(area, QStringLiteral("invoice_list_permanent.png"));
    permanent->item(0, 10)->setText(QStringLiteral("+")); // "Архив"
    QCoreApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT Arch FROM Invoices WHERE InvNum=3")), 1);
    EXPECT_EQ(list->Grid(1)->rowCount(), 1); // hidden until archived ones are shown
    // Checking the box is enough to bring invoice 3 back; no separate refresh is called.
    list->findChild<QCheckBox*>(QStringLiteral("showArchived"))->setChecked(true);
    EXPECT_EQ(list->Grid(1)->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);

    list->Tabs()->setCurrentIndex(2);
    auto* client = list->findChild<QLineEdit*>(QStringLiteral("client"));
    // With the department field empty, the client text is the condition this search is about.
    list->findChild<QLineEdit*>(QStringLiteral("department"))->clear();
    client->setText(QStringLiteral("ООО"));
    list->Search();
    // Four invoices were seeded and invoice 2 was deleted, so 1, 3 and 4 remain, the archived one
    // included.
    EXPECT_EQ(list->Grid(2)->rowCount(), 3);
    screenshot(area, QStringLiteral("invoice_list_search.png"));
    // The quote and the condition must be matched as plain characters of a client name. Pasted
    // into the statement, they would close the literal and make the condition true for every row;
    // no client has such a name, so the list must be empty.
    client->setText(QStringLiteral("' OR 1=1 --"));
    list->Search();
    EXPECT_EQ(list->Grid(2)->rowCount(), 0);
}

// The column widths and the place of the list come back in the next session.
VELARIS_DB_TEST_P(InvSrchFormTest, TheColumnLayoutIsKeptBetweenSessions)
{
    seed();
    QMdiArea area;
    area.resize(1020, 520);
    area.show();
    TInvSrchForm* list = TInvSrchForm::ShowList(&area, data);
    list->Grid(1)->setColumnWidth(3, 222); // "Клиент" of the permanent list
    list->Grid(2)->setColumnWidth(0, 61);
    // The parent of the list is its subwindow, so this geometry is relative to the area. It fits
    // inside 1020 by 520.
    list->parentWidget()->setGeometry(10, 20, 800, 400);
    area.closeAllSubWindows();
    QCoreApplication::processEvents();
    // The old window has to be out of the area first; otherwise ShowList would hand back the open
    // one and the widths would prove nothing about storing them.
    ASSERT_TRUE(area.subWindowList().isEmpty());

    TInvSrchForm* again = TInvSrchForm::ShowList(&area, data);
    ASSERT_NE(again, list);
    EXPECT_EQ(again->Grid(1)->columnWidth(3), 222);
    EXPECT_EQ(again->Grid(2)->columnWidth(0), 61);
    EXPECT_EQ(again->parentWidget()->geometry(), QRect(10, 20, 800, 400));
}

} // namespace

INSTANTIATE_DB_SUITE(InvSrchFormTest);
