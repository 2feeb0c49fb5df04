// The database dialog TCrDatForm "Создание базы данных": a window over CrDatModel, and
// the start-up check and "&Проверка базы данных" that show it.
#pragma once

#include <QDialog>
#include <QPointer>

#include "db/bootstrap_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace velaris::db {

class TMainData;

class TCrDatForm : public QDialog, private BootstrapProgress {
    Q_OBJECT
public:
    TCrDatForm(CrDatModel& model, Messages& messages, QWidget* parent = nullptr);

    // Controls, for the window's tests.
    QRadioButton* localButton() const { return local_; }
    QRadioButton* serverButton() const { return server_; }
    QLineEdit* pathEdit() const { return path_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* departmentEdit() const { return department_; }
    QCheckBox* centralBox() const { return central_; }
    QCheckBox* packBox() const { return pack_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* statusLabel() const { return status_; }
    QProgressBar* progressBar() const { return progress_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onConnect();
    void onCreate();
    void onBrowse();
    void onFormatChanged();
    void onCentralToggled(bool on);
    void readEntries();
    void finish(CrDatModel::Outcome outcome);
    void setBusy(bool busy);

    // BootstrapProgress: the status line and the bar, repainted as the work goes.
    void status(const QString& text) override;
    void setRange(int maximum) override;
    void advance(int by) override;
    bool closed() override { return closed_; }

    CrDatModel& model_;
    Messages& messages_;
    QRadioButton* local_;
    QRadioButton* server_;
    QLineEdit* path_;
    QPushButton* browse_;
    QLineEdit* name_;
    QLineEdit* department_;
    QCheckBox* central_;
    QCheckBox* pack_;
    QGroupBox* serverGroup_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* text_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* connect_;
    QPushButton* create_;
    QPushButton* cancel_;
    QPointer<QWidget> focusBeforeBusy_;
    bool running_ = false;
    bool closed_ = false;
    bool autoStarted_ = false;
};

// The start-up check with TCrDatForm as its dialog (for the main window).
bool runStartupCheckDialog(TMainData& data, QWidget* parent);
// "&Проверка базы данных" with TCrDatForm in check mode.
bool runDatabaseCheckDialog(TMainData& data, QWidget* parent);

} // namespace velaris::db
