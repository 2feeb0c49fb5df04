// The window "Резервное копирование" / "Восстановление базы данных": runs a backup
// or a restore of the working database with a status line and a progress bar.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

class TBackupForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };

    // `batch` (switch "-B"): no final message, failures go to stderr instead of boxes.
    TBackupForm(db::TMainData& data, Mode mode, bool batch, QWidget* parent = nullptr);

    // Shows the window, does the work and closes it. Returns whether every table was
    // copied (backup) or the working data was replaced (restore).
    bool execute();

    QString status() const;
    int progress() const;

private:
    bool run();
    void fail(const QString& text);

    db::TMainData& data_;
    Mode mode_;
    bool batch_;
    QLabel* status_;
    QLabel* rows_;
    QProgressBar* bar_;
};

} // namespace velaris::app
