// "Рассчет графиков типовых схем" (TGrTypForm): the six grid settings, the computation
// of one scheme's size–price table with its progress, time estimate and stop (closing
// the window during the run ends it between two cells and keeps the cells so far), and
// the table shown as a grid and as a graph of price against width, one line per height.
#pragma once

#include <QDialog>
#include <memory>

#include "construction/persistence.h"
#include "schemes/price_table.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace velaris {
class Messages;
}

namespace velaris::schemes::ui {

// The graph: price against width, one line per height, with its legend.
class PriceGraph : public QWidget {
public:
    explicit PriceGraph(QWidget* parent = nullptr);
    void setTable(const PriceTable& table);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PriceTable table_;
};

class TGrTypForm : public QDialog {
    Q_OBJECT
public:
    TGrTypForm(db::Engine& engine, Messages& messages, TProductKey scheme, QWidget* parent = nullptr);

    // "&Рассчитать": validates, computes, stores and shows the table; false when refused or failed.
    bool calculate();
    bool running() const { return running_; }
    // Worker threads of the computation.
    int threads = 1;

    QSpinBox* field(int i) const { return fields_[i]; } // MinW, MaxW, StepW, MinH, MaxH, StepH
    QTableWidget* grid() const { return grid_; }
    PriceGraph* graph() const { return graph_; }
    QLabel* estimate() const { return estimate_; }
    const PriceTable& table() const { return table_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showTable();
    void setIdle(bool idle);
    PriceTableParams params() const;

    db::Engine& engine_;
    Messages& messages_;
    TProductKey scheme_;
    QSpinBox* fields_[6];
    QPushButton* calculate_;
    QLabel* wait_;
    QLabel* status_;
    QLabel* estimate_;
    QProgressBar* progress_;
    QTableWidget* grid_;
    PriceGraph* graph_;
    PriceTable table_;
    PriceTableRun* run_ = nullptr;
    bool running_ = false;
    bool closeRequested_ = false;
    bool modified_ = false;
};

} // namespace velaris::schemes::ui
