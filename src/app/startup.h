// The start of the desktop program: splash, main window, database check, batch
// switches, log-on and the message loop, in that order.
#pragma once

#include <QStringList>

namespace velaris::app {

// Runs the program with its arguments (without the program name) on the running
// QApplication; returns its exit code.
int runDesktop(const QStringList& args);

} // namespace velaris::app
