#include "app/help.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace velaris::app {

QString helpDirectory()
{
    QStringList candidates;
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

bool openHelp(HelpPage page, Messages& messages)
{
    const QString file = helpFile(page);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        messages.error(QStringLiteral("Файлы помощи не найдены"));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        messages.error(QStringLiteral("Не могу открыть помощь: ") + file);
        return false;
    }
    return true;
}

} // namespace velaris::app
