// The database dialog window.
#include "db/ui/crdat_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "db/bootstrap_startup.h"
#include "db/main_data.h"
#include "platform/messages.h"

namespace velaris::db {

// The model and the messages are held by reference, so both must outlive the form. The widgets
// take their first values from the model here; edits return to it through readEntries() when a
// button is pressed, apart from what onCentralToggled() and the password field write at once.
TCrDatForm::TCrDatForm(CrDatModel& model, Messages& messages, QWidget* parent)
    : QDialog(parent), model_(model), messages_(messages)
{
    setWindowTitle(model_.caption());
    setModal(true);

    text_ = new QLabel(model_.text());
    text_->setWordWrap(true);

    auto* format = new QGroupBox(QStringLiteral("Формат базы данных"));
    local_ = new QRadioButton(QStringLiteral("Paradox"));
    server_ = new QRadioButton(QStringLiteral("Interbase SQL"));
    auto* formatLayout = new QHBoxLayout(format);
    formatLayout->addWidget(local_);
    formatLayout->addWidget(server_);
    (model_.server ? server_ : local_)->setChecked(true);

    path_ = new QLineEdit(model_.path);
    browse_ = new QPushButton(QStringLiteral("Обзор"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browse_);

    name_ = new QLineEdit(model_.employee);
    department_ = new QLineEdit(model_.department);
    central_ = new QCheckBox(QStringLiteral("центральный отдел"));
    central_->setChecked(model_.central);
    department_->setEnabled(!model_.central);
    auto* depRow = new QHBoxLayout;
    depRow->addWidget(department_);
    depRow->addWidget(central_);
    pack_ = new QCheckBox(QStringLiteral("упаковать таблицы"));
    pack_->setChecked(model_.pack);

    serverGroup_ = new QGroupBox(QStringLiteral("Подключение к Interbase"));
    user_ = new QLineEdit(model_.user);
    password_ = new QLineEdit(model_.password);
    password_->setEchoMode(QLineEdit::Password);
    auto* serverLayout = new QFormLayout(serverGroup_);
    serverLayout->addRow(QStringLiteral("Пользователь"), user_);
    serverLayout->addRow(QStringLiteral("Пароль"), password_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Путь"), pathRow);
    form->addRow(QStringLiteral("Имя"), name_);
    form->addRow(QStringLiteral("Отдел"), depRow);

    status_ = new QLabel;
    progress_ = new QProgressBar;
    progress_->setValue(0);

    connect_ = new QPushButton(QStringLiteral("Подключить"));
    create_ = new QPushButton(model_.createCaption());
    cancel_ = new QPushButton(QStringLiteral("Отменить"));
    (model_.rebuild() ? create_ : connect_)->setDefault(true);
    // Enter never means "Отменить" (which ends the program on the first start), even
    // when the focus fell on it while the other buttons were disabled.
    cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(connect_);
    buttons->addWidget(create_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(format);
    layout->addLayout(form);
    layout->addWidget(pack_);
    layout->addWidget(serverGroup_);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    // One signal serves both buttons: radio buttons with the same parent exclude each other, so
    // choosing either one toggles local_.
    QObject::connect(local_, &QRadioButton::toggled, this, &TCrDatForm::onFormatChanged);
    QObject::connect(central_, &QCheckBox::toggled, this, &TCrDatForm::onCentralToggled);
    // textEdited comes from typing and not from setText(), so a password filled in by code does
    // not set the flag.
    QObject::connect(password_, &QLineEdit::textEdited, this, [this] { model_.passwordTyped = true; });
    QObject::connect(browse_, &QPushButton::clicked, this, &TCrDatForm::onBrowse);
    QObject::connect(connect_, &QPushButton::clicked, this, &TCrDatForm::onConnect);
    QObject::connect(create_, &QPushButton::clicked, this, &TCrDatForm::onCreate);
    QObject::connect(cancel_, &QPushButton::clicked, this, &TCrDatForm::reject);
    // The format was chosen before the signals were connected, so the first visibility has to be
    // set by a direct call.
    onFormatChanged();
}

void TCrDatForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, hence autoStarted_. The zero timer lets showEvent()
    // return first and runs onCreate() from the event loop.
    if (model_.checkMode() && !autoStarted_) {
        autoStarted_ = true;
        QTimer::singleShot(0, this, &TCrDatForm::onCreate);
    }
}

void TCrDatForm::onFormatChanged()
{
    const bool server = server_->isChecked();
    serverGroup_->setVisible(server);
    pack_->setVisible(!server);
    // A server database is an address, not a file to look for.
    browse_->setEnabled(!server);
}

void TCrDatForm::onCentralToggled(bool on)
{
    // The typed department is stored first because setCentral() works on the model; the field then
    // shows whatever department the model holds.
    model_.department = department_->text();
    model_.setCentral(on);
    department_->setText(model_.department);
    department_->setEnabled(!on);
}

void TCrDatForm::onBrowse()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), path_->text());
    // Cancelling the folder dialog gives an empty string, and the old path stays.
    if (!dir.isEmpty())
        path_->setText(dir);
}

void TCrDatForm::readEntries()
{
    model_.server = server_->isChecked();
    model_.path = path_->text();
    model_.employee = name_->text();
    model_.department = department_->text();
    model_.central = central_->isChecked();
    model_.pack = pack_->isChecked();
    model_.user = user_->text();
    model_.password = password_->text();
}

void TCrDatForm::setBusy(bool busy)
{
    running_ = busy;
    // Disabling the pressed button moves the focus; it goes back there afterwards.
    if (busy)
        focusBeforeBusy_ = focusWidget();
    // cancel_ is not in this list, so it can still be pressed during the work and reach reject().
    // Disabling serverGroup_ also disables the user and password fields inside it.
    for (QWidget* w : std::initializer_list<QWidget*>{local_, server_, path_, browse_, name_, department_, central_,
                                                      pack_, serverGroup_, connect_, create_})
        w->setEnabled(!busy);
    // The loop has just enabled everything, so the two controls that depend on other choices are
    // set again: no department entry for the central one, no browsing for a server.
    if (!busy) {
        department_->setEnabled(!central_->isChecked());
        browse_->setEnabled(!server_->isChecked());
        if (focusBeforeBusy_ && focusBeforeBusy_->isEnabled())
            focusBeforeBusy_->setFocus();
    }
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TCrDatForm::onConnect()
{
    // pressConnect() works from the model, so the fields must be copied into it first.
    readEntries();
    setBusy(true);
    // The form passes itself as the BootstrapProgress. The work runs inside this call, reports
    // through status(), setRange() and advance(), and can ask closed() whether to stop.
    const auto outcome = model_.pressConnect(this);
    setBusy(false);
    finish(outcome);
}

void TCrDatForm::onCreate()
{
    // The start from showEvent() comes from a timer, so a disabled button does not hold it back;
    // it could arrive while onConnect() is processing events.
    if (running_)
        return;
    readEntries();
    setBusy(true);
    const auto outcome = model_.pressCreate(this);
    setBusy(false);
    finish(outcome);
}

void TCrDatForm::finish(CrDatModel::Outcome outcome)
{
    // This is tested before the outcome, so closing the window wins even if the work ended as
    // Accepted.
    if (closed_) { // closed while the work ran: a stop, and no connection
        model_.cancel();
        QDialog::reject();
        return;
    }
    switch (outcome) {
    case CrDatModel::Outcome::Accepted:
        accept();
        break;
    // QDialog::reject() makes exec() return Rejected, so the function built by dialogOver()
    // returns false.
    case CrDatModel::Outcome::EndProgram:
        model_.cancel();
        QDialog::reject();
        break;
    // The window remains open with its controls enabled again, ready for another attempt.
    case CrDatModel::Outcome::Stay:
        break;
    }
}

void TCrDatForm::reject()
{
    // Esc and the title bar's close button arrive here as well as cancel_. While work runs, its
    // call is still on the stack and uses this form, so the request is only noted.
    if (running_) {
        closed_ = true; // the table loop sees it and stops; finish() closes the window
        return;
    }
    model_.cancel();
    QDialog::reject();
}

void TCrDatForm::status(const QString& text)
{
    status_->setText(text);
    // The work occupies the window's own thread. Without this call the new text would not be
    // painted and a click on cancel_ would wait until the end.
    QCoreApplication::processEvents();
}

void TCrDatForm::setRange(int maximum)
{
    // Each call starts a new count from zero; a value left from the previous range could otherwise
    // remain on the bar.
    progress_->setRange(0, maximum);
    progress_->setValue(0);
}

void TCrDatForm::advance(int by)
{
    // QProgressBar ignores a value above its maximum, so an overshoot is cut: at 8 of 10, a step
    // of 5 gives 10 instead of leaving the bar at 8.
    progress_->setValue(std::min(progress_->maximum(), progress_->value() + by));
    QCoreApplication::processEvents();
}

namespace {
ShowCrDatDialog dialogOver(TMainData& data, QWidget* parent)
{
    // data is captured by reference and must live as long as the returned function. Each call
    // builds a fresh form, so no flags carry over from an earlier showing.
    return [&data, parent](CrDatModel& model) {
        TCrDatForm form(model, data.messages(), parent);
        return form.exec() == QDialog::Accepted;
    };
}
} // namespace

bool runStartupCheckDialog(TMainData& data, QWidget* parent) { return startupCheck(data, dialogOver(data, parent)); }

bool runDatabaseCheckDialog(TMainData& data, QWidget* parent) { return databaseCheck(data, dialogOver(data, parent)); }

} // namespace velaris::db
