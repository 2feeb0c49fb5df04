// The help buttons of windows that cannot reach the desktop program's help code:
// the main window installs how the help is opened, the buttons ask through here.
#pragma once

#include <functional>

namespace velaris {

// Installs the way the help is opened; an empty function removes it.
void setHelpOpener(std::function<void()> opener);

// Opens the help; false when no program installed a way (velaris-cli, bare tests).
bool openHelpContents();

} // namespace velaris
