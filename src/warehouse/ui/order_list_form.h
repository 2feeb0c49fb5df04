// The modal order list "Заказы на склад": every component order with its supplier and
// state; "Редактировать" and "Новый" name the order to open and close the list.
#pragma once

#include <QDialog>
#include <optional>

class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

struct OrderChoice {
    int department = 0;
    int number = 0; // 0: a new order of the department
};

class TZakMForm : public QDialog {
    Q_OBJECT
public:
    explicit TZakMForm(db::TMainData& data, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    // What to open after the list closed with "Редактировать" or "Новый".
    std::optional<OrderChoice> choice() const { return choice_; }
    void editCurrent();
    void newOrder();
    // Deletes the current order with its lines and documents after the question.
    void deleteCurrent();

private:
    void fill();

    db::TMainData& data_;
    QTableWidget* grid_;
    std::optional<OrderChoice> choice_;
};

} // namespace velaris::warehouse
