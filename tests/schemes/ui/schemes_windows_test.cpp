// The standard-scheme windows under the offscreen platform over the demo schemes: the
// list with its sketch, deletion with its question and exchange log, the table window
// refusing bad parameters with the stored table kept, computing and showing the table and
// its graph, a close during the run keeping the cells so far, and the generation window's
// passes. With VELARIS_SCREENSHOT_DIR set, the list and a computed table are written there.
#include <gtest/gtest.h>

#include <array>

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "app/demo_data.h"
#include "app/main_form.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "schemes/price_table.h"
#include "schemes/ui/connection_fill_form.h"
#include "schemes/ui/price_table_form.h"
#include "schemes/ui/schemes_form.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::schemes::ui;

namespace {

// Each test starts on a seeded database with the demo schemes loaded for department 1, builds a
// window directly on engine() and calls its methods instead of clicking. The messages member plays
// the user: script() supplies the answers to questions, while asked and shown keep the texts for
// checking. Results are read twice, from the widgets and by SQL from the tables, so a window that
// looks right but stores something else still fails. The menu test alone goes through the main
// form, which gets a connection of its own.
class SchemesWindowsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function. Without
        // this check a skipped server run would go on to createSchema() with no engine.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        app::loadDemoData(engine(), 1);
    }
    void save(QWidget& w, const char* name)
    {
        // The picture is taken and checked in every run; the environment variable only decides
        // whether it is also written to disk.
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }
    // Fills the fields in the order minimum, maximum, step for the width, then the same for the
    // height.
    void setFields(TGrTypForm& form, std::array<int, 6> values)
    {
        for (int i = 0; i < 6; ++i)
            form.field(i)->setValue(values[i]);
    }
    int tableRows() { return engine().scalar("SELECT COUNT(*) FROM TypSch WHERE DepNo=1 AND OrdNo=2").toInt(); }

    RecordingMessages messages;
};

// Non-white pixels of a widget's picture.
int inkOf(QWidget& w)
{
    const QImage image = w.grab().toImage();
    // Everything that is not pure white counts, including smoothed edges and grey lines, so
    // callers compare against a rough lower bound and not an exact number.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != Qt::white)
                ++ink;
    return ink;
}

} // namespace

VELARIS_DB_TEST_P(SchemesWindowsTest, ListShowsTheSchemesWithTheirSketchAndDeletesWithItsLog)
{
    TSchTypForm form(engine(), messages);
    form.resize(860, 380);
    form.show();
    ASSERT_EQ(form.grid()->rowCount(), 6);
    EXPECT_EQ(form.grid()->item(1, 2)->text(), "Двухстворчатое окно с импостом");
    // Grid rows count from 0, so row 1 is the scheme with OrdNo 2, the one that the SQL checks
    // below look for.
    form.select(1);
    EXPECT_EQ(form.current()->OrdNo, 2);
    EXPECT_TRUE(form.priceButton()->isEnabled());
    EXPECT_GT(inkOf(*form.sketch()), 500);
    save(form, "standard_schemes.png");

    std::pair<int, int> edited;
    // Replacing the openEditor and openPrint hooks lets the test catch what the list passes on
    // without opening another window.
    form.openEditor = [&](int department, int ordNo) { edited = {department, ordNo}; };
    form.editScheme();
    EXPECT_EQ(edited, std::make_pair(1, 2));
    int printedType = 0;
    form.openPrint = [&](const documents::PrintContext& c) { printedType = c.firstType; };
    form.print();
    EXPECT_EQ(printedType, documents::dtScheme);

    // The refusal comes first: answering no must return false and leave all six rows in place for
    // the real deletion.
    messages.script({false});
    EXPECT_FALSE(form.deleteScheme());
    EXPECT_EQ(form.grid()->rowCount(), 6);
    // Gives the scheme a stored price, so that the zero from tableRows() after the deletion shows
    // that the prices went with it.
    schemes::StorePriceTable(engine(), {0, 1, 2}, {{}, {}, {{900, 1400, 100, true}}});
    messages.script({true});
    EXPECT_TRUE(form.deleteScheme());
    EXPECT_EQ(messages.asked.last(), "Удалить запись?");
    EXPECT_EQ(form.grid()->rowCount(), 5);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND OrdNo=2").toInt(), 0);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Ords WHERE InvNo=0 AND OrdNo=2").toInt(), 0);
    EXPECT_EQ(tableRows(), 0);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM DelDocs WHERE Typ=2 AND InvNo=0 AND DepNo=1 AND OrdNo=2").toInt(),
              1);
}

VELARIS_DB_TEST_P(SchemesWindowsTest, TableWindowRefusesBadParametersThenComputesAndShowsTheTable)
{
    // One stored row serves as a marker: it must survive the refused run and be gone after the
    // successful one.
    schemes::StorePriceTable(engine(), {0, 1, 2}, {{}, {}, {{900, 1400, 100, true}}});
    TGrTypForm form(engine(), messages, {0, 1, 2});
    form.threads = 2;
    form.show();
    // Only the width range is at fault here, with minimum equal to maximum; a single height such
    // as 1200 to 1200 is allowed.
    setFields(form, {1000, 1000, 100, 1200, 1200, 100});
    EXPECT_FALSE(form.calculate());
    EXPECT_EQ(messages.shown.last(), "Недопустимые параметры рассчета");
    EXPECT_EQ(tableRows(), 1);

    // Widths 900, 1100, 1300, 1500 and heights 1200, 1600, 2000 give 4 columns by 3 rows, 12
    // cells. The old 900 by 1400 price is not on this grid, so a count of 12 and not 13 shows that
    // the table was replaced.
    setFields(form, {900, 1500, 200, 1200, 2000, 400});
    ASSERT_TRUE(form.calculate()) << messages.shown.join('\n').toStdString();
    EXPECT_EQ(tableRows(), 12);
    EXPECT_EQ(form.grid()->columnCount(), 4);
    EXPECT_EQ(form.grid()->rowCount(), 3);
    EXPECT_EQ(form.grid()->horizontalHeaderItem(3)->text(), "1500");
    EXPECT_EQ(form.grid()->item(0, 0)->text(),
              QLocale(QLocale::Russian).toString(form.table().price(900, 1200), 'f', 2));
    // Checks the decimal comma by itself, because the comparison above would accept whatever the
    // locale produced.
    EXPECT_TRUE(form.grid()->item(0, 0)->text().contains(','));
    EXPECT_TRUE(form.estimate()->text().startsWith("Осталось ")) << form.estimate()->text().toStdString();
    // The settings keep what was entered.
    EXPECT_EQ(schemes::ReadParams(engine()).StepW, 200);
    EXPECT_GT(inkOf(*form.graph()), 2000);
    form.resize(1000, 640);
    save(form, "price_table.png");
}

VELARIS_DB_TEST_P(SchemesWindowsTest, ClosingDuringTheRunKeepsTheCellsSoFar)
{
    TGrTypForm form(engine(), messages, {0, 1, 2});
    form.show();
    // Three widths by three heights make nine cells, so stopping at two is clearly an early end.
    setFields(form, {900, 1500, 300, 1200, 2000, 400});
    // The close comes while the first cells are computed: the run ends between two cells.
    int steps = 0;
    QObject::connect(form.findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&](int value) {
        ++steps;
        if (value == 2)
            form.close();
    });
    form.calculate();
    // The handler closes the window at value 2. Exactly two changes and two stored rows mean that
    // no further cell was reported or saved after the close.
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(tableRows(), 2);
}

VELARIS_DB_TEST_P(SchemesWindowsTest, GenerationWindowRunsEachPassIntoItsLog)
{
    TCrConForm form(engine(), messages);
    form.show();
    // The pass has finished when run() returns, so its log can be read at once.
    ASSERT_TRUE(form.run(TCrConForm::Pass::Fills)) << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(form.log()->toPlainText().contains("******** Зависимые *********"));
    ASSERT_TRUE(form.run(TCrConForm::Pass::Colours));
    EXPECT_TRUE(form.log()->toPlainText().endsWith("------Завершили------"));
    // The button of a pass that was not run must be usable once the others are over.
    EXPECT_TRUE(form.button(TCrConForm::Pass::ColourSystems)->isEnabled());
}

VELARIS_DB_TEST_P(SchemesWindowsTest, ReferenceMenuOpensTheSchemeListAndTheGenerationWindow)
{
    db::TMainData data(messages);
    // The main data takes ownership of a second connection, leaving the fixture's engine()
    // independent of it.
    data.connect(openSecondEngine());
    data.loadRunTimeValues();
    // This must be the name createSchema() gives the seeded employee by default, since the rights
    // are loaded for that employee.
    data.employee = QStringLiteral("Администратор");
    ASSERT_TRUE(data.loadRights());
    app::TMainForm main(data);
    main.updateCommands();
    for (const char* caption : {"&Типовые схемы", "Заполнение соединенй"}) {
        QAction* a = main.findAction(QString::fromUtf8(caption));
        ASSERT_NE(a, nullptr) << caption;
        a->trigger();
    }
    // trigger() returns nothing, so a window that failed to open with a message is noticed here.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    const QList<TSchTypForm*> lists = main.findChildren<TSchTypForm*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.front()->grid()->rowCount(), 6);
    EXPECT_EQ(main.findChildren<TCrConForm*>().size(), 1);
}

INSTANTIATE_DB_SUITE(SchemesWindowsTest);
