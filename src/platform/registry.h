// The installation's registry values (connection settings, per-machine paths, the
// employee of this computer, window layouts), kept in two QSettings INI files: the
// machine hive and the user hive.
#pragma once

#include <QByteArray>
#include <QString>

class QSettings;

namespace velaris {

class Messages;

enum class Hive {
    Machine, // "SOFTWARE\Tervol\Velaris2.0": DriverName, MainBasePath, ArchivePath, TempPath, BookeepPath, SizeForm*
    User,    // "Software\Tervol\Velaris2.0": Employer, UserName, PKey
};

// Value names used by the program.
namespace reg {
inline constexpr const char* DriverName = "DriverName";
inline constexpr const char* MainBasePath = "MainBasePath";
inline constexpr const char* ArchivePath = "ArchivePath";
inline constexpr const char* TempPath = "TempPath";
inline constexpr const char* BookeepPath = "BookeepPath";
inline constexpr const char* Employer = "Employer";
inline constexpr const char* UserName = "UserName";
inline constexpr const char* PKey = "PKey";
inline constexpr const char* DefSysNo = "DefSysNo";
inline constexpr const char* SizeForm = "SizeForm"; // prefix; the window's name follows
} // namespace reg

// Reads and writes registry values. The user hive is
// <config>/Tervol/Velaris2.0.ini and the machine hive <config>/Tervol/Velaris2.0-machine.ini,
// where <config> is the user's configuration directory or $VELARIS_CONFIG_DIR.
class Registry {
public:
    // `messages` shows "Ошибка обращения к реестру" when a file cannot be written;
    // without it the failure is only logged.
    explicit Registry(Messages* messages = nullptr) : messages_(messages) {}

    // A missing value reads as empty text / no bytes.
    QString readText(Hive hive, const QString& name) const;
    QByteArray readBytes(Hive hive, const QString& name) const;
    // Creates the file when needed. Returns false (after the message) on failure.
    bool writeText(Hive hive, const QString& name, const QString& value);
    bool writeBytes(Hive hive, const QString& name, const QByteArray& value);
    bool remove(Hive hive, const QString& name);

    static QString configDirectory(); // <config>/Tervol
    static QString filePath(Hive hive);

private:
    bool finish(QSettings& settings) const;
    Messages* messages_;
};

} // namespace velaris
