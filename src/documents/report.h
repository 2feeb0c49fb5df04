// The banded report engine: a report stacks bands from the top of each page and
// records every page as one QPicture. Page headers and footers repeat on every page
// (the footers' room is kept free), data bands print once per record their data
// callback delivers, rich-text bands continue over as many pages as they need.
//
// Recording happens in report units: pixels of a fixed 96 dpi, so a run gives the
// same pages on every machine; the output step scales them to the device.
#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QPicture>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPageLayout;
class QTextDocument;

namespace velaris::documents {

constexpr double ReportDpi = 96.0;
inline double mmToUnits(double mm) { return mm * ReportDpi / 25.4; }

// The page size and margins of a report, whole millimetres.
struct PageMetrics {
    int PageWidth = 210;
    int PageHeight = 297;
    int LeftMargin = 10;
    int RightMargin = 10;
    int TopMargin = 10;
    int BottomMargin = 10;

    double contentWidth() const { return mmToUnits(PageWidth - LeftMargin - RightMargin); }
    double contentHeight() const { return mmToUnits(PageHeight - TopMargin - BottomMargin); }
    bool operator==(const PageMetrics&) const = default;
};

// Fits the metrics to a printer's paper: its width replaces ours when they differ by
// 6 mm or more, its height when they differ by more than 5 mm; margins are raised to
// the unprintable borders. Returns true when anything changed.
bool fitToPrinter(PageMetrics& metrics, const QPageLayout& printer);

enum class TXBandType { xbPageHeader, xbPageFooter, xbCustom };

// A band: a strip of fixed height over the content width, painted by its owner.
struct TXBand {
    TXBandType BandType = TXBandType::xbCustom;
    double height = 20; // report units
    bool Enabled = true;
    bool BorderLeft = false, BorderRight = false, BorderTop = false, BorderBottom = false;
    // Paints one record into the band's rectangle (origin at the band's top left).
    std::function<void(QPainter&, const QRectF&)> paint;
    // May veto one record.
    std::function<bool()> BeforePrint;
    // Data band: called before each record; false when there is no more data.
    std::function<bool()> OnNeedData;
    TXBand* HeaderBand = nullptr;
    TXBand* FooterBand = nullptr;
};

enum class TXShapeType {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle,
    stHorzLine,
    stVertLine
};

struct TXShape {
    TXShapeType Shape = TXShapeType::stRectangle;
    QPen Pen{Qt::black};
    QBrush Brush{Qt::NoBrush};
    void paint(QPainter& painter, const QRectF& rect) const;
};

// One report run's pages, with the metrics they were recorded for.
struct ReportPages {
    PageMetrics metrics;
    QList<QPicture> pages;
    int count() const { return int(pages.size()); }
};

class TXReport {
public:
    TXReport();
    ~TXReport();

    PageMetrics metrics;
    QString ReportTitle;
    // Prints the report's bands in code.
    std::function<void(TXReport&)> MainPrint;
    // May cancel the run (return false).
    std::function<bool()> BeforePrint;
    std::function<void()> AfterPrint;
    // Called after every finished page (the preview shows pages as they come).
    std::function<void(int pageCount)> onPageFinished;

    // Page header and footer bands, printed on every page.
    void addPageBand(TXBand band);
    void removePageBands() { pageBands_.clear(); }

    // Records the pages anew; false when BeforePrint cancelled the run (no pages then).
    bool run();
    void clear();

    // Used by MainPrint:
    void newPage();
    void printBand(TXBand& band);
    // Prints the whole document over the content width, continuing over pages.
    void printRichText(QTextDocument& document);
    void printShape(const TXShape& shape, double height);
    // Vertical room left on the current page above the footers.
    double remainingHeight() const;
    double printPosition() const { return position_; }
    int pageNumber() const { return int(pages_.pages.size()); }

    const ReportPages& pages() const { return pages_; }
    ReportPages takePages();
    void setPages(ReportPages pages);

private:
    void finishPage();
    void printRecord(TXBand& band);
    void drawBand(TXBand& band, double top);
    bool footerFits(const TXBand& band, double below) const;
    double footerHeight() const;

    ReportPages pages_;
    std::vector<TXBand> pageBands_;
    std::unique_ptr<QPainter> painter_;
    double position_ = 0;
    bool lastDrewBottom_ = false;
};

} // namespace velaris::documents
