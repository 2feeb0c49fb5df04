/*
 * Runs a backup or a restore on the calling thread and shows its progress. execute() shows the
 * window around run(), which hands the work to the database layer together with an observer; its
 * callbacks update the labels and the bar and repaint. Failures pass through fail(), which picks a
 * message box or stderr.
 */
#include "app/backup_form.h"

#include "db/backup.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/user_error.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>

namespace velaris::app {

TBackupForm::TBackupForm(db::TMainData& data, Mode mode, bool batch, QWidget* parent)
    : QDialog(parent), data_(data), mode_(mode), batch_(batch)
{
    setWindowTitle(mode == Mode::Backup ? QStringLiteral("Резервное копирование")
                                        : QStringLiteral("Восстановление базы данных"));
    setWindowModality(Qt::ApplicationModal);
    status_ = new QLabel(this);
    rows_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    // The bar counts tables, so its range is the number of tables and its value the number already
    // done.
    bar_->setRange(0, int(db::tables().size()));
    bar_->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(rows_);
    layout->addWidget(bar_);
    setMinimumWidth(420);
}

QString TBackupForm::status() const { return status_->text(); }
int TBackupForm::progress() const { return bar_->value(); }

// Uses show() rather than exec(), since the work happens in this call and not in a dialog loop.
// run() turns user and database errors into false, so the window is hidden after those too.
bool TBackupForm::execute()
{
    show();
    const bool ok = run();
    hide();
    return ok;
}

void TBackupForm::fail(const QString& text)
{
    if (batch_)
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    else
        data_.messages().error(text);
}

bool TBackupForm::run()
{
    // The loop repaints between tables; input waits until the work is done.
    auto repaint = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    db::BackupObserver observer;
    // A new status line clears the row count, which belonged to the step before.
    observer.status = [&](const QString& text) {
        status_->setText(text);
        rows_->clear();
        repaint();
    };
    // The total in the second argument is ignored, because the constructor has already set the
    // range.
    observer.step = [&](int done, int) {
        bar_->setValue(done);
        repaint();
    };
    observer.rows = [&](qint64 rows) {
        rows_->setText(QStringLiteral("Скопировано ") + QString::number(rows));
        repaint();
    };
    try {
        // Read inside the try, so a user or database error raised here is reported like a failed
        // copy.
        const QString archive = data_.readRegistry(Hive::Machine, QString::fromLatin1(reg::ArchivePath));
        if (mode_ == Mode::Backup) {
            const db::BackupResult result = db::backupDatabase(data_.engine(), archive, observer);
            // A backup that ends without an exception can still be incomplete; its report is then
            // shown as a failure, in batch mode too.
            if (!result.complete()) {
                fail(db::backupReport(result));
                return false;
            }
            if (!batch_)
                data_.messages().inform(db::backupReport(result));
        } else {
            const db::RestoreResult result = db::restoreDatabase(data_.engine(), archive, observer);
            data_.messages().inform(QStringLiteral("Копирование завершено. Скопировано ") +
                                    QString::number(result.tables) + QStringLiteral(" таблиц."));
        }
        return true;
    } catch (const UserError& e) {
        // A user error is already worded for the user and is shown as it is; a database error gets
        // a prefix naming its source.
        fail(e.text());
    } catch (const db::DbError& e) {
        fail(QStringLiteral("Ошибка базы данных: ") + e.text());
    }
    return false;
}

} // namespace velaris::app
