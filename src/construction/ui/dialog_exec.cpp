/*
 * Sizes and centres a dialog, then passes it to the installed driver or to exec().
 */
#include "construction/ui/dialog_exec.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace velaris::ui {

namespace {
DialogDriver& driver()
{
    // Built empty on first use, so dialogs run through exec() until a driver is set.
    static DialogDriver d;
    return d;
}
} // namespace

int ExecDialog(QDialog& dialog)
{
    // Must precede the centring, which uses the resulting size.
    dialog.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = dialog.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        dialog.move(r.topLeft());
    }
    if (driver())
        return driver()(dialog);
    return dialog.exec();
}

void SetDialogDriver(DialogDriver d) { driver() = std::move(d); }

} // namespace velaris::ui
