/*
 * Shows a scheme's stored price table as a grid and a graph and recomputes it on request. The
 * constructor fills the fields from the settings and reads the stored table. calculate validates
 * the fields, saves them if changed, runs PriceTableRun, stores the result and only then puts it
 * in table_, from which showTable fills both views. The run's callback updates the progress and
 * processes events on this thread, so calculate, closeEvent and reject can be entered during a
 * run; running_ and closeRequested_ govern what they do then.
 */
#include "schemes/ui/price_table_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "db/engine.h"
#include "db/guarded.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::schemes::ui {

namespace {

QString money(double v) { return QLocale(QLocale::Russian).toString(v, 'f', 2); }

const char* const FieldCaptions[6] = {"Мин. ширина", "Макс. ширина", "Шаг ширины",
                                      "Мин. высота", "Макс. высота", "Шаг высоты"};

} // namespace

PriceGraph::PriceGraph(QWidget* parent) : QWidget(parent) { setMinimumSize(360, 240); }

void PriceGraph::setTable(const PriceTable& table)
{
    table_ = table;
    update();
}

void PriceGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    if (table_.cells.empty()) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Данные для графика не рассчитывались!"));
        return;
    }
    double lo = table_.cells.front().Price, hi = lo;
    for (const PriceCell& c : table_.cells) {
        lo = std::min(lo, c.Price);
        hi = std::max(hi, c.Price);
    }
    // With one price throughout, the range would be zero and the lambda below would divide by it;
    // the line then lies on the bottom edge. w1 is widened in the same way for a single width.
    if (hi <= lo)
        hi = lo + 1;
    const int w0 = table_.widths.front(), w1 = std::max(table_.widths.back(), w0 + 1);
    const QRectF plot = QRectF(rect()).adjusted(70, 16, -130, -40);
    // For widths 500 to 1500 and prices 100 to 300, width 1000 at 150 lands halfway across and a
    // quarter of the way up. Heights are subtracted from the bottom because y grows downwards.
    auto at = [&](int w, double price) {
        return QPointF(plot.left() + plot.width() * (w - w0) / double(w1 - w0),
                       plot.bottom() - plot.height() * (price - lo) / (hi - lo));
    };
    p.setPen(Qt::gray);
    p.drawRect(plot);
    const QLocale ru(QLocale::Russian);
    for (int i = 0; i <= 4; ++i) {
        const double price = lo + (hi - lo) * i / 4;
        const QPointF y = at(w0, price);
        p.drawLine(QPointF(plot.left() - 4, y.y()), QPointF(plot.right(), y.y()));
        p.drawText(QRectF(0, y.y() - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, money(price));
    }
    for (int w : table_.widths) {
        const QPointF x = at(w, lo);
        p.drawText(QRectF(x.x() - 30, plot.bottom() + 4, 60, 16), Qt::AlignHCenter, QString::number(w));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 16), Qt::AlignHCenter,
               QStringLiteral("Ширина, мм"));
    int line = 0;
    for (int h : table_.heights) {
        const QColor colour = QColor::fromHsv((line * 47) % 360, 200, 190);
        QPolygonF points;
        // Cells are ordered by height and width, so the points run left to right. A height without
        // prices draws no line but keeps its legend entry.
        for (const PriceCell& c : table_.cells)
            if (c.H == h)
                points << at(c.W, c.Price);
        p.setPen(QPen(colour, 2));
        p.drawPolyline(points);
        for (const QPointF& pt : points)
            p.drawEllipse(pt, 2.5, 2.5);
        const QPointF legend(plot.right() + 12, plot.top() + 8 + 16 * line);
        p.drawLine(legend, legend + QPointF(20, 0));
        p.setPen(Qt::black);
        p.drawText(legend + QPointF(26, 4), QStringLiteral("выс. ") + QString::number(h));
        ++line;
    }
}

TGrTypForm::TGrTypForm(db::Engine& engine, Messages& messages, TProductKey scheme, QWidget* parent)
    : QDialog(parent), engine_(engine), messages_(messages), scheme_(scheme)
{
    setWindowTitle(QStringLiteral("Рассчет графиков типовых схем"));
    auto* form = new QFormLayout;
    PriceTableParams stored;
    db::guarded(messages_, [&] { stored = ReadParams(engine_); });
    // Same order as FieldCaptions and params(). If the read failed, stored still holds its zeros.
    const int values[6] = {stored.MinW, stored.MaxW, stored.StepW, stored.MinH, stored.MaxH, stored.StepH};
    for (int i = 0; i < 6; ++i) {
        fields_[i] = new QSpinBox;
        // Wider than the valid range: ValidateParams judges the values when a calculation starts,
        // and its message tells the user.
        fields_[i]->setRange(-99999, 99999);
        fields_[i]->setValue(values[i]);
        // Connected after setValue, so loading the settings does not count as a change.
        connect(fields_[i], &QSpinBox::valueChanged, this, [this] { modified_ = true; });
        form->addRow(QString::fromUtf8(FieldCaptions[i]), fields_[i]);
    }
    calculate_ = new QPushButton(QStringLiteral("&Рассчитать"));
    connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
    wait_ = new QLabel(QStringLiteral("Подождите, производится рассчет"));
    wait_->hide();
    status_ = new QLabel;
    estimate_ = new QLabel;
    progress_ = new QProgressBar;
    progress_->setValue(0);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(calculate_);
    left->addWidget(wait_);
    left->addWidget(status_);
    left->addWidget(estimate_);
    left->addWidget(progress_);
    left->addStretch();

    grid_ = new QTableWidget;
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    graph_ = new PriceGraph;
    // The table above its graph.
    auto* results = new QSplitter(Qt::Vertical);
    results->addWidget(grid_);
    results->addWidget(graph_);
    results->setStretchFactor(1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(results, 1);
    resize(980, 640);

    // If this read fails, the dialog still opens, with an empty grid and the graph's notice.
    db::guarded(messages_, [&] { table_ = ReadPriceTable(engine_, scheme_); });
    showTable();
}

PriceTableParams TGrTypForm::params() const
{
    return {fields_[0]->value(), fields_[1]->value(), fields_[2]->value(),
            fields_[3]->value(), fields_[4]->value(), fields_[5]->value()};
}

void TGrTypForm::setIdle(bool idle)
{
    for (QSpinBox* f : fields_)
        f->setEnabled(idle);
    calculate_->setEnabled(idle);
    wait_->setVisible(!idle);
}

bool TGrTypForm::calculate()
{
    // The run processes events, so this method can be called again before it returns.
    if (running_)
        return false;
    const PriceTableParams p = params();
    try {
        // Checked before anything is saved, and before GridValues is called below, whose loop
        // needs a step of at least 1.
        ValidateParams(p);
    } catch (const UserError& e) {
        messages_.error(e.text());
        return false;
    }
    running_ = true;
    setIdle(false);
    QElapsedTimer clock;
    clock.start();
    const bool done = db::guarded(messages_, [&] {
        if (modified_)
            WriteParams(engine_, p);
        // Reached only once the settings are written, so a failed write is tried again at the next
        // calculation.
        modified_ = false;
        PriceTableRun run(engine_, scheme_, p);
        run.threads = threads;
        run_ = &run;
        // The same product that compute uses as its total, so the bar is full at the last cell.
        progress_->setMaximum(
            int(GridValues(p.MinW, p.MaxW, p.StepW).size() * GridValues(p.MinH, p.MaxH, p.StepH).size()));
        run.onCell = [&](const PriceCell& cell, int done, int total) {
            status_->setText(QStringLiteral("Расчитывается для ширины ") + QString::number(cell.W) +
                             QStringLiteral("мм и высоты ") + QString::number(cell.H) + QStringLiteral("мм"));
            progress_->setValue(done);
            estimate_->setText(TimeEstimate(clock.elapsed(), done, total));
            // Keeps the window responsive; a close handled here sets closeRequested_, which is
            // tested right after and asks the run to stop.
            QApplication::processEvents();
            if (closeRequested_)
                run.stop();
        };
        PriceTable computed;
        try {
            computed = run.compute();
        } catch (...) {
            run_ = nullptr;
            throw;
        }
        run_ = nullptr;
        StorePriceTable(engine_, scheme_, computed);
        // Assigned last: if computing or storing fails, the views go on showing the previous
        // table.
        table_ = computed;
    });
    status_->clear();
    running_ = false;
    setIdle(true);
    showTable();
    // The close put off during the run happens now, with the run object gone and running_ cleared.
    if (closeRequested_)
        QDialog::reject();
    return done;
}

void TGrTypForm::showTable()
{
    // Deletes the old items, which the grid owns, together with the headers; both are built anew
    // below.
    grid_->clear();
    grid_->setColumnCount(int(table_.widths.size()));
    grid_->setRowCount(int(table_.heights.size()));
    QStringList columns, rows;
    for (int w : table_.widths)
        columns << QString::number(w);
    for (int h : table_.heights)
        rows << QString::number(h);
    grid_->setHorizontalHeaderLabels(columns);
    grid_->setVerticalHeaderLabels(rows);
    for (int r = 0; r < int(table_.heights.size()); ++r)
        for (int c = 0; c < int(table_.widths.size()); ++c) {
            const double price = table_.price(table_.widths[c], table_.heights[r]);
            auto* item = new QTableWidgetItem(price != 0 ? money(price) : QString());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
    grid_->horizontalHeader()->setDefaultSectionSize(72);
    graph_->setTable(table_);
}

void TGrTypForm::closeEvent(QCloseEvent* event)
{
    // A close during the computation ends it between two cells; the window closes after.
    if (running_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TGrTypForm::reject()
{
    // The same delay as in closeEvent, for Esc and other ways of rejecting the dialog.
    if (running_) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace velaris::schemes::ui
