// "Заказ по изделиям": the products an order is filled for, all chosen at first, and
// whether the bar articles are ordered in the bars of their cutting plan.
#pragma once

#include <QDialog>
#include <vector>

#include "warehouse/stock_notes.h"

class QCheckBox;
class QTableWidget;

namespace velaris::warehouse {

class ProductOrderDialog : public QDialog {
public:
    ProductOrderDialog(const std::vector<NoteProduct>& products, QWidget* parent = nullptr);

    QTableWidget* productList() const { return list_; }
    QCheckBox* planBox() const { return plan_; }

    std::vector<NoteProduct> chosen() const; // the selected rows, in list order
    bool barsFromPlan() const;

private:
    std::vector<NoteProduct> products_;
    QTableWidget* list_;
    QCheckBox* plan_;
};

} // namespace velaris::warehouse
