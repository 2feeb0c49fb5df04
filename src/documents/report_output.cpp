/*
 * Plays recorded pages onto a paged device, with PDF output as a special case of the same path.
 * writePdf() prepares the writer and hands it to paintPages(), which sets the paper, opens the
 * painter and calls drawPage() for the pages in range. Ranges are checked against the report
 * before a device is touched.
 */
#include "documents/report_output.h"

#include <QFile>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include "platform/user_error.h"

namespace velaris::documents {

PageRange checkedRange(const ReportPages& pages, PageRange range)
{
    // For 12 pages {3, 0} becomes {3, 12}. An empty report gives last = 0, which is below any
    // valid first page, so it throws.
    const int last = range.last == 0 ? pages.count() : range.last;
    if (range.first < 1 || last > pages.count() || range.first > last)
        throw UserError(QStringLiteral("Страницы %1-%2 не входят в отчет из %3 стр.")
                            .arg(range.first)
                            .arg(last)
                            .arg(pages.count()));
    return {range.first, last};
}

PageRange parsePageRange(const QString& text)
{
    // Six digits at most keep toInt() from overflowing. "4" gives {4, 4}; "5-3" passes here and is
    // refused by checkedRange(), which knows the page count.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6}))?\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        throw UserError(QStringLiteral("Неверный диапазон страниц \"%1\": нужно A-B").arg(text));
    const int first = m.captured(1).toInt();
    return {first, m.captured(2).isEmpty() ? first : m.captured(2).toInt()};
}

// For a picture of 72 dpi on a 300 dpi device the scale here is 0.75 and playback adds 300 / 72,
// together 3.125, which is 300 / 96.
void drawPage(QPainter& painter, const QPicture& page)
{
    // A picture plays back scaled from its own resolution to the device's; the
    // pages were recorded at the report's, so only the difference is left to scale.
    const double scale = page.logicalDpiX() / ReportDpi;
    painter.save();
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, page);
    painter.restore();
}

void paintPages(const ReportPages& pages, QPagedPaintDevice& device, PageRange range)
{
    range = checkedRange(pages, range);
    const PageMetrics& m = pages.metrics;
    // The layout has to be set before the painter begins, since beginning opens the first page
    // with it.
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(m.PageWidth, m.PageHeight), QPageSize::Millimeter),
                                     m.PageWidth > m.PageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(m.LeftMargin, m.TopMargin, m.RightMargin, m.BottomMargin),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        throw UserError(QStringLiteral("Принтер не обнаружен"));
    for (int page = range.first; page <= range.last; ++page) {
        // begin() has already opened the first page; calling newPage() for it too would put a
        // blank sheet in front.
        if (page > range.first)
            device.newPage();
        drawPage(painter, pages.pages[page - 1]);
    }
    painter.end();
}

void writePdf(const ReportPages& pages, const QString& fileName, PageRange range, const QString& title)
{
    // Checked before the file is opened, so a bad range does not create an empty PDF.
    checkedRange(pages, range);
    QPdfWriter writer(fileName);
    // Tests that the file can be written, so the error names it instead of the printer message
    // from paintPages(). Append mode keeps existing contents during the test.
    if (!QFile(fileName).open(QIODevice::WriteOnly | QIODevice::Append))
        throw UserError(QStringLiteral("Не удается записать файл %1").arg(fileName));
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Веларис"));
    writer.setTitle(title);
    paintPages(pages, writer, range);
}

} // namespace velaris::documents
