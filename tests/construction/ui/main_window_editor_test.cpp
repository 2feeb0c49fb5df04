// The editor inside the main window: "Нов.изделие" opens it, the editor toolbar and
// the "&Редактор" menu act on it and show its undo state and zoom; the help buttons
// of its dialogs open the main window's help.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/help.h"
#include "app/help_window.h"
#include "app/main_form.h"
#include "db/engine.h"
#include "platform/registry.h"
#include "construction/ui/editor_fixture.h"
#include "platform/help.h"

using namespace velaris;
using namespace velaris::test;

namespace {

// Drives a main window over the fixture's data module and checks that its actions, toolbar, zoom
// box, window menu and help act on the editor inside its own MDI area. Each test builds the form
// as a local, so the form is gone before the fixture disconnects the data. Dialogs are still
// answered by the fixture's script, because its driver is set for the process and not for one
// area. The fixture's TearDown looks at its own area alone, so a test that opens an editor here
// clears Modified itself.
class MainWindowEditorTest : public EditorTest {
protected:
    // The main window of an employee with every right, shown at a size of its own.
    void showMainWindow(app::TMainForm& form)
    {
        // A failed assertion leaves this helper and not the calling test, which then goes on with
        // a form that was not shown.
        ASSERT_TRUE(data.loadRights());
        form.updateCommands();
        form.resize(1100, 850);
        form.show();
        QCoreApplication::processEvents(); // the layout settles first, as on a desktop
    }
    // "Нов.изделие" with the usual answers: the editor of the one child window.
    ui::TOrderForm* newProductIn(app::TMainForm& form)
    {
        // The answers are queued first, because both dialogs run inside trigger() and a dialog
        // without a handler is cancelled.
        answerNewProduct();
        form.findAction(QStringLiteral("Нов.изделие"))->trigger();
        const QList<QMdiSubWindow*> subs = form.mdiArea()->subWindowList();
        // Null when the area holds no window, more than one, or a window that is no order form;
        // the callers assert on it.
        return subs.size() == 1 ? qobject_cast<ui::TOrderForm*>(subs.front()->widget()) : nullptr;
    }
};

TEST_P(MainWindowEditorTest, ToolbarAndMenuActOnTheActiveEditor)
{
    app::TMainForm form(data);
    showMainWindow(form);
    ui::TOrderForm* f = newProductIn(form);
    ASSERT_NE(f, nullptr);
    // Activation and the command update are asked for directly, so the toolbar and zoom checks do
    // not depend on focus events from the desktop.
    form.mdiArea()->setActiveSubWindow(form.mdiArea()->subWindowList().front());
    form.updateWindowCommands();
    EXPECT_FALSE(form.editorToolBar()->isHidden());
    EXPECT_EQ(form.zoomBox()->currentText(), QStringLiteral("100%"));
    QAction* undo = form.findAction(QStringLiteral("Отмена действия"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "the new frame itself is no undo step";

    // Unlike newProduct, newProductIn does not paint. Without this the click below would be
    // converted with a view not yet fitted to the canvas.
    paint(f);
    // The default frame is 1300 × 1400, so this point is its centre and hits the single fill.
    clickAt(f, 650, 700);
    script.on(QStringLiteral("Делим контур"), acceptDialog);
    form.findAction(QStringLiteral("Разделить по вертикали"))->trigger();
    EXPECT_EQ(count(f, etImpost), 1);
    EXPECT_TRUE(undo->isEnabled());

    // The division was the only step, so one undo takes the mullion away and leaves nothing more
    // to undo.
    form.findAction(QStringLiteral("Отмена"))->trigger();
    EXPECT_EQ(count(f, etImpost), 0);
    EXPECT_FALSE(undo->isEnabled());

    // The text goes in without the percent sign that the box itself shows, and setEditText alone
    // does not apply it.
    form.zoomBox()->setEditText(QStringLiteral("200"));
    form.applyZoomText();
    EXPECT_EQ(f->zoom(), 200);

    // With the flag set, closing would ask for confirmation; the script has no answer for that, so
    // the close would be cancelled.
    f->Editor().Modified = false;
    form.mdiArea()->subWindowList().front()->close();
    // The closed window is destroyed by a deferred delete. Delivering it here means the update
    // below finds no editor and hides the toolbar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.updateWindowCommands();
    EXPECT_TRUE(form.editorToolBar()->isHidden());
}

TEST_P(MainWindowEditorTest, TheDatabaseCheckWaitsForClosedDocumentsAndTheEditorKeepsWorking)
{
    app::TMainForm form(data);
    showMainWindow(form);
    ui::TOrderForm* f = newProductIn(form);
    ASSERT_NE(f, nullptr);
    // The address identifies the engine object, so comparing it after the refused check shows that
    // the connection was not replaced.
    const db::Engine* before = &data.engine();
    // The check connects anew from the settings: they name this test's database.
    Registry& r = data.registry();
    r.writeText(Hive::Machine, QLatin1String(reg::DriverName),
                isLocal() ? QStringLiteral("STANDARD") : QStringLiteral("INTRBASE"));
    r.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), target().path);
    r.writeText(Hive::User, QLatin1String(reg::UserName), target().user);
    r.writeText(Hive::User, QLatin1String(reg::Employer), data.employee);

    form.findAction(QStringLiteral("&Проверка базы данных"))->trigger();
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Перед проверкой базы данных Вы должны закрыть все документы")));
    EXPECT_EQ(&data.engine(), before) << "the editor's connection stays the program's";

    // The editor still reads the catalogue: the element properties of a frame bar.
    paint(f);
    // Model y grows upwards, so 20 of 1400 lies in the bottom frame bar.
    clickAt(f, 650, 20);
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    script.on(QStringLiteral("Свойства элемента"), acceptDialog);
    form.findAction(QStringLiteral("Свойства элемента"))->trigger();
    EXPECT_TRUE(script.seen.contains(QStringLiteral("Свойства элемента")));

    // With every document closed the check runs.
    f->Editor().Modified = false;
    ASSERT_TRUE(form.closeChildWindows());
    // The refusal from the first attempt is still in the list and would make the check below fail.
    messages.shown.clear();
    form.findAction(QStringLiteral("&Проверка базы данных"))->trigger();
    EXPECT_FALSE(
        messages.shown.contains(QStringLiteral("Перед проверкой базы данных Вы должны закрыть все документы")));
    // TearDown depends on this too: without a connection it skips closing the windows and
    // disconnecting.
    EXPECT_TRUE(data.isConnected());
    // It ends by saying what it checked.
    ASSERT_EQ(messages.shown.filter(QStringLiteral("Проверено таблиц")).size(), 1)
        << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(messages.shown.filter(QStringLiteral("Проверено таблиц"))
                    .front()
                    .contains(QStringLiteral("Все таблицы в порядке")));
}

TEST_P(MainWindowEditorTest, ANewEditorFillsTheWorkAreaAndTheWindowMenuRestoresIt)
{
    app::TMainForm form(data);
    showMainWindow(form);
    // The place an earlier editor was closed at, as small as the old child windows.
    db::WindowLayout tiny;
    // Saved before the editor opens, so a window that took over the stored size would come out at
    // 120 × 95 and fail the checks below.
    tiny.width = 120;
    tiny.height = 95;
    data.saveLayout(QStringLiteral("OrderForm"), tiny);
    ui::TOrderForm* f = newProductIn(form);
    ASSERT_NE(f, nullptr);
    QMdiSubWindow* sub = form.mdiArea()->subWindowList().front();
    // The sub window gets its final size through posted events, so measuring comes after them.
    QCoreApplication::processEvents();
    const QSize area = form.mdiArea()->viewport()->size();
    EXPECT_GE(sub->width(), area.width() - 2) << sub->width() << " of " << area.width();
    EXPECT_GE(sub->height(), area.height() - 2) << sub->height() << " of " << area.height();
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Новое ОКНО"));
    // Pictures are written only when the variable names a directory; an ordinary run skips this.
    if (const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        paint(f);
        form.grab().save(QDir(dir).filePath(QStringLiteral("editor_first_open.png")));
    }

    // Minimised, then chosen in "&Окна": it comes back at its size.
    sub->showMinimized();
    QMenu* windows = form.findMenu(QStringLiteral("&Окна"));
    ASSERT_NE(windows, nullptr);
    // Emitting the signal stands in for opening the menu, without a popup on screen.
    emit windows->aboutToShow();
    QAction* entry = nullptr;
    // The entry is matched by its ending, so anything placed before the window title does not
    // matter.
    for (QAction* a : windows->actions())
        if (a->text().endsWith(QStringLiteral("Новое ОКНО")))
            entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_GE(sub->width(), area.width() - 2);

    // Stored in a new invoice, the product's window says its number.
    script.on(QStringLiteral("Сохранение изделия"), [](QDialog& d) { return clickButton(d, "NewInvoiceButton"); });
    // Storing comes first and the calculation dialog second. The accept after the Run click ends
    // the dialog whatever the click did to it.
    script.on(QStringLiteral("Расчет изделий"), [](QDialog& d) {
        clickButton(d, "RunButton");
        d.accept();
        return d.result();
    });
    form.findAction(QStringLiteral("Расчет изделия"))->trigger();
    ASSERT_GT(f->OrdNo, 0) << messages.shown.join('\n').toStdString();
    EXPECT_EQ(
        sub->windowTitle().toStdString(),
        QStringLiteral("Изделие №%1 по счету №%2 отдел №%3").arg(f->OrdNo).arg(f->InvNo).arg(f->DepNo).toStdString());
    f->Editor().Modified = false;
}

TEST_P(MainWindowEditorTest, DialogHelpOpensTheMainWindowsHelpContents)
{
    QTemporaryDir help;
    QFile index(help.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><body><h1>Velaris</h1></body></html>");
    index.close();
    // Set before the form is built, and removed at the end because the environment is shared by
    // the whole process.
    qputenv("VELARIS_HELP_DIR", help.path().toUtf8());
    {
        // The inner block ends the form's life, so the last two checks see the state after the
        // main window is gone.
        app::TMainForm form(data);
        EXPECT_TRUE(openHelpContents());
        ASSERT_NE(app::helpWindow(), nullptr);
        EXPECT_TRUE(app::helpWindow()->isVisible());
        EXPECT_EQ(app::helpWindow()->browser()->source().toLocalFile(), help.filePath(QStringLiteral("index.html")));
    }
    qunsetenv("VELARIS_HELP_DIR");
    EXPECT_EQ(app::helpWindow(), nullptr) << "the help window goes with the main window";
    EXPECT_FALSE(openHelpContents()) << "a closed main window leaves no help behind";
}

TEST_P(MainWindowEditorTest, F1ShowsTheHelpWindowWithItsContentsAndHistory)
{
    qputenv("VELARIS_HELP_DIR", QByteArray(VELARIS_SOURCE_DIR) + "/share/help");
    app::TMainForm form(data);
    form.show();
    QAction* f1 = nullptr;
    // The action is found by its shortcut and then triggered directly, so no keyboard focus is
    // needed.
    for (QAction* a : form.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::Key_F1))
            f1 = a;
    ASSERT_NE(f1, nullptr);
    f1->trigger();
    app::THelpWindow* w = app::helpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Запуск и вход")));
    EXPECT_FALSE(w->backAction()->isEnabled());

    // The contents: the pages, and the index's sections beneath it.
    QTreeWidget* contents = w->contents();
    ASSERT_GE(contents->topLevelItemCount(), 3);
    QTreeWidgetItem* first = contents->topLevelItem(0);
    // The user role of a contents item holds the file name of its page, which is also how the
    // search page is found below.
    EXPECT_EQ(first->data(0, Qt::UserRole).toString(), QStringLiteral("index.html"));
    ASSERT_GT(first->childCount(), 0);
    QTreeWidgetItem* search = nullptr;
    for (int i = 0; i < contents->topLevelItemCount(); ++i)
        if (contents->topLevelItem(i)->data(0, Qt::UserRole).toString() == QStringLiteral("search.html"))
            search = contents->topLevelItem(i);
    ASSERT_NE(search, nullptr);
    // The signal replaces a mouse click on the item. The page it opens becomes the second in the
    // history, which enables Back.
    emit contents->itemClicked(search, 0);
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Поиск по помощи")));
    EXPECT_TRUE(w->backAction()->isEnabled());

    w->backAction()->trigger();
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Запуск и вход")));
    EXPECT_TRUE(w->forwardAction()->isEnabled());
    w->forwardAction()->trigger();
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Поиск по помощи")));

    if (const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // The history stands on the search page here, so one step back puts the start page into
        // the picture.
        w->backAction()->trigger();
        w->grab().save(QDir(dir).filePath(QStringLiteral("help_window.png")));
    }
    qunsetenv("VELARIS_HELP_DIR");
}

INSTANTIATE_DB_SUITE(MainWindowEditorTest);

} // namespace
