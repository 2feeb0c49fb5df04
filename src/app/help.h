// The program's help: HTML pages in share/help, opened in the desktop's browser.
#pragma once

#include <QString>

namespace velaris {
class Messages;
}

namespace velaris::app {

enum class HelpPage { Contents, Search, HelpOnHelp };

// The help folder: $VELARIS_HELP_DIR, else share/velaris/help of the installation,
// else share/help of the source tree beside the build.
QString helpDirectory();
QString helpFile(HelpPage page);

// Opens the page; tells the user when the help is not installed or cannot be shown.
bool openHelp(HelpPage page, Messages& messages);

} // namespace velaris::app
