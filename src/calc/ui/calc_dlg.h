// "Расчет изделий": the widgets of the calculation dialog over CalcSession, which
// decides what they show; each step of a run lets the window repaint. Placed off
// screen and run at once in silent mode.
#pragma once

#include <QDialog>
#include <memory>

#include "calc/calc_session.h"
#include "calc/calculation.h"
#include "construction/persistence.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velaris {
class Messages;
class TIzdData;
namespace db {
class Engine;
}
} // namespace velaris

namespace velaris::calc {

// What the dialog borrows from its editor for one run.
struct TCalcInput {
    TProductKey Key;
    CalcModes Modes;
    double Price = 0, PriceDeal = 0; // the editor's last prices
    bool Modified = false;           // changed since the last calculation
    int Department = 1;              // where a product that asks for a new invoice goes ("Новый счет")
    QString Employee;                // who makes that invoice
};

class TCalcDlg : public QDialog {
    Q_OBJECT
public:
    TCalcDlg(db::Engine& engine, TIzdData& izd, const TCalcInput& input, Messages& messages, QWidget* parent = nullptr);
    ~TCalcDlg() override;

    // One run, as "&Расчет" does.
    void Run();
    // Silent mode: the run without showing the dialog.
    void RunSilently();

    // The run's outcome: key (with a new invoice or product number), prices, failure.
    const CalcSession& session() const { return *session_; }
    bool hasRun() const { return session_->state() == CalcSession::State::Done; }

    QButtonGroup* PriceGroup;
    QLineEdit* PriceBox;
    QLabel* AreaLabel;
    QProgressBar* Progress;
    QLabel* StatusLine;
    QPushButton* RunButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool running() const { return session_->state() == CalcSession::State::Running; }
    void showView();

    std::unique_ptr<CalcSession> session_;
    bool started_ = false;
};

} // namespace velaris::calc
