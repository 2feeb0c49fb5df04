/*
 * Builds the program's frame: menus, two toolbars, an area for child windows and the handlers
 * behind the commands. Command state has two sources: updateCommands applies the rights and
 * department in data_, then calls updateWindowCommands, which follows the active child window and
 * its editor. Handlers test the rights again where a rule applies and open either a modal dialog
 * or a child through addChildWindow, which refreshes the commands when children come and go.
 * closeEvent ends the session: it closes the children, releases the locks and saves the layout, in
 * that order.
 */
#include "app/main_form.h"
#include "app/about_box.h"
#include "app/app_info.h"
#include "app/backup_form.h"
#include "app/command_rules.h"
#include "app/employees_form.h"
#include "db/guarded.h"
#include "app/help.h"
#include "app/logon_dialog.h"
#include "app/startup_check.h"
#include "app/system_data_form.h"
#include "app/toolbar_icons.h"
#include "app/widget_layout.h"
#include "app/zoom_rule.h"
#include "catalogue/ui/furn_form.h"
#include "catalogue/ui/sysp_man_form.h"
#include "catalogue/ui/colour_forms.h"
#include "catalogue/ui/con_man_form.h"
#include "catalogue/ui/oth_form.h"
#include "catalogue/ui/price_lst_form.h"
#include "catalogue/ui/prf_form.h"
#include "catalogue/ui/vkl_form.h"
#include "construction/ui/order_form.h"
#include "sales/ui/clients_form.h"
#include "sales/ui/inv_arc_form.h"
#include "sales/ui/inv_srch_form.h"
#include "sales/ui/statist_form.h"
#include "sales/ui/invoice_form.h"
#include "db/main_data.h"
#include "documents/ui/bl_man_form.h"
#include "documents/ui/doc_form.h"
#include "documents/ui/doc_izd_form.h"
#include "documents/ui/print_choice_dialog.h"
#include "exchange/mail_exchange.h"
#include "exchange/ui/exchange_forms.h"
#include "platform/help.h"
#include "warehouse/ui/min_stock_form.h"
#include "warehouse/ui/order_form.h"
#include "warehouse/ui/order_list_form.h"
#include "warehouse/ui/simple_stock_form.h"
#include "warehouse/ui/warehouse_form.h"
#include "production/ui/zadat_form.h"
#include "schemes/ui/connection_fill_form.h"
#include "schemes/ui/schemes_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>

namespace velaris::app {

namespace {

const QString NotYet = QStringLiteral("Функция пока недоступна");
const QString CloseDocumentsForExchange = QStringLiteral("Для обмена данными Вы должны закрыть все документы");
const QString LayoutName = QStringLiteral("TMainForm");

QString plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// Hides and disables together: a hidden command must not stay reachable by its
// shortcut.
void allow(QAction* action, bool visible, bool enabled)
{
    action->setVisible(visible);
    action->setEnabled(enabled);
}

// Switches the entries as well as the menu itself, since an entry's shortcut, such as
// Ctrl+Shift+F6 in the reference menu, must go off with it. It overwrites the state of all entries
// except separators, so rules for single entries must be applied after it.
void allowMenu(QMenu* menu, bool on)
{
    allow(menu->menuAction(), on, on);
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            a->setEnabled(on);
}

} // namespace

TMainForm::TMainForm(db::TMainData& data, QWidget* parent) : QMainWindow(parent), data_(data), wait_(waitResponsive)
{
    setWindowTitle(applicationTitle());
    setObjectName(LayoutName);
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    who_ = new QLabel(this);
    statusBar()->addPermanentWidget(who_);
    // The order matters: buildToolbars fills editorMenu_, which buildMenus creates, and adds to
    // invoiceCommands_; the update functions below use the actions of both.
    buildMenus();
    buildToolbars();
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateWindowCommands(); });
    startupCheck_ = [this] { return app::runStartupCheck(data_, this); };
    databaseCheck_ = [this] { return app::runDatabaseCheck(data_, this); };
    logOnDialog_ = [this] {
        TPasswordDlg dialog(data_, wait_, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // The help buttons of the editor's dialogs open the same help as the menu.
    setHelpOpener([this] { openHelp(HelpPage::Contents, data_.messages(), this); });
    resize(1024, 720);
    updateCommands();
    updateWindowCommands();
}

TMainForm::~TMainForm()
{
    // The opener set in the constructor captures this form; once cleared, a later help request
    // cannot reach a destroyed object.
    setHelpOpener({});
    // Child windows go down with the frame; they must not call back into it then.
    disconnect(mdi_, nullptr, this, nullptr);
    // addChildWindow connects a widget's destroyed signal to a lambda that uses listenedEditor_.
    // The base class deletes the children only after the members of this class are gone, so these
    // connections have to be cut here.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget())
            disconnect(sub->widget(), nullptr, this, nullptr);
}

// Adds a menu entry whose text keeps the ampersand; findAction searches for exactly that text. The
// wrapping lambda drops the checked flag that triggered passes, as the handlers take no argument.
QAction* TMainForm::command(QMenu* menu, const QString& caption, std::function<void()> handler)
{
    QAction* action = menu->addAction(caption);
    action->setStatusTip(plain(caption));
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

// Builds the menu bar and keeps in members the actions whose state changes later. A new entry that
// depends on the invoice right must be added to invoiceCommands_, or updateCommands will not
// switch it.
void TMainForm::buildMenus()
{
    auto notYet = [this] { this->notYet(); };

    QMenu* documents = menuBar()->addMenu(QStringLiteral("&Документы"));
    invoiceCommands_ << command(documents, QStringLiteral("&Счета"), [this] { onInvoices(); });
    // Until the invoice list comes, a new invoice is started here.
    invoiceCommands_ << command(documents, QStringLiteral("&Новый счет"), [this] { onNewInvoice(); });
    command(documents, QStringLiteral("С&татистика"), [this] {
        if (!mayUseInvoices())
            return;
        for (QMdiSubWindow* sub : mdi_->subWindowList())
            if (qobject_cast<ui::TStatistForm*>(sub->widget())) {
                mdi_->setActiveSubWindow(sub);
                return;
            }
        addChildWindow(new ui::TStatistForm(data_))->resize(900, 650);
    });
    command(documents, QStringLiteral("&Заказ комплектующих"), [this] { onComponentOrders(); });
    command(documents, QStringLiteral("Общие &документы"), [this] { onDepartmentDocuments(); });
    command(documents, QStringLiteral("З&адание для станков"), [this] { onMachineTask(); });
    command(documents, QStringLiteral("А&рхив"), [this] {
        if (mayUseInvoices())
            ui::TInvArcForm::Run(this, data_);
    });
    documents->addSeparator();
    command(documents, QStringLiteral("Войти под другим &именем"), [this] { onLogOnAsOther(); });
    command(documents, QStringLiteral("&Выключить программу"), [this] { close(); });

    // An action directly on the menu bar, despite the member's name: there is no menu to open, and
    // a click runs onWarehouse. That is why updateCommands uses allow for it, not allowMenu.
    warehouseMenu_ = menuBar()->addAction(QStringLiteral("&Склад"));
    warehouseMenu_->setStatusTip(QStringLiteral("Склад"));
    connect(warehouseMenu_, &QAction::triggered, this, [this] { onWarehouse(); });
    // Must exist before onWarehouse runs, which hands it to the warehouse form. Its callback
    // routes windows through addChildWindow, so that they are tracked like the other children.
    noteWindows_ = new warehouse::NoteWindows(
        data_, [this](QWidget* w) { return addChildWindow(w); }, this);

    referenceMenu_ = menuBar()->addMenu(QStringLiteral("С&правочники"));
    for (const char* caption : {"&Комплектующие", "&Соединения", "&Вставки", "&Фурнитура", "&Цветовые группы",
                                "Системы &профилей", "&Типовые схемы", "Типовые д&окументы", "К&лиенты", "Скл&ад",
                                "&Бланки", "Цвета", "Вал&юта", "&Минимальное кол-во на складе", "&Ценовые группы",
                                "&Норма отходов", "&Заменяемые комплектующие", "Конфиг-я обмена"}) {
        // The caption, ampersand included, is also the key by which onReference and openCatalogue
        // choose the window. A change here must be made there too, or the entry ends in the
        // message of notYet.
        const QString text = QString::fromUtf8(caption);
        QAction* a = command(referenceMenu_, text, [this, text] { onReference(text); });
        if (text == QStringLiteral("Скл&ад"))
            simpleStock_ = a;
    }
    referenceMenu_->addSeparator();
    addTypicalScheme_ = command(referenceMenu_, QStringLiteral("&Добавить типовую схему"), [this] {
        if (!mayUseReferences())
            return;
        if (EditorCommands* editor = activeEditor())
            editor->runCommand(EditorCommand::AddTypicalScheme);
    });
    // Does nothing, as the menu has always done; kept so the entry stays where users know it.
    command(referenceMenu_, QStringLiteral("П&ечать отчетов по настройке"), [] {});
    QAction* fill = command(referenceMenu_, QStringLiteral("Заполнение соединенй"), [this] {
        if (mayUseReferences())
            addChildWindow(new schemes::ui::TCrConForm(data_.engine(), data_.messages()));
    });
    fill->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));

    QMenu* exchange = menuBar()->addMenu(QStringLiteral("О&бмен данными"));
    command(exchange, QStringLiteral("&Отделы (дискета)"), [this] { onExchangeFloppy(); });
    command(exchange, QStringLiteral("Отделы (&электронная почта)"), [this] { onExchangeMail(); });
    accounting1C_ = command(exchange, QStringLiteral("&1С Бухгалтерия"), [this] { onAccounting1C(); });
    command(exchange, QStringLiteral("&Fineco Бухгалтерия"), notYet);

    settingsMenu_ = menuBar()->addMenu(QStringLiteral("&Настройки"));
    command(settingsMenu_, QStringLiteral("&Сотрудники"), [this] { onEmployees(); });
    command(settingsMenu_, QStringLiteral("С&истемные данные"), [this] { onSystemData(); });
    command(settingsMenu_, QStringLiteral("&Проверка базы данных"), [this] { onCheckDatabase(); });
    command(settingsMenu_, QStringLiteral("&Создание резервной копии"), [this] { onBackup(); });
    command(settingsMenu_, QStringLiteral("Восстановление данных из резервной копии"), [this] { onRestore(); });

    // Created empty to take its place between settings and windows; buildToolbars adds the
    // entries.
    editorMenu_ = menuBar()->addMenu(QStringLiteral("&Редактор"));

    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Окна"));
    // windowCommands_ has two uses: updateWindowCommands disables these entries when no child is
    // open, and fillWindowMenu removes whatever is not in the list. An entry added to this menu
    // without being listed would disappear at the next opening.
    windowCommands_ << command(windowMenu_, QStringLiteral("&Каскад"), [this] { mdi_->cascadeSubWindows(); });
    windowCommands_ << command(windowMenu_, QStringLiteral("Упорядочить &окна"), [this] { mdi_->tileSubWindows(); });
    windowCommands_ << command(windowMenu_, QStringLiteral("Упорядочить &значки"), [this] { arrangeIcons(); });
    windowCommands_ << command(windowMenu_, QStringLiteral("&Свернуть окна"), [this] {
        for (QMdiSubWindow* w : mdi_->subWindowList())
            w->showMinimized();
    });
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("По&мощь"));
    QAction* contents =
        command(help, QStringLiteral("Помощь"), [this] { openHelp(HelpPage::Contents, data_.messages(), this); });
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    command(help, QStringLiteral("&Поиск"), [this] { openHelp(HelpPage::Search, data_.messages(), this); });
    command(help, QStringLiteral("&Как использовать подсказку"),
            [this] { openHelp(HelpPage::HelpOnHelp, data_.messages(), this); });
    command(help, QStringLiteral("&О пограмме"), [this] { onAbout(); });
}

// Makes an action that sends cmd to the active editor. The form owns it, and the caller places it
// in a bar or menu. One command may have several actions, as Undo has in the toolbar and the menu,
// so editorCommands_ is keyed by action.
QAction* TMainForm::editorCommand(const QString& caption, EditorCommand cmd)
{
    static const std::map<EditorCommand, const char*> icons = {
        {EditorCommand::Calculate, "calculate"},
        {EditorCommand::Undo, "undo"},
        {EditorCommand::SplitVertical, "splitVertical"},
        {EditorCommand::SplitHorizontal, "splitHorizontal"},
        {EditorCommand::RemoveSplit, "removeSplit"},
        {EditorCommand::DeleteElement, "deleteElement"},
        {EditorCommand::ElementProperties, "elementProperties"},
        {EditorCommand::JointProperties, "jointProperties"},
        {EditorCommand::Reinforcement, "reinforcement"},
        {EditorCommand::Fittings, "fittings"},
        {EditorCommand::SplitProfile, "splitProfile"},
        {EditorCommand::JoinProfiles, "joinProfiles"},
        {EditorCommand::EqualizeGeometric, "equalizeGeometric"},
        {EditorCommand::EqualizeLight, "equalizeLight"},
        {EditorCommand::MosquitoNets, "mosquitoNets"},
        {EditorCommand::GlazingBars, "glazingBars"},
    };
    const auto icon = icons.find(cmd); // menu-only commands have none
    auto* action =
        new QAction(icon != icons.end() ? commandIcon(QString::fromLatin1(icon->second)) : QIcon(), caption, this);
    action->setStatusTip(caption);
    editorCommands_[action] = cmd;
    connect(action, &QAction::triggered, this, [this, cmd] {
        // The editor is looked up at the click, not when the action is made, so the command goes
        // to the window active at that moment. The refresh afterwards picks up a changed undo
        // state.
        if (EditorCommands* editor = activeEditor()) {
            editor->runCommand(cmd);
            updateWindowCommands();
        }
    });
    return action;
}

void TMainForm::buildToolbars()
{
    mainBar_ = addToolBar(QStringLiteral("Главная"));
    mainBar_->setObjectName(QStringLiteral("mainToolBar"));
    mainBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto tool = [this](const QString& caption, const char* icon, std::function<void()> handler) {
        QAction* a = mainBar_->addAction(commandIcon(QString::fromLatin1(icon)), caption);
        a->setStatusTip(caption);
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return a;
    };
    // Added to the list that already holds the menu entries, so one loop in updateCommands
    // switches both by the invoice right.
    invoiceCommands_ << tool(QStringLiteral("Счета"), "invoices", [this] { onInvoices(); });
    invoiceCommands_ << tool(QStringLiteral("Нов.изделие"), "newProduct", [this] { onNewProduct(); });
    tool(QStringLiteral("Печать"), "print", [this] { onPrint(); });

    editorBar_ = addToolBar(QStringLiteral("Редактор"));
    editorBar_->setObjectName(QStringLiteral("editorToolBar"));
    editorBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    editorBar_->addAction(editorCommand(QStringLiteral("Расчет изделия"), EditorCommand::Calculate));

    sashMotion_ = new QAction(commandIcon(QStringLiteral("sashMotion")), QStringLiteral("Движение створок"), this);
    dimensionLines_ =
        new QAction(commandIcon(QStringLiteral("dimensionLines")), QStringLiteral("Размерные линии"), this);
    for (QAction* toggle : {sashMotion_, dimensionLines_}) {
        toggle->setCheckable(true);
        toggle->setStatusTip(toggle->text());
        editorBar_->addAction(toggle);
    }
    // triggered is not raised by setChecked, unlike toggled. With toggled, the copying of state in
    // updateWindowCommands would be written back to the editor. The refresh then makes the button
    // show what the editor reports.
    connect(sashMotion_, &QAction::triggered, this, [this](bool on) {
        if (EditorCommands* editor = activeEditor())
            editor->setSashMotion(on);
        updateWindowCommands();
    });
    connect(dimensionLines_, &QAction::triggered, this, [this](bool on) {
        if (EditorCommands* editor = activeEditor())
            editor->setDimensionLines(on);
        updateWindowCommands();
    });

    QAction* undo = editorCommand(QStringLiteral("Отмена действия"), EditorCommand::Undo);
    undoCommands_ << undo;
    editorBar_->addAction(undo);
    editorBar_->addSeparator();
    for (auto [caption, cmd] : std::initializer_list<std::pair<const char*, EditorCommand>>{
             {"Разделить по вертикали", EditorCommand::SplitVertical},
             {"Разделить по горизонтали", EditorCommand::SplitHorizontal},
             {"Удалить разделение", EditorCommand::RemoveSplit},
             {"Удалить элемент", EditorCommand::DeleteElement},
             {"Свойства элемента", EditorCommand::ElementProperties},
             {"Свойства соединения", EditorCommand::JointProperties},
             {"Арматура/втавка", EditorCommand::Reinforcement},
             {"Фурнитура", EditorCommand::Fittings},
             {"Разделить профиль на два", EditorCommand::SplitProfile},
             {"Соединить два профиля в один", EditorCommand::JoinProfiles},
             {"Уравнять проемы геометрически", EditorCommand::EqualizeGeometric},
             {"Уравнять проемы по световому потоку", EditorCommand::EqualizeLight},
             {"Москитные сетки", EditorCommand::MosquitoNets},
             {"Раскладка в стеклопакет", EditorCommand::GlazingBars}})
        editorBar_->addAction(editorCommand(QString::fromUtf8(caption), cmd));
    editorBar_->addSeparator();

    zoomBox_ = new QComboBox(editorBar_);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->addItems({QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("300%"),
                        QStringLiteral("400%")});
    zoomBox_->setToolTip(QStringLiteral("Масштаб"));
    editorBar_->addWidget(zoomBox_);
    // Picking from the list and finishing typed text are separate signals. Enter can raise both;
    // the second run then starts from the text that the first one wrote back.
    connect(zoomBox_, &QComboBox::textActivated, this, [this] { applyZoomText(); });
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] { applyZoomText(); });

    // The editor menu repeats undo and delete with their usual shortcuts.
    QAction* menuUndo = editorCommand(QStringLiteral("Отмена"), EditorCommand::Undo);
    menuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoCommands_ << menuUndo;
    QAction* menuDelete = editorCommand(QStringLiteral("Удалить"), EditorCommand::DeleteElement);
    // With no editor active the action is disabled, so the Delete key is left to the widget that
    // has the focus.
    menuDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    editorMenu_->addAction(menuUndo);
    editorMenu_->addAction(menuDelete);
    editorMenu_->addSeparator();
    editorMenu_->addAction(editorCommand(QStringLiteral("Система профилей..."), EditorCommand::ProfileSystem));
}

void TMainForm::buildToolbarBand()
{
    // One picture behind both bars, tinted to the button face so it suits any theme.
    const QColor face = palette().color(QPalette::Button);
    // The taller bar sets the height: with hints of 52 and 30 pixels a picture of 64 by 52 is
    // requested, and as a brush texture it repeats across the bar. Both bars must be filled
    // before, or their hints are too small.
    const int height = std::max(mainBar_->sizeHint().height(), editorBar_->sizeHint().height());
    const QPixmap picture = QPixmap::fromImage(tintToButtonFace(bandPicture(64, height), face));
    for (QToolBar* bar : {mainBar_, editorBar_}) {
        QPalette pal = bar->palette();
        pal.setBrush(QPalette::Window, QBrush(face, picture));
        bar->setPalette(pal);
        // The brush sits in the Window role, so the bar has to use that role as its background and
        // fill it itself, otherwise the picture is not painted.
        bar->setBackgroundRole(QPalette::Window);
        bar->setAutoFillBackground(true);
        bar->setMovable(false);
    }
}

// Turns the typed text into a number and writes the number back as text, so the box shows the zoom
// as it was understood. Without an editor only the box changes.
void TMainForm::applyZoomText()
{
    const int zoom = zoomFromText(zoomBox_->currentText());
    zoomBox_->setEditText(zoomText(zoom));
    if (EditorCommands* editor = activeEditor())
        editor->setZoom(zoom);
}

void TMainForm::notYet() { data_.messages().inform(NotYet); }

void TMainForm::onPrint()
{
    if (!data_.isConnected())
        return;
    documents::PrintContext context;
    context.department = data_.department;
    documents::TPrintChDlg dialog(data_.engine(), data_.messages(), context, this);
    dialog.exec();
}

void TMainForm::onDepartmentDocuments()
{
    if (!data_.isConnected())
        return;
    addChildWindow(
        new documents::TDocIzdForm(data_.engine(), data_.messages(), data_.department, data_.centralDepartment));
}

// The rights are evaluated at each call, by the same function that updateCommands uses, so a
// handler and its menu entry follow one rule, and reloaded rights count at once in the handlers.
bool TMainForm::mayUseSettings() const { return commandAvailability(data_.rights, data_.isCentral()).settingsMenu; }
bool TMainForm::mayUseReferences() const { return commandAvailability(data_.rights, data_.isCentral()).referenceMenu; }
bool TMainForm::mayUseInvoices() const { return commandAvailability(data_.rights, data_.isCentral()).invoices; }

// Has to run after anything that may change the employee, the rights or the department in data_;
// among the callers are the log-on, the employees window and the exchange windows.
void TMainForm::updateCommands()
{
    const CommandAvailability a = commandAvailability(data_.rights, data_.isCentral());
    allowMenu(settingsMenu_, a.settingsMenu);
    // allowMenu also enables two entries with rules of their own, simpleStock_ and
    // addTypicalScheme_. Both are set again further down, the second in updateWindowCommands, so
    // this call must stay before them.
    allowMenu(referenceMenu_, a.referenceMenu);
    accounting1C_->setEnabled(a.accounting1C);
    allow(warehouseMenu_, a.warehouseMenu, a.warehouseMenu);
    allow(simpleStock_, a.simpleStock, a.simpleStock && a.referenceMenu);
    for (QAction* action : invoiceCommands_)
        action->setEnabled(a.invoices);
    // Reads for example "Name · отдел 3"; it is empty while nobody is logged on, as after a
    // cancelled password dialog.
    who_->setText(data_.employee.isEmpty()
                      ? QString()
                      : data_.employee + QStringLiteral(" · отдел ") + QString::number(data_.department));
    // The reference menu's editor entry follows the active window as well.
    updateWindowCommands();
}

// currentSubWindow still gives the child while the application is inactive, where activeSubWindow
// may give null, so the editor commands do not go off when the focus leaves. A null result means
// no current child, or one that is not an editor.
EditorCommands* TMainForm::activeEditor() const
{
    QMdiSubWindow* active = mdi_->currentSubWindow();
    return active ? editorCommandsOf(active->widget()) : nullptr;
}

// Called on activation, after editor commands, when a child is added or destroyed, and by the
// editor itself through the listener. Apart from installing that listener it only copies state
// from the editor to the controls, so it can be repeated at will.
void TMainForm::updateWindowCommands()
{
    const bool anyChild = !mdi_->subWindowList().isEmpty();
    for (QAction* a : windowCommands_)
        a->setEnabled(anyChild);

    EditorCommands* editor = activeEditor();
    QWidget* editorWidget = editor ? mdi_->currentSubWindow()->widget() : nullptr;
    // Comparing with listenedEditor_ keeps a refresh from installing the listener again for the
    // same editor. The member must be cleared when that widget dies: a new editor could get the
    // same address and would be left without a listener.
    if (editor && editorWidget != listenedEditor_) {
        listenedEditor_ = editorWidget;
        editor->setCommandsListener([this] { updateWindowCommands(); });
    }
    for (auto& [action, cmd] : editorCommands_)
        action->setEnabled(editor != nullptr);
    // Must follow the loop above, which has just enabled the undo actions with the others: they
    // also need something to undo.
    for (QAction* undo : undoCommands_)
        undo->setEnabled(editor && editor->canUndo());
    sashMotion_->setEnabled(editor != nullptr);
    dimensionLines_->setEnabled(editor != nullptr);
    zoomBox_->setEnabled(editor != nullptr);
    editorMenu_->menuAction()->setEnabled(editor != nullptr);
    if (editor) {
        // setChecked and setEditText do not raise the signals connected in buildToolbars, so the
        // editor's state copied here does not travel back to it.
        sashMotion_->setChecked(editor->sashMotion());
        dimensionLines_->setChecked(editor->dimensionLines());
        zoomBox_->setEditText(zoomText(editor->zoom()));
    }
    editorBar_->setVisible(editor != nullptr);
    addTypicalScheme_->setEnabled(editor != nullptr && mayUseReferences());
}

// Compares the full text, so "&Счета" finds the menu entry and "Счета" the toolbar button. Actions
// that open a menu are skipped, and null means no match.
QAction* TMainForm::findAction(const QString& caption) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == caption && !a->menu())
            return a;
    return nullptr;
}

QMenu* TMainForm::findMenu(const QString& title) const
{
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Wraps a form in an MDI frame that owns it from then on: closing the frame deletes both, so the
// caller must not delete the form afterwards.
QMdiSubWindow* TMainForm::addChildWindow(QWidget* widget)
{
    QMdiSubWindow* sub = mdi_->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    widget->show();
    updateWindowCommands();
    // At this signal the widget is already being destroyed, so its pointer is only compared, never
    // used. The refresh is queued because the frame can still be in the list of children now; it
    // runs once control is back in the event loop.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        if (listenedEditor_ == widget)
            listenedEditor_ = nullptr;
        QMetaObject::invokeMethod(
            this, [this] { updateWindowCommands(); }, Qt::QueuedConnection);
    });
    return sub;
}

// Closes the children one by one and stops at the first that refuses. Those closed before it stay
// closed, so a false result can leave fewer windows than there were.
bool TMainForm::closeChildWindows()
{
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->close())
            return false;
    }
    // Windows deleted on close leave the list only once their deletion ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->isVisible())
            return false;
    listenedEditor_ = nullptr;
    updateWindowCommands();
    return true;
}

// Refuses with a message instead of closing anything; the user has to close the windows and choose
// the command again.
bool TMainForm::noChildWindows(const QString& refusal)
{
    if (mdi_->subWindowList().isEmpty())
        return true;
    data_.messages().warn(refusal);
    return false;
}

bool TMainForm::runStartupCheck() { return startupCheck_(); }

bool TMainForm::logOn()
{
    const bool ok = logOnDialog_();
    // Every log-on frees the locks this employee left behind in an interrupted run.
    if (ok && data_.isConnected())
        db::guarded(data_.messages(), [&] { data_.releaseAllLocks(); });
    // Runs after a cancelled log-on too: the password dialog has cleared the employee on opening,
    // and the status line has to show that.
    updateCommands();
    return ok;
}

void TMainForm::restoreLayout()
{
    if (auto layout = data_.restoreLayout(LayoutName, {}))
        applyLayout(this, *layout, {true, true});
}

void TMainForm::saveLayout() { data_.saveLayout(LayoutName, captureLayout(this)); }

// --- Handlers. Each checks its rule again: a shortcut reaches a hidden command too.

void TMainForm::onInvoices()
{
    if (mayUseInvoices())
        ui::TInvSrchForm::ShowList(mdi_, data_, [this](QWidget* w) { return addChildWindow(w); });
    updateWindowCommands();
}

void TMainForm::onNewInvoice()
{
    if (!mayUseInvoices())
        return;
    const int kind = ui::TInvoiceForm::AskKind(this);
    if (kind >= 0)
        db::guarded(data_.messages(), [&] {
            ui::TInvoiceForm::OpenNew(mdi_, data_, kind, [this](QWidget* w) { return addChildWindow(w); });
        });
    updateWindowCommands();
}

void TMainForm::onNewProduct()
{
    if (!mayUseInvoices())
        return;
    // In an invoice window the new product belongs to that invoice.
    if (QMdiSubWindow* active = mdi_->activeSubWindow())
        if (auto* invoice = qobject_cast<ui::TInvoiceForm*>(active->widget())) {
            invoice->NewProduct();
            updateWindowCommands();
            return;
        }
    // A product without invoice in this department; the editor asks for its system
    // and first frame and closes itself when that is cancelled.
    db::guarded(data_.messages(), [&] {
        ui::TOrderForm::OpenEditor(mdi_, data_, 0, 0, data_.department, 0, false, {},
                                   [this](QWidget* editor) { return addChildWindow(editor); });
    });
    updateWindowCommands();
}

// Chooses the window by the menu caption. Some references open as children of the frame, others as
// modal dialogs that block until closed; a matching branch returns, so only a caption without one
// reaches notYet at the end.
void TMainForm::onReference(const QString& caption)
{
    if (!mayUseReferences())
        return;
    if (caption == QStringLiteral("Скл&ад")) {
        // The simple stock window is for employees without the warehouse right; with that right
        // this entry does nothing, and onWarehouse opens the warehouse window.
        if (!data_.rights.warehouse)
            db::guarded(data_.messages(), [&] {
                warehouse::TSimpleWhsForm form(data_, this);
                form.exec();
            });
        return;
    }
    if (caption == QStringLiteral("&Минимальное кол-во на складе")) {
        db::guarded(data_.messages(), [&] {
            warehouse::TMinWhsForm form(data_, this);
            form.exec();
        });
        return;
    }
    if (caption == QStringLiteral("К&лиенты")) {
        db::guarded(data_.messages(), [&] { ui::TClientsForm(data_, data_.department, -1, false, this).exec(); });
        return;
    }
    if (caption == QStringLiteral("Типовые д&окументы")) {
        addChildWindow(new documents::TDocForm(data_.engine(), data_.messages(), data_.department));
        return;
    }
    if (caption == QStringLiteral("&Типовые схемы")) {
        auto* form = new schemes::ui::TSchTypForm(data_.engine(), data_.messages());
        form->openEditor = [this](int department, int ordNo) {
            db::guarded(data_.messages(), [&] {
                ui::TOrderForm::OpenEditor(mdi_, data_, 0, 0, department, ordNo, false, {},
                                           [this](QWidget* editor) { return addChildWindow(editor); });
            });
            updateWindowCommands();
        };
        addChildWindow(form);
        return;
    }
    if (caption == QStringLiteral("&Бланки")) {
        addChildWindow(new documents::TBlManForm(data_.engine(), data_.messages(), data_.department));
        return;
    }
    if (caption == QStringLiteral("Конфиг-я обмена")) {
        exchange::TDepChngForm(data_, this).exec();
        return;
    }
    if (openCatalogue(caption))
        return;
    if (caption == QStringLiteral("Вал&юта")) {
        db::guarded(data_.messages(), [&] { ui::TCurenForm(data_, this).exec(); });
        return;
    }
    if (caption == QStringLiteral("Системы &профилей")) {
        db::guarded(data_.messages(),
                    [&] { addChildWindow(new catalogue::ui::TSyspManForm(data_.engine(), data_.messages())); });
        return;
    }
    if (caption == QStringLiteral("&Фурнитура")) {
        db::guarded(data_.messages(),
                    [&] { addChildWindow(new catalogue::ui::TFurnForm(data_.engine(), data_.messages())); });
        return;
    }
    notYet();
}

// The reference catalogues of articles, connections, inserts and colours, each a
// modal window that marks its tables changed when it closes after a change.
bool TMainForm::openCatalogue(const QString& caption)
{
    using namespace catalogue;
    db::Engine& engine = data_.engine();
    Messages& messages = data_.messages();
    // Owned by this pointer although the frame is its parent, so the window is deleted on return
    // rather than kept until the frame ends.
    std::unique_ptr<QDialog> window;
    if (caption == QStringLiteral("&Комплектующие"))
        window = std::make_unique<TPrfForm>(engine, messages, this);
    else if (caption == QStringLiteral("&Соединения"))
        window = std::make_unique<TConManForm>(engine, messages, this);
    else if (caption == QStringLiteral("&Вставки"))
        window = std::make_unique<TVklForm>(engine, messages, this);
    else if (caption == QStringLiteral("&Цветовые группы"))
        window = std::make_unique<TChnClrForm>(engine, messages, this);
    else if (caption == QStringLiteral("Цвета"))
        window = std::make_unique<TColorForm>(engine, messages, this);
    else if (caption == QStringLiteral("&Ценовые группы"))
        window = std::make_unique<TPriceLstForm>(engine, messages, data_.department, this);
    else if (caption == QStringLiteral("&Норма отходов"))
        window = std::make_unique<TOthForm>(engine, messages, TOthForm::Mode::WasteNorms, 0, this);
    else if (caption == QStringLiteral("&Заменяемые комплектующие"))
        window = std::make_unique<TArtChnForm>(engine, messages, this);
    else
        return false;
    window->exec();
    return true;
}

void TMainForm::onWarehouse()
{
    if (!data_.rights.warehouse)
        return;
    if (warehouseForm_) {
        // The parent of an open warehouse form is the frame made in addChildWindow. showNormal is
        // needed because activation alone would leave a minimised window minimised.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(warehouseForm_->parentWidget())) {
            sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        }
        return;
    }
    db::guarded(data_.messages(), [&] {
        warehouseForm_ = new warehouse::TWhsForm(data_, *noteWindows_);
        addChildWindow(warehouseForm_);
    });
}

void TMainForm::onComponentOrders()
{
    db::guarded(data_.messages(), [&] {
        warehouse::TZakMForm list(data_, this);
        list.exec();
        if (const auto choice = list.choice()) {
            auto* form = new warehouse::TZakForm(data_, choice->department, choice->number);
            // An order that the form cannot find is given up before it becomes a child window.
            // Until addChildWindow the form has no owner and must be deleted by hand.
            if (!form->found()) {
                delete form;
                return;
            }
            addChildWindow(form);
        }
    });
}

void TMainForm::onAccounting1C()
{
    // The tests run from left to right: outside the central department nothing happens at all, not
    // even the warning about open documents.
    if (data_.isCentral() && noChildWindows(CloseDocumentsForExchange))
        notYet();
}

void TMainForm::onExchangeFloppy()
{
    if (!noChildWindows(CloseDocumentsForExchange))
        return;
    exchange::TExchangeForm form(data_, this);
    form.exec();
    updateCommands();
}

void TMainForm::onExchangeMail()
{
    if (!noChildWindows(CloseDocumentsForExchange))
        return;
    exchange::TMailExchangeForm form(data_, this);
    form.exec();
    updateCommands();
}

void TMainForm::onEmployees()
{
    if (!mayUseSettings())
        return;
    // A guarded call of its own: an exception from the window ends here, and the reload of the
    // rights below still runs.
    db::guarded(data_.messages(), [&] {
        TEmployeesForm form(data_, this);
        form.exec();
    });
    // Rights are reloaded whatever happened in the window.
    db::guarded(data_.messages(), [&] { data_.loadRights(); });
    updateCommands();
}

// The steps build on each other: the children must be gone, then the dialog edits the parameters,
// then the startup check runs and the log-on follows. If the check fails, the log-on is not tried
// and the program closes.
void TMainForm::onSystemData()
{
    if (!mayUseSettings())
        return;
    if (!noChildWindows(QStringLiteral("Перед изменением системных параметров Вы должны закрыть все документы")))
        return;
    data_.messages().warn(
        QStringLiteral("ВНИМАНИЕ! Изменение параметров может привести\rк неработоспособности программы!"));
    db::guarded(data_.messages(), [&] {
        TSysDataForm form(data_, this);
        form.exec();
    });
    // The paths or the employee may have changed: connect and log on anew.
    if (!runStartupCheck() || !logOn())
        close();
}

void TMainForm::onCheckDatabase()
{
    if (!mayUseSettings())
        return;
    // The check reconnects and may rebuild tables: an open document would keep
    // working on the connection it replaced.
    if (!noChildWindows(QStringLiteral("Перед проверкой базы данных Вы должны закрыть все документы")))
        return;
    if (!databaseCheck_())
        close();
}

bool TMainForm::runBackup(bool batch)
{
    TBackupForm form(data_, TBackupForm::Mode::Backup, batch, this);
    return form.execute();
}

void TMainForm::onMachineTask()
{
    auto* form = new production::TZadatForm(data_.engine(), data_.messages());
    form->openWindow = [this](QWidget* w) { addChildWindow(w); };
    addChildWindow(form);
}

void TMainForm::onBackup()
{
    if (mayUseSettings())
        runBackup(false);
}

void TMainForm::onRestore()
{
    if (!mayUseSettings())
        return;
    if (!noChildWindows(QStringLiteral("Перед восстановлением данных Вы должны закрыть все документы")))
        return;
    Messages& m = data_.messages();
    // Two questions in a row, the second naming the loss of the current data; No to either ends
    // the command before the restore form is made.
    if (!m.askYesNo(QStringLiteral("Восстановить данные из архива?")) ||
        !m.askYesNo(QStringLiteral("Данные из текущей базы данных будут утеряны!\nВы  уверены, что хотите "
                                   "восстановить данные из архива?")))
        return;
    TBackupForm form(data_, TBackupForm::Mode::Restore, false, this);
    if (!form.execute())
        return;
    // The restored data can hold other employees and rights, so the session starts anew: startup
    // check, log-on, then the database check. A step that fails closes the program.
    if (!runStartupCheck() || !logOn()) {
        close();
        return;
    }
    if (!databaseCheck_())
        close();
}

void TMainForm::onLogOnAsOther()
{
    // Children were opened under the present employee's rights, so they go first. One that refuses
    // to close cancels the switch before the password dialog clears the employee; a log-on
    // cancelled after that closes the program.
    if (!closeChildWindows())
        return;
    if (!logOn())
        close();
}

void TMainForm::onAbout()
{
    TAboutBox box(this);
    box.exec();
}

void TMainForm::fillWindowMenu()
{
    // actions returns a copy of the list, so entries can be removed inside the loop. The separator
    // goes as well, since it is not in windowCommands_ either, and is added anew below.
    for (QAction* a : windowMenu_->actions())
        if (!windowCommands_.contains(a))
            windowMenu_->removeAction(a), a->deleteLater();
    const auto windows = mdi_->subWindowList();
    if (windows.isEmpty())
        return;
    windowMenu_->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        // The number serves as mnemonic: a second window titled Заказ gives "&2 Заказ". The title
        // is put in last, so percent signs in it are not taken for placeholders.
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdi_->currentSubWindow());
        connect(a, &QAction::triggered, this, [this, w] {
            // A minimised window chosen here is wanted back, not only focused.
            if (w->isMinimized())
                w->showNormal();
            mdi_->setActiveSubWindow(w);
        });
    }
}

void TMainForm::arrangeIcons()
{
    // Minimized windows lined up along the bottom of the frame.
    int x = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        // Two minimised windows 160 wide get x 0 and 160; y is the height of the visible area less
        // the window's own height, so the window stands on the bottom edge.
        w->move(x, mdi_->viewport()->height() - s.height());
        x += s.width();
    }
}

// Runs the requested switches in a fixed order and returns 0, or 1 when at least one failed. A
// failure does not keep the later ones from running.
int TMainForm::runSwitches(const StartSwitches& switches)
{
    int code = 0;
    if (switches.backup && !runBackup(true))
        code = 1;
    auto unavailable = [&](const QString& what) {
        std::fprintf(stderr, "%s\n", (what + QStringLiteral(": ") + NotYet).toUtf8().constData());
        code = 1;
    };
    if (switches.mailDepartment > 0 && !runMailSwitch(switches.mailDepartment))
        code = 1;
    if (switches.fineco)
        unavailable(QStringLiteral("Fineco Бухгалтерия"));
    return code;
}

// Prints the report to stderr line by line. A standard exception becomes a printed line and false,
// so runSwitches can go on and still return 1.
bool TMainForm::runMailSwitch(int department)
{
    auto print = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
    try {
        const exchange::MailReport report = exchange::runMailExchange(data_, department);
        for (const QString& line : exchange::describeMailReport(report))
            print(line);
        return report.ok();
    } catch (const std::exception& e) {
        const auto* user = dynamic_cast<const UserError*>(&e);
        print(user ? user->text() : QString::fromUtf8(e.what()));
        return false;
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Without a connection there are no locks to release and no place to store the layout, so the
    // window just closes.
    if (data_.isConnected()) {
        if (!closeChildWindows()) {
            event->ignore();
            return;
        }
        // Locks of an ending run must not block colleagues; a failure here changes nothing.
        try {
            data_.releaseAllLocks();
        } catch (const std::exception& e) {
            qWarning("releasing locks at exit: %s", e.what());
        }
        // Comes last, so that a close refused by a child stores no layout; it needs the connection
        // tested above.
        saveLayout();
    }
    event->accept();
}

} // namespace velaris::app
