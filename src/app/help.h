// The program's help: HTML pages in share/help, shown in the program's help window.
#pragma once

#include <QString>

namespace velaris {
class Messages;
}

class QWidget;

namespace velaris::app {

class THelpWindow;

enum class HelpPage { Contents, Search, HelpOnHelp };

// The help folder: $VELARIS_HELP_DIR, else share/velaris/help of the installation,
// else share/help of the source tree beside the build.
QString helpDirectory();
QString helpFile(HelpPage page);

// Shows the page in the help window (one for the program, made on first use); tells
// the user when the help is not installed. Opened while a modal dialog runs, the
// window belongs to that dialog, so it can be read and scrolled beside it.
bool openHelp(HelpPage page, Messages& messages, QWidget* mainWindow = nullptr);
// The help window, null before the first openHelp or once it was closed.
THelpWindow* helpWindow();

} // namespace velaris::app
