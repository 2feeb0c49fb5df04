// The employees window "Сотрудники": the Employer rows with their five rights as
// check boxes. Changes are posted when the window closes.
#pragma once

#include <QDialog>

class QSqlTableModel;
class QTableView;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

class TEmployeesForm : public QDialog {
    Q_OBJECT
public:
    explicit TEmployeesForm(db::TMainData& data, QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    QSqlTableModel* model() const { return model_; }
    // A new row: department of this installation, no administrator right, the four
    // other rights on.
    int addEmployee();
    void done(int result) override;

private:
    db::TMainData& data_;
    QSqlTableModel* model_;
    QTableView* view_;
};

} // namespace velaris::app
