/*
 * Drives one calculation from the dialog's side and keeps the view in step with it. The
 * constructor fills the view from the last known prices; run then calls CalculateProduct
 * synchronously, passing the session itself as the reporter, so progress and status reach the view
 * during the call. Afterwards the outcome is copied into the public fields, the view is refreshed,
 * and messages are shown unless the run is silent.
 */
#include "calc/calc_session.h"

#include "calc/pricing.h"
#include "construction/persistence.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::calc {

CalcSession::CalcSession(db::Engine& engine, TIzdData& izd, TProductKey key, CalcModes modes, double lastPrice,
                         double lastDeal, bool modified, Messages& messages)
    : PriceTotal(lastPrice), DealTotal(lastDeal), engine_(engine), izd_(izd), key_(key), modes_(modes),
      modified_(modified), messages_(messages)
{
    // The currency must be known before refreshPrice builds the price text.
    currency_ = priceCurrency(engine_, key_.InvNo, key_.DepNo).CurShortName;
    view_.areaLabel = areaLabelText(ProductArea(izd_));
    refreshPrice();
}

void CalcSession::choosePrice(int kind)
{
    // Any kind other than 1 falls back to 0.
    view_.priceKind = kind == 1 ? 1 : 0;
    refreshPrice();
}

void CalcSession::refreshPrice()
{
    view_.priceBox =
        view_.priceKind == 0 ? priceBoxText(PriceTotal, currency_) : priceBoxText(DealTotal, QStringLiteral("$"));
}

bool CalcSession::run()
{
    state_ = State::Running;
    view_.runEnabled = false;
    view_.status.clear();
    view_.progress = 0;
    // If the calculation throws, this keeps its initial values, so shortages from an earlier run
    // do not linger.
    ProductCalcResult r;
    try {
        r = CalculateProduct(engine_, izd_, key_, modes_, *this, owner_);
    } catch (const UserError& e) {
        // A run that throws still ends: the dialog must not stay "running" and refuse to close.
        r.ok = false;
        r.failText = e.text();
    } catch (const db::DbError& e) {
        r.ok = false;
        r.failText = QStringLiteral("Ошибка записи в базу данных\n\nСообщение BDE ") + e.text();
    }
    CalcFailed = !r.ok;
    FailText = r.failText;
    // A failed run stores nothing, so the product keeps its last prices.
    if (r.ok) {
        PriceTotal = r.PriceTotal;
        DealTotal = r.DealTotal;
        currency_ = r.CurShortName;
    }
    stockShortages = r.stockShortages;
    refreshPrice();
    view_.areaLabel = areaLabelText(ProductArea(izd_));
    view_.status.clear();
    view_.cancelCaption = QStringLiteral("&Закрыть");
    if (CalcFailed) {
        // The fallback text is set before the silent check, so a caller of a silent run also finds
        // a reason in FailText.
        if (FailText.isEmpty())
            FailText = QStringLiteral("Произошел сбой в вычислениях");
        if (!modes_.SilentMode)
            messages_.error(FailText);
    } else if (!modes_.SchemeMode) {
        // A failed run or a scheme run leaves the modification flag as it was.
        modified_ = false;
    }
    // The handler is optional, and calling an empty std::function would throw.
    if (!stockShortages.empty() && !modes_.SilentMode && onStockShortage)
        onStockShortage(stockShortages);
    view_.progress = view_.progressMaximum;
    // After undefined inserts a new run could change nothing: the button stays off.
    view_.runEnabled = FailText != QStringLiteral("Есть неопределенные вставки/арматура");
    // Set last, so the state is still Running while the error message and the shortage handler are
    // active.
    state_ = State::Done;
    return !CalcFailed;
}

} // namespace velaris::calc
