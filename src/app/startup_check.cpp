/*
 * Forwards both entry points to the dialogs of the db layer and hands their result back unchanged.
 */
#include "app/startup_check.h"

#include "db/ui/crdat_form.h"

namespace velaris::app {

bool runStartupCheck(db::TMainData& data, QWidget* parent) { return db::runStartupCheckDialog(data, parent); }

bool runDatabaseCheck(db::TMainData& data, QWidget* parent) { return db::runDatabaseCheckDialog(data, parent); }

} // namespace velaris::app
