// The start-up check of the database and the "&Проверка базы данных" command: connect,
// compare the stored version and layout, open the database dialog when needed, load
// the run-time values.
#pragma once

#include <functional>

namespace velaris::db {

class CrDatModel;
class TMainData;

// Shows the database dialog modally over its model; true when it closed with success.
using ShowCrDatDialog = std::function<bool(CrDatModel&)>;

// True when the database is usable: `data` then holds the connection and its run-time
// values. False ends the program (the reason was shown).
bool startupCheck(TMainData& data, const ShowCrDatDialog& showDialog);

// The dialog in check mode over the working connection. False when the program is left
// without a usable database.
bool databaseCheck(TMainData& data, const ShowCrDatDialog& showDialog);

} // namespace velaris::db
