// The editor inside the main window: "Нов.изделие" opens it, the editor toolbar and
// the "&Редактор" menu act on it and show its undo state and zoom; the help buttons
// of its dialogs open the main window's help.
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <gtest/gtest.h>

#include "app/main_form.h"
#include "db/engine.h"
#include "platform/registry.h"
#include "construction/ui/editor_fixture.h"
#include "platform/help.h"

using namespace velaris;
using namespace velaris::test;

namespace {

using MainWindowEditorTest = EditorTest;

TEST_P(MainWindowEditorTest, ToolbarAndMenuActOnTheActiveEditor)
{
    ASSERT_TRUE(data.loadRights());
    app::TMainForm form(data);
    form.updateCommands();
    form.resize(1100, 850);
    form.show();
    answerNewProduct();
    form.findAction(QStringLiteral("Нов.изделие"))->trigger();
    ASSERT_EQ(form.mdiArea()->subWindowList().size(), 1);
    auto* f = qobject_cast<ui::TOrderForm*>(form.mdiArea()->subWindowList().front()->widget());
    ASSERT_NE(f, nullptr);
    form.mdiArea()->setActiveSubWindow(form.mdiArea()->subWindowList().front());
    form.updateWindowCommands();
    EXPECT_FALSE(form.editorToolBar()->isHidden());
    EXPECT_EQ(form.zoomBox()->currentText(), QStringLiteral("100%"));
    QAction* undo = form.findAction(QStringLiteral("Отмена действия"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "the new frame itself is no undo step";

    paint(f);
    clickAt(f, 650, 700);
    script.on(QStringLiteral("Делим контур"), acceptDialog);
    form.findAction(QStringLiteral("Разделить по вертикали"))->trigger();
    EXPECT_EQ(count(f, etImpost), 1);
    EXPECT_TRUE(undo->isEnabled());

    form.findAction(QStringLiteral("Отмена"))->trigger();
    EXPECT_EQ(count(f, etImpost), 0);
    EXPECT_FALSE(undo->isEnabled());

    form.zoomBox()->setEditText(QStringLiteral("200"));
    form.applyZoomText();
    EXPECT_EQ(f->zoom(), 200);

    f->Editor().Modified = false;
    form.mdiArea()->subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.updateWindowCommands();
    EXPECT_TRUE(form.editorToolBar()->isHidden());
}

TEST_P(MainWindowEditorTest, TheDatabaseCheckWaitsForClosedDocumentsAndTheEditorKeepsWorking)
{
    ASSERT_TRUE(data.loadRights());
    app::TMainForm form(data);
    form.updateCommands();
    form.show();
    answerNewProduct();
    form.findAction(QStringLiteral("Нов.изделие"))->trigger();
    ASSERT_EQ(form.mdiArea()->subWindowList().size(), 1);
    auto* f = qobject_cast<ui::TOrderForm*>(form.mdiArea()->subWindowList().front()->widget());
    ASSERT_NE(f, nullptr);
    const db::Engine* before = &data.engine();
    // The check connects anew from the settings: they name this test's database.
    Registry& r = data.registry();
    r.writeText(Hive::Machine, QLatin1String(reg::DriverName), isLocal() ? QStringLiteral("STANDARD") : QStringLiteral("INTRBASE"));
    r.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), target().path);
    r.writeText(Hive::User, QLatin1String(reg::UserName), target().user);
    r.writeText(Hive::User, QLatin1String(reg::Employer), data.employee);

    form.findAction(QStringLiteral("&Проверка базы данных"))->trigger();
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Перед проверкой базы данных Вы должны закрыть все документы")));
    EXPECT_EQ(&data.engine(), before) << "the editor's connection stays the program's";

    // The editor still reads the catalogue: the element properties of a frame bar.
    paint(f);
    clickAt(f, 650, 20);
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    script.on(QStringLiteral("Свойства элемента"), acceptDialog);
    form.findAction(QStringLiteral("Свойства элемента"))->trigger();
    EXPECT_TRUE(script.seen.contains(QStringLiteral("Свойства элемента")));

    // With every document closed the check runs.
    f->Editor().Modified = false;
    ASSERT_TRUE(form.closeChildWindows());
    messages.shown.clear();
    form.findAction(QStringLiteral("&Проверка базы данных"))->trigger();
    EXPECT_FALSE(messages.shown.contains(QStringLiteral("Перед проверкой базы данных Вы должны закрыть все документы")));
    EXPECT_TRUE(data.isConnected());
    // It ends by saying what it checked.
    ASSERT_EQ(messages.shown.filter(QStringLiteral("Проверено таблиц")).size(), 1) << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(messages.shown.filter(QStringLiteral("Проверено таблиц")).front().contains(QStringLiteral("Все таблицы в порядке")));
}

TEST_P(MainWindowEditorTest, DialogHelpOpensTheMainWindowsHelpContents)
{
    QTemporaryDir help;
    QFile index(help.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><body>Velaris</body></html>");
    index.close();
    qputenv("VELARIS_HELP_DIR", help.path().toUtf8());
    // The page goes to this browser instead of the desktop's.
    QTextBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    {
        app::TMainForm form(data);
        EXPECT_TRUE(openHelpContents());
        EXPECT_EQ(browser.source().toLocalFile(), help.filePath(QStringLiteral("index.html")));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qunsetenv("VELARIS_HELP_DIR");
    EXPECT_FALSE(openHelpContents()) << "a closed main window leaves no help behind";
}

INSTANTIATE_DB_SUITE(MainWindowEditorTest);

} // namespace
