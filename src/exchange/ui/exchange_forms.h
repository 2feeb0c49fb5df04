// The exchange windows: "Конфигурация обмена между отделами" (the pair settings,
// TDepChngForm), the disk exchange "Обмен данными" (TExchangeForm, a directory
// instead of a diskette drive) and the mail exchange "Обмен между отделами"
// (TMailExchangeForm).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::exchange {

class TDepChngForm : public QDialog {
    Q_OBJECT
public:
    explicit TDepChngForm(db::TMainData& data, QWidget* parent = nullptr);
    QTableWidget* Grid() const { return grid_; }
    void AddRow();
    void DeleteRow();
    // Stores the grid; false (after the message) when refused.
    bool Store();
    void accept() override;

private:
    void load();
    db::TMainData& data_;
    QTableWidget* grid_;
};

class TExchangeForm : public QDialog {
    Q_OBJECT
public:
    // `silent`: no opening notice (the run was started by the mail exchange).
    TExchangeForm(db::TMainData& data, QWidget* parent = nullptr, bool silent = false);
    QLineEdit* Department() const { return department_; }
    QLineEdit* Path() const { return path_; }
    QCheckBox* All() const { return all_; }
    QLabel* Status() const { return status_; }
    // "Обмен": reads, then writes. Returns success.
    bool Exchange();

private:
    db::TMainData& data_;
    QLineEdit* department_;
    QLineEdit* path_;
    QCheckBox* all_;
    QLabel* status_;
};

class TMailExchangeForm : public QDialog {
    Q_OBJECT
public:
    explicit TMailExchangeForm(db::TMainData& data, QWidget* parent = nullptr);
    QLineEdit* Department() const { return department_; }
    QLabel* Status() const { return status_; }
    bool Exchange();

private:
    db::TMainData& data_;
    QLineEdit* department_;
    QLabel* status_;
};

} // namespace velaris::exchange
