// The modal window "Минимальное количество на складе": a minimum quantity per article.
#pragma once

#include <QDialog>
#include <vector>

#include "warehouse/component_orders.h"

class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

class TMinWhsForm : public QDialog {
    Q_OBJECT
public:
    explicit TMinWhsForm(db::TMainData& data, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    // A new empty row, stored once its article and quantity are typed.
    void addRow();
    void deleteCurrent();
    // "Заполнить": a row with quantity 0 for every article that has none.
    void fillAll();

private:
    void reload();
    void edited(int row, int column);

    db::TMainData& data_;
    QTableWidget* grid_;
    std::vector<MinimumRow> rows_;
    bool filling_ = false;
};

} // namespace velaris::warehouse
