/*
 * Exercises the report preview, the print dialog and the department documents window by calling
 * their methods and triggering their actions, then reading back counters, lists and grids. The
 * preview tests use a report painted by a callback; the database tests build the schema and seed a
 * firm, attach or insert templates, and only then open a window on the same engine. Callback
 * members such as showPreview and chooseTemplate take the place of further windows, while
 * RecordingMessages collects the messages for later checks. The last test lays out a demo offer
 * and judges the picture by counting dark pixels.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QAction>

#include "app/demo_data.h"
#include "documents/demo_documents.h"
#include "documents/document_generator.h"
#include "documents/document_rows.h"
#include "documents/report_file.h"
#include "documents/ui/doc_izd_form.h"
#include "documents/ui/print_choice_dialog.h"
#include "documents/ui/report_preview.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris::documents;
using namespace velaris::documents::test;
using velaris::RecordingMessages;

namespace {

// A report of `pages` pages, each with its number in large type.
void numberedPages(TXReport& report, int pages)
{
    // The lambda keeps its own copy of the page count because it runs during prepare(), after this
    // function has returned.
    report.MainPrint = [pages](TXReport& r) {
        for (int i = 1; i <= pages; ++i) {
            // The first page is open when printing starts, so 5 pages need four breaks, before
            // bands 2 to 5. A break at i = 1 would put an extra page into the counts the tests
            // check.
            if (i > 1)
                r.newPage();
            TXBand band;
            band.height = 80;
            // The number is copied into the band, so a paint call made after the loop has moved on
            // still draws the page's own number.
            band.paint = [i](QPainter& p, const QRectF& rect) {
                p.drawText(rect, Qt::AlignCenter, QStringLiteral("Страница %1").arg(i));
            };
            r.printBand(band);
        }
    };
}

} // namespace

TEST(ReportPreview, ShowsTheFirstPageBeforeTheRestAndPagesThroughThem)
{
    TXReport report;
    numberedPages(report, 5);
    RecordingMessages messages;
    TXPreview preview(report, messages);
    // Nothing is laid out until prepare(), so the counter has no pages and printing stays
    // disabled.
    EXPECT_EQ(preview.counterText(), "Стр. 0 из 0");
    EXPECT_FALSE(preview.action("Печать")->isEnabled());
    // Minus one is no page number: if the callback never ran, the check for 1 below would fail.
    int recordedWhenShown = -1;
    // Runs inside prepare() and notes how far the layout has got at that moment. A preview that
    // laid out the whole report first would record 5.
    preview.onFirstPageShown = [&] { recordedWhenShown = report.pageNumber(); };
    ASSERT_TRUE(preview.prepare());
    EXPECT_EQ(recordedWhenShown, 1); // pages 2 to 5 not yet laid out
    EXPECT_EQ(preview.counterText(), "Стр. 1 из 5");
    EXPECT_FALSE(preview.action("Первая страница")->isEnabled());
    EXPECT_TRUE(preview.action("Следующая страница")->isEnabled());

    preview.action("Последняя страница")->trigger();
    EXPECT_EQ(preview.page(), 5);
    EXPECT_FALSE(preview.action("Следующая страница")->isEnabled());
    // The preview already stands on page 5, so the check holds whether a number past the end is
    // cut to the last page or ignored.
    preview.setPage(99);
    EXPECT_EQ(preview.page(), 5);
    preview.action("Предыдущая")->trigger();
    EXPECT_EQ(preview.counterText(), "Стр. 4 из 5");

    preview.resize(600, 800);
    preview.setZoomMode(TXPreview::ZoomMode::WholePage);
    // Both fitting modes depend on the window size, so the size is set first and the two factors
    // are compared with each other, not with fixed numbers. Only the 100% mode has an exact value.
    const double whole = preview.zoom();
    preview.action("Просмотр по ширине страницы")->trigger();
    EXPECT_GT(preview.zoom(), whole);
    preview.action("100% масштаб")->trigger();
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);
}

TEST(ReportPreview, SavesLoadsAndRefusesADamagedFile)
{
    QTemporaryDir dir;
    TXReport report;
    numberedPages(report, 3);
    RecordingMessages messages;
    TXPreview preview(report, messages);
    ASSERT_TRUE(preview.prepare());
    const QString file = dir.filePath("r.xrt");
    preview.saveTo(file);

    TXReport other;
    // One page here against three in the file: a counter of 3 can only come from loadFrom(), which
    // also works on a preview that was never prepared.
    numberedPages(other, 1);
    TXPreview second(other, messages);
    second.loadFrom(file);
    EXPECT_EQ(second.counterText(), "Стр. 1 из 3");

    QFile damaged(dir.filePath("bad.xrt"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first 100 bytes of a valid encoding give a file that begins correctly and then breaks
    // off.
    damaged.write(encodeReport(report.pages()).left(100));
    // QFile buffers its writes, so the file is closed before the preview reads it by name.
    damaged.close();
    EXPECT_THROW(second.loadFrom(damaged.fileName()), velaris::UserError);
    EXPECT_EQ(second.pageCount(), 3); // the loaded pages stay
}

namespace {

class DocumentWindowsTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() ends only that function. Without this check
        // the code below would go on to an engine that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        seedFirm(engine());
    }
    // GoogleTest builds a new fixture object for each test, so value(0) is the first message of
    // the current test.
    RecordingMessages messages;
};

} // namespace

VELARIS_DB_TEST_P(DocumentWindowsTest, PrintDialogPreviewsTheChosenDocumentOfEachTab)
{
    // The last argument ties template 1 to invoice 5, the number the print context uses below. The
    // products template omits it and is not tied to an invoice.
    attach(engine(), 1, dtInvoice, "<p>Счет № %Номер_счета%</p>%Таблица_изделий%", 5);
    attach(engine(), 2, dtProducts, "<p>Изделие</p>%Спец.:_профили%");
    PrintContext context;
    context.InvNum = 5;
    context.products = {{5, 1, 1}};
    TPrintChDlg dialog(engine(), messages, context);
    EXPECT_EQ(dialog.windowTitle(), "Печать");
    ASSERT_EQ(dialog.tabs()->count(), 6);
    EXPECT_EQ(dialog.tabs()->tabText(2), "Заказ на склад");
    EXPECT_EQ(dialog.documents(dtInvoice)->count(), 1);
    EXPECT_EQ(dialog.documents(dtInvoice)->item(0)->text(), "Шаблон 1");

    int pages = 0;
    // The preview lives only as long as this call, so the page count is copied out for the checks
    // that follow.
    dialog.showPreview = [&](TXReport& report) {
        TXPreview preview(report, messages);
        preview.prepare();
        pages = preview.pageCount();
    };
    dialog.preview();
    EXPECT_EQ(pages, 1);

    // Tabs count from 0 and document types from 1: dtProducts is 2, so its tab has index 1.
    dialog.tabs()->setCurrentIndex(dtProducts - 1);
    EXPECT_EQ(dialog.objects(dtProducts)->selectedItems().size(), 1);
    // Answers yes only for exactly one key with OrdNo 1, so the expected message also proves that
    // the dialog passed on the selected product.
    dialog.hasUnsavedProduct = [](const std::vector<ProductKey>& keys) {
        return keys.size() == 1 && keys[0].OrdNo == 1;
    };
    // Still 1 from the invoice preview; it is reset so that 0 afterwards shows that no preview was
    // opened.
    pages = 0;
    dialog.preview();
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(messages.shown.value(0), "Сначала пересчитайте изделие, которое хотите распечатать");

    // Invoices with issued products are hidden by the filter.
    engine().exec("UPDATE InvSpec SET Made=1 WHERE InvNum=5 AND OrdNo=2");
    // The update marks only item 2 of invoice 5, and the list must be empty once the filter is on.
    dialog.onlyNotIssued()->setChecked(true);
    EXPECT_EQ(dialog.objects(dtInvoice)->count(), 0);
}

VELARIS_DB_TEST_P(DocumentWindowsTest, DepartmentDocumentsAddAnInstanceAndEditItsParameters)
{
    // Only the template is stored, with no instance of it, so the row seen later in the documents
    // grid must come from addDocument().
    engine().insertRow("Docs",
                       {{"DocNo", 20},
                        {"DepNo", 1},
                        {"DocTyp", dtStatistics},
                        {"Name", "Отчет за месяц"},
                        {"DocText", QByteArray("<p>%Статистика:_начало_периода% %Статистика:_конец_периода%</p>")},
                        {"Def", 1},
                        {"Hiden", 0}});
    TDocIzdForm form(engine(), messages, 1, 1);
    EXPECT_EQ(form.windowTitle(), "Документы");
    form.typeBox()->setCurrentIndex(1);
    ASSERT_EQ(form.currentType(), dtStatistics);
    QStringList offered;
    // Notes the names offered and returns 0, the position of the chosen name in that list.
    form.chooseTemplate = [&](const QStringList& names) {
        offered = names;
        return 0;
    };
    form.addDocument();
    EXPECT_EQ(offered, QStringList{"Отчет за месяц"});
    ASSERT_EQ(form.documentsGrid()->rowCount(), 1);
    EXPECT_EQ(form.documentsGrid()->item(0, 0)->text(), "Отчет за месяц");
    // The text holds two macros, which give two parameter rows. Row 0 is the end of the period
    // although the text names the start first, so the rows do not follow the text.
    ASSERT_EQ(form.parametersGrid()->rowCount(), 2);
    EXPECT_EQ(form.parametersGrid()->item(0, 0)->text(), "Статистика: конец периода");

    // No save call follows: changing the value cell must itself store the parameter. Row 0 of the
    // grid corresponds to entry 0 read from the database.
    form.parametersGrid()->item(0, 1)->setText("31.12.2026");
    EXPECT_EQ(instanceParameters(engine(), {dtStatistics, 0, 1, 1}).value(0).second, "31.12.2026");
}

// The preview of the demo offer on the demo invoice; with VELARIS_SCREENSHOT_DIR set
// its picture is written there (docs/screenshots of the README).
using DemoPreviewTest = velaris::test::DbTest;

VELARIS_DB_TEST_P(DemoPreviewTest, DemoOfferOfTheDemoInvoice)
{
    if (!isLocal()) {
        GTEST_SKIP() << "the picture does not depend on the driver";
    }
    createSchema();
    velaris::app::loadDemoData(engine(), 1);
    const int invoice = storeDemoInvoice(engine(), 1);
    ASSERT_GT(invoice, 0);
    RecordingMessages messages;
    // Declared before the preview, which works on this form's report; locals are destroyed in
    // reverse order, so the report outlives its preview.
    TUniRepForm form(engine());
    const auto docs = ownerInstances(engine(), dtInvoice, invoice, 1);
    ASSERT_FALSE(docs.empty());
    DocumentObject object;
    object.InvNum = invoice;
    object.Department = 1;
    // The form has to fill its report for this invoice before the preview can lay it out.
    ASSERT_TRUE(form.prepare(docs.front().instance, object, messages));
    TXPreview preview(form.report(), messages);
    preview.resize(820, 1000);
    preview.show();
    ASSERT_TRUE(preview.prepare());
    EXPECT_GE(preview.pageCount(), 2);
    preview.setZoomMode(TXPreview::ZoomMode::PageWidth);
    const QImage image = preview.grab().toImage();
    int dark = 0;
    // Samples one pixel in 25. With 820 by 1000 pixels that is 164 by 200, or 32800 samples, and
    // more than 200 must be darker than grey level 100. The comparison adds 1 or 0 to the count.
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200); // the page's text and sketches are drawn
    const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(dir + "/preview.png"));
    }
}

// Each fixture used with VELARIS_DB_TEST_P has its own line here; a new one needs the same.
INSTANTIATE_DB_SUITE(DemoPreviewTest);
INSTANTIATE_DB_SUITE(DocumentWindowsTest);
