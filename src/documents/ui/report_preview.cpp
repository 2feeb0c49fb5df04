/*
 * Shows the recorded pages of a report on screen and passes them on to a printer, a PDF or a
 * report file. Commands are actions found again by their caption; the ones that turn pages or
 * change the zoom set page_ or mode_ and then call refresh(), which hands the page to PageView and
 * enables the actions that fit. A report without pages is run by prepare() just after the window
 * is shown. The functions ending in To and loadFrom() do the file and printer work and let
 * UserError out; the on… handlers ask for a name or printer first and turn that error into a
 * message.
 */
#include "documents/ui/report_preview.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "documents/report_file.h"
#include "documents/report_output.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

namespace {

const QString FileFilter = QStringLiteral("Файлы отчетов (*.xrt)");

} // namespace

QSizeF PageView::pageSize(const PageMetrics& m) { return {mmToUnits(m.PageWidth), mmToUnits(m.PageHeight)}; }

// Keeps the pointer without owning the pages, so they must live as long as the view may paint.
// With no pages the widget shrinks to its bare border.
void PageView::setPage(const ReportPages* pages, int index, double zoom)
{
    pages_ = pages;
    index_ = index;
    zoom_ = zoom;
    const QSizeF size = pages && pages->count() ? pageSize(pages->metrics) * zoom : QSizeF(0, 0);
    // The extra 16 pixels are a border of 8 on each side of the sheet, which paintEvent() places
    // at (8, 8). A sheet of 400 × 500 pixels gives a widget of 416 × 516.
    setFixedSize(size.toSize() + QSize(16, 16));
    // Needed even when the size stays the same: another page at the same zoom would otherwise not
    // be repainted.
    update();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    // refresh() passes -1 as the index when the report has no pages; then just the dark background
    // is drawn.
    if (!pages_ || index_ < 0 || index_ >= pages_->count())
        return;
    const PageMetrics& m = pages_->metrics;
    const QRectF sheet(QPointF(8, 8), pageSize(m) * zoom_);
    // The shadow sticks out 3 pixels to the right and below, which fits within the 8 pixel border.
    p.fillRect(sheet.translated(3, 3), Qt::gray);
    // The page is drawn into an image of the widget's pixels first: a picture played
    // straight onto a widget loses its clipped parts on some platforms.
    const qreal ratio = devicePixelRatioF();
    // The image holds device pixels: at a ratio of 2 a sheet of 400 × 500 gets 800 × 1000 pixels.
    // Setting the same ratio on the image keeps the painter's coordinates in widget pixels.
    QImage image((sheet.size() * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn on the widget.
        QPainter page(&image);
        page.setRenderHint(QPainter::Antialiasing);
        page.setRenderHint(QPainter::TextAntialiasing);
        page.setRenderHint(QPainter::SmoothPixmapTransform);
        // The margins are shifted before the scaling below, so they are multiplied by the zoom
        // alone and not by the resolution factor as well.
        page.translate(QPointF(mmToUnits(m.LeftMargin), mmToUnits(m.TopMargin)) * zoom_);
        // Pages play back for the image's resolution; the zoom is relative to report units.
        page.scale(zoom_ * ReportDpi / image.logicalDpiX(), zoom_ * ReportDpi / image.logicalDpiY());
        drawPage(page, pages_->pages[index_]);
    }
    p.drawImage(sheet.topLeft(), image);
}

// The report and the messages are held by reference and must outlive the dialog. build() has to
// come before refresh(), which uses the view, the counter and the actions.
TXPreview::TXPreview(TXReport& report, Messages& messages, QWidget* parent)
    : QDialog(parent), report_(report), messages_(messages)
{
    setWindowTitle(QStringLiteral("Просмотр отчета"));
    build();
    resize(900, 1000);
    refresh();
}

void TXPreview::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    bar_ = new QToolBar(this);
    layout->addWidget(bar_);
    preparing_ = new QLabel(QStringLiteral("Готовится отчет ..."), this);
    preparing_->setAlignment(Qt::AlignCenter);
    preparing_->hide();
    layout->addWidget(preparing_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    view_ = new PageView;
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    // Creates one command and records it in actions_, with the name as both caption and tool tip.
    // The name is also the key by which action() finds it, so a caption changed here must be
    // changed in refresh() too. With onBar false the caller puts the action into a menu.
    auto add = [&](const QString& name, QStyle::StandardPixmap icon, std::function<void()> handler, bool onBar = true) {
        auto* a = new QAction(style()->standardIcon(icon), name, this);
        a->setToolTip(name);
        connect(a, &QAction::triggered, this, std::move(handler));
        if (onBar)
            bar_->addAction(a);
        actions_.append(a);
        return a;
    };
    auto wholePage = [this] { setZoomMode(ZoomMode::WholePage); };
    auto pageWidth = [this] { setZoomMode(ZoomMode::PageWidth); };
    auto actual = [this] { setZoomMode(ZoomMode::Actual); };
    auto first = [this] { setPage(1); };
    // May ask for page 0 or, in the next handler, for one past the end; setPage() brings the
    // number back into range.
    auto previous = [this] { setPage(page_ - 1); };
    auto next = [this] { setPage(page_ + 1); };
    auto last = [this] { setPage(pageCount()); };
    add("Полностраничный просмотр", QStyle::SP_TitleBarMaxButton, wholePage);
    add("Просмотр по ширине страницы", QStyle::SP_ToolBarHorizontalExtensionButton, pageWidth);
    add("100% масштаб", QStyle::SP_DesktopIcon, actual);
    bar_->addSeparator();
    add("Первая страница", QStyle::SP_MediaSkipBackward, first);
    add("Предыдущая страница", QStyle::SP_MediaSeekBackward, previous);
    add("Следующая страница", QStyle::SP_MediaSeekForward, next);
    add("Последняя страница", QStyle::SP_MediaSkipForward, last);
    bar_->addSeparator();
    add("Печать", QStyle::SP_FileDialogDetailedView, [this] { onPrint(); });
    add("PDF", QStyle::SP_DialogSaveButton, [this] { onPdf(); });
    bar_->addSeparator();
    counter_ = new QLabel(this);
    bar_->addWidget(counter_);

    QMenu* doc = menus->addMenu(QStringLiteral("&Документ"));
    doc->addAction(add(
        "&Открыть", QStyle::SP_DialogOpenButton, [this] { onOpen(); }, false));
    doc->addAction(add(
        "&Сохранить", QStyle::SP_DialogSaveButton, [this] { onSave(); }, false));
    doc->addAction(add(
        "&Печать", QStyle::SP_FileDialogDetailedView, [this] { onPrint(); }, false));
    QMenu* viewMenu = menus->addMenu(QStringLiteral("&Вид"));
    viewMenu->addAction(add("&Страничный", QStyle::SP_TitleBarMaxButton, wholePage, false));
    viewMenu->addAction(add("&По ширине страницы", QStyle::SP_ToolBarHorizontalExtensionButton, pageWidth, false));
    viewMenu->addAction(add("&100%", QStyle::SP_DesktopIcon, actual, false));
    QMenu* pageMenu = menus->addMenu(QStringLiteral("&Страница"));
    pageMenu->addAction(add("Первая", QStyle::SP_MediaSkipBackward, first, false));
    pageMenu->addAction(add("Предыдущая", QStyle::SP_MediaSeekBackward, previous, false));
    pageMenu->addAction(add("Следующая", QStyle::SP_MediaSeekForward, next, false));
    pageMenu->addAction(add("Последняя", QStyle::SP_MediaSkipForward, last, false));
    pageMenu->addSeparator();
    pageMenu->addAction(add(
        "Влево", QStyle::SP_ArrowLeft, [this] { scrollBy(-1, 0); }, false));
    pageMenu->addAction(add(
        "Вправо", QStyle::SP_ArrowRight, [this] { scrollBy(1, 0); }, false));
    pageMenu->addAction(add(
        "Вверх", QStyle::SP_ArrowUp, [this] { scrollBy(0, -1); }, false));
    pageMenu->addAction(add(
        "Вниз", QStyle::SP_ArrowDown, [this] { scrollBy(0, 1); }, false));
}

// The search takes the first match and compares the ampersand too, which is what keeps "Печать" on
// the tool bar apart from "&Печать" in the menu. An unknown name gives nullptr.
QAction* TXPreview::action(const QString& name) const
{
    for (QAction* a : actions_)
        if (a->toolTip() == name || a->text() == name)
            return a;
    return nullptr;
}

// Works out the zoom from the current viewport on each call, so nothing has to be stored when the
// window is resized.
double TXPreview::zoom() const
{
    if (pageCount() == 0)
        return 1;
    const QSizeF page = PageView::pageSize(report_.pages().metrics);
    // Of these 24 pixels 16 are the border around the sheet; the other 8 are slack that keeps a
    // fitted page from filling the viewport to its edge.
    const QSize room = scroll_->viewport()->size() - QSize(24, 24);
    switch (mode_) {
    case ZoomMode::WholePage:
        // The smaller ratio lets both sides fit: with room for 800 × 1000 and a page of 800 × 1250
        // the ratios are 1.0 and 0.8, so 0.8 is used, while PageWidth would give 1.0. The floor of
        // 0.05 keeps the zoom positive in a tiny window.
        return std::max(0.05, std::min(room.width() / page.width(), room.height() / page.height()));
    case ZoomMode::PageWidth:
        return std::max(0.05, room.width() / page.width());
    case ZoomMode::Actual:
        break;
    }
    return 1;
}

QString TXPreview::counterText() const { return QStringLiteral("Стр. %1 из %2").arg(page_).arg(pageCount()); }

void TXPreview::setPage(int page)
{
    // Page numbers start at 1, and 0 means that there are no pages. That case is split off because
    // std::clamp needs a lower bound not above the upper one.
    page_ = pageCount() == 0 ? 0 : std::clamp(page, 1, pageCount());
    refresh();
}

void TXPreview::setZoomMode(ZoomMode mode)
{
    mode_ = mode;
    refresh();
}

// Brings the view, the counter and the enabled state of the commands in line with the report. Call
// it after any change of the pages, page_, mode_ or the window's size.
void TXPreview::refresh()
{
    const int count = pageCount();
    if (count == 0)
        page_ = 0;
    else if (page_ == 0)
        page_ = 1;
    view_->setPage(&report_.pages(), page_ - 1, zoom());
    counter_->setText(counterText());
    const bool any = count > 0;
    // These need at least one page. The result of action() is used unchecked, so each name must
    // match a caption given in build(). "&Открыть" is absent because a report can be loaded at any
    // time.
    for (const char* name :
         {"Полностраничный просмотр", "Просмотр по ширине страницы", "100% масштаб", "Печать", "PDF", "&Сохранить",
          "&Печать", "&Страничный", "&По ширине страницы", "&100%", "Влево", "Вправо", "Вверх", "Вниз"})
        action(QString::fromUtf8(name))->setEnabled(any);
    for (const char* name : {"Первая страница", "Предыдущая страница", "Первая", "Предыдущая"})
        action(QString::fromUtf8(name))->setEnabled(any && page_ > 1);
    for (const char* name : {"Следующая страница", "Последняя страница", "Следующая", "Последняя"})
        action(QString::fromUtf8(name))->setEnabled(any && page_ < count);
}

bool TXPreview::prepare()
{
    // The run is started at most once: ran_ is set beforehand, so a further call returns true
    // without a new run, even after a cancelled one.
    if (ran_ || pageCount() > 0)
        return true;
    ran_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bar_->setEnabled(false);
    preparing_->show();
    // The first page is shown as soon as it is recorded, while the others are laid out.
    report_.onPageFinished = [this](int pages) {
        if (pages == 1) {
            page_ = 1;
            refresh();
            // repaint() draws the page at once instead of queueing it, and the event round lets
            // the window system catch up. User input is held back so that no command starts in the
            // middle of the run.
            view_->repaint();
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (onFirstPageShown)
                onFirstPageShown();
        }
        // The total is the number of pages finished so far, so it grows during the run; refresh()
        // sets the final text afterwards.
        counter_->setText(QStringLiteral("Стр. %1 из %2").arg(page_).arg(pages));
    };
    const bool ok = report_.run();
    // The callback captures this dialog, while the report belongs to the caller and may be run
    // again, for example by printTo().
    report_.onPageFinished = nullptr;
    preparing_->hide();
    bar_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    refresh();
    return ok;
}

void TXPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The run waits for the event loop, so the window is already up when the pages begin to
    // appear. A cancelled run closes the dialog. Pages that exist already are just shown.
    if (!ran_ && pageCount() == 0)
        QTimer::singleShot(0, this, [this] {
            if (!prepare())
                reject();
        });
    else
        refresh();
}

void TXPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    refresh();
}

void TXPreview::scrollBy(int dx, int dy)
{
    QScrollBar* h = scroll_->horizontalScrollBar();
    QScrollBar* v = scroll_->verticalScrollBar();
    // One step is two thirds of the visible part, so some of the old view stays in sight: 600
    // pixels in a viewport 900 wide. The scroll bar itself limits the value to its range.
    h->setValue(h->value() + dx * scroll_->viewport()->width() * 2 / 3);
    v->setValue(v->value() + dy * scroll_->viewport()->height() * 2 / 3);
}

void TXPreview::saveTo(const QString& fileName) { saveReport(report_.pages(), fileName); }

void TXPreview::loadFrom(const QString& fileName)
{
    ReportPages pages = loadReport(fileName); // throws before anything is replaced
    report_.setPages(std::move(pages));
    report_.MainPrint = nullptr; // loaded pages are printed as they are, never recorded anew
    // Keeps prepare() from running the report over the loaded pages.
    ran_ = true;
    page_ = 1;
    refresh();
}

void TXPreview::writePdfTo(const QString& fileName) { writePdf(report_.pages(), fileName, {}, report_.ReportTitle); }

void TXPreview::printTo(QPrinter& printer, int first, int last)
{
    // A copy, so the report keeps its own metrics unless the pages are really recorded again.
    // Loaded pages have no MainPrint and are printed in their own layout.
    PageMetrics fitted = report_.pages().metrics;
    if (fitToPrinter(fitted, printer.pageLayout()) && report_.MainPrint) {
        // The printer's paper differs: the pages are recorded anew for it.
        report_.metrics = fitted;
        report_.run();
        // The new layout may have fewer pages: if 1 to 10 were asked for and 8 come out, printing
        // ends at 8.
        last = std::min(last, pageCount());
        refresh();
    }
    printer.setDocName(QStringLiteral("Веларис"));
    paintPages(report_.pages(), printer, {first, last});
}

void TXPreview::onPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        messages_.error(QStringLiteral("Принтер не установлен!"));
        return;
    }
    printer.setCopyCount(1);
    printer.setFromTo(1, pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The whole report is printed unless the user chose a page range in the dialog.
    int first = 1, last = pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    }
    try {
        printTo(printer, first, last);
    } catch (const UserError&) {
        messages_.error(QStringLiteral("Принтер не обнаружен"));
    }
}

void TXPreview::onSave()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранение отчета"), {}, FileFilter);
    if (name.isEmpty())
        return;
    // Case is ignored, so a name ending in .XRT is left as it is.
    if (!name.endsWith(QStringLiteral(".xrt"), Qt::CaseInsensitive))
        name += QStringLiteral(".xrt");
    try {
        saveTo(name);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

void TXPreview::onOpen()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Загрузка отчета"), {}, FileFilter);
    if (name.isEmpty())
        return;
    try {
        // A file that cannot be loaded leaves the shown report in place, since loadFrom() reads it
        // completely before replacing anything.
        loadFrom(name);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

void TXPreview::onPdf()
{
    QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранение в PDF"), {}, QStringLiteral("Файлы PDF (*.pdf)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    try {
        writePdfTo(name);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

} // namespace velaris::documents
