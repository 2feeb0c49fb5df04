// The cutting plan window: per article its bars drawn to scale, the totals, and the
// plan printed or saved as a PDF document through the report engine.
#pragma once

#include <QWidget>
#include <functional>

#include "production/cutting_plan.h"

namespace velaris {
class Messages;
}

namespace velaris::production {

// The plan drawn row under row, as wide as the window.
class CuttingPlanView : public QWidget {
public:
    explicit CuttingPlanView(const CuttingPlan& plan, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double unit() const;
    const CuttingPlan& plan_;
};

class CuttingPlanForm : public QWidget {
public:
    CuttingPlanForm(CuttingPlan plan, Messages& messages, QWidget* parent = nullptr);

    const CuttingPlan& plan() const { return plan_; }
    // Asks for the PDF file name (a save dialog unless a test replaces it); empty cancels.
    std::function<QString()> askPdfName;
    void savePdf();
    void print();

private:
    CuttingPlan plan_;
    Messages& messages_;
};

} // namespace velaris::production
