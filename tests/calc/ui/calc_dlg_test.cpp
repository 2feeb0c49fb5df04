// The calculation dialog over a product drawn in code: the area and price it shows,
// the run from its button, the window repainting while a run goes on, a new invoice
// of the caller's department, the silent run placed off screen, no-save mode and a
// product that cannot be calculated.
#include "calc/ui/calc_dlg.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/editing.h"
#include "construction/ui/editor_dialogs.h"
#include "db/engine.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::calc;

namespace {

// Each test starts from a newly filled demo catalogue and an editor holding one new frame, then
// builds its own dialog over editor->Model. The dialogs are locals of the test bodies, so they are
// gone before the members below are destroyed.
class CalcDlgTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it is
        // checked again here before engine() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        catalogue = std::make_unique<catalogue::DbCatalogue>(engine());
        dialogs = std::make_unique<ui::TEditorDialogs>(engine(), messages, registry);
        editor = std::make_unique<TOrderEditor>(catalogue.get(), *dialogs, messages, true);
        editor->Model.SysNo = 1;
        // A fatal failure here keeps GoogleTest from running the test body, so the tests can rely
        // on the frame being there.
        ASSERT_TRUE(editor->NewFrame(1300, 1400));
    }
    int rows(const char* table)
    {
        // A bound parameter cannot stand for a table name in SQL, so the name is joined into the
        // text; the callers pass literals.
        return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toInt();
    }

    // Members are destroyed in reverse order: the editor goes first, then the dialogs and the
    // catalogue it was built with, and the registry and messages last. Keep this order when adding
    // members.
    RecordingMessages messages;
    Registry registry;
    std::unique_ptr<catalogue::DbCatalogue> catalogue;
    std::unique_ptr<ui::TEditorDialogs> dialogs;
    std::unique_ptr<TOrderEditor> editor;
};

VELARIS_DB_TEST_P(CalcDlgTest, RunStoresTheProductAndShowsItsPrice)
{
    TCalcInput input;
    // OrdNo 0 asks for a new product. The run chooses the number, which is 1 here because the
    // invoice holds no product yet.
    input.Key = {1, 1, 0};
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    // 1300 × 1400 mm is 1.3 · 1.4 = 1.82 m², shown with the Russian decimal comma.
    EXPECT_EQ(dlg.AreaLabel->text(), QStringLiteral("Площадь изделия 1,82 кв.м."));
    EXPECT_TRUE(dlg.PriceBox->text().isEmpty()) << "no price before the first run";
    // click() calls its slots directly, so the run is over when it returns and its results can be
    // read at once.
    dlg.RunButton->click();
    ASSERT_FALSE(dlg.session().CalcFailed) << dlg.session().FailText.toStdString();
    EXPECT_EQ(dlg.session().key().OrdNo, 1);
    EXPECT_EQ(dlg.CancelButton->text(), QStringLiteral("&Закрыть"));
    EXPECT_TRUE(dlg.RunButton->isEnabled());
    EXPECT_GT(dlg.session().PriceTotal, 0);
    EXPECT_GT(rows("OrdSpec"), 0);
    // Only the beginning is compared, because a currency sign may follow the number.
    EXPECT_TRUE(dlg.PriceBox->text().startsWith(QLocale(QLocale::Russian).toString(dlg.session().PriceTotal, 'f', 2)));
    dlg.PriceGroup->button(1)->click();
    EXPECT_EQ(dlg.PriceBox->text(),
              QLocale(QLocale::Russian).toString(dlg.session().DealTotal, 'f', 2) + QStringLiteral(" $"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QLatin1Char('|')).toStdString();
}

VELARIS_DB_TEST_P(CalcDlgTest, EnterRunsTheCalculationEvenFromTheHelpButton)
{
    TCalcInput input;
    input.Key = {1, 1, 0};
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    dlg.show();
    EXPECT_TRUE(dlg.RunButton->isDefault());
    dlg.HelpButton->setFocus();
    // A focused auto-default button would take Enter for itself. Here the key has to pass through
    // the help button to the dialog, which clicks its default button; OrdNo changing from 0 to 1
    // shows that the run took place.
    QTest::keyClick(dlg.HelpButton, Qt::Key_Return);
    EXPECT_EQ(dlg.session().key().OrdNo, 1) << "Enter did not run the calculation";
    EXPECT_TRUE(dlg.isVisible());
}

VELARIS_DB_TEST_P(CalcDlgTest, TheWindowRepaintsWhileTheRunGoesOn)
{
    TCalcInput input;
    input.Key = {1, 1, 0};
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    dlg.show();
    // A timer only fires inside the run when the run lets the event loop work.
    QStringList statusesSeen;
    // Starts true and is and-ed on each tick, so a single tick with an enabled button turns it
    // false for good. It would also stay true if no tick came during the run; the checks on
    // statusesSeen and progressSeen rule that out.
    bool buttonsWereOff = true;
    int progressSeen = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &dlg, [&] {
        // Ticks outside the run are ignored, since the buttons are rightly enabled then and would
        // spoil buttonsWereOff.
        if (dlg.session().state() != CalcSession::State::Running)
            return;
        if (!dlg.StatusLine->text().isEmpty() && !statusesSeen.contains(dlg.StatusLine->text()))
            statusesSeen.append(dlg.StatusLine->text());
        buttonsWereOff = buttonsWereOff && !dlg.CancelButton->isEnabled() && !dlg.RunButton->isEnabled();
        progressSeen = std::max(progressSeen, dlg.Progress->value());
    });
    watch.start();
    dlg.RunButton->click();
    watch.stop();
    ASSERT_FALSE(dlg.session().CalcFailed) << dlg.session().FailText.toStdString();
    EXPECT_TRUE(statusesSeen.contains(QStringLiteral("Рассчитываются вставки и арматура")))
        << statusesSeen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(statusesSeen.contains(QStringLiteral("Сохраняется спецификация")));
    EXPECT_TRUE(buttonsWereOff) << "the buttons are off while the run goes on";
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(dlg.Progress->value(), dlg.Progress->maximum());
    EXPECT_TRUE(dlg.StatusLine->text().isEmpty());
    EXPECT_TRUE(dlg.CancelButton->isEnabled());
}

VELARIS_DB_TEST_P(CalcDlgTest, AProductWithoutDepartmentGoesToANewInvoiceOfTheCallersDepartment)
{
    TCalcInput input;
    // No invoice, department or product is given, so the run has to open an invoice from
    // Department and Employee below.
    input.Key = {0, 0, 0};
    input.Department = 2;
    input.Employee = QStringLiteral("Петрова");
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    dlg.RunButton->click();
    ASSERT_FALSE(dlg.session().CalcFailed) << dlg.session().FailText.toStdString();
    const TProductKey key = dlg.session().key();
    EXPECT_EQ(key.DepNo, 2);
    EXPECT_GT(key.InvNo, 0);
    EXPECT_EQ(key.OrdNo, 1);
    // The department is part of the condition, so an invoice stored under another one yields no
    // name and the comparison fails.
    EXPECT_EQ(engine()
                  .scalar(QStringLiteral("SELECT EmployName FROM Invoices WHERE InvNum=:I AND Department=2"),
                          {{QStringLiteral("I"), key.InvNo}})
                  .toString(),
              QStringLiteral("Петрова"));
    // Compared with the count of the whole table, so a line stored under any other key makes the
    // two differ.
    EXPECT_EQ(engine()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM OrdSpec WHERE InvNo=:I AND DepNo=2 AND OrdNo=1"),
                          {{QStringLiteral("I"), key.InvNo}})
                  .toInt(),
              rows("OrdSpec"));
}

VELARIS_DB_TEST_P(CalcDlgTest, HelpButtonOpensTheHelp)
{
    int opened = 0;
    setHelpOpener([&] { ++opened; });
    TCalcDlg dlg(engine(), editor->Model, TCalcInput{}, messages);
    dlg.show();
    EXPECT_EQ(dlg.HelpButton->text(), QStringLiteral("&Справка"));
    dlg.HelpButton->click();
    // The opener captures the local counter by reference, so it is replaced before the test
    // returns.
    setHelpOpener({});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.hasRun());
}

VELARIS_DB_TEST_P(CalcDlgTest, SilentNoSaveRunLeavesTheTablesAndStaysOffScreen)
{
    TCalcInput input;
    input.Key = {1, 1, 1};
    input.Modes.SilentMode = true;
    input.Modes.NoSaveMode = true;
    // Taken before the run and compared as one sum afterwards: a row added to any of the three
    // tables shows up as a difference.
    const int before = rows("InvSpec") + rows("OrdSpec") + rows("Ords");
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    dlg.RunSilently();
    EXPECT_FALSE(dlg.session().CalcFailed) << dlg.session().FailText.toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // A window whose left edge lies beyond the primary screen's width cannot be seen on that
    // screen even while it is shown.
    EXPECT_GT(dlg.x(), QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_GT(dlg.session().PriceTotal, 0);
    EXPECT_EQ(rows("InvSpec") + rows("OrdSpec") + rows("Ords"), before);
}

VELARIS_DB_TEST_P(CalcDlgTest, AnOpenContourFailsWithItsMessageUnlessSilent)
{
    // The drawing itself stays whole; the flag alone is enough to make the run fail.
    editor->Model.ContoursClosed = false;
    TCalcInput input;
    input.Key = {1, 1, 1};
    TCalcDlg dlg(engine(), editor->Model, input, messages);
    dlg.Run();
    EXPECT_TRUE(dlg.session().CalcFailed);
    // Comparing the whole list also proves that the message was shown once and nothing else with
    // it.
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Есть незамкнутые контуры")});
    EXPECT_EQ(rows("OrdSpec"), 0);

    input.Modes.SilentMode = true;
    TCalcDlg silent(engine(), editor->Model, input, messages);
    silent.RunSilently();
    EXPECT_TRUE(silent.session().CalcFailed);
    // Both dialogs write to the same recorder, so a count still at 1 means the silent failure
    // added no message.
    EXPECT_EQ(messages.shown.size(), 1);
}

INSTANTIATE_DB_SUITE(CalcDlgTest);

} // namespace
