// The reference menu opens each catalogue window from its command.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/main_form.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

// Triggers the commands of the main form's reference menu and compares the title of the window
// each one opens. The windows are modal, so trigger() returns only after the window has closed. A
// repeating timer therefore works from inside the window's own event loop: it notes the title in a
// variable shared with the test and rejects the dialog, which lets the loop go on to the next
// command.
class CatalogueMenuTest : public test::DbTest {};

VELARIS_DB_TEST_P(CatalogueMenuTest, EachCommandOpensItsWindow)
{
    createSchema(QStringLiteral("Иванов И.И."));
    RecordingMessages messages;
    db::TMainData data(messages);
    data.connect(openSecondEngine());
    data.loadRunTimeValues();
    data.employee = QStringLiteral("Иванов И.И.");
    ASSERT_TRUE(data.loadRights());
    app::TMainForm form(data);
    form.updateCommands();
    form.show();

    QString opened;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->windowTitle();
            // Queued, so the dialog closes after the timer's handler has returned, not in the
            // middle of it.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    close.start(20);
    const std::pair<const char*, const char*> commands[] = {
        {"&Комплектующие", "Комплектующие"},
        {"&Соединения", "Соединения"},
        {"&Вставки", "Арматура, вставки"},
        {"&Цветовые группы", "Цветовые группы элементов"},
        {"Цвета", "Цвета"},
        {"&Ценовые группы", "Прайс-группы"},
        {"&Норма отходов", "Норма отходов"},
        {"&Заменяемые комплектующие", "Взаимозаменяемые комплектующие"},
    };
    for (auto [command, title] : commands) {
        // Without this, a command that opens nothing would be compared with the title of the
        // window before it.
        opened.clear();
        QAction* action = form.findAction(QString::fromUtf8(command));
        ASSERT_NE(action, nullptr) << command;
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
        EXPECT_EQ(opened, QString::fromUtf8(title)) << command;
    }
    close.stop();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(u'\n').toStdString();
}

} // namespace

INSTANTIATE_DB_SUITE(CatalogueMenuTest);
