/*
 * Shows sales statistics for a chosen period as text figures, a monthly bar chart, a component
 * consumption grid and a paid invoice grid. The period controls are turned into a sales::Period by
 * CurrentPeriod each time data is loaded, and the sales functions run the queries on the engine of
 * the shared main data. Recalculate fills the text lines, the chart and the payments line, then
 * calls showTab for the grid in view. Switching tabs calls showTab alone, so a grid is queried
 * when its page is shown. Changing the period does not reload anything by itself.
 */
#include "sales/ui/statist_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"

namespace velaris::ui {

// Two bars per month: the invoiced sum (left, blue) and the area (right, green), each
// scaled to its own largest month.
class MonthChart : public QWidget {
public:
    MonthChart() { setMinimumHeight(180); }
    // Takes the months by value and moves them in, so the chart paints from its own copy and a
    // repaint never needs the database. update() schedules the repaint instead of painting at
    // once.
    void setMonths(std::vector<sales::MonthFigure> months)
    {
        months_ = std::move(months);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QLocale russian(QLocale::Russian);
        p.drawText(QRect(8, 4, width() - 16, 18), Qt::AlignLeft,
                   QStringLiteral("Сумма счетов, $ (синий) и площадь, кв.м. (зеленый) по месяцам"));
        // With no months, the white background and the title are still drawn; leaving here also
        // keeps the slot width below from being divided by zero.
        if (months_.empty())
            return;
        double maxSum = 0, maxArea = 0;
        for (const auto& m : months_) {
            maxSum = std::max(maxSum, m.invoiced);
            maxArea = std::max(maxArea, m.area);
        }
        // The margins hold the texts: a full-height bar starts at y 40 and its label at 24, just
        // under the title, which ends at 22. The 24 pixels below the baseline take the month
        // names.
        const int top = 40, bottom = height() - 24;
        // Kept as a double so that rounding does not add up over the months. At width 616 with 12
        // months a slot is 50 pixels, each bar is 17 wide, and the bars start 5 and 22 pixels into
        // the slot.
        const double slot = double(width() - 16) / double(months_.size());
        for (size_t i = 0; i < months_.size(); ++i) {
            const auto& m = months_[i];
            const int x = 8 + int(slot * double(i));
            const int w = std::max(2, int(slot * 0.35));
            const auto bar = [&](double v, double max, int dx, QColor color, const QString& label) {
                // Height is the share of the largest month: at widget height 180 the range is 116
                // pixels, so half the maximum gives 58. A maximum of 0, when no month has a
                // positive figure, gives height 0 instead of a division by zero.
                const int h = max > 0 ? int((bottom - top) * v / max) : 0;
                p.fillRect(QRect(x + dx, bottom - h, w, h), color);
                p.setPen(Qt::black);
                // The label box reaches 20 pixels past the bar on both sides, because a number is
                // often wider than a narrow bar.
                p.drawText(QRect(x + dx - 20, bottom - h - 16, w + 40, 14), Qt::AlignCenter, label);
            };
            bar(m.invoiced, maxSum, int(slot * 0.1), QColor(70, 110, 190), russian.toString(m.invoiced, 'f', 0));
            bar(m.area, maxArea, int(slot * 0.1) + w, QColor(80, 160, 90), russian.toString(m.area, 'f', 1));
            p.drawText(QRect(x, bottom + 4, int(slot), 16), Qt::AlignCenter,
                       m.month.toString(QStringLiteral("MM.yyyy")));
        }
        p.drawLine(8, bottom, width() - 8, bottom);
    }

private:
    std::vector<sales::MonthFigure> months_;
};

namespace {

// Makes an empty read-only table with one column per header. It has no parent yet; the tab page or
// layout it is added to takes ownership.
QTableWidget* grid(const QStringList& headers)
{
    auto* g = new QTableWidget(0, int(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

TStatistForm::TStatistForm(db::TMainData& data, QWidget* parent) : QWidget(parent), data_(data)
{
    setObjectName(QStringLiteral("TStatistForm"));
    setWindowTitle(QStringLiteral("Статистика"));
    auto* period = new QGroupBox(QStringLiteral("Период статистики"));
    auto* choices = new QGridLayout(period);
    const QString texts[] = {QStringLiteral("За текущий день"), QStringLiteral("За последние"),
                             QStringLiteral("За последний месяц"), QStringLiteral("За период с")};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        // The index serves as array position, button id and grid row at once, and CurrentPeriod
        // and the pickers lambda test the same positions. A reordering of the texts has to be
        // carried through all of them.
        choices_[i] = new QRadioButton(texts[i]);
        group->addButton(choices_[i], i);
        choices->addWidget(choices_[i], i, 0);
    }
    days_ = new QLineEdit(QStringLiteral("1"));
    days_->setMaximumWidth(60);
    choices->addWidget(days_, 1, 1);
    choices->addWidget(new QLabel(QStringLiteral("дней")), 1, 2);
    const QDate today = QDate::currentDate();
    from_ = new QDateEdit(sales::initialFromDay(today));
    to_ = new QDateEdit(today);
    for (QDateEdit* e : {from_, to_}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
    }
    choices->addWidget(from_, 3, 1);
    choices->addWidget(new QLabel(QStringLiteral("по")), 3, 2);
    choices->addWidget(to_, 3, 3);
    choices_[2]->setChecked(true);
    const auto pickers = [this] {
        from_->setEnabled(choices_[3]->isChecked());
        to_->setEnabled(choices_[3]->isChecked());
    };
    connect(group, &QButtonGroup::idToggled, this, pickers);
    // textEdited fires for typing but not for setText, so the choice moves to the day count when
    // the user edits the number.
    connect(days_, &QLineEdit::textEdited, this, [this] { choices_[1]->setChecked(true); });
    // The default choice was checked before the signal was connected, so the date fields need this
    // first call to start disabled.
    pickers();

    lines_ = new QPlainTextEdit;
    lines_->setReadOnly(true);
    // All nine lines in view, without scrolling past the first ones.
    lines_->setMinimumHeight(lines_->fontMetrics().lineSpacing() * 10 + 12);
    chart_ = new MonthChart;
    auto* first = new QSplitter(Qt::Vertical);
    first->addWidget(lines_);
    first->addWidget(chart_);
    consumption_ = grid({QStringLiteral("Артикул"), QStringLiteral("Название"), QStringLiteral("Количество")});
    payments_ = grid({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Клиент"),
                      QStringLiteral("Кол-во изд."), QStringLiteral("Площадь"), QStringLiteral("Сумма за изд."),
                      QStringLiteral("Сумма за акс."), QStringLiteral("Скидка %"), QStringLiteral("Оплачено %")});
    paymentsText_ = new QPlainTextEdit;
    paymentsText_->setReadOnly(true);
    paymentsText_->setMaximumHeight(50);
    auto* paymentsPage = new QWidget;
    auto* pl = new QVBoxLayout(paymentsPage);
    pl->addWidget(payments_);
    pl->addWidget(paymentsText_);
    tabs_ = new QTabWidget;
    tabs_->addTab(first, QStringLiteral("Счета и изделия"));
    tabs_->addTab(consumption_, QStringLiteral("Расход комплектующих"));
    tabs_->addTab(paymentsPage, QStringLiteral("Оплата"));
    // Connected after the pages are added, since adding the first page already emits
    // currentChanged.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { showTab(); });

    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->hide();
    auto* recalc = new QPushButton(QStringLiteral("Пересчитать"));
    connect(recalc, &QPushButton::clicked, this, [this] { Recalculate(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addStretch();
    bottom->addWidget(recalc);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bottom);
}

// Starts from the last month, the choice at index 2, and replaces it when another button is
// checked. The day count goes on as raw text, and the current time is read anew at each call.
sales::Period TStatistForm::CurrentPeriod() const
{
    sales::PeriodChoice choice = sales::PeriodChoice::LastMonth;
    if (choices_[0]->isChecked())
        choice = sales::PeriodChoice::Today;
    else if (choices_[1]->isChecked())
        choice = sales::PeriodChoice::LastDays;
    else if (choices_[3]->isChecked())
        choice = sales::PeriodChoice::Range;
    return sales::statisticsPeriod(choice, days_->text(), from_->date(), to_->date(), QDateTime::currentDateTime());
}

void TStatistForm::showTab()
{
    db::guarded(data_.messages(), [this] {
        const sales::Period p = CurrentPeriod();
        const QLocale russian(QLocale::Russian);
        // The first page has no branch here: its lines and chart are filled by Recalculate.
        if (tabs_->currentIndex() == 1) {
            const auto rows = sales::componentConsumption(data_.engine(), p);
            // The row count comes first because setItem ignores cells outside the table. It also
            // drops rows left over from a longer earlier result.
            consumption_->setRowCount(int(rows.size()));
            for (int r = 0; r < int(rows.size()); ++r) {
                consumption_->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].artikl));
                consumption_->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].name));
                consumption_->setItem(r, 2,
                                      new QTableWidgetItem(russian.toString(rows[size_t(r)].qty, 'f', 3) +
                                                           QLatin1Char(' ') + rows[size_t(r)].unit));
            }
        } else if (tabs_->currentIndex() == 2) {
            const auto rows = sales::paidInvoiceRows(data_.engine(), p);
            payments_->setRowCount(int(rows.size()));
            for (int r = 0; r < int(rows.size()); ++r) {
                const auto& v = rows[size_t(r)];
                // The order must match the nine headers given to grid in the constructor, and the
                // loop below relies on that same count.
                const QString texts[] = {v.number,
                                         QString::number(v.department),
                                         v.client,
                                         russian.toString(v.qty, 'f', 0),
                                         russian.toString(v.area, 'f', 1),
                                         russian.toString(v.productsSum, 'f', 1),
                                         russian.toString(v.accessoriesSum, 'f', 1),
                                         russian.toString(v.discountPercent, 'f', 1),
                                         russian.toString(v.paidPercent, 'f', 1)};
                for (int c = 0; c < 9; ++c)
                    payments_->setItem(r, c, new QTableWidgetItem(texts[c]));
            }
            payments_->resizeColumnsToContents();
        }
    });
}

void TStatistForm::Recalculate()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lines_->clear();
    paymentsText_->clear();
    progress_->setValue(0);
    progress_->show();
    db::guarded(data_.messages(), [this] {
        // Read once, so the lines, the payments and the chart cover the same period even if the
        // clock moves on during the queries.
        const sales::Period p = CurrentPeriod();
        constexpr int Figures = 10;
        const QStringList lines = sales::statisticsLines(data_.engine(), p, [this](int done) {
            // Multiplying first keeps the integer division useful: 3 done gives 30, while 3 / 10 *
            // 100 would give 0.
            progress_->setValue(done * 100 / Figures);
            // Lets the progress bar repaint during the long calculation. User input stays queued,
            // so a second click on the button cannot start Recalculate inside this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        for (const QString& line : lines)
            lines_->appendPlainText(line);
        paymentsText_->setPlainText(QStringLiteral("Получено: ") +
                                    sales::paymentsReceived(data_.engine(), p.from, p.to));
        months_ = sales::monthlyFigures(data_.engine(), p);
        chart_->setMonths(months_);
    });
    // Refreshes the grid now in view for the new period; the other one is queried when its tab is
    // selected.
    showTab();
    progress_->hide();
    // Override cursors stack, so this must pair with the one set at the start, or the wait cursor
    // would stay on for the whole application.
    QApplication::restoreOverrideCursor();
}

} // namespace velaris::ui
