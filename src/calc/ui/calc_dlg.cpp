#include "calc/ui/calc_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "calc/calc_catalogue.h"
#include "calc/model_view.h"
#include "calc/pricing.h"
#include "calc/product_calculation.h"
#include "construction/persistence.h"
#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::calc {

namespace {

// The dialog's controls follow the run; each step lets the window repaint.
class DialogReporter : public CalcReporter {
public:
    DialogReporter(QProgressBar& bar, QLabel& status) : bar_(bar), status_(status) {}
    void setProgressMaximum(int maximum) override { bar_.setMaximum(std::max(1, maximum)); }
    void progress(int position) override
    {
        bar_.setValue(std::min(position, bar_.maximum()));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void status(const QString& text) override
    {
        status_.setText(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressBar& bar_;
    QLabel& status_;
};

} // namespace

TCalcDlg::TCalcDlg(db::Engine& engine, TIzdData& izd, const TCalcInput& input, Messages& messages, QWidget* parent)
    : QDialog(parent), Key(input.Key), PriceTotal(input.Price), DealTotal(input.PriceDeal), engine_(engine),
      izd_(izd), input_(input), messages_(messages)
{
    setWindowTitle(QStringLiteral("Расчет изделий"));
    auto* priceBox = new QGroupBox(QStringLiteral("Цена"));
    auto* priceLayout = new QHBoxLayout(priceBox);
    PriceGroup = new QButtonGroup(this);
    auto* sale = new QRadioButton(QStringLiteral("Отпускная"));
    auto* deal = new QRadioButton(QStringLiteral("Закупочная"));
    sale->setChecked(true);
    PriceGroup->addButton(sale, 0);
    PriceGroup->addButton(deal, 1);
    priceLayout->addWidget(sale);
    priceLayout->addWidget(deal);
    PriceBox = new QLineEdit;
    PriceBox->setObjectName(QStringLiteral("PriceBox"));
    PriceBox->setReadOnly(true);
    priceLayout->addWidget(PriceBox);
    Area = ProductArea(izd_);
    AreaLabel = new QLabel(areaLabelText(Area));
    AreaLabel->setObjectName(QStringLiteral("AreaLabel"));
    Progress = new QProgressBar;
    Progress->setValue(0);
    StatusLine = new QLabel;
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    RunButton = new QPushButton(QStringLiteral("&Расчет"));
    RunButton->setObjectName(QStringLiteral("RunButton"));
    CancelButton = new QPushButton(QStringLiteral("&Отмена"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* help = new QPushButton(QStringLiteral("&Справка"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RunButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(priceBox);
    layout->addWidget(AreaLabel);
    layout->addWidget(Progress);
    layout->addWidget(StatusLine);
    layout->addLayout(buttons);
    resize(420, 220);

    connect(RunButton, &QPushButton::clicked, this, &TCalcDlg::Run);
    connect(CancelButton, &QPushButton::clicked, this, &TCalcDlg::reject);
    connect(PriceGroup, &QButtonGroup::idClicked, this, [this] { showPrice(); });
    showPrice();
}

void TCalcDlg::showPrice()
{
    // Purchase prices are kept in the catalogue's base currency.
    const bool sale = PriceGroup->checkedId() != 1;
    PriceBox->setText(sale ? priceBoxText(PriceTotal, CurShortName) : priceBoxText(DealTotal, QStringLiteral("$")));
}

void TCalcDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    if (input_.Modified || input_.Modes.SchemeMode || input_.Modes.SilentMode)
        QTimer::singleShot(0, this, &TCalcDlg::Run);
}

void TCalcDlg::RunSilently()
{
    // Off screen, so a batch run shows nothing even where a window appears.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() + 100, 0);
    started_ = true;
    Run();
}

void TCalcDlg::Run()
{
    if (running_)
        return;
    running_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusLine->clear();
    CancelButton->setFocus();
    RunButton->setEnabled(false);
    CancelButton->setEnabled(false);

    CalcFailed = false;
    FailText.clear();
    DialogReporter reporter(*Progress, *StatusLine);
    const QString blocker = calculationBlocker(izd_);
    if (!blocker.isEmpty()) {
        CalcFailed = true;
        FailText = blocker;
    } else {
        RecordingMessages quiet;
        CalcProduct product = viewOf(izd_, input_.Modes.SilentMode ? &quiet : nullptr);
        CalcCatalogue catalogue(engine_);
        TCalculation calc(&engine_, product, catalogue, reporter, input_.Modes);
        calc.currentDepartment = input_.Department;
        calc.employee = input_.Employee;
        ModelStore store(izd_);
        CalcFailed = !calc.Run(&store, Key);
        FailText = calc.FailText;
        CurShortName = calc.CurShortName;
        if (!CalcFailed) {
            PriceTotal = calc.PriceTotal;
            DealTotal = calc.DealTotal;
        }
    }
    HasRun = true;
    showPrice();
    StatusLine->clear();
    CancelButton->setText(QStringLiteral("&Закрыть"));
    CancelButton->setEnabled(true);
    Progress->setValue(Progress->maximum());
    QApplication::restoreOverrideCursor();
    if (CalcFailed && !input_.Modes.SilentMode)
        messages_.error(FailText.isEmpty() ? QStringLiteral("Произошел сбой в вычислениях") : FailText);
    const bool undefinedInserts = FailText == QStringLiteral("Есть неопределенные вставки/арматура");
    RunButton->setEnabled(!undefinedInserts);
    running_ = false;
    if (input_.Modes.SchemeMode || input_.Modes.SilentMode)
        accept();
}

void TCalcDlg::reject()
{
    // A run in progress is not interrupted; its end closes or re-enables the dialog.
    if (running_)
        return;
    QDialog::reject();
}

void TCalcDlg::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace velaris::calc
