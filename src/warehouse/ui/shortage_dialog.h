// The dialog "Нехватает на складе": the articles a note or a calculation needs more
// of than the stock holds, with the missing quantity.
#pragma once

#include <QDialog>
#include <vector>

#include "warehouse/posting.h"

class QTableWidget;

namespace velaris::warehouse {

class TShortageDlg : public QDialog {
    Q_OBJECT
public:
    explicit TShortageDlg(const std::vector<Shortage>& shortages, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }

private:
    QTableWidget* grid_;
};

} // namespace velaris::warehouse
