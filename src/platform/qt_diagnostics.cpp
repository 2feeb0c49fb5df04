#include "platform/qt_diagnostics.h"

#include <QString>
#include <QtGlobal>

namespace velaris {

namespace {

QtMessageHandler previous = nullptr;

// A connection removed while a query object of it still lives: harmless here, since
// the queries are never used again, and only noise on the user's terminal.
bool isNoise(const QString& text) { return text.startsWith(QLatin1String("QSqlDatabasePrivate::removeDatabase:")); }

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && isNoise(text))
        return;
    if (previous)
        previous(type, context, text);
}

} // namespace

void filterQtDiagnostics()
{
    if (!previous)
        previous = qInstallMessageHandler(handler);
}

} // namespace velaris
