// "Расчет изделий": runs the calculation of an editor's product with its progress bar
// and status line, shows the sale or purchase price and the product area; placed off
// screen and run at once in silent mode.
#pragma once

#include <QDialog>

#include "calc/calculation.h"
#include "calc/product_store.h"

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
    ProductKey Key;
    CalcModes Modes;
    double Price = 0, PriceDeal = 0; // the editor's last prices
    bool Modified = false;           // changed since the last calculation
    int Department = 1;              // for a product that asks for a new invoice
    QString Employee;
};

class TCalcDlg : public QDialog {
    Q_OBJECT
public:
    TCalcDlg(db::Engine& engine, TIzdData& izd, const TCalcInput& input, Messages& messages, QWidget* parent = nullptr);

    // One run, as "&Расчет" does.
    void Run();
    // Silent mode: the run without showing the dialog.
    void RunSilently();

    ProductKey Key;
    bool CalcFailed = false;
    bool HasRun = false;
    QString FailText;
    double PriceTotal = 0;
    double DealTotal = 0;
    QString CurShortName;
    double Area = 0;

    QButtonGroup* PriceGroup;
    QLineEdit* PriceBox;
    QLabel* AreaLabel;
    QProgressBar* Progress;
    QLabel* StatusLine;
    QPushButton* RunButton;
    QPushButton* CancelButton;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showPrice();

    db::Engine& engine_;
    TIzdData& izd_;
    TCalcInput input_;
    Messages& messages_;
    bool running_ = false;
    bool started_ = false;
};

} // namespace velaris::calc
