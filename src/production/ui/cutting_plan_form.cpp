/*
 * Shows a cutting plan in a scrollable window and sends the same plan to a printer or a PDF file.
 * The form owns the plan and its view only refers to it, so drawing, printing and saving work from
 * one copy. On screen the size of everything follows from unit(), and the height calculation and
 * the painting walk the same planRows, which keeps the drawing within the widget.
 */
#include "production/ui/cutting_plan_form.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "documents/report_output.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "production/cutting_plan_drawing.h"

namespace velaris::production {

// Keeps a reference to the plan, so the plan must outlive the view.
CuttingPlanView::CuttingPlanView(const CuttingPlan& plan, QWidget* parent) : QWidget(parent), plan_(plan)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout system would not ask heightForWidth and would go by the size
    // hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// A millimetre of paper at screen resolution, a little larger for reading.
double CuttingPlanView::unit() const { return logicalDpiY() / 25.4 * 1.1; }

// The width is ignored because row heights depend only on the unit. The 4 extra units are the
// margins: paintEvent starts 2 units down, which leaves 2 below the last row.
int CuttingPlanView::heightForWidth(int) const
{
    double h = 0;
    for (const PlanRow& row : planRows(plan_))
        h += rowHeight(row, unit());
    return int(std::ceil(h + unit() * 4));
}

// At 96 dpi a unit is about 4.16 pixels, so the preferred width of 200 units comes to 831 pixels.
QSize CuttingPlanView::sizeHint() const { return {int(unit() * 200), heightForWidth(int(unit() * 200))}; }

void CuttingPlanView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double u = unit();
    double y = u * 2;
    for (const PlanRow& row : planRows(plan_)) {
        // Must be the same height that heightForWidth adds up, or the last rows would be cut off
        // or leave a gap.
        const double h = rowHeight(row, u);
        paintPlanRow(painter, QRectF(u * 3, y, width() - u * 6, h), plan_, row, u);
        y += h;
    }
}

CuttingPlanForm::CuttingPlanForm(CuttingPlan plan, Messages& messages, QWidget* parent)
    : QWidget(parent), plan_(std::move(plan)), messages_(messages)
{
    setWindowTitle(QStringLiteral("План раскроя"));
    // A public member rather than a direct call, so the dialog can be replaced after construction;
    // savePdf looks it up at each use.
    askPdfName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить план раскроя"),
                                            QStringLiteral("Раскрой.pdf"), QStringLiteral("Документы PDF (*.pdf)"));
    };
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* printButton = new QPushButton(QStringLiteral("Печать..."));
    auto* pdfButton = new QPushButton(QStringLiteral("Сохранить PDF..."));
    auto* closeButton = new QPushButton(QStringLiteral("Закрыть"));
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    auto* scroll = new QScrollArea;
    // Lets the scroll area fit the view to its viewport, so the bars widen with the window.
    scroll->setWidgetResizable(true);
    // Must be given the member: the parameter `plan` has been moved from by now, and the view
    // keeps the reference.
    scroll->setWidget(new CuttingPlanView(plan_));
    layout->addWidget(scroll);
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    resize(900, 640);
}

void CuttingPlanForm::savePdf()
{
    const QString name = askPdfName();
    if (name.isEmpty())
        return;
    try {
        writeCuttingPlanPdf(plan_, name);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

void CuttingPlanForm::print()
{
    // Printer resolution instead of the screen's, so the pages are laid out with the finer units
    // of the device.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        documents::paintPages(cuttingPlanReport(plan_), printer);
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

} // namespace velaris::production
