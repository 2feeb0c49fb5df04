// Registry values over QSettings INI files.
#include "platform/registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

#include "platform/messages.h"

namespace velaris {

namespace {
// These two names form the directory and the file names on disk; with either changed, values
// already stored are no longer found.
const QString Organization = QStringLiteral("Tervol");
const QString Application = QStringLiteral("Velaris2.0");
} // namespace

QString Registry::configDirectory()
{
    // A variable that is set but empty counts as unset, so the standard directory is used.
    QString base = qEnvironmentVariable("VELARIS_CONFIG_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(Organization);
}

QString Registry::filePath(Hive hive)
{
    const QString file =
        hive == Hive::Machine ? Application + QStringLiteral("-machine.ini") : Application + QStringLiteral(".ini");
    return QDir(configDirectory()).filePath(file);
}

QString Registry::readText(Hive hive, const QString& name) const
{
    // The file is opened anew for each call, so no settings object is shared between calls. A
    // missing value converts to empty text, which the caller cannot tell from a stored empty one.
    QSettings settings(filePath(hive), QSettings::IniFormat);
    return settings.value(name).toString();
}

QByteArray Registry::readBytes(Hive hive, const QString& name) const
{
    QSettings settings(filePath(hive), QSettings::IniFormat);
    return settings.value(name).toByteArray();
}

bool Registry::writeText(Hive hive, const QString& name, const QString& value)
{
    QSettings settings(filePath(hive), QSettings::IniFormat);
    // This changes the value in memory; finish() brings it to the file and supplies the result.
    settings.setValue(name, value);
    return finish(settings);
}

bool Registry::writeBytes(Hive hive, const QString& name, const QByteArray& value)
{
    QSettings settings(filePath(hive), QSettings::IniFormat);
    settings.setValue(name, value);
    return finish(settings);
}

bool Registry::remove(Hive hive, const QString& name)
{
    QSettings settings(filePath(hive), QSettings::IniFormat);
    settings.remove(name);
    return finish(settings);
}

bool Registry::finish(QSettings& settings) const
{
    // The write happens here, so the status is meaningful only after it.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // The log line is written with or without a Messages object.
    qWarning("registry: cannot write %s", qUtf8Printable(settings.fileName()));
    if (messages_)
        messages_->error(QStringLiteral("Ошибка обращения к реестру"));
    return false;
}

} // namespace velaris
