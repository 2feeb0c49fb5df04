// The whole start of the desktop program on a new machine, driven through its real
// windows: the database dialog creates the local database in $XDG_DATA_HOME/velaris,
// the first employee logs on with the empty password, the main window shows its
// menus; a second start with "-B" makes the backup and ends without log-on.
#include "app/main_form.h"
#include "app/logon_dialog.h"
#include "app/app_info.h"
#include "app/startup.h"

#include "db/backup.h"
#include "db/engine.h"
#include "db/settings.h"
#include "platform/registry.h"
#include "db/ui/crdat_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velaris;
using namespace velaris::app;

namespace {

// Plays the user: answers whatever window is in front, the way a first-time user would.
class User : public QObject {
public:
    User()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { act(); });
        timer_.start(30);
    }

    QStringList boxes;       // texts of the message boxes seen
    int databaseDialogs = 0; // times the database dialog was answered
    int logOns = 0;          // times the log-on dialog was answered
    bool sawMainWindow = false;
    QImage mainWindow;

private:
    // A click from the event loop: the window it opens must not block this timer.
    static void press(QAbstractButton* button)
    {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    }

    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            // Enter, as a hurried first-time user answers: the box's default button.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            press(box->defaultButton() ? box->defaultButton() : yes ? yes : box->buttons().value(0));
            return;
        }
        if (auto* crdat = qobject_cast<db::TCrDatForm*>(modal)) {
            if (crdat->createButton()->isEnabled() && answered_ != crdat) {
                answered_ = crdat;
                ++databaseDialogs;
                crdat->nameEdit()->setText(QStringLiteral("Иванов И.И."));
                press(crdat->createButton());
            }
            return;
        }
        if (auto* logOn = qobject_cast<TPasswordDlg*>(modal)) {
            if (answered_ == logOn)
                return;
            answered_ = logOn;
            ++logOns;
            press(logOn->okButton());
            return;
        }
        if (modal)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TMainForm*>(w);
            if (!form || !form->isVisible() || !logOns)
                continue;
            QAction* invoices = form->findAction(QStringLiteral("Счета"));
            if (invoices && invoices->isEnabled() && !sawMainWindow) {
                sawMainWindow = true;
                mainWindow = form->grab().toImage();
                QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
            }
        }
    }

    QTimer timer_;
    QPointer<QWidget> answered_;
};

TEST(Startup, NewMachineCreatesTheDatabaseLogsOnAndBacksUp)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString databaseDir = data.path() + QStringLiteral("/velaris");

    {
        User user;
        EXPECT_EQ(runDesktop({}), 0);
        EXPECT_EQ(user.databaseDialogs, 1);
        // The desktop appends a display name to every title: the program's must not be it.
        EXPECT_NE(QGuiApplication::applicationDisplayName(), applicationTitle());
        EXPECT_EQ(user.logOns, 1);
        EXPECT_TRUE(user.sawMainWindow);
        EXPECT_FALSE(user.mainWindow.isNull());
        EXPECT_FALSE(user.boxes.contains(QStringLiteral("Пароль неверен!")));
        // The table question and then the demo offer, both answered by Enter: "Да".
        EXPECT_EQ(user.boxes.filter(QStringLiteral("не обнаружена. Создать")).size(), 1)
            << user.boxes.join('\n').toStdString();
        EXPECT_EQ(user.boxes.filter(QStringLiteral("демонстрационный каталог")).size(), 1)
            << user.boxes.join('\n').toStdString();
        if (const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR"); !dir.isEmpty())
            user.mainWindow.save(QDir(dir).filePath(QStringLiteral("main_window.png")));
    }
    EXPECT_TRUE(QFileInfo(db::localDatabaseFile(databaseDir)).isFile());
    {
        db::Engine engine(db::ConnectionTarget::parse(databaseDir));
        engine.open();
        EXPECT_EQ(engine.scalar(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0")).toInt(), 6);
    }

    // The second start finds the database and runs the backup switch alone.
    User user;
    EXPECT_EQ(runDesktop({QStringLiteral("-B")}), 0);
    EXPECT_EQ(user.databaseDialogs, 0);
    EXPECT_EQ(user.logOns, 0);
    EXPECT_TRUE(QFileInfo(db::localDatabaseFile(databaseDir + QStringLiteral("/ARC"))).isFile())
        << user.boxes.join('\n').toStdString();
    EXPECT_TRUE(user.boxes.isEmpty()) << "a batch backup shows nothing: " << user.boxes.join('\n').toStdString();

    // The mail exchange fails the batch while its settings are missing, and succeeds
    // once the partner's address and the shared mail folder are given.
    EXPECT_EQ(runDesktop({QStringLiteral("-M"), QStringLiteral("2")}), 1);
    QTemporaryDir mail;
    QDir(mail.path()).mkpath(QStringLiteral("dep1"));
    QDir(mail.path()).mkpath(QStringLiteral("dep2"));
    Registry().writeText(Hive::Machine, QStringLiteral("MailDirectory"), mail.path());
    {
        db::Engine engine(db::ConnectionTarget::parse(databaseDir));
        engine.open(db::OpenMode::Existing);
        engine.exec(QStringLiteral("INSERT INTO DepChng (Dep1,Dep2,SysOut,InvOut,WhsOut,WhSpOut,FinInvOut) "
                                   "VALUES (1,2,1,1,0,0,0)"));
        db::writeSettingText(engine, QStringLiteral("Конфигурация MsMail2"), QStringLiteral("dep1"));
        db::writeSettingText(engine, QStringLiteral("Почтовый адрес2"), QStringLiteral("dep2"));
    }
    EXPECT_EQ(runDesktop({QStringLiteral("-M"), QStringLiteral("2")}), 0);
    EXPECT_EQ(QDir(mail.path() + QStringLiteral("/dep2")).entryList({QStringLiteral("*.msg")}).size(), 1);
    EXPECT_TRUE(user.boxes.isEmpty()) << "a batch exchange shows nothing: " << user.boxes.join('\n').toStdString();
}

} // namespace
