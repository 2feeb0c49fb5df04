// The order window "Заказ на склад": the header with state and supplier, the working
// grid with rate, days left, norm, need, package and quantity of every line while the
// order is prepared ("Пересчитать", "Заполнить"), the read-only lines otherwise, and
// the documents tab.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "warehouse/component_orders.h"

namespace velaris::documents {
struct PrintContext;
}

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

class ProductOrderDialog;

class TZakForm : public QWidget {
    Q_OBJECT
public:
    // `number` 0 stores a new order of `department` at once.
    TZakForm(db::TMainData& data, int department, int number, QWidget* parent = nullptr);
    // False when the order was not found ("Заказ не найден!" was shown); the window
    // is then closed by its opener.
    bool found() const { return found_; }
    const Order& order() const { return order_; }

    QTableWidget* workGrid() const { return work_; }
    QTableWidget* readOnlyGrid() const { return readOnly_; }
    QLineEdit* startDateEdit() const { return startDate_; }
    QLineEdit* deliveryDaysEdit() const { return deliveryDays_; }
    QComboBox* supplierBox() const { return supplier_; }
    QRadioButton* allSuppliers() const { return allSuppliers_; }
    QTabWidget* tabs() const { return tabs_; }

    void recalculate(); // "Пересчитать"
    void fill();        // "Заполнить"
    // "По изделиям...": the lines become the material of the products chosen in
    // `chooseProducts` (by default the dialog "Заказ по изделиям").
    void fillForProducts();
    std::function<bool(ProductOrderDialog&)> chooseProducts;
    void setState(int mad);
    void chooseSupplier(int clNum); // 0: "Все"
    // A line's package or quantity as typed in the working grid.
    void editLine(int row, int pck, double qty);
    void reload();
    // "Печать" on the documents tab: the print dialog on this order.
    void printDocuments();
    // Opens the print dialog; by default the modal "Печать".
    std::function<void(const documents::PrintContext&)> openPrint;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<OrderInputs> readInputs();
    void showView();
    void fillWork(const std::vector<WorkLine>& lines);
    void fillReadOnly();
    void syncSupplier();

    db::TMainData& data_;
    Order order_;
    bool found_ = false;
    bool filling_ = false;
    std::vector<WorkLine> lines_;
    QLabel* numberLabel_;
    QDateEdit* date_;
    QButtonGroup* states_;
    QComboBox* supplier_;
    QRadioButton* oneSupplier_;
    QRadioButton* allSuppliers_;
    QWidget* rightPanel_;
    QLineEdit* startDate_;
    QLineEdit* deliveryDays_;
    QPushButton* recalc_;
    QPushButton* fill_;
    QPushButton* forProducts_;
    QTableWidget* work_;
    QTableWidget* readOnly_;
    QTabWidget* tabs_;
};

} // namespace velaris::warehouse
