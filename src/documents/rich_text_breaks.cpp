#include "documents/rich_text_breaks.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>

#include "documents/report.h"

namespace velaris::documents {

QPaintDevice* reportLayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(ReportDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

RichTextBreaks::RichTextBreaks(QTextDocument& document, double width)
{
    document.documentLayout()->setPaintDevice(reportLayoutDevice());
    document.setPageSize(QSizeF()); // one endless page: the cuts are ours
    document.setTextWidth(width);
    height_ = document.documentLayout()->documentSize().height();

    struct Span {
        double top, bottom;
    };
    std::vector<Span> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Lines are placed relative to their block's cell; the box is in the document.
            const double top = box.top() - layout->boundingRect().top() + line.y();
            lines.push_back({top, top + line.height()});
        }
        if (!layout || layout->lineCount() == 0)
            lines.push_back({box.top(), box.bottom()});
    }
    std::sort(lines.begin(), lines.end(), [](const Span& a, const Span& b) { return a.top < b.top; });

    // Merge the lines into covered stretches; a cut is allowed at a line's bottom
    // unless it falls strictly inside a stretch covered by some other line.
    std::vector<Span> covered;
    for (const Span& s : lines) {
        if (!covered.empty() && s.top < covered.back().bottom - 0.01)
            covered.back().bottom = std::max(covered.back().bottom, s.bottom);
        else
            covered.push_back(s);
    }
    for (const Span& s : lines) {
        // The stretch holding this line is the last one starting at or above it.
        auto c = std::upper_bound(covered.begin(), covered.end(), s.top,
                                  [](double top, const Span& span) { return top < span.top; });
        const Span& stretch = *std::prev(c);
        if (s.bottom >= stretch.bottom - 0.01)
            cuts_.push_back(s.bottom);
    }
    // Tables of the top level whose header rows repeat on every page they run over.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        const int headerRows = table->format().headerRowCount();
        if (headerRows <= 0 || headerRows >= table->rows())
            continue;
        const QRectF box = document.documentLayout()->frameBoundingRect(table);
        const QTextBlock firstBody = table->cellAt(headerRows, 0).firstCursorPosition().block();
        const double bodyTop =
            document.documentLayout()->blockBoundingRect(firstBody).top() - table->format().cellPadding();
        if (bodyTop > box.top() && bodyTop < box.bottom())
            headers_.push_back({box.top(), bodyTop, box.bottom()});
    }
    cuts_.push_back(height_);
    std::sort(cuts_.begin(), cuts_.end());
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
}

bool RichTextBreaks::fits(double from, double limit) const
{
    auto it = std::upper_bound(cuts_.begin(), cuts_.end(), limit + 0.01);
    return it != cuts_.begin() && *std::prev(it) > from + 0.01;
}

RichTextBreaks::Stretch RichTextBreaks::repeatedHeader(double at) const
{
    for (const TableHeader& h : headers_)
        if (at >= h.headerBottom - 0.5 && at < h.bottom - 0.5)
            return {h.top, h.headerBottom};
    return {};
}

double RichTextBreaks::nextCut(double from, double limit) const
{
    if (!fits(from, limit))
        return limit;
    return *std::prev(std::upper_bound(cuts_.begin(), cuts_.end(), limit + 0.01));
}

} // namespace velaris::documents
