/*
 * Records a report as QPicture pages by moving a print position down the page being drawn. run()
 * opens the first page and hands control to the MainPrint callback, whose calls to printBand,
 * printRichText and printShape draw at that position and open further pages through newPage(). The
 * painter, the position and the note about the last bottom border belong to the open page, so
 * newPage() resets them together, and the print methods need an open page. finishPage() adds the
 * footers and ends the painter, which has to happen before the recorded pages are handed out.
 */
#include "documents/report.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "documents/rich_text_breaks.h"

namespace velaris::documents {

namespace {

// The gap left below every printed band.
constexpr double Spacing = 2;

int roundMm(double mm) { return int(std::lround(mm)); }

} // namespace

bool fitToPrinter(PageMetrics& m, const QPageLayout& printer)
{
    const PageMetrics before = m;
    const QSizeF paper = printer.fullRect(QPageLayout::Millimeter).size();
    // With the default 210 x 297 metrics, Letter paper of 215.9 x 279.4 mm rounds to 216 x 279:
    // the width differs by 6 and the height by 18, so both are replaced. Paper 212 mm wide would
    // leave the width alone.
    if (std::abs(roundMm(paper.width()) - m.PageWidth) >= 6)
        m.PageWidth = roundMm(paper.width());
    if (std::abs(roundMm(paper.height()) - m.PageHeight) > 5)
        m.PageHeight = roundMm(paper.height());
    QPageLayout inMm = printer;
    inMm.setUnits(QPageLayout::Millimeter);
    const QMarginsF borders = inMm.minimumMargins();
    // Margins only grow, and to whole millimetres: a border of 4.23 turns a margin of 3 into 5 but
    // leaves 10 as it is. The small subtraction keeps unit conversion noise, such as 5.0000001,
    // from costing an extra millimetre.
    auto raise = [](int& margin, double border) { margin = std::max(margin, int(std::ceil(border - 1e-6))); };
    raise(m.LeftMargin, borders.left());
    raise(m.TopMargin, borders.top());
    raise(m.RightMargin, borders.right());
    raise(m.BottomMargin, borders.bottom());
    return !(m == before);
}

void TXShape::paint(QPainter& painter, const QRectF& r) const
{
    painter.save();
    painter.setPen(Pen);
    painter.setBrush(Brush);
    // Square shapes use the shorter side, centred: in a 100 x 40 rectangle the square is 40 wide,
    // starts at x = 30 and has a corner radius of 10. The round rectangle shares that radius.
    const double side = std::min(r.width(), r.height());
    const QRectF square(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    const double radius = side / 4;
    switch (Shape) {
    case TXShapeType::stRectangle:
        painter.drawRect(r);
        break;
    case TXShapeType::stSquare:
        painter.drawRect(square);
        break;
    case TXShapeType::stRoundRect:
        painter.drawRoundedRect(r, radius, radius);
        break;
    case TXShapeType::stRoundSquare:
        painter.drawRoundedRect(square, radius, radius);
        break;
    case TXShapeType::stEllipse:
        painter.drawEllipse(r);
        break;
    case TXShapeType::stCircle:
        painter.drawEllipse(square);
        break;
    case TXShapeType::stHorzLine:
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case TXShapeType::stVertLine:
        painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
    }
    painter.restore();
}

TXReport::TXReport() = default;
TXReport::~TXReport()
{
    if (painter_)
        painter_->end();
}

void TXReport::addPageBand(TXBand band) { pageBands_.push_back(std::move(band)); }

void TXReport::clear()
{
    // The painter draws into the last picture of pages_, so it has to end before the list is
    // emptied.
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    pages_.pages.clear();
    position_ = 0;
    lastDrewBottom_ = false;
}

bool TXReport::run()
{
    clear();
    if (BeforePrint && !BeforePrint())
        return false;
    // Copied after BeforePrint, so the pages carry any metrics that callback has set, and before
    // newPage(), which sizes the first picture.
    pages_.metrics = metrics;
    newPage();
    if (MainPrint)
        MainPrint(*this);
    finishPage();
    if (AfterPrint)
        AfterPrint();
    return true;
}

// `below` is the height of the footers already accepted. On default A4 half the content height is
// about 523 units: a footer of 300 takes 302, a second one would reach 604 and is dropped, yet a
// later one of 100 still fits at 404. footerHeight() and finishPage() must walk the bands in the
// same order, or the room reserved would not match the footers drawn.
bool TXReport::footerFits(const TXBand& band, double below) const
{
    return band.BandType == TXBandType::xbPageFooter && band.Enabled &&
           below + band.height + Spacing <= metrics.contentHeight() / 2;
}

double TXReport::footerHeight() const
{
    double h = 0;
    for (const TXBand& b : pageBands_)
        if (footerFits(b, h))
            h += b.height + Spacing;
    return h;
}

double TXReport::remainingHeight() const { return metrics.contentHeight() - footerHeight() - position_; }

void TXReport::finishPage()
{
    // No painter means no open page, so calling this again, as takePages() does after run(), adds
    // no second set of footers.
    if (!painter_)
        return;
    // The footers go into the room kept free for them at the bottom. Footers that
    // would take more than half the page are dropped, so the body always has room.
    const double top = metrics.contentHeight() - footerHeight();
    double h = 0;
    for (TXBand& b : pageBands_) {
        if (!footerFits(b, h))
            continue;
        drawBand(b, top + h);
        h += b.height + Spacing;
    }
    painter_->end();
    painter_.reset();
    // Called once the painter is gone, so the listener finds a completed picture.
    if (onPageFinished)
        onPageFinished(pageNumber());
}

void TXReport::newPage()
{
    // The old page has to be closed first: appending may move the pictures in memory while a
    // painter still points at one of them.
    finishPage();
    pages_.pages.append(QPicture());
    QPicture& page = pages_.pages.last();
    page.setBoundingRect(QRect(0, 0, int(std::ceil(metrics.contentWidth())), int(std::ceil(metrics.contentHeight()))));
    painter_ = std::make_unique<QPainter>(&page);
    painter_->setRenderHint(QPainter::Antialiasing);
    position_ = 0;
    lastDrewBottom_ = false;
    // Headers go through printRecord(), which starts new pages for xbCustom bands only, so this
    // loop cannot call newPage() again. A header that does not fit in the remaining height is left
    // out.
    for (TXBand& b : pageBands_)
        if (b.BandType == TXBandType::xbPageHeader && b.Enabled && b.height < remainingHeight())
            printRecord(b);
}

void TXReport::drawBand(TXBand& band, double top)
{
    QPainter& p = *painter_;
    const QRectF rect(0, top, metrics.contentWidth(), band.height);
    // The save and restore pairs keep the callback's pen, clip and transform away from the borders
    // and the next band. Borders lie one unit outside the band, hence the wider clip and the
    // separate drawing after it.
    p.save();
    p.setClipRect(rect.adjusted(-1, -1, 1, 1));
    p.translate(rect.topLeft());
    if (band.paint)
        band.paint(p, QRectF(0, 0, rect.width(), rect.height()));
    p.restore();
    p.save();
    p.setPen(QPen(Qt::black, 1));
    if (band.BorderLeft)
        p.drawLine(QPointF(rect.left() - 1, rect.top() - 1), QPointF(rect.left() - 1, rect.bottom() + 1));
    if (band.BorderRight)
        p.drawLine(QPointF(rect.right() + 1, rect.top() - 1), QPointF(rect.right() + 1, rect.bottom() + 1));
    // Two stacked bands share one line: a band of height 20 at 0 draws its bottom border at 21,
    // and the next starts at 22 and would draw its top border at 21 as well. This relies on
    // Spacing being 2.
    if (band.BorderTop && !lastDrewBottom_)
        p.drawLine(QPointF(rect.left() - 1, rect.top() - 1), QPointF(rect.right() + 1, rect.top() - 1));
    if (band.BorderBottom)
        p.drawLine(QPointF(rect.left() - 1, rect.bottom() + 1), QPointF(rect.right() + 1, rect.bottom() + 1));
    p.restore();
    lastDrewBottom_ = band.BorderBottom;
}

void TXReport::printRecord(TXBand& band)
{
    // A vetoed record takes no room and causes no page break, since the veto comes before the
    // position is used.
    if (band.BeforePrint && !band.BeforePrint())
        return;
    // A band that does not fit moves to a new page; one taller than a whole page is
    // printed clipped at the top of its own page rather than moved on for ever.
    if (band.BandType == TXBandType::xbCustom && band.height >= remainingHeight() && position_ > 0)
        newPage();
    drawBand(band, position_);
    position_ += band.height + Spacing;
}

void TXReport::printBand(TXBand& band)
{
    if (!band.Enabled)
        return;
    // The header band waits for the first delivered record, so a data band without data prints no
    // header.
    if (band.OnNeedData) {
        bool first = true;
        while (band.OnNeedData()) {
            if (first && band.HeaderBand)
                printBand(*band.HeaderBand);
            first = false;
            printRecord(band);
        }
    } else {
        if (band.HeaderBand)
            printBand(*band.HeaderBand);
        printRecord(band);
    }
    if (band.FooterBand)
        printBand(*band.FooterBand);
}

void TXReport::printRichText(QTextDocument& document)
{
    const double width = metrics.contentWidth();
    // This lays the caller's document out anew for the content width and clears its page size;
    // `from` and the cuts below are heights in that layout.
    RichTextBreaks breaks(document, width);
    // Draws the stretch [from, to) of the text at the print position.
    auto draw = [&](double from, double to) {
        QPainter& p = *painter_;
        p.save();
        // Moves document height `from` to the print position: with from = 900 and position_ = 120
        // the shift is -780. The clips that follow are therefore in document coordinates.
        p.translate(0, position_ - from);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every line touching its clip: keep the neighbours' lines,
        // which touch the cut, out of this page (and out of the PDF's text).
        p.setClipRect(QRectF(0, from, width, to - from));
        context.clip = QRectF(0, from + 0.5, width, std::max(to - from - 1.0, 0.5));
        document.documentLayout()->draw(&p, context);
        p.restore();
        position_ += to - from;
    };
    double from = 0;
    bool continued = false;
    while (from < breaks.height() - 0.5) {
        // A table running on from the page before shows its header rows again; what
        // follows them counts as the top of the page.
        double pageTop = 0;
        if (continued && position_ == 0) {
            const auto header = breaks.repeatedHeader(from);
            // A header that would take half the room or more is not repeated, which leaves space
            // for the rows below it.
            if (header.bottom - header.top > 0 && header.bottom - header.top < remainingHeight() / 2)
                draw(header.top, header.bottom);
            pageTop = position_;
        }
        const double room = remainingHeight();
        const double limit = from + room;
        if (!breaks.fits(from, limit) && position_ > pageTop) {
            newPage();
            continued = true;
            continue;
        }
        // When no line ends within the room, nextCut() returns the limit itself, so an oversized
        // line is split there.
        const double cut = std::min(breaks.nextCut(from, limit), breaks.height());
        draw(from, cut);
        position_ += Spacing;
        lastDrewBottom_ = false;
        from = cut;
        if (from < breaks.height() - 0.5) {
            newPage();
            continued = true;
        }
    }
}

void TXReport::printShape(const TXShape& shape, double height)
{
    TXBand band;
    band.height = height;
    // Holding the shape by reference is enough, because the band is painted before this method
    // returns.
    band.paint = [&shape](QPainter& p, const QRectF& r) { shape.paint(p, r); };
    printRecord(band);
}

ReportPages TXReport::takePages()
{
    finishPage();
    ReportPages taken = std::move(pages_);
    clear();
    return taken;
}

void TXReport::setPages(ReportPages pages)
{
    // Ends any recording first; the metrics then follow the pages, so later height calculations
    // agree with them.
    clear();
    pages_ = std::move(pages);
    metrics = pages_.metrics;
}

} // namespace velaris::documents
