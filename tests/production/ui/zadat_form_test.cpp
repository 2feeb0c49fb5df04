// The machine task window driven through its controls: the lists and the four move
// buttons, "Показывать все изделия", writing the task; and the cutting plan window
// with its PDF. With VELARIS_SCREENSHOT_DIR set the plan window's picture is written
// there (docs/screenshots of the README).
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../production_rows.h"
#include "platform/messages.h"
#include "production/cutting_plan_drawing.h"
#include "production/ui/cutting_plan_form.h"
#include "production/ui/zadat_form.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::production;
using namespace velaris::production::test;

namespace {

// Drives both windows as a user would, pressing the task window's buttons by their captions, and
// then checks the outcome outside the window as well: marks in the database, bytes of the written
// files, messages caught by RecordingMessages. Callbacks answer the file name questions and must
// be set before the click or the savePdf call that asks. The task window works on seeded rows,
// while the plan window gets a plan computed in memory and needs no database.
void click(QWidget& form, const QString& text)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->text() == text) {
            b->click();
            return;
        }
    // FAIL leaves only this function, so after a missing button the calling test runs on and its
    // later checks may fail too.
    FAIL() << "no button " << text.toStdString();
}

using ZadatFormTest = velaris::test::DbTest;

VELARIS_DB_TEST_P(ZadatFormTest, PickMoveBackAndWriteTheTask)
{
    createSchema();
    addArticle(engine(), "KV70-R");
    const TProductKey ready{3, 1, 1}, released{3, 1, 2};
    addProduct(engine(), ready, 1, made::Ready);
    addProduct(engine(), released, 1, 1);
    addPiece(engine(), ready, 1, "KV70-R", 1.48, 45, 45, 2);
    addPiece(engine(), released, 1, "KV70-R", 0.9, 90, 90);

    RecordingMessages messages;
    TZadatForm form(engine(), messages);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Формирование задания для станка");
    QTableWidget* left = form.availableList();
    QTableWidget* right = form.pickedList();
    // Only the ready product is offered until the box is checked; the one marked 1 then joins it
    // as row 1.
    ASSERT_EQ(left->rowCount(), 1);
    EXPECT_EQ(left->item(0, 0)->text(), "3");
    form.showAllBox()->setChecked(true);
    ASSERT_EQ(left->rowCount(), 2);

    left->selectRow(1);
    click(form, ">");
    EXPECT_EQ(madeOf(engine(), released), made::Picked);
    ASSERT_EQ(right->rowCount(), 1);
    right->clearSelection();
    // NoUpdate moves the current cell without selecting its row, which leaves the selection empty
    // for the next click.
    right->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    click(form, "<"); // nothing selected: the current one
    EXPECT_EQ(madeOf(engine(), released), 1);
    EXPECT_EQ(right->rowCount(), 0);
    click(form, ">>");
    EXPECT_EQ(right->rowCount(), 2);
    // Row 1 is again the released product, so the ready one stays picked for the task.
    right->selectRow(1);
    click(form, "<");
    EXPECT_EQ(right->rowCount(), 1);
    EXPECT_EQ(madeOf(engine(), ready), made::Picked);

    QTemporaryDir dir;
    const QString name = dir.filePath("Zadat.txt");
    int asked = 0;
    form.askFileName = [&] {
        ++asked;
        return name;
    };
    click(form, "Сформировать задание");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(messages.shown, QStringList{"Задание в формате ZADAT сформировано"});
    EXPECT_FALSE(form.isVisible());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One product with a piece quantity of 2 gives two lines. The piece of the product moved back
    // has a valid angle pair too, so it would show up here as a third.
    EXPECT_EQ(f.readAll().count("\r\n"), 2);
    EXPECT_EQ(madeOf(engine(), ready), made::Sent);
    EXPECT_EQ(madeOf(engine(), released), 1);
    TZadatForm again(engine(), messages); // the task's products are in neither list
    // The product marked 1 is absent as well, because a new window opens with the box unchecked.
    EXPECT_EQ(again.availableList()->rowCount(), 0);
    EXPECT_EQ(again.pickedList()->rowCount(), 0);
}

VELARIS_DB_TEST_P(ZadatFormTest, NothingToWriteAsksNothing)
{
    createSchema();
    RecordingMessages messages;
    TZadatForm form(engine(), messages);
    // No rows are seeded, so nothing is picked and the callback must not be reached; the flag
    // would reveal a question asked too early.
    bool asked = false;
    form.askFileName = [&] {
        asked = true;
        return QString();
    };
    click(form, "Сформировать задание");
    EXPECT_FALSE(asked);
}

// A plan like a day's work: frames mitred, imposts square, an offcut from stock.
CuttingPlan samplePlan()
{
    std::vector<ArticleJob> jobs(2);
    jobs[0].artikl = "KV70-R";
    jobs[0].offcuts = {2400};
    // Width and height in millimetres. The index side % 2 alternates them, so the first frame
    // gives elements 1 to 4 of 1480, 1420, 1480 and 1420.
    const double frames[][2] = {{1480, 1420}, {1180, 1420}, {2080, 1460}, {880, 1180}};
    for (int p = 0; p < 4; ++p)
        for (int side = 0; side < 4; ++side)
            jobs[0].pieces.push_back({frames[p][side % 2], 45, 45, {125, 1, p + 1}, side + 1});
    jobs[1].artikl = "KV70-I";
    // The imposts share the product keys of the frames, and element 5 keeps them apart from sides
    // 1 to 4. The first is 1420 − 128 = 1292 mm.
    for (int p = 0; p < 4; ++p)
        jobs[1].pieces.push_back({frames[p][1] - 128, 90, 90, {125, 1, p + 1}, 5});
    return planCutting(jobs, CuttingSettings{});
}

TEST(CuttingPlanFormTest, ShowsEveryBarAndSavesThePdf)
{
    RecordingMessages messages;
    CuttingPlanForm form(samplePlan(), messages);
    const CuttingPlan& plan = form.plan();
    ASSERT_EQ(plan.articles.size(), 2u);
    EXPECT_EQ(plan.articles[0].bars[0].offcut, 0);
    form.resize(980, 760);
    form.show();
    const QImage image = form.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString shots = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(image.save(shots + "/cutting_plan.png"));
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath("Раскрой.pdf");
    form.askPdfName = [&] { return pdf; };
    form.savePdf();
    // A successful save says nothing, so the list is still empty and the failure below must be its
    // only entry.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(";").toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_EQ(cuttingPlanReport(plan).count(), 1);

    // This directory does not exist, so the file cannot be opened. savePdf reports that through
    // messages instead of throwing.
    form.askPdfName = [&] { return dir.filePath("missing/plan.pdf"); };
    form.savePdf();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Не могу открыть файл"));
}

// CuttingPlanFormTest is a plain TEST outside this suite, so it is not repeated for each database.
INSTANTIATE_DB_SUITE(ZadatFormTest);

} // namespace
