// How the editor shows its modal dialogs: centred on the screen and run modally, or,
// in tests, handed to a driver that fills in the real dialog's controls and closes it.
#pragma once

#include <functional>

class QDialog;

namespace velaris::ui {

using DialogDriver = std::function<int(QDialog&)>;

// Runs the dialog modally (or through the installed driver) and returns its result.
int ExecDialog(QDialog& dialog);
// Installs a driver for every dialog shown from now on; an empty one restores exec().
void SetDialogDriver(DialogDriver driver);

} // namespace velaris::ui
