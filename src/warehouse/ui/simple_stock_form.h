// The simple stock window "Склад" of installations without notes work: the balances
// of stock 1 edited directly; closing after a change marks the stock for the exchange.
#pragma once

#include <QDialog>
#include <vector>

#include "warehouse/stock.h"

class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

class TSimpleWhsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleWhsForm(db::TMainData& data, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    bool changed() const { return changed_; }
    void addRow();
    void deleteCurrent();
    void done(int result) override;

private:
    void reload();
    void edited(int row, int column);

    db::TMainData& data_;
    QTableWidget* grid_;
    std::vector<StockRow> rows_;
    bool filling_ = false;
    bool changed_ = false;
};

} // namespace velaris::warehouse
