// The settings table SysIni: one row per key with a text, an integer and a date.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/user_error.h"

namespace velaris::db {

class Engine;

// Keys of the settings used by more than one part of the program.
namespace key {
inline const QString Version = QStringLiteral("Версия");
inline const QString LayoutStamp = QStringLiteral("Версия: тип");
inline const QString Department = QStringLiteral("Отдел");
inline const QString CentralDepartment = QStringLiteral("Главный отдел");
inline const QString WarehouseDepartment = QStringLiteral("Склад: отдел №");
inline const QString DetailedDrawing = QStringLiteral("Детальн.прорисовка");
inline const QString Vat = QStringLiteral("НДС");
inline const QString NegativeStock = QStringLiteral("Отриц. склад");
inline const QString CheckStock = QStringLiteral("Пров.склад");
inline const QString LastAccountingExport = QStringLiteral("1S: Посл. обновление");
inline const QString LastBookkeepingExport = QStringLiteral("Бух: Посл. обнов-е");
} // namespace key

// A row of SysIni. A key that does not exist reads as empty text, 0 and no date.
struct Setting {
    QString text;
    int integer = 0;
    QDateTime date; // null when there is none
    bool exists = false;
};

// The settings read failure: the database is gone, so the program closes.
class SettingsUnavailable : public UserError {
public:
    SettingsUnavailable() : UserError(QStringLiteral("Не могу подключиться к базе данных!")) {}
};

// Reads a setting. Throws SettingsUnavailable (a UserError) when the query fails.
Setting readSetting(Engine& engine, const QString& key);
QString readSettingText(Engine& engine, const QString& key);
int readSettingInt(Engine& engine, const QString& key);
QDateTime readSettingDate(Engine& engine, const QString& key);

// Updates the row of the key, or inserts it. A null date stands for "now": the date
// of a row is the time of its last write unless the date is the setting itself.
// Texts longer than the column are cut. Throws DbError on failure.
void writeSetting(Engine& engine, const QString& key, const QString& text, const QDateTime& date = {}, int integer = 0);
inline void writeSettingInt(Engine& engine, const QString& key, int value) { writeSetting(engine, key, {}, {}, value); }
inline void writeSettingText(Engine& engine, const QString& key, const QString& value)
{
    writeSetting(engine, key, value, {}, 0);
}

// Timestamps as every table stores them: "yyyy-MM-dd HH:mm:ss.zzz", local time.
QVariant sqlTimestamp(const QDateTime& time);
QDateTime fromSqlTimestamp(const QVariant& value);

} // namespace velaris::db
