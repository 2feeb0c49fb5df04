/*
 * Logs an employee on and changes passwords through two dialogs. Both send the typed password to
 * checkPassword, which asks the data module and calls the wait function after a refusal, so a
 * refused password costs the same time in either dialog. TPasswordDlg starts TChangePasswordDlg
 * for the selected employee and counts a successful change as a log-on. Both are accepted only on
 * success; otherwise they stay open until the user leaves.
 */
#include "app/logon_dialog.h"

#include "db/guarded.h"
#include "db/engine.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/user_error.h"

#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velaris::app {

namespace {

QStringList employeeNames(db::TMainData& data)
{
    QStringList names;
    // A failed query is only logged: the dialog still opens, with the names read so far, and its
    // shutdown button stays within reach.
    try {
        QSqlQuery q = data.engine().query(QStringLiteral("SELECT EmployName FROM Employer"));
        while (q.next())
            names << q.value(0).toString().trimmed();
    } catch (const std::exception& e) {
        qWarning("employee list: %s", e.what());
    }
    // Russian collation instead of plain code point order, which would for instance put Ё before
    // А.
    QCollator collator{QLocale(QLocale::Russian)};
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator(a, b); });
    return names;
}

QLineEdit* passwordLine(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(db::MaxPasswordLength);
    return edit;
}

} // namespace

bool checkPassword(db::TMainData& data, const QString& name, const QString& password, const WaitFunction& wait)
{
    bool ok = false;
    // An empty name never reaches logOn, and an exception leaves ok false, so both cost the wait
    // too. The password is cut to the same limit that tryChange applies to a new one.
    db::guarded(data.messages(),
                [&] { ok = !name.trimmed().isEmpty() && data.logOn(name, password.left(db::MaxPasswordLength)); });
    if (!ok)
        wait(WrongPasswordWaitMs);
    return ok;
}

TPasswordDlg::TPasswordDlg(db::TMainData& data, WaitFunction wait, QWidget* parent)
    : QDialog(parent), data_(data), wait_(std::move(wait))
{
    setWindowTitle(QStringLiteral("Ввод пароля"));
    name_ = new QComboBox(this);
    name_->addItems(employeeNames(data_));
    // findText gives -1 for an employee who is not in the list; max turns that into the first
    // entry. The lookup must come before the clear below.
    name_->setCurrentIndex(std::max(0, name_->findText(data_.employee)));
    data_.employee.clear();
    password_ = passwordLine(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя пользователя"), name_);
    form->addRow(QStringLiteral("Пароль"), password_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    change_ = new QPushButton(QStringLiteral("Изменить"), this);
    shutdown_ = new QPushButton(QStringLiteral("&Выключить"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(change_);
    buttons->addWidget(shutdown_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &TPasswordDlg::tryLogOn);
    connect(change_, &QPushButton::clicked, this, &TPasswordDlg::changePassword);
    connect(shutdown_, &QPushButton::clicked, this, &QDialog::reject);
    password_->setFocus();
}

void TPasswordDlg::tryLogOn()
{
    if (checkPassword(data_, name_->currentText(), password_->text(), wait_)) {
        accept();
        return;
    }
    data_.messages().error(QStringLiteral("Пароль неверен!"));
    password_->clear();
    password_->setFocus();
}

void TPasswordDlg::changePassword()
{
    TChangePasswordDlg dialog(data_, name_->currentText(), wait_, this);
    // The inner dialog has already passed the old password through checkPassword, and so through
    // logOn; no second log-on follows.
    if (dialog.exec() == QDialog::Accepted)
        accept();
}

TChangePasswordDlg::TChangePasswordDlg(db::TMainData& data, const QString& employee, WaitFunction wait, QWidget* parent)
    : QDialog(parent), data_(data), employee_(employee), wait_(std::move(wait))
{
    setWindowTitle(QStringLiteral("Изменение пароля"));
    old_ = passwordLine(this);
    new_ = passwordLine(this);
    repeat_ = passwordLine(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Старый пароль"), old_);
    form->addRow(QStringLiteral("Новый пароль"), new_);
    form->addRow(QStringLiteral("Повторите новый пароль"), repeat_);

    yes_ = new QPushButton(QStringLiteral("Да"), this);
    yes_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(yes_, &QPushButton::clicked, this, &TChangePasswordDlg::tryChange);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TChangePasswordDlg::tryChange()
{
    // Compared first, so a typing slip in the new password costs no wait and no check.
    if (new_->text() != repeat_->text()) {
        data_.messages().error(QStringLiteral("Введенные новые пароли отличаются!"));
        return;
    }
    if (!checkPassword(data_, employee_, old_->text(), wait_)) {
        data_.messages().error(QStringLiteral("Вы неправильно ввели старый пароль!"));
        return;
    }
    const bool changed = db::guarded(data_.messages(), [&] {
        // changePassword reports failure by returning false; the throw turns that into a message
        // from guarded, and changed stays false, so the dialog remains open.
        if (!data_.changePassword(employee_, new_->text().left(db::MaxPasswordLength)))
            throw UserError(QStringLiteral("Не могу изменить пароль сотрудника ") + employee_);
    });
    if (changed)
        accept();
}

} // namespace velaris::app
