// The main window TMainForm: a multi-document frame with the program's menus, the
// main and editor toolbars, the rights rules of its commands and the orderly end.
#pragma once

#include "construction/ui/editor_commands.h"
#include "app/responsive_wait.h"
#include "app/start_switches.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {
class NoteWindows;
class TWhsForm;
} // namespace velaris::warehouse

namespace velaris::app {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(db::TMainData& data, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- Hooks the start-up replaces in tests.
    void setPasswordWait(WaitFunction wait) { wait_ = std::move(wait); }
    // The start-up check of the database; by default the bootstrap's.
    void setStartupCheck(std::function<bool()> check) { startupCheck_ = std::move(check); }
    // Runs the modal log-on dialog; by default TPasswordDlg. Returns whether an
    // employee logged on (false: the user ended the program).
    void setLogOnDialog(std::function<bool()> logOn) { logOnDialog_ = std::move(logOn); }
    // "&Проверка базы данных"; by default the database dialog in check mode. Returns
    // whether the database is still usable.
    void setDatabaseCheck(std::function<bool()> check) { databaseCheck_ = std::move(check); }

    // --- Commands.
    // Re-applies the rights rules to the menus and toolbar.
    void updateCommands();
    // Re-reads the active child window: window menu, editor toolbar and its states.
    void updateWindowCommands();
    // The command with this caption, from the menus or the toolbars (the first found).
    QAction* findAction(const QString& caption) const;
    QMenu* findMenu(const QString& title) const;
    QToolBar* mainToolBar() const { return mainBar_; }
    QToolBar* editorToolBar() const { return editorBar_; }
    QComboBox* zoomBox() const { return zoomBox_; }
    // Applies the zoom box rule to its text and passes the zoom to the active editor.
    void applyZoomText();

    // --- Child windows.
    QMdiArea* mdiArea() const { return mdi_; }
    QMdiSubWindow* addChildWindow(QWidget* widget);
    // Asks every child window to close; true when none is left open.
    bool closeChildWindows();

    // --- Steps of the start and of the commands that repeat them.
    bool runStartupCheck();
    // The log-on dialog; on success the employee's stale locks are released.
    bool logOn();
    // The toolbars in one band with the tinted picture behind them.
    void buildToolbarBand();
    void restoreLayout();
    void saveLayout();
    // Runs the backup window; `batch` (switch "-B") shows no final message and
    // reports failures on stderr. Returns whether every table was copied.
    bool runBackup(bool batch);
    // Runs the batch switches in their order; returns the program's exit code.
    int runSwitches(const StartSwitches& switches);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbars();
    QAction* command(QMenu* menu, const QString& caption, std::function<void()> handler);
    QAction* editorCommand(const QString& caption, EditorCommand command);
    void notYet();
    void onPrint();
    void onDepartmentDocuments();
    EditorCommands* activeEditor() const;
    bool noChildWindows(const QString& refusal);

    // Handlers that recheck the rights before they act.
    void onInvoices();
    void onNewInvoice();
    void onNewProduct();
    void onReference(const QString& caption);
    bool openCatalogue(const QString& caption);
    void onWarehouse();
    void onComponentOrders();
    void onAccounting1C();
    void onExchangeFloppy();
    void onExchangeMail();
    // The mail exchange of the batch switch " -M n"; its report goes to stderr.
    bool runMailSwitch(int department);
    void onEmployees();
    void onSystemData();
    void onCheckDatabase();
    void onMachineTask();
    void onBackup();
    void onRestore();
    void onLogOnAsOther();
    void onAbout();
    void fillWindowMenu();
    void arrangeIcons();
    bool mayUseSettings() const;
    bool mayUseReferences() const;
    bool mayUseInvoices() const;

    db::TMainData& data_;
    WaitFunction wait_;
    std::function<bool()> startupCheck_;
    std::function<bool()> logOnDialog_;
    std::function<bool()> databaseCheck_;
    QMdiArea* mdi_;
    QToolBar* mainBar_ = nullptr;
    QToolBar* editorBar_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* referenceMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* editorMenu_ = nullptr;
    QAction* warehouseMenu_ = nullptr;
    QAction* simpleStock_ = nullptr;
    QAction* accounting1C_ = nullptr;
    QAction* addTypicalScheme_ = nullptr;
    QAction* sashMotion_ = nullptr;
    QAction* dimensionLines_ = nullptr;
    QLabel* who_ = nullptr;           // employee and department, in the status bar
    QList<QAction*> invoiceCommands_; // "&Счета", "Счета", "Нов.изделие"
    QList<QAction*> windowCommands_;  // the window menu's arrangement entries
    QList<QAction*> undoCommands_;    // "Отмена действия", "Отмена"
    std::map<QAction*, EditorCommand> editorCommands_;
    QWidget* listenedEditor_ = nullptr;
    warehouse::NoteWindows* noteWindows_ = nullptr;
    QPointer<warehouse::TWhsForm> warehouseForm_;
};

} // namespace velaris::app
