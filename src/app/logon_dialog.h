// The log-on dialog "Ввод пароля" and the dialog "Изменение пароля" it opens.
#pragma once

#include "app/responsive_wait.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

// A wrong password costs this long, so guessing is slow.
constexpr int WrongPasswordWaitMs = 3000;

// Checks a password through the data module and waits after a wrong one.
bool checkPassword(db::TMainData& data, const QString& name, const QString& password, const WaitFunction& wait);

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the employees, preset to the current one, whom it then clears: until the
    // dialog is accepted nobody is logged on.
    TPasswordDlg(db::TMainData& data, WaitFunction wait, QWidget* parent = nullptr);

    QComboBox* nameBox() const { return name_; }
    QLineEdit* passwordEdit() const { return password_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* shutdownButton() const { return shutdown_; }

    // Opens "Изменение пароля" for the chosen employee; accepted on success.
    void changePassword();

private:
    void tryLogOn();

    db::TMainData& data_;
    WaitFunction wait_;
    QComboBox* name_;
    QLineEdit* password_;
    QPushButton* ok_;
    QPushButton* change_;
    QPushButton* shutdown_;
};

class TChangePasswordDlg : public QDialog {
    Q_OBJECT
public:
    TChangePasswordDlg(db::TMainData& data, const QString& employee, WaitFunction wait, QWidget* parent = nullptr);

    QLineEdit* oldEdit() const { return old_; }
    QLineEdit* newEdit() const { return new_; }
    QLineEdit* repeatEdit() const { return repeat_; }
    QPushButton* yesButton() const { return yes_; }

private:
    void tryChange();

    db::TMainData& data_;
    QString employee_;
    WaitFunction wait_;
    QLineEdit* old_;
    QLineEdit* new_;
    QLineEdit* repeat_;
    QPushButton* yes_;
};

} // namespace velaris::app
