// The settings table SysIni.
#include "db/settings.h"

#include <QtGlobal>

#include "db/engine.h"

namespace velaris::db {

namespace {

// Column sizes of SysIni.INIItem and SysIni.INIValue.
constexpr int KeySize = 20;
constexpr int TextSize = 40;

// Only trailing spaces go, the padding a fixed-width column adds; leading spaces stay, and a text
// of spaces alone becomes empty.
QString trimRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

// An invalid time becomes a null string value. The fields run from year to milliseconds at fixed
// width, so stored texts sort in time order.
QVariant sqlTimestamp(const QDateTime& time)
{
    if (!time.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The type of the value decides first: a real date or date-time is used as it is, a date alone
// meaning the start of that day. Text goes through the formats from most to least exact, so
// "2024-03-05 10:20:30" fails the first for lack of milliseconds and matches the second.
// Unreadable text ends as an invalid QDateTime, just like null.
QDateTime fromSqlTimestamp(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                  QStringLiteral("yyyy-MM-dd")}) {
        QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

Setting readSetting(Engine& engine, const QString& key)
{
    Setting setting;
    try {
        // The key is cut to 20 characters here as in writeSetting, so a longer key still finds its
        // row; keys that agree in their first 20 characters share one.
        QSqlQuery q =
            engine.query(QStringLiteral("SELECT INIValue, INIInt, INIDate FROM SysIni WHERE INIItem=:INIItem"),
                         {{QStringLiteral("INIItem"), key.left(KeySize)}});
        if (q.next()) {
            setting.exists = true;
            setting.text = trimRight(q.value(0).toString());
            setting.integer = q.value(1).toInt();
            setting.date = fromSqlTimestamp(q.value(2));
        }
    } catch (const DbError& e) {
        qWarning("settings: cannot read \"%s\": %s", qUtf8Printable(key), qUtf8Printable(e.text()));
        // The database's own error text goes to the log only; callers see the general message.
        throw SettingsUnavailable();
    }
    return setting;
}

QString readSettingText(Engine& engine, const QString& key) { return readSetting(engine, key).text; }
int readSettingInt(Engine& engine, const QString& key) { return readSetting(engine, key).integer; }
QDateTime readSettingDate(Engine& engine, const QString& key) { return readSetting(engine, key).date; }

// Text, integer and date are replaced together, so writing only an integer through writeSettingInt
// also blanks the text of that row.
void writeSetting(Engine& engine, const QString& key, const QString& text, const QDateTime& date, int integer)
{
    const QVariantMap params{
        {QStringLiteral("INIItem"), key.left(KeySize)},
        {QStringLiteral("INIValue"), text.left(TextSize)},
        {QStringLiteral("INIInt"), integer},
        {QStringLiteral("INIDate"), sqlTimestamp(date.isValid() ? date : QDateTime::currentDateTime())},
    };
    const QString update =
        QStringLiteral("UPDATE SysIni SET INIValue=:INIValue, INIInt=:INIInt, INIDate=:INIDate WHERE INIItem=:INIItem");
    // Zero updated rows means that the key does not exist yet.
    if (engine.exec(update, params) > 0)
        return;
    // A key written by another workstation in between is updated instead.
    if (engine.exec(QStringLiteral("INSERT INTO SysIni (INIItem, INIValue, INIInt, INIDate) "
                                   "VALUES (:INIItem, :INIValue, :INIInt, :INIDate) ON CONFLICT DO NOTHING"),
                    params) == 0)
        engine.exec(update, params);
}

} // namespace velaris::db
