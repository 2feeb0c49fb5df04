// The start-up check over the data module.
#include "db/bootstrap_startup.h"

#include "db/bootstrap.h"
#include "db/bootstrap_connection.h"
#include "db/bootstrap_dialog.h"
#include "db/engine.h"
#include "db/main_data.h"
#include "platform/messages.h"

namespace velaris::db {

namespace {

// Hands a checked connection to the data module and reads the run-time values.
bool adopt(TMainData& data, std::unique_ptr<Engine> engine)
{
    // The state is read from the engine again rather than passed in, because a bootstrap run in
    // the dialog may have changed it or stopped halfway.
    const StoredState stored = readStoredState(*engine);
    if (!stored.current()) {
        data.messages().error(QStringLiteral("Версия базы данных отличается от версии программы!"));
        return false;
    }
    // The engine is null after this move, so the state has to be read before it.
    data.connect(std::move(engine));
    // A name set by runDialog is kept; the registry fills in when no dialog was shown.
    if (data.employee.isEmpty())
        data.employee = data.readRegistry(Hive::User, QLatin1String(reg::Employer));
    data.loadRunTimeValues();
    if (data.department == 0)
        data.messages().inform(QStringLiteral("В меню Справочники -> Системные данные\nукажите номер Вашего отдела"));
    return true;
}

bool runDialog(TMainData& data, CrDatModel& model, const ShowCrDatDialog& showDialog)
{
    if (!showDialog(model) || !model.engine())
        return false;
    data.employee = model.employee.trimmed();
    return adopt(data, model.takeEngine());
}

} // namespace

bool startupCheck(TMainData& data, const ShowCrDatDialog& showDialog)
{
    std::unique_ptr<Engine> engine = connectDatabase(data.registry(), data.messages());
    StoredState stored;
    if (engine)
        stored = readStoredState(*engine);
    // Tested before needsWork so that a newer database is refused outright and never reaches the
    // dialog.
    if (stored.version > SchemaVersion) {
        data.messages().error(QStringLiteral("У вас установлена старая версия программы!"));
        return false;
    }
    const bool needsWork = !stored.hasSettings || !carriesFullLayout(stored.stamp) || stored.version < SchemaVersion;
    if (!needsWork)
        return adopt(data, std::move(engine));
    CrDatModel model(data.registry(), data.messages(), std::move(engine));
    return runDialog(data, model, showDialog);
}

bool databaseCheck(TMainData& data, const ShowCrDatDialog& showDialog)
{
    // The data module gives up its connection to the model, and gets one back only through adopt.
    // Cancelling therefore leaves it disconnected, which is why false is returned.
    CrDatModel model(data.registry(), data.messages(), data.disconnect(), true);
    if (!runDialog(data, model, showDialog))
        return false;
    // The check ends by saying what it found and did.
    if (model.report())
        data.messages().inform(model.report()->text(), QStringLiteral("Проверка базы данных"));
    return true;
}

} // namespace velaris::db
