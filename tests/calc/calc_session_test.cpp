// The calculation dialog's logic over a stored demo scheme: when it starts, what it
// shows after a run, the price radio group, and the failures shown at the end.
#include <gtest/gtest.h>

#include "calc/calc_session.h"
#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::calc;

namespace {

// Fixture for a session over one stored scheme. `izd` keeps raw pointers to `cat` and `dialogs`,
// so both are declared before it: members are destroyed in reverse order, and the product goes
// before what it points to. `izd` is null until `load` has run.
class CalcSessionTest : public velaris::test::DbTest {
protected:
    // Opens scheme `ordNo` of invoice 0, department 1. The steps build on one another: tables,
    // then the catalogue, then the demo products, and at last the product read back through that
    // catalogue. It returns void because the ASSERT macros of gtest need that.
    void load(int ordNo)
    {
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        ASSERT_GT(storeDemoProducts(engine(), 1), 0);
        cat = std::make_unique<catalogue::DbCatalogue>(engine());
        izd = std::make_unique<TIzdData>(cat.get(), &dialogs);
        LoadProduct(engine(), TProductKey{0, 1, ordNo}, *izd, &messages, true);
    }
    RecordingMessages messages;
    HeadlessDialogs dialogs{1};
    std::unique_ptr<catalogue::DbCatalogue> cat;
    std::unique_ptr<TIzdData> izd;
};

} // namespace

VELARIS_DB_TEST_P(CalcSessionTest, ARunShowsThePriceAndTurnsCancelIntoClose)
{
    load(2);
    // The 10 is the stored price, shown as "10,00 $" before any run. The `false` marks the product
    // as unmodified, and that is why this session waits for the user.
    CalcSession unchanged(engine(), *izd, {0, 1, 2}, CalcModes{}, 10, 7, false, messages);
    EXPECT_FALSE(unchanged.startsAtOnce());
    EXPECT_EQ(unchanged.view().priceBox, "10,00 $");
    EXPECT_TRUE(unchanged.view().areaLabel.startsWith("Площадь изделия "));
    // Either flag is enough to start at once: here the modified flag with default modes, on the
    // next line the silent mode with an unmodified product.
    EXPECT_TRUE(CalcSession(engine(), *izd, {0, 1, 2}, CalcModes{}, 0, 0, true, messages).startsAtOnce());
    EXPECT_TRUE(CalcSession(engine(), *izd, {0, 1, 2}, CalcModes{true}, 0, 0, false, messages).startsAtOnce());

    ASSERT_TRUE(unchanged.run()) << unchanged.FailText.toStdString();
    const CalcDialogView& v = unchanged.view();
    EXPECT_EQ(unchanged.state(), CalcSession::State::Done);
    EXPECT_EQ(v.cancelCaption, "&Закрыть");
    EXPECT_TRUE(v.runEnabled);
    EXPECT_TRUE(v.status.isEmpty());
    EXPECT_EQ(v.progress, v.progressMaximum);
    EXPECT_GT(unchanged.PriceTotal, 0);
    // A standard scheme belongs to no invoice: priced and named in the base currency.
    EXPECT_EQ(v.priceBox, QLocale(QLocale::Russian).toString(unchanged.PriceTotal, 'f', 2) + " $");
    // Switching the radio group changes the box to the deal total without another run.
    unchanged.choosePrice(1);
    EXPECT_EQ(unchanged.view().priceBox, QLocale(QLocale::Russian).toString(unchanged.DealTotal, 'f', 2) + " $");
    EXPECT_TRUE(messages.shown.isEmpty());
}

VELARIS_DB_TEST_P(CalcSessionTest, UndefinedInsertsAreShownAndLeaveTheRunButtonOff)
{
    load(1);
    // Deleted after `load`, so the product is read with a full catalogue and the gap is met first
    // by the run.
    engine().exec("DELETE FROM Vkladka WHERE Artikl='KV70-R'");
    CalcSession s(engine(), *izd, {0, 1, 1}, CalcModes{}, 12.5, 8, true, messages);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.FailText, "Есть неопределенные вставки/арматура");
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last(), "Есть неопределенные вставки/арматура");
    // Unlike after a successful run, the button stays off, although the session has ended.
    EXPECT_FALSE(s.view().runEnabled);
    EXPECT_TRUE(s.modified());
    EXPECT_EQ(s.PriceTotal, 12.5); // nothing was stored: the last price stands
}

VELARIS_DB_TEST_P(CalcSessionTest, SilentRunsShowNothing)
{
    load(1);
    engine().exec("DELETE FROM TypeProf WHERE Artikl='GB-01'");
    // Same kind of failure as above, but in silent mode: the caller learns of it from the return
    // value and `FailText`, the message list stays empty, and the dialog still asks to be closed.
    CalcSession s(engine(), *izd, {0, 1, 1}, CalcModes{true}, 0, 0, true, messages);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.FailText, "Отсутствует цена: Артикул GB-01");
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(s.closesAfterRun());
}

INSTANTIATE_DB_SUITE(CalcSessionTest);

VELARIS_DB_TEST_P(CalcSessionTest, EveryStepIsReportedAndARunThatThrowsStillEnds)
{
    load(2);
    CalcSession session(engine(), *izd, {0, 1, 2}, CalcModes{}, 0, 0, true, messages);
    QStringList statuses;
    int lastProgress = -1;
    bool progressed = true;
    // Set before `run`, since steps are reported while it works. Distinct non-empty statuses are
    // collected; blank ones are skipped because the view ends with an empty status.
    session.onStep = [&](const CalcDialogView& v) {
        if (!v.status.isEmpty() && !statuses.contains(v.status))
            statuses << v.status;
        // Compared before `lastProgress` is updated. Starting from -1 lets a first progress of 0
        // pass, and one step backwards keeps `progressed` false to the end.
        progressed = progressed && v.progress >= lastProgress;
        lastProgress = v.progress;
    };
    ASSERT_TRUE(session.run()) << session.FailText.toStdString();
    EXPECT_GE(statuses.size(), 2) << statuses.join('|').toStdString();
    EXPECT_TRUE(progressed);

    // The catalogue is gone under the run: it fails, it does not stay "running".
    engine().exec(QStringLiteral("DROP TABLE Connect"));
    engine().exec(QStringLiteral("DROP TABLE Conspec"));
    engine().exec(QStringLiteral("DROP TABLE TypeProf"));
    // The assignment destroys the catalogue that `izd` points to, so the pointer must be set again
    // on the next line before the product is used.
    cat = std::make_unique<catalogue::DbCatalogue>(engine());
    izd->catalogue = cat.get();
    CalcSession broken(engine(), *izd, {0, 1, 2}, CalcModes{}, 0, 0, true, messages);
    EXPECT_FALSE(broken.run());
    // `run` has to turn the database error into a return of false, a final state and a text,
    // instead of letting the exception out.
    EXPECT_EQ(broken.state(), CalcSession::State::Done);
    EXPECT_FALSE(broken.FailText.isEmpty());
}
