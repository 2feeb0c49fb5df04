/*
 * Flattens a cutting plan into heading, bar and totals rows and draws them one row at a time, so
 * the same rows can be stacked on screen or broken into pages. planRows fixes the order, rowHeight
 * gives the space a row needs, and paintPlanRow draws into a rectangle of that height; the three
 * must agree on the row kinds. Sizes are multiples of one `unit` passed down through the calls,
 * which makes the layout scale as a whole. The report wraps each row in a band and lets the report
 * engine call the painting back, and the PDF writer saves the resulting pages.
 */
#include "production/cutting_plan_drawing.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "documents/report_output.h"
#include "platform/user_error.h"

namespace velaris::production {

namespace {

const QLocale russian(QLocale::Russian);

// One decimal is shown unless it would round to zero: 12.04 gives "12", 12.3 gives "12,3".
QString mm(double v) { return russian.toString(v, 'f', std::abs(v - std::round(v)) < 0.05 ? 0 : 1); }

QString productName(const TProductKey& p) { return QStringLiteral("%1/%2/%3").arg(p.InvNo).arg(p.DepNo).arg(p.OrdNo); }

// Offcuts from stock come first in an article's bars; new bars are numbered after them.
int fromStock(const ArticlePlan& article) { return int(article.bars.size()) - article.newBars; }

// The size is in multiples of `unit` and set in pixels, so text grows with the drawing instead of
// following the device's point size. Qt rejects a pixel size of zero, hence the minimum of 1 at
// very small scales.
void setFont(QPainter& painter, double unit, double size, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, int(std::lround(unit * size))));
    font.setBold(bold);
    painter.setFont(font);
}

// Offset of the lower edge for a cut angle: 90° square, 45° one bar height inwards,
// 135° the other way.
double mitre(double angle, double height)
{
    const double a = angle * M_PI / 180;
    // Height times the cotangent: with a height of 8, 45° gives 8 and 135° gives −8. At 0° and
    // 180° the sine vanishes, and the end is drawn square instead of dividing by zero.
    return std::abs(std::sin(a)) < 1e-6 ? 0 : height * std::cos(a) / std::sin(a);
}

void paintPiece(QPainter& painter, const QRectF& box, const CutPiece& piece, double unit)
{
    // Each slant takes at most a third of the width, so even when both shorten the same edge a
    // third of it is left and the outline of a short piece cannot cross itself.
    const double limit = box.width() / 3;
    const double d1 = std::clamp(mitre(piece.alp1, box.height()), -limit, limit);
    const double d2 = std::clamp(mitre(piece.alp2, box.height()), -limit, limit);
    QPolygonF outline;
    // A positive offset pulls in the lower corner, a negative one the upper corner. The outline
    // therefore stays inside the box, whose width is the piece's length.
    outline << QPointF(box.left() + std::max(0.0, -d1), box.top())
            << QPointF(box.right() - std::max(0.0, -d2), box.top())
            << QPointF(box.right() - std::max(0.0, d2), box.bottom())
            << QPointF(box.left() + std::max(0.0, d1), box.bottom());
    painter.setPen(QPen(Qt::black, std::max(1.0, unit * 0.2)));
    painter.setBrush(QColor(0xd9, 0xe6, 0xf5));
    painter.drawPolygon(outline);
    const QRectF text = box.adjusted(unit, unit * 0.5, -unit, -unit * 0.5);
    const QString name = productName(piece.product) + QStringLiteral(" эл.") + QString::number(piece.elemNo);
    setFont(painter, unit, 2.6, true);
    // The name is measured in the bold 2.6 font set above but drawn at 2.2; 2.2 / 2.6 ≈ 0.85
    // corrects the width.
    const bool roomForName = painter.fontMetrics().horizontalAdvance(name) * 0.85 <= text.width();
    // A piece too narrow for its length gets no text at all, just the outline.
    if (painter.fontMetrics().horizontalAdvance(mm(piece.length)) > text.width())
        return;
    painter.drawText(text, Qt::AlignHCenter | (roomForName ? Qt::AlignTop : Qt::AlignVCenter), mm(piece.length));
    if (roomForName) {
        setFont(painter, unit, 2.2);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom, name);
    }
}

void paintBar(QPainter& painter, const QRectF& rect, const CuttingPlan& plan, const PlanRow& row, double unit)
{
    // Jobs and article plans are parallel lists, so one index serves both; the bar's piece indices
    // refer to this job's pieces. The row must be a Bar row, as Heading and Totals rows carry −1
    // for the bar.
    const ArticleJob& job = plan.jobs[row.article];
    const ArticlePlan& article = plan.articles[row.article];
    const CutBar& bar = article.bars[row.bar];
    const QRectF label(rect.left(), rect.top(), unit * 14, unit * 9);
    setFont(painter, unit, 2.8, true);
    painter.setPen(Qt::black);
    // With 2 offcuts and 5 new bars, row.bar 0 and 1 are labelled "ост. 1" and "ост. 2", and
    // row.bar 2 starts the new bars at 1.
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     bar.offcut >= 0 ? QStringLiteral("ост. %1").arg(row.bar + 1)
                                     : QString::number(row.bar + 1 - fromStock(article)));
    // The longest bar of the article fills the width, so all are to one scale.
    const double full = rect.width() - label.width();
    // A 3000 mm offcut beside 6000 mm bars is drawn half as wide. Taking the larger length keeps
    // an offcut longer than the article's bar within the width.
    const double scale = full / std::max(article.barLength, bar.length);
    const QRectF body(label.right(), rect.top() + unit, bar.length * scale, unit * 8);
    painter.setPen(QPen(Qt::black, std::max(1.0, unit * 0.2)));
    // The hatched body goes down first. Pieces and remainder are painted over it, and the hatching
    // left showing marks the trims and kerfs.
    painter.setBrush(QBrush(QColor(0xbb, 0xbb, 0xbb), Qt::BDiagPattern));
    painter.drawRect(body);

    // The saw trims the bar's start, then cuts piece after piece with a kerf after each.
    double x = plan.settings.trim;
    // x stays in millimetres and is scaled when drawn. With a trim of 10 and a kerf of 4, pieces
    // of 1000 and 2000 start at 10 and 1014, and x ends at 3018. On a 6000 mm bar the remainder is
    // 2972, reaching 5990 and leaving the far trim of 10.
    for (int i : bar.pieces) {
        const CutPiece& piece = job.pieces[i];
        paintPiece(painter, QRectF(body.left() + x * scale, body.top(), piece.length * scale, body.height()), piece,
                   unit);
        x += piece.length + plan.settings.kerf;
    }
    if (bar.remainder > 0) {
        const QRectF rest(body.left() + x * scale, body.top(), bar.remainder * scale, body.height());
        painter.setPen(QPen(Qt::black, std::max(1.0, unit * 0.2), Qt::DashLine));
        // Green marks a remainder that returns to stock, red one that is waste.
        painter.setBrush(bar.remainderKept ? QBrush(QColor(0xcf, 0xec, 0xc4)) : QBrush(QColor(0xf2, 0xb8, 0xb0)));
        painter.drawRect(rest);
        setFont(painter, unit, 2.2);
        painter.setPen(Qt::black);
        const QString text =
            (bar.remainderKept ? QStringLiteral("обрезок ") : QStringLiteral("отход ")) + mm(bar.remainder);
        if (painter.fontMetrics().horizontalAdvance(text) < rest.width() - unit)
            painter.drawText(rest, Qt::AlignCenter, text);
    }
    setFont(painter, unit, 2.2);
    painter.setPen(Qt::black);
    // The note may use the full row width, not just the body's, so the text under a short offcut
    // is not squeezed.
    const QRectF note(body.left(), body.bottom() + unit * 0.3, full, unit * 3.5);
    QString text = (bar.offcut >= 0 ? QStringLiteral("Обрезок со склада %1 мм") : QStringLiteral("Хлыст %1 мм"))
                       .arg(mm(bar.length)) +
                   QStringLiteral(": деталей %1, ").arg(bar.pieces.size());
    text += bar.remainderKept ? QStringLiteral("обрезок на склад %1 мм, ").arg(mm(bar.remainder)) : QString();
    // This waste includes trims and kerfs, so it exceeds the figure in a red remainder: trims of
    // 20, two kerfs of 4 and a remainder of 300 make 328.
    text += QStringLiteral("отход %1 мм").arg(mm(bar.waste));
    painter.drawText(note, Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

std::vector<PlanRow> planRows(const CuttingPlan& plan)
{
    std::vector<PlanRow> rows;
    for (int a = 0; a < int(plan.articles.size()); ++a) {
        // An article without bars still gets its heading, which is where its too-long pieces are
        // reported.
        rows.push_back({PlanRow::Heading, a, -1});
        for (int b = 0; b < int(plan.articles[a].bars.size()); ++b)
            rows.push_back({PlanRow::Bar, a, b});
    }
    rows.push_back({PlanRow::Totals, -1, -1});
    return rows;
}

// Heights are fixed per kind and don't depend on the text, so they must cover what the painters
// use: a bar row takes 1 + 8 + 0.3 + 3.5 = 12.8 of its 14 units, a heading 2 + 5 + 7 = 14.
double rowHeight(const PlanRow& row, double unit)
{
    switch (row.kind) {
    case PlanRow::Heading:
        return unit * 14;
    case PlanRow::Bar:
        return unit * 14;
    case PlanRow::Totals:
        return unit * 12;
    }
    return 0;
}

double wastePercent(const CuttingPlan& plan)
{
    const double bars = plan.barLength();
    // Kept offcuts count in the bars' length but not in the waste. A plan without bars gives 0
    // rather than a division by zero.
    return bars > 0 ? 100 * plan.wasteLength() / bars : 0;
}

QString articleSummary(const CuttingPlan& plan, int article)
{
    const ArticlePlan& a = plan.articles[article];
    const int stock = fromStock(a);
    QString text = QStringLiteral("%1, хлыст %2 мм: новых хлыстов %3").arg(a.artikl, mm(a.barLength)).arg(a.newBars);
    if (stock > 0)
        text += QStringLiteral(", обрезков со склада %1").arg(stock);
    text += QStringLiteral(" (нижняя граница %1, граница ЛП %2)").arg(a.simpleBound).arg(a.lpRounded());
    // The share is taken over this article's own bars, stock offcuts included.
    double length = 0;
    for (const CutBar& b : a.bars)
        length += b.length;
    text += QStringLiteral("; отход %1 мм (%2 %)")
                .arg(mm(a.wasteLength), russian.toString(length > 0 ? 100 * a.wasteLength / length : 0, 'f', 1));
    if (a.offcutLength > 0)
        text += QStringLiteral(", обрезки на склад %1 мм").arg(mm(a.offcutLength));
    if (!a.tooLong.empty())
        text += QStringLiteral("; длиннее хлыста: %1 дет.").arg(a.tooLong.size());
    return text;
}

QString planSummary(const CuttingPlan& plan)
{
    return QStringLiteral("Всего: новых хлыстов %1, длина хлыстов %2 мм, деталей %3 мм, обрезков на склад %4 мм, "
                          "отход %5 мм (%6 %)")
        .arg(plan.newBars())
        .arg(mm(plan.barLength()), mm(plan.pieceLength()), mm(plan.offcutLength()), mm(plan.wasteLength()),
             russian.toString(wastePercent(plan), 'f', 1));
}

void paintPlanRow(QPainter& painter, const QRectF& rect, const CuttingPlan& plan, const PlanRow& row, double unit)
{
    // The painting helpers change pen, brush and font freely; save and restore keep that from
    // leaking into the caller's next drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    switch (row.kind) {
    case PlanRow::Heading: {
        setFont(painter, unit, 3.6, true);
        const QRectF top(rect.left(), rect.top() + unit * 2, rect.width(), unit * 5);
        painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, plan.articles[row.article].artikl);
        setFont(painter, unit, 2.5);
        painter.drawText(QRectF(rect.left(), top.bottom(), rect.width(), unit * 7),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, articleSummary(plan, row.article));
        break;
    }
    case PlanRow::Bar:
        paintBar(painter, rect, plan, row, unit);
        break;
    case PlanRow::Totals:
        setFont(painter, unit, 3.0, true);
        painter.drawLine(QPointF(rect.left(), rect.top() + unit * 2), QPointF(rect.right(), rect.top() + unit * 2));
        painter.drawText(rect.adjusted(0, unit * 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         planSummary(plan));
        break;
    }
    painter.restore();
}

documents::ReportPages cuttingPlanReport(const CuttingPlan& plan)
{
    const CuttingSettings& settings = plan.settings;
    documents::TXReport report;
    report.ReportTitle = QStringLiteral("План раскроя профиля");
    report.metrics.LeftMargin = report.metrics.RightMargin = 15;
    report.metrics.TopMargin = report.metrics.BottomMargin = 12;
    // The same unit sizes the bands and paints them, so the heights reserved on a page match what
    // is drawn.
    const double unit = documents::mmToUnits(1);

    documents::TXBand footer;
    footer.BandType = documents::TXBandType::xbPageFooter;
    footer.height = unit * 5;
    // The callbacks here hold the report, the unit and the plan by reference, so they must run
    // while this function's locals are alive. The page number is read at painting time, not when
    // the band is set up.
    footer.paint = [&](QPainter& painter, const QRectF& rect) {
        setFont(painter, unit, 2.4);
        painter.drawText(rect, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Лист %1").arg(report.pageNumber()));
    };
    report.addPageBand(footer);

    report.MainPrint = [&](documents::TXReport& r) {
        documents::TXBand title;
        title.height = unit * 14;
        title.paint = [&](QPainter& painter, const QRectF& rect) {
            setFont(painter, unit, 5, true);
            painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), unit * 8), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("План раскроя профиля"));
            setFont(painter, unit, 2.6);
            painter.drawText(
                QRectF(rect.left(), rect.top() + unit * 8, rect.width(), unit * 5), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("%1; пропил %2 мм, торцовка %3 мм с каждого конца, обрезки от %4 мм — на склад")
                    .arg(russian.toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm")),
                         mm(settings.kerf), mm(settings.trim), mm(settings.minOffcut)));
        };
        r.printBand(title);
        for (const PlanRow& row : planRows(plan)) {
            documents::TXBand band;
            // A heading needs 14 mm plus 1.2 bar rows of 14 mm, 30.8 mm in all; with less left on
            // the page it moves to the next one.
            band.height = rowHeight(row, unit);
            // The row is captured by value because the loop's reference refers to a temporary list
            // that is gone once the loop ends.
            band.paint = [&, row](QPainter& painter, const QRectF& rect) {
                paintPlanRow(painter, rect, plan, row, unit);
            };
            // A heading stays with its first bar.
            if (row.kind == PlanRow::Heading &&
                r.remainingHeight() < band.height + rowHeight({PlanRow::Bar}, unit) * 1.2)
                r.newPage();
            r.printBand(band);
        }
    };
    // Page band and MainPrint must be set before the run, and the pages are taken after it.
    report.run();
    return report.takePages();
}

void writeCuttingPlanPdf(const CuttingPlan& plan, const QString& fileName)
{
    {
        // Opening the file first turns an unwritable path into a readable error before any pages
        // are laid out. It also creates the file or empties an existing one. The inner scope
        // closes it again before the PDF writer gets the same name.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly))
            throw UserError(QStringLiteral("Не могу открыть файл ") + fileName + QStringLiteral(" для записи!"));
    }
    documents::writePdf(cuttingPlanReport(plan), fileName, {}, QStringLiteral("План раскроя профиля"));
}

} // namespace velaris::production
