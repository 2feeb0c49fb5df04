// The cutting plan drawn: per article a heading and its bars to scale, each piece
// with its length, product and element, mitred ends drawn angled, the offcut and the
// waste of every bar, and the totals. One layout of rows serves the window, which
// stacks them, and the printed document, which breaks them into pages.
#pragma once

#include <QRectF>
#include <QString>
#include <vector>

#include "documents/report.h"
#include "production/cutting_plan.h"

class QPainter;

namespace velaris::production {

struct PlanRow {
    enum Kind { Heading, Bar, Totals } kind = Heading;
    int article = -1;
    int bar = -1;
};

// The rows of the plan in reading order: each article's heading and bars, the totals.
std::vector<PlanRow> planRows(const CuttingPlan& plan);

// Height of a row at a drawing width, in the painter's units (`unit` = one millimetre
// of paper, or one pixel on screen, times the text size).
double rowHeight(const PlanRow& row, double unit);

void paintPlanRow(QPainter& painter, const QRectF& rect, const CuttingPlan& plan, const PlanRow& row, double unit);

// "KV70-R, хлыст 6000 мм: новых хлыстов 12, из остатков 1 (граница 11, граница ЛП 11); отход 3,2 %".
QString articleSummary(const CuttingPlan& plan, int article);
QString planSummary(const CuttingPlan& plan);

// Waste of all bars as a share of their length, in per cent.
double wastePercent(const CuttingPlan& plan);

// The plan as a report of A4 pages (printed or saved by the report engine): a title
// with the settings, the rows broken into pages, a heading kept with its first bar,
// page numbers.
documents::ReportPages cuttingPlanReport(const CuttingPlan& plan);

// The report as a PDF file.
// Throws UserError when the file cannot be written.
void writeCuttingPlanPdf(const CuttingPlan& plan, const QString& fileName);

} // namespace velaris::production
