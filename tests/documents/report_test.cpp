/*
 * Drives the report engine with small bands and rich text, then checks where things landed, both
 * in the recorded pages and in PDFs read back with pdfinfo and pdftotext. Bands and the MainPrint
 * callback are set on a TXReport first, run() calls them and fills pages(), and writePdf,
 * saveReport and encodeReport work from those pages. Band callbacks read the page number and
 * position from the report while it prints. The last tests store pages in the report's own file
 * format and expect a UserError for damaged input.
 */
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "documents/pdf_text.h"
#include "documents/report.h"
#include "documents/report_file.h"
#include "documents/report_output.h"
#include "platform/user_error.h"

using namespace velaris::documents;
using velaris::UserError;
using velaris::test::pdfPageCount;
using velaris::test::pdfText;

namespace {

// A footer "Стр. N" on every page, as the documents print it.
void addPageFooter(TXReport& report)
{
    TXBand footer;
    footer.BandType = TXBandType::xbPageFooter;
    footer.height = 20;
    // The number is read when the footer is painted, so one registered band prints the right
    // number on each page. The lambda holds the report by reference, so the report must outlive
    // its bands.
    footer.paint = [&report](QPainter& p, const QRectF& r) {
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Стр. %1").arg(report.pageNumber()));
    };
    report.addPageBand(footer);
}

// Records where each record of a data band landed: page and top.
struct Placed {
    int page;
    // In the same units as a band's height, so top plus height gives the lower edge of the record.
    double top;
};

// `count` records of `height` each, labelled "Запись N".
std::vector<Placed> printRecords(TXReport& report, int count, double height)
{
    std::vector<Placed> placed;
    int next = 0;
    TXBand band;
    band.height = height;
    // next grows only in paint, so the loop ends only because each record is painted; a band that
    // was never painted would leave this true for good.
    band.OnNeedData = [&] { return next < count; };
    band.paint = [&](QPainter& p, const QRectF& r) {
        placed.push_back({report.pageNumber(), report.printPosition()});
        p.drawText(r, Qt::AlignLeft, QStringLiteral("Запись %1").arg(++next));
    };
    // These lambdas refer to locals of this function, so they are valid only for the run() below.
    // A further run needs MainPrint set again, which another call of this helper does.
    report.MainPrint = [&](TXReport& r) { r.printBand(band); };
    EXPECT_TRUE(report.run());
    return placed;
}

// Each paragraph carries its own number, so a test can find lost or repeated lines in the PDF
// text.
QString lines(int count)
{
    QString html;
    for (int i = 1; i <= count; ++i)
        html += QStringLiteral("<p>Строка текста номер %1</p>").arg(i);
    return html;
}

} // namespace

TEST(ReportEngine, DataBandsBreakPagesAboveTheFooterAndEveryPageHasItsNumber)
{
    TXReport report;
    addPageFooter(report);
    const auto placed = printRecords(report, 40, 100);
    // 20 for the footer's height and 2 for the gap above it.
    const double bodyBottom = report.metrics.contentHeight() - 22; // footer and its gap
    ASSERT_EQ(placed.size(), 40u);
    for (const Placed& p : placed)
        EXPECT_LE(p.top + 100, bodyBottom) << "page " << p.page;
    EXPECT_EQ(placed.front().page, 1);
    EXPECT_EQ(report.pages().count(), placed.back().page);
    EXPECT_GT(report.pages().count(), 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf");
    writePdf(report.pages(), pdf);
    // pdfPageCount gives -1 when pdfinfo prints no page line, so a missing tool fails here as
    // well.
    ASSERT_EQ(pdfPageCount(pdf), report.pages().count());
    for (int page = 1; page <= report.pages().count(); ++page)
        EXPECT_TRUE(pdfText(pdf, page).contains(QStringLiteral("Стр. %1").arg(page))) << page;

    // A new run starts from nothing.
    const int pages = report.pages().count();
    printRecords(report, 40, 100);
    EXPECT_EQ(report.pages().count(), pages);
}

TEST(ReportEngine, BandTallerThanAPageIsClippedOnItsOwnPage)
{
    TXReport report;
    addPageFooter(report);
    TXBand small, huge;
    small.height = 50;
    huge.height = report.metrics.contentHeight() * 2;
    std::vector<int> pageOf;
    // Each call adds one entry, so a huge band painted again on a continuation page would show up
    // as an extra number.
    huge.paint = [&](QPainter&, const QRectF&) { pageOf.push_back(report.pageNumber()); };
    small.paint = huge.paint;
    report.MainPrint = [&](TXReport& r) {
        r.printBand(small);
        r.printBand(huge);
        r.printBand(small);
    };
    ASSERT_TRUE(report.run());
    // The small band opens page 1. The huge one does not fit below it and moves to page 2, where
    // it is cut off and leaves no room, so the last band goes to page 3.
    EXPECT_EQ(pageOf, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(report.pages().count(), 3);
}

TEST(ReportEngine, RichTextContinuesOverPagesWithoutLosingOrRepeatingALine)
{
    TXReport report;
    addPageFooter(report);
    QTextDocument text;
    text.setHtml(lines(90));
    TXBand title;
    // This band has no paint and just takes up room, so the text starts part-way down page 1 and
    // its first part is shorter than the next.
    title.height = 200;
    report.MainPrint = [&](TXReport& r) {
        r.printBand(title);
        r.printRichText(text);
    };
    ASSERT_TRUE(report.run());
    ASSERT_EQ(report.pages().count(), 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("text.pdf");
    writePdf(report.pages(), pdf);
    QString all;
    for (int page = 1; page <= 3; ++page) {
        const QString t = pdfText(pdf, page);
        EXPECT_TRUE(t.contains(QStringLiteral("Стр. %1").arg(page)));
        all += t;
    }
    // The \b keeps "номер 1" from matching inside "номер 10". A count of 0 would mean a line lost
    // at a page break, 2 a line printed on both sides of it.
    for (int i = 1; i <= 90; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("номер %1\\b").arg(i))), 1) << i;
}

TEST(ReportEngine, ATableOverPagesRepeatsItsHeaderRows)
{
    TXReport report;
    QTextDocument text;
    QString html =
        "<p>Перед таблицей</p><table border=\"1\"><thead><tr><th>Заголовок столбца</th><th>Второй</th></tr></thead>";
    for (int i = 1; i <= 120; ++i)
        html += QStringLiteral("<tr><td>Строка %1</td><td>%1</td></tr>").arg(i);
    text.setHtml(html + "</table>");
    report.MainPrint = [&](TXReport& r) { r.printRichText(text); };
    ASSERT_TRUE(report.run());
    ASSERT_GE(report.pages().count(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("table.pdf");
    writePdf(report.pages(), pdf);
    QString all;
    for (int page = 1; page <= report.pages().count(); ++page) {
        const QString t = pdfText(pdf, page);
        // Exactly once per page: the first page has the header from the table itself, later pages
        // have it repeated.
        EXPECT_EQ(t.count("Заголовок столбца"), 1) << page;
        all += t;
    }
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Строка %1\\b").arg(i))), 1) << i;
}

TEST(ReportEngine, APageRangeGivesThosePagesOnly)
{
    TXReport report;
    addPageFooter(report);
    report.MainPrint = [](TXReport& r) {
        for (int i = 0; i < 4; ++i)
            r.newPage();
    };
    ASSERT_TRUE(report.run());
    // The run opens page 1 itself, so four newPage calls give five pages.
    ASSERT_EQ(report.pages().count(), 5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("range.pdf");
    writePdf(report.pages(), pdf, parsePageRange("2-3"));
    ASSERT_EQ(pdfPageCount(pdf), 2);
    // The footer was painted while the page was recorded, so the first page of the PDF still
    // carries its number from the whole report.
    EXPECT_TRUE(pdfText(pdf, 1).contains("Стр. 2"));
    EXPECT_TRUE(pdfText(pdf, 2).contains("Стр. 3"));

    // In turn: past the last of five pages, below page 1, reversed, not a number, and without an
    // end. Either of the two calls may throw; the test does not fix which.
    for (const char* bad : {"4-6", "0-1", "3-2", "x", "2-"})
        EXPECT_THROW(checkedRange(report.pages(), parsePageRange(bad)), UserError) << bad;
}

TEST(ReportEngine, CancelledRunRecordsNothing)
{
    TXReport report;
    // A false result stops the run before even the first page is recorded.
    report.BeforePrint = [] { return false; };
    EXPECT_FALSE(report.run());
    EXPECT_EQ(report.pages().count(), 0);
}

TEST(ReportEngine, MetricsFollowThePrintersPaper)
{
    struct Case {
        int width, height, margin;
        int wantWidth, wantHeight, wantMargin;
    };
    // A4 paper with 5 mm unprintable borders; widths differ from 6 mm, heights above 5 mm.
    const Case cases[] = {{210, 297, 10, 210, 297, 10},
                          {205, 293, 10, 205, 293, 10},
                          {204, 291, 10, 210, 297, 10},
                          {210, 298, 3, 210, 298, 5}};
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter,
                         QMarginsF(5, 5, 5, 5));
    // 205 x 293 is 5 and 4 mm off the paper and stays; 204 x 291 is 6 mm off both ways and takes
    // the paper's size. In the last case the height is 1 mm off and stays, while the margins of 3
    // are raised to the unprintable 5.
    for (const Case& c : cases) {
        PageMetrics m{c.width, c.height, c.margin, c.margin, c.margin, c.margin};
        const bool changed = fitToPrinter(m, a4);
        EXPECT_EQ(m.PageWidth, c.wantWidth) << c.width;
        EXPECT_EQ(m.PageHeight, c.wantHeight) << c.height;
        EXPECT_EQ(m.LeftMargin, c.wantMargin);
        EXPECT_EQ(m.BottomMargin, c.wantMargin);
        // The result must report any adjustment, including the last case, where only the margins
        // change.
        EXPECT_EQ(changed, c.width != c.wantWidth || c.height != c.wantHeight || c.margin != c.wantMargin);
    }
}

TEST(ReportFile, RoundTripKeepsEveryPage)
{
    TXReport report;
    report.metrics.PageWidth = 297;
    report.metrics.PageHeight = 210;
    addPageFooter(report);
    printRecords(report, 12, 90);
    QTemporaryDir dir;
    const QString file = dir.filePath("r.xrt");
    saveReport(report.pages(), file);
    const ReportPages loaded = loadReport(file);
    EXPECT_EQ(loaded.metrics, report.pages().metrics);
    ASSERT_EQ(loaded.count(), report.pages().count());
    for (int i = 0; i < loaded.count(); ++i) {
        const QPicture& a = report.pages().pages[i];
        const QPicture& b = loaded.pages[i];
        // Compares the recorded drawing commands byte for byte; the images below then show that
        // both copies also play back alike.
        EXPECT_EQ(QByteArray(a.data(), a.size()), QByteArray(b.data(), b.size())) << i;
        QImage ia(400, 300, QImage::Format_RGB32), ib(400, 300, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so without the fill the two images could differ
        // where nothing is drawn.
        ia.fill(Qt::white);
        ib.fill(Qt::white);
        QPainter(&ia).drawPicture(0, 0, a);
        QPainter(&ib).drawPicture(0, 0, b);
        EXPECT_EQ(ia, ib) << i;
    }
}

TEST(ReportFile, DamagedOrForeignFilesAreRefused)
{
    TXReport report;
    printRecords(report, 30, 90);
    const QByteArray good = encodeReport(report.pages());
    // The untouched bytes must decode, otherwise the refusals below would prove nothing about the
    // damage.
    ASSERT_EQ(decodeReport(good).count(), report.pages().count());

    QByteArray hugeLength = good;
    // The page count starts at 4 + 2 + 24 = 30 and takes 4 bytes, which puts the first length at
    // 34. With 0x7f in the top byte, both this length and the count changed below claim far more
    // than the file holds.
    hugeLength[4 + 2 + 24 + 4] = char(0x7f); // the first page's length, top byte
    QByteArray flipped = good;
    // XOR with a nonzero value changes the byte whatever it held, which a fixed value would not
    // guarantee.
    flipped[good.size() - 10] = char(flipped[good.size() - 10] ^ 0x5a); // inside the last page
    QByteArray manyPages = good;
    manyPages[4 + 2 + 24] = char(0x7f); // page count
    // Besides the altered bytes, the cases cover empty input, the leading mark alone, files cut
    // short, one byte too many at the end, and data that is no report at all.
    const QByteArray cases[] = {QByteArray(),
                                QByteArray("VXRT"),
                                good.left(good.size() / 2),
                                good.left(40),
                                hugeLength,
                                flipped,
                                manyPages,
                                good + "x",
                                QByteArray("%PDF-1.4 not a report"),
                                QByteArray(4096, '\xff')};
    int i = 0;
    for (const QByteArray& bytes : cases) {
        EXPECT_THROW(decodeReport(bytes), UserError) << "case " << i;
        ++i;
    }
    EXPECT_THROW(loadReport("/nonexistent/r.xrt"), UserError);
}
