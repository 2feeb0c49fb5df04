// The main window under the offscreen platform: the rights rules on its menus and
// toolbar, the editor commands routed to the active editor, the zoom box, the
// change of employee and the orderly end.
#include "app/main_form.h"
#include "sales/ui/inv_srch_form.h"

#include "db/main_data.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace velaris;
using namespace velaris::app;

namespace {

const QString NotYet = QStringLiteral("Функция пока недоступна");

// A construction editor as the main window sees it.
class FakeEditor : public QWidget, public EditorCommands {
public:
    // Keeps the commands in the order they arrive, so tests can check both which ones came through
    // and how many.
    void runCommand(EditorCommand c) override { commands.push_back(c); }
    bool canUndo() const override { return undo; }
    bool dimensionLines() const override { return lines; }
    void setDimensionLines(bool on) override { lines = on; }
    bool sashMotion() const override { return sash; }
    void setSashMotion(bool on) override { sash = on; }
    int zoom() const override { return zoomValue; }
    void setZoom(int z) override { zoomValue = z; }
    // The window hands in its callback here. The fake stores it and never calls it itself; a test
    // calls it to play an editor whose state has changed.
    void setCommandsListener(std::function<void()> l) override { listener = std::move(l); }

    std::vector<EditorCommand> commands;
    bool undo = false;
    // Starts opposite to sash, so a window that mixed up the two check marks would be caught.
    bool lines = true;
    bool sash = false;
    // Not 100, the value the zoom rule falls back to, so a box showing 150% must have read it from
    // the editor.
    int zoomValue = 150;
    std::function<void()> listener;
};

// A child window that keeps unsaved changes: it refuses to close until allowed.
class StubbornWindow : public QWidget {
public:
    bool mayClose = false;

protected:
    // An ignored close event makes QWidget::close() return false and leaves the window open, which
    // is the refusal the main window has to respect.
    void closeEvent(QCloseEvent* e) override { mayClose ? e->accept() : e->ignore(); }
};

class MainFormTest : public ::testing::Test {
protected:
    // The members are declared in the order messages, data, form, because data is constructed with
    // messages and form with data. No database is connected, so these tests work on values held in
    // memory.
    MainFormTest() : data(messages), form(data)
    {
        // Replaces the real dialog, which would block a test. It counts the calls and returns
        // logOnAnswer; false means that the user ended the dialog.
        form.setLogOnDialog([this] {
            ++logOns;
            return logOnAnswer;
        });
    }

    // An installation is central when its department equals centralDepartment: 1 and 1 here, 2 and
    // 1 otherwise. These are plain fields, so updateCommands() has to follow a change of them to
    // bring menus and toolbar in line.
    void setInstallation(db::Rights rights, bool central)
    {
        data.rights = rights;
        data.department = central ? 1 : 2;
        data.centralDepartment = 1;
        form.updateCommands();
    }

    // Captions are looked up with their ampersands, which matter: "&Склад" and "Скл&ад" are two
    // different commands. A caption that is not found adds a failure naming it, but does not stop
    // the test, and null is returned.
    QAction* action(const char* caption)
    {
        QAction* a = form.findAction(QString::fromUtf8(caption));
        EXPECT_NE(a, nullptr) << caption;
        return a;
    }

    // Activates the new window and then calls updateWindowCommands() by hand, so the commands are
    // up to date without waiting for an activation event. The returned pointer is valid while its
    // window is open.
    FakeEditor* openEditor()
    {
        auto* editor = new FakeEditor;
        QMdiSubWindow* sub = form.addChildWindow(editor);
        form.mdiArea()->setActiveSubWindow(sub);
        form.updateWindowCommands();
        return editor;
    }

    RecordingMessages messages;
    db::TMainData data;
    TMainForm form;
    int logOns = 0;
    bool logOnAnswer = true;
};

// The captions are the keys by which the other tests find their commands, so a changed letter or
// ampersand shows up here by name.
TEST_F(MainFormTest, EveryCommandIsThereWithItsCaption)
{
    for (const char* title :
         {"&Документы", "С&правочники", "О&бмен данными", "&Настройки", "&Редактор", "&Окна", "По&мощь"})
        EXPECT_NE(form.findMenu(QString::fromUtf8(title)), nullptr) << title;
    for (const char* caption : {"&Счета",
                                "С&татистика",
                                "&Заказ комплектующих",
                                "Общие &документы",
                                "З&адание для станков",
                                "А&рхив",
                                "Войти под другим &именем",
                                "&Выключить программу",
                                "&Склад",
                                "&Комплектующие",
                                "&Соединения",
                                "&Вставки",
                                "&Фурнитура",
                                "&Цветовые группы",
                                "Системы &профилей",
                                "&Типовые схемы",
                                "Типовые д&окументы",
                                "К&лиенты",
                                "Скл&ад",
                                "&Бланки",
                                "Цвета",
                                "Вал&юта",
                                "&Минимальное кол-во на складе",
                                "&Ценовые группы",
                                "&Норма отходов",
                                "&Заменяемые комплектующие",
                                "Конфиг-я обмена",
                                "&Добавить типовую схему",
                                "П&ечать отчетов по настройке",
                                "Заполнение соединенй",
                                "&Отделы (дискета)",
                                "Отделы (&электронная почта)",
                                "&1С Бухгалтерия",
                                "&Fineco Бухгалтерия",
                                "&Сотрудники",
                                "С&истемные данные",
                                "&Проверка базы данных",
                                "&Создание резервной копии",
                                "Восстановление данных из резервной копии",
                                "&Каскад",
                                "Упорядочить &окна",
                                "Упорядочить &значки",
                                "&Свернуть окна",
                                "Помощь",
                                "&Поиск",
                                "&Как использовать подсказку",
                                "&О пограмме",
                                "Счета",
                                "Нов.изделие",
                                "Печать",
                                "Расчет изделия",
                                "Движение створок",
                                "Размерные линии",
                                "Отмена действия",
                                "Отмена",
                                "Удалить",
                                "Разделить по вертикали",
                                "Разделить по горизонтали",
                                "Удалить разделение",
                                "Удалить элемент",
                                "Свойства элемента",
                                "Свойства соединения",
                                "Арматура/втавка",
                                "Фурнитура",
                                "Разделить профиль на два",
                                "Соединить два профиля в один",
                                "Уравнять проемы геометрически",
                                "Уравнять проемы по световому потоку",
                                "Москитные сетки",
                                "Раскладка в стеклопакет"})
        action(caption);
    EXPECT_EQ(action("Отмена")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(action("Удалить")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(action("Помощь")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("Заполнение соединенй")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Веларис 2.1"));
}

TEST_F(MainFormTest, WithoutTheInvoicesRightInvoiceCommandsAreDisabledAndTheirHandlersRefuse)
{
    db::Rights rights;
    rights.invoices = false;
    setInstallation(rights, true);
    for (const char* caption : {"Счета", "Нов.изделие", "&Счета"})
        EXPECT_FALSE(action(caption)->isEnabled()) << caption;
    EXPECT_FALSE(form.mainToolBar()->widgetForAction(action("Счета"))->isEnabled());

    // Even when reached some other way, the handler checks the right again.
    for (const char* caption : {"Счета", "Нов.изделие", "&Счета"}) {
        // QAction::trigger() does nothing while the action is disabled, so it is enabled by force
        // to reach the handler.
        action(caption)->setEnabled(true);
        action(caption)->trigger();
    }
    EXPECT_TRUE(messages.shown.isEmpty());

    rights.invoices = true;
    setInstallation(rights, true);
    EXPECT_TRUE(action("Счета")->isEnabled());
    EXPECT_TRUE(action("Нов.изделие")->isEnabled());
    // "Счета" opens the invoice list, a second time brings the same one to the front.
    action("Счета")->trigger();
    // The toolbar command and the menu command lead to the same list, so the second call must find
    // the open window instead of making another.
    action("&Счета")->trigger();
    EXPECT_EQ(form.findChildren<ui::TInvSrchForm*>().size(), 1);
}

// Three installations are tried on one window: an administrator outside the central department,
// the same one inside it, and a central installation without that right.
TEST_F(MainFormTest, ReferenceMenuNeedsAnAdministratorOnTheCentralInstallation)
{
    QMenu* references = form.findMenu(QStringLiteral("С&правочники"));
    QMenu* settings = form.findMenu(QStringLiteral("&Настройки"));
    db::Rights admin;
    admin.administrator = true;

    setInstallation(admin, false);
    // A menu's own action carries its entry in the menu bar, so its state is that of the whole
    // menu; the commands inside are checked separately.
    EXPECT_FALSE(references->menuAction()->isVisible());
    EXPECT_FALSE(references->menuAction()->isEnabled());
    EXPECT_FALSE(action("&Комплектующие")->isEnabled());
    EXPECT_TRUE(settings->menuAction()->isVisible());
    // The settings menu stays open to an administrator in either place, but this exchange needs
    // the central installation.
    EXPECT_FALSE(action("&1С Бухгалтерия")->isEnabled());
    // The shortcut of a hidden reference command does nothing either.
    action("Заполнение соединенй")->setEnabled(true);
    action("Заполнение соединенй")->trigger();
    EXPECT_TRUE(messages.shown.isEmpty());

    setInstallation(admin, true);
    EXPECT_TRUE(references->menuAction()->isVisible());
    EXPECT_TRUE(action("&Комплектующие")->isEnabled());
    EXPECT_TRUE(action("&1С Бухгалтерия")->isEnabled());

    setInstallation(db::Rights{}, true);
    EXPECT_FALSE(references->menuAction()->isVisible());
    EXPECT_FALSE(settings->menuAction()->isVisible());
    EXPECT_FALSE(action("&Сотрудники")->isEnabled());
}

// The warehouse right swaps two entries: without it the simple "Скл&ад" is visible, with it
// "&Склад". The one not in use is disabled as well as hidden.
TEST_F(MainFormTest, WarehouseMenuOrTheSimpleStockEntry)
{
    db::Rights rights;
    rights.administrator = true;
    setInstallation(rights, true);
    EXPECT_FALSE(action("&Склад")->isVisible());
    EXPECT_FALSE(action("&Склад")->isEnabled());
    EXPECT_TRUE(action("Скл&ад")->isVisible());

    rights.warehouse = true;
    setInstallation(rights, true);
    EXPECT_TRUE(action("&Склад")->isVisible());
    EXPECT_FALSE(action("Скл&ад")->isVisible());
    EXPECT_FALSE(action("Скл&ад")->isEnabled());
}

TEST_F(MainFormTest, EditorCommandsActOnlyOnTheActiveEditor)
{
    form.show();
    EXPECT_TRUE(form.editorToolBar()->isHidden());
    EXPECT_FALSE(action("Разделить по вертикали")->isEnabled());
    EXPECT_FALSE(action("Отмена")->isEnabled());
    EXPECT_FALSE(form.zoomBox()->isEnabled());

    FakeEditor* editor = openEditor();
    EXPECT_FALSE(form.editorToolBar()->isHidden());
    EXPECT_TRUE(action("Разделить по вертикали")->isEnabled());
    // These states are read from the fake's starting values: lines is true, sash is false, undo is
    // false and zoomValue is 150.
    EXPECT_TRUE(action("Размерные линии")->isChecked());
    EXPECT_FALSE(action("Движение створок")->isChecked());
    EXPECT_EQ(form.zoomBox()->currentText(), QStringLiteral("150%"));
    EXPECT_FALSE(action("Отмена действия")->isEnabled());

    action("Разделить по вертикали")->trigger();
    action("Удалить")->trigger();
    ASSERT_EQ(editor->commands.size(), 2u);
    EXPECT_EQ(editor->commands[0], EditorCommand::SplitVertical);
    EXPECT_EQ(editor->commands[1], EditorCommand::DeleteElement);

    // The editor reports a change of its undo state; the buttons follow.
    editor->undo = true;
    // Calling an empty std::function would throw, so the test first makes sure that the window has
    // registered itself.
    ASSERT_TRUE(editor->listener);
    editor->listener();
    EXPECT_TRUE(action("Отмена действия")->isEnabled());
    EXPECT_TRUE(action("Отмена")->isEnabled());

    // Triggering a checkable action flips it: sash goes from false to true in the editor.
    action("Движение створок")->trigger();
    EXPECT_TRUE(editor->sash);

    // An ordinary child window: no editor commands.
    QMdiSubWindow* other = form.addChildWindow(new QWidget);
    form.mdiArea()->setActiveSubWindow(other);
    form.updateWindowCommands();
    EXPECT_TRUE(form.editorToolBar()->isHidden());
    EXPECT_FALSE(action("Разделить по вертикали")->isEnabled());
    // As with the invoice commands, forcing the action on reaches the handler, which must find no
    // active editor. The count stays at the two commands sent earlier.
    action("Разделить по вертикали")->setEnabled(true);
    action("Разделить по вертикали")->trigger();
    EXPECT_EQ(editor->commands.size(), 2u);
}

TEST_F(MainFormTest, ZoomBoxAppliesItsRuleAndSetsTheEditor)
{
    form.show();
    FakeEditor* editor = openEditor();
    // The rule, by example: a percent sign and blanks are dropped ("250%" gives 250, " 300 " gives
    // 300), text without a number and a negative number both give 100, and 5000 is cut to 1000.
    const std::pair<const char*, int> cases[] = {
        {"250%", 250}, {"abc", 100}, {"-20", 100}, {"5000", 1000}, {" 300 ", 300}};
    for (auto [text, zoom] : cases) {
        form.zoomBox()->setEditText(QString::fromUtf8(text));
        form.applyZoomText();
        EXPECT_EQ(form.zoomBox()->currentText(), QString::number(zoom) + QLatin1Char('%')) << text;
        EXPECT_EQ(editor->zoomValue, zoom) << text;
    }
}

TEST_F(MainFormTest, WindowMenuNeedsAChildWindow)
{
    EXPECT_FALSE(action("&Каскад")->isEnabled());
    EXPECT_FALSE(action("&Свернуть окна")->isEnabled());
    // No call of updateWindowCommands() here: adding the window has to enable the menu by itself.
    form.addChildWindow(new QWidget);
    EXPECT_TRUE(action("&Каскад")->isEnabled());
    EXPECT_TRUE(action("Упорядочить &окна")->isEnabled());
}

TEST_F(MainFormTest, ChangeOfEmployeeWaitsForEveryChildWindowToClose)
{
    form.show();
    auto* stubborn = new StubbornWindow;
    form.addChildWindow(stubborn);
    // The log-on may start only when the child windows have closed. This one refuses, so the
    // command stops before the dialog and the window stays.
    action("Войти под другим &именем")->trigger();
    EXPECT_EQ(logOns, 0) << "a window kept open must not lose its work to a log-on";
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 1);

    stubborn->mayClose = true;
    action("Войти под другим &именем")->trigger();
    EXPECT_EQ(logOns, 1);
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(form.isVisible());

    // Ending the log-on dialog ends the program.
    logOnAnswer = false;
    action("Войти под другим &именем")->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, ExchangeRequiresClosedDocuments)
{
    db::Rights rights;
    setInstallation(rights, true);
    form.addChildWindow(new QWidget);
    // One open window is enough to refuse the exchange. Both commands are refused for that reason,
    // which gives the same message twice, once from each.
    action("&Отделы (дискета)")->trigger();
    action("&1С Бухгалтерия")->trigger();
    EXPECT_EQ(messages.shown, QStringList({QStringLiteral("Для обмена данными Вы должны закрыть все документы"),
                                           QStringLiteral("Для обмена данными Вы должны закрыть все документы")}));
}

// The window as a user sees it after log-on, with the toolbar band drawn.
TEST_F(MainFormTest, MainWindowDrawsItsMenusAndToolbar)
{
    db::Rights all;
    all.invoices = all.paidInvoices = all.otherInvoices = all.warehouse = all.administrator = true;
    setInstallation(all, true);
    form.buildToolbarBand();
    form.resize(1024, 640);
    form.show();
    form.statusBar()->showMessage(QStringLiteral("Иванов И.И. — отдел 1"));
    // Lets the layout and the pending paint work finish, so the toolbar has its final geometry
    // before it is measured.
    QCoreApplication::processEvents();

    const QImage picture = form.grab().toImage();
    ASSERT_EQ(picture.size(), QSize(1024, 640));
    // The toolbar band is drawn: its pixels are not all of one colour.
    const QRect bar = form.mainToolBar()->geometry();
    QSet<QRgb> colours;
    // The toolbar's geometry is in the coordinates of the main window, and so are the pixels of
    // the grabbed picture. Every third pixel on the middle line is sampled.
    for (int x = bar.left(); x < bar.right(); x += 3)
        colours.insert(picture.pixel(x, bar.center().y()));
    // A blank strip would give one colour; more than three means that something is drawn on it.
    EXPECT_GT(colours.size(), 3);
}

// With a database: the end of the program releases the employee's locks and keeps the
// window's layout; a child window that refuses to close keeps the program running.
class MainFormEndTest : public test::DbTest {};

VELARIS_DB_TEST_P(MainFormEndTest, OrderlyEndReleasesLocksAndSavesLayout)
{
    createSchema(QStringLiteral("Иванов И.И."));
    // One lock belongs to the employee who works here and one to a colleague. The colleague's must
    // survive.
    engine().exec(
        QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (1, 1, 1, :a), (2, 1, 1, :b)"),
        {{"a", QStringLiteral("Иванов И.И.")}, {"b", QStringLiteral("Петров П.П.")}});
    RecordingMessages messages;
    db::TMainData data(messages);
    data.connect(openSecondEngine());
    data.employee = QStringLiteral("Иванов И.И.");
    TMainForm form(data);
    form.show();
    form.resize(900, 600);

    auto* stubborn = new StubbornWindow;
    form.addChildWindow(stubborn);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // A refused end releases nothing, because the program goes on working with its open documents.
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM TblUss")).toInt(), 2);

    stubborn->mayClose = true;
    EXPECT_TRUE(form.close());
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM TblUss")).toInt(), 1);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT EmployName FROM TblUss")).toString().trimmed(),
              QStringLiteral("Петров П.П."));
    // The layout is saved under the name of the window's class and holds the size set by resize()
    // above.
    const auto layout = data.restoreLayout(QStringLiteral("TMainForm"), {});
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->width, 900);
    EXPECT_EQ(layout->height, 600);
}

VELARIS_DB_TEST_P(MainFormEndTest, LogOnReleasesTheLocksOfAnInterruptedRun)
{
    createSchema(QStringLiteral("Иванов И.И."));
    engine().exec(
        QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (1, 1, 1, :a), (2, 1, 1, :b)"),
        {{"a", QStringLiteral("Иванов И.И.")}, {"b", QStringLiteral("Петров П.П.")}});
    RecordingMessages messages;
    db::TMainData data(messages);
    data.connect(openSecondEngine());
    TMainForm form(data);
    // The employee becomes known only in this callback, as in the real dialog, so logOn() can
    // release the locks by name only after it returns.
    form.setLogOnDialog([&] {
        data.employee = QStringLiteral("Иванов И.И.");
        return true;
    });
    ASSERT_TRUE(form.logOn());
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM TblUss")).toInt(), 1);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT EmployName FROM TblUss")).toString().trimmed(),
              QStringLiteral("Петров П.П."));
}

VELARIS_DB_TEST_P(MainFormEndTest, NewProductOpensTheEditorAndACancelledChoiceLeavesNoWindow)
{
    createSchema(QStringLiteral("Иванов И.И."));
    RecordingMessages messages;
    db::TMainData data(messages);
    data.connect(openSecondEngine());
    data.loadRunTimeValues();
    data.employee = QStringLiteral("Иванов И.И.");
    // The rights come from the employee's row, and updateCommands() turns them into enabled
    // commands, so it has to come after.
    ASSERT_TRUE(data.loadRights());
    TMainForm form(data);
    form.updateCommands();
    form.show();

    // The editor first asks for the product's system: the user cancels that dialog.
    QStringList asked;
    QTimer cancel;
    // trigger() below does not return while a dialog is open, so the cancelling has to come from a
    // timer that fires inside the dialog's event loop. A tick without a modal dialog does nothing
    // and the next one tries again.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked << dialog->windowTitle();
            // Queued, so the dialog is closed after this handler has returned, not from within it.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    cancel.start(20);
    QAction* newProduct = form.findAction(QStringLiteral("Нов.изделие"));
    ASSERT_TRUE(newProduct->isEnabled());
    newProduct->trigger();
    cancel.stop();
    EXPECT_FALSE(asked.isEmpty()) << "the editor asked nothing";
    // Windows closed with deleteLater() are destroyed when an event loop handles the deletion.
    // None runs here, so it is sent by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(form.editorToolBar()->isHidden());
}

INSTANTIATE_DB_SUITE(MainFormEndTest);

} // namespace
