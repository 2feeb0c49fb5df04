#include "app/startup_check.h"

#include "db/main_data.h"
#include "platform/messages.h"

namespace velaris::app {

// The database bootstrap is not part of the program yet: without it no database can
// be connected, so the start ends here with an explanation.
bool runStartupCheck(db::TMainData& data, QWidget*)
{
    if (data.isConnected())
        return true;
    data.messages().error(QStringLiteral("Не могу подключиться к базе данных!"));
    return false;
}

void runDatabaseCheck(db::TMainData& data, QWidget*)
{
    data.messages().inform(QStringLiteral("Функция пока недоступна"));
}

} // namespace velaris::app
