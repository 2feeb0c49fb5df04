// TStatistForm: "Статистика", the figures of a period: the choice of the period, the
// tabs "Счета и изделия" (the lines and a chart of the invoiced sum and the area per
// month), "Расход комплектующих" and "Оплата". The figures are sales/statistics'.
#pragma once

#include <QWidget>

#include "sales/statistics.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::ui {

class MonthChart;

class TStatistForm : public QWidget {
    Q_OBJECT
public:
    explicit TStatistForm(db::TMainData& data, QWidget* parent = nullptr);

    // "Пересчитать".
    void Recalculate();
    // The period of the current choice, at this moment.
    sales::Period CurrentPeriod() const;

    QTabWidget* Tabs() const { return tabs_; }
    QPlainTextEdit* Lines() const { return lines_; }
    QTableWidget* Consumption() const { return consumption_; }
    QTableWidget* Payments() const { return payments_; }
    QPlainTextEdit* PaymentsText() const { return paymentsText_; }
    const std::vector<sales::MonthFigure>& Months() const { return months_; }
    QRadioButton* Choice(int i) const { return choices_[i]; }
    QLineEdit* Days() const { return days_; }
    QDateEdit* FromPicker() const { return from_; }
    QDateEdit* ToPicker() const { return to_; }

private:
    void showTab();

    db::TMainData& data_;
    QRadioButton* choices_[4] = {};
    QLineEdit* days_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    MonthChart* chart_ = nullptr;
    QTableWidget* consumption_ = nullptr;
    QTableWidget* payments_ = nullptr;
    QPlainTextEdit* paymentsText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<sales::MonthFigure> months_;
};

} // namespace velaris::ui
