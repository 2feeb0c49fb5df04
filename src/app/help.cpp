/*
 * Finds the folder with the help pages and shows a page in a single help window. openHelp resolves
 * the file through helpFile and helpDirectory first, so a request that fails leaves an open window
 * as it was. The window is tracked by one shared QPointer, which turns null by itself when the
 * window is deleted.
 */
#include "app/help.h"

#include "app/help_window.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace velaris::app {

QString helpDirectory()
{
    QStringList candidates;
    // A set variable without index.html in its folder does not end the search; the next candidate
    // is tried.
    if (const QString env = qEnvironmentVariable("VELARIS_HELP_DIR"); !env.isEmpty())
        candidates << env;
    const QString bin = QCoreApplication::applicationDirPath();
    candidates << bin + QStringLiteral("/../share/velaris/help") // installed
               << bin + QStringLiteral("/../../share/help");     // build/bin in the source tree
    for (const QString& dir : candidates)
        if (QFileInfo(dir + QStringLiteral("/index.html")).isFile())
            return QDir::cleanPath(dir);
    return {};
}

QString helpFile(HelpPage page)
{
    const QString dir = helpDirectory();
    if (dir.isEmpty())
        return {};
    switch (page) {
    case HelpPage::Contents:
        return dir + QStringLiteral("/index.html");
    case HelpPage::Search:
        return dir + QStringLiteral("/search.html");
    case HelpPage::HelpOnHelp:
        return dir + QStringLiteral("/help-on-help.html");
    }
    return {};
}

namespace {
QPointer<THelpWindow>& theWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}
} // namespace

THelpWindow* helpWindow() { return theWindow().data(); }

bool openHelp(HelpPage page, Messages& messages, QWidget* mainWindow)
{
    const QString file = helpFile(page);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        messages.error(QStringLiteral("Файлы помощи не найдены"));
        return false;
    }
    // A modal dialog blocks every window but its own.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr)
        owner = mainWindow;
    QPointer<THelpWindow>& window = theWindow();
    // The owner is given only when the window is made, so a different owner needs a new window.
    // The explicit delete empties the pointer at once, where WA_DeleteOnClose alone would delete
    // later.
    if (window && window->parentWidget() != owner) {
        window->close();
        delete window.data();
    }
    if (!window)
        window = new THelpWindow(helpDirectory(), owner);
    window->showPage(QUrl::fromLocalFile(file));
    return true;
}

} // namespace velaris::app
