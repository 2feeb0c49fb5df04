// The start of the desktop program: splash, main window, database check, batch
// switches, log-on and the message loop, in that order.
#pragma once

#include <QString>

class QApplication;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

// $XDG_DATA_HOME/velaris, by default ~/.local/share/velaris.
QString defaultDatabaseDirectory();

// On a new machine the database path is not set yet: the database dialog then offers
// the default directory, which is created for it.
void ensureDefaultDatabaseLocation(db::TMainData& data);

// Runs the program; returns its exit code.
int runDesktop(QApplication& app);

} // namespace velaris::app
