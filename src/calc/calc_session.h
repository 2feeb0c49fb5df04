// The logic of the calculation dialog "Расчет изделий" (TCalcDlg) without its widgets:
// when a run starts by itself, what the buttons, status line, progress bar, price box
// and area label show before, during and after a run, and the failure text shown at
// the end. The dialog binds its controls to view(); velaris-cli needs none of it.
#pragma once

#include <functional>

#include <QString>

#include "calc/product_calculation.h"

namespace velaris {
class Messages;
}

namespace velaris::calc {

struct CalcDialogView {
    QString caption = QStringLiteral("Расчет изделий");
    QString runCaption = QStringLiteral("&Расчет");
    bool runEnabled = true;
    QString cancelCaption = QStringLiteral("&Отмена");
    QString status;
    int progress = 0;
    int progressMaximum = 0;
    int priceKind = 0; // "Цена": 0 "Отпускная", 1 "Закупочная"
    QString priceBox;
    QString areaLabel;
};

class CalcSession : private CalcReporter {
public:
    enum class State { Idle, Running, Done };
    // The editor's product, key, last prices and modification flag; `messages` shows
    // the failure text at the end of a run unless the run is silent.
    CalcSession(db::Engine& engine, TIzdData& izd, TProductKey key, CalcModes modes, double lastPrice, double lastDeal,
                bool modified, Messages& messages);

    // Showing the dialog starts the run at once for a changed product, a standard
    // scheme or a silent run.
    bool startsAtOnce() const { return modified_ || modes_.SchemeMode || modes_.SilentMode; }
    // "&Расчет": one run; true when it succeeded. The dialog closes with OK afterwards
    // in the scheme and silent modes (closesAfterRun()).
    bool run();
    bool closesAfterRun() const { return modes_.SchemeMode || modes_.SilentMode; }
    // Where a product without a department goes (the data module's department and employee).
    void setOwner(const CalcOwner& owner) { owner_ = owner; }
    // The radio group "Цена".
    void choosePrice(int kind);

    // Called after every step of a run has updated the view, so that a window can show
    // it and repaint while the run holds the UI thread.
    std::function<void(const CalcDialogView&)> onStep;
    // Shows "Нехватает на складе" after a run that found the stock short (not in silent runs).
    std::function<void(const std::vector<warehouse::Shortage>&)> onStockShortage;

    const CalcDialogView& view() const { return view_; }
    State state() const { return state_; }
    const TProductKey& key() const { return key_; }
    double PriceTotal = 0;
    double DealTotal = 0;
    bool CalcFailed = false;
    QString FailText;
    std::vector<warehouse::Shortage> stockShortages; // of the last run
    bool modified() const { return modified_; }

private:
    void setProgressMaximum(int maximum) override { view_.progressMaximum = maximum; }
    void progress(int position) override
    {
        view_.progress = position;
        stepDone();
    }
    void status(const QString& text) override
    {
        view_.status = text;
        stepDone();
    }
    void stepDone()
    {
        if (onStep)
            onStep(view_);
    }
    void refreshPrice();

    db::Engine& engine_;
    TIzdData& izd_;
    TProductKey key_;
    CalcModes modes_;
    bool modified_;
    Messages& messages_;
    State state_ = State::Idle;
    QString currency_;
    CalcOwner owner_;
    CalcDialogView view_;
};

} // namespace velaris::calc
