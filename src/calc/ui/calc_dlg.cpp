/*
 * Shows a calculation session and passes the user's actions on to it. A run happens inside Run()
 * on the UI thread: the session calls back at each step, the dialog updates its progress and
 * handles pending events, and afterwards showView() brings all widgets in line with the session
 * again. Because events are handled during a run, Run(), reject() and closeEvent() each check
 * running() first. The dialog starts a run by itself at most once, on its first showing, and only
 * if the session asks for it.
 */
#include "calc/ui/calc_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "db/engine.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "warehouse/ui/shortage_dialog.h"

namespace velaris::calc {

TCalcDlg::TCalcDlg(db::Engine& engine, TIzdData& izd, const TCalcInput& input, Messages& messages, QWidget* parent)
    : QDialog(parent), session_(std::make_unique<CalcSession>(engine, izd, input.Key, input.Modes, input.Price,
                                                              input.PriceDeal, input.Modified, messages))
{
    session_->setOwner(CalcOwner{input.Department, input.Employee});
    // Opens a modal list, so the session's call does not return until the user has closed it.
    session_->onStockShortage = [this](const std::vector<warehouse::Shortage>& list) {
        warehouse::TShortageDlg dialog(list, this);
        dialog.exec();
    };
    // The run holds the UI thread: each step shows itself and lets the window repaint.
    session_->onStep = [this](const CalcDialogView& v) {
        // The maximum is kept at 1 or more, because a QProgressBar with the range 0 to 0 shows a
        // busy animation instead of a value.
        Progress->setMaximum(std::max(1, v.progressMaximum));
        Progress->setValue(std::min(v.progress, Progress->maximum()));
        StatusLine->setText(v.status);
        // User input is held back, so no click arrives in the middle of a run; timers and repaints
        // still get through.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    auto* priceBox = new QGroupBox(QStringLiteral("Цена"));
    auto* priceLayout = new QHBoxLayout(priceBox);
    PriceGroup = new QButtonGroup(this);
    auto* sale = new QRadioButton(QStringLiteral("Отпускная"));
    auto* deal = new QRadioButton(QStringLiteral("Закупочная"));
    // The button ids are the price kinds of the session: choosePrice() receives them, and
    // showView() finds the button to check by them.
    PriceGroup->addButton(sale, 0);
    PriceGroup->addButton(deal, 1);
    priceLayout->addWidget(sale);
    priceLayout->addWidget(deal);
    PriceBox = new QLineEdit;
    PriceBox->setObjectName(QStringLiteral("PriceBox"));
    PriceBox->setReadOnly(true);
    priceLayout->addWidget(PriceBox);
    AreaLabel = new QLabel;
    AreaLabel->setObjectName(QStringLiteral("AreaLabel"));
    Progress = new QProgressBar;
    StatusLine = new QLabel;
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    RunButton = new QPushButton;
    RunButton->setObjectName(QStringLiteral("RunButton"));
    CancelButton = new QPushButton;
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    HelpButton = new QPushButton(QStringLiteral("&Справка"));
    // Enter runs the calculation, whichever button has the focus.
    RunButton->setDefault(true);
    // A focused auto-default button would take Enter for itself, and Run() moves the focus to
    // Cancel.
    CancelButton->setAutoDefault(false);
    HelpButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RunButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(HelpButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(priceBox);
    layout->addWidget(AreaLabel);
    layout->addWidget(Progress);
    layout->addWidget(StatusLine);
    layout->addLayout(buttons);
    resize(420, 220);

    connect(RunButton, &QPushButton::clicked, this, &TCalcDlg::Run);
    connect(CancelButton, &QPushButton::clicked, this, &TCalcDlg::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { openHelpContents(); });
    // idClicked comes only from a click, so the setChecked() in showView() does not lead back
    // here.
    connect(PriceGroup, &QButtonGroup::idClicked, this, [this](int kind) {
        session_->choosePrice(kind);
        showView();
    });
    showView();
}

TCalcDlg::~TCalcDlg() = default;

// Copies the session's view into the widgets; call it after anything that changes the session. The
// view's priceKind must be 0 or 1, since no other button exists in the group.
void TCalcDlg::showView()
{
    const CalcDialogView& v = session_->view();
    setWindowTitle(v.caption);
    PriceGroup->button(v.priceKind)->setChecked(true);
    PriceBox->setText(v.priceBox);
    AreaLabel->setText(v.areaLabel);
    Progress->setMaximum(std::max(1, v.progressMaximum));
    Progress->setValue(std::min(v.progress, Progress->maximum()));
    StatusLine->setText(v.status);
    RunButton->setText(v.runCaption);
    RunButton->setEnabled(v.runEnabled && !running());
    CancelButton->setText(v.cancelCaption);
    CancelButton->setEnabled(!running());
}

void TCalcDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden; that must not start another run.
    if (started_)
        return;
    started_ = true;
    // The zero timer puts the run off until control is back in the event loop, so the showing is
    // finished first.
    if (session_->startsAtOnce())
        QTimer::singleShot(0, this, &TCalcDlg::Run);
}

void TCalcDlg::RunSilently()
{
    // Off screen, so a batch run shows nothing even where a window appears.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() + 100, 0);
    // Marked as started, so that showing the dialog later does not run the calculation a second
    // time.
    started_ = true;
    Run();
}

void TCalcDlg::Run()
{
    // A timer or a direct call can arrive while a step handles events; a second run must not start
    // inside the first.
    if (running())
        return;
    StatusLine->clear();
    CancelButton->setFocus();
    RunButton->setEnabled(false);
    CancelButton->setEnabled(false);
    {
        // The hourglass goes away even when the run throws.
        struct WaitCursor {
            WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~WaitCursor() { QApplication::restoreOverrideCursor(); }
        } wait;
        // The block ends right after the run, so the normal cursor is back before the dialog is
        // refreshed or closed.
        session_->run();
    }
    showView();
    if (session_->closesAfterRun())
        accept();
}

void TCalcDlg::reject()
{
    // A run in progress is not interrupted; its end closes or re-enables the dialog.
    if (running())
        return;
    QDialog::reject();
}

// Closing the window comes here first; ignoring the event keeps the dialog open until the run has
// ended.
void TCalcDlg::closeEvent(QCloseEvent* event)
{
    if (running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace velaris::calc
