// The preview window "Просмотр отчета": shows the recorded pages of a report at one
// of three zooms, pages through them, prints a page range, saves and loads .xrt
// files and writes PDF. With no pages yet it runs the report itself and shows the
// first page as soon as it is recorded.
#pragma once

#include <QDialog>
#include <QScrollArea>

#include "documents/report.h"

class QAction;
class QLabel;
class QToolBar;
class QPrinter;

namespace velaris {
class Messages;
}

namespace velaris::documents {

// One page painted at a zoom.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setPage(const ReportPages* pages, int index, double zoom);
    // The paper's size in report units (its size on screen at 100 %).
    static QSizeF pageSize(const PageMetrics& m);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ReportPages* pages_ = nullptr;
    int index_ = -1;
    double zoom_ = 1;
};

class TXPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Actual };

    TXPreview(TXReport& report, Messages& messages, QWidget* parent = nullptr);

    // Runs the report when it has no pages (false: the run was cancelled).
    bool prepare();
    int page() const { return page_; }
    int pageCount() const { return report_.pages().count(); }
    void setPage(int page);
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return mode_; }
    double zoom() const;
    QString counterText() const;
    // Called once the first page is on screen (the preview's own measure of readiness).
    std::function<void()> onFirstPageShown;

    // The commands, by their hint (tool bar) or caption (menu).
    QAction* action(const QString& name) const;

    // The file commands without their dialogs; they throw UserError.
    void saveTo(const QString& fileName);
    void loadFrom(const QString& fileName);
    void writePdfTo(const QString& fileName);
    // Prints the pages first … last (1-based) on the printer.
    void printTo(QPrinter& printer, int first, int last);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    void onPrint();
    void onSave();
    void onOpen();
    void onPdf();
    void scrollBy(int dx, int dy);

    TXReport& report_;
    Messages& messages_;
    QToolBar* bar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* preparing_ = nullptr;
    QList<QAction*> actions_;
    int page_ = 0;
    ZoomMode mode_ = ZoomMode::WholePage;
    bool ran_ = false;
};

} // namespace velaris::documents
