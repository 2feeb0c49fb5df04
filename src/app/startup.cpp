#include "app/startup.h"

#include "app/demo_data.h"
#include "app/main_form.h"
#include "app/message_boxes.h"
#include "app/splash_form.h"
#include "app/start_switches.h"
#include "app/toolbar_icons.h"
#include "db/main_data.h"

#include <QApplication>

namespace velaris::app {

int runDesktop(const QStringList& args)
{
    // No application display name: the desktop would append it to every window's
    // title, and the main window's would read "Веларис 2.1 - [Новое ОКНО] — Веларис 2.1".
    QApplication::setWindowIcon(commandIcon(QStringLiteral("newProduct")));
    MessageBoxes boxes;
    db::TMainData data(boxes);
    TMainForm form(data);

    TSplashForm splash;
    splash.show();
    splash.play(waitResponsive);

    form.show();
    form.updateCommands();
    splash.close(); // the database dialog and the log-on must not open behind it
    if (!form.runStartupCheck()) {
        form.close();
        return 1;
    }
    form.buildToolbarBand();
    form.restoreLayout();
    form.updateCommands();

    const StartSwitches switches = parseStartSwitches(args);
    if (switches.any()) {
        const int code = form.runSwitches(switches);
        form.close();
        return code;
    }

    // Only an interactive start offers the demo data: a batch run never asks.
    offerDemoData(data.engine(), data.department > 0 ? data.department : 1, boxes);

    if (data.employee.isEmpty())
        data.employee = data.readRegistry(Hive::User, QString::fromLatin1(reg::Employer));
    if (!form.logOn()) {
        form.close();
        return 0;
    }
    return QApplication::exec();
}

} // namespace velaris::app
