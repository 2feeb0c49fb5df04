// The shell's entry points into the database bootstrap: the start-up check and the
// database dialog in check mode.
#pragma once

class QWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

// Connects the data module, checks the version and layout of the database, opens the
// database dialog when work is needed and loads the run-time values. False when the
// database is unusable: the program then ends.
bool runStartupCheck(db::TMainData& data, QWidget* parent);

// "&Проверка базы данных": the database dialog in check mode. False when the program
// is left without a usable database.
bool runDatabaseCheck(db::TMainData& data, QWidget* parent);

} // namespace velaris::app
