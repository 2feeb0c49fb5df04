// Settings in SysIni on both drivers: missing keys, insert and update, the date rule.
#include "db/settings.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include "db/engine.h"
#include "support/db_fixture.h"

using namespace velaris::db;

namespace {

using SettingsTest = velaris::test::DbTest;

// The tests write and read SysIni through the setting functions that take an engine, and each one
// creates the schema first, except the one that needs the table to be absent. A missing key gives
// a Setting with exists false and empty values, whereas a missing table throws, so callers can
// tell an unset option from an unusable database. The conversion of dates to and from the stored
// text is tested last, without a database.
VELARIS_DB_TEST_P(SettingsTest, MissingKeyReadsEmptyZeroAndNoDate)
{
    createSchema();
    const Setting s = readSetting(engine(), QStringLiteral("Нет такого ключа"));
    EXPECT_FALSE(s.exists);
    EXPECT_TRUE(s.text.isEmpty());
    EXPECT_EQ(s.integer, 0);
    EXPECT_FALSE(s.date.isValid());
}

VELARIS_DB_TEST_P(SettingsTest, ReadsSeededValues)
{
    createSchema();
    EXPECT_EQ(readSettingInt(engine(), key::Vat), 20);
    EXPECT_EQ(readSettingText(engine(), key::DetailedDrawing), QStringLiteral("Да"));
    // This key is spelled out, not taken from the key constants; the row comes from the schema's
    // seed data.
    EXPECT_EQ(readSettingInt(engine(), QStringLiteral("Код 1S отд. 2")), 21);
}

VELARIS_DB_TEST_P(SettingsTest, NewKeyIsInsertedWithTheCurrentTime)
{
    createSchema();
    // The window is one millisecond wider on each side, so a stored time rounded to the
    // millisecond still falls inside it.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    // The empty date argument asks for the current time, which the checks below confirm.
    writeSetting(engine(), QStringLiteral("Почтовый адрес2"), QStringLiteral("dep2@example.org"), {}, 7);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    const Setting s = readSetting(engine(), QStringLiteral("Почтовый адрес2"));
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.text, QStringLiteral("dep2@example.org"));
    EXPECT_EQ(s.integer, 7);
    ASSERT_TRUE(s.date.isValid());
    EXPECT_GE(s.date, before);
    EXPECT_LE(s.date, after);
}

VELARIS_DB_TEST_P(SettingsTest, ExistingKeyIsUpdatedInPlace)
{
    createSchema();
    // The 250 ms show that the fraction of a second survives storing.
    const QDateTime exported(QDate(2024, 3, 5), QTime(14, 30, 15, 250));
    writeSetting(engine(), key::LastAccountingExport, {}, exported);
    writeSettingInt(engine(), key::Vat, 18);
    writeSetting(engine(), key::LastAccountingExport, QStringLiteral("x"), exported.addDays(1));

    EXPECT_EQ(readSettingInt(engine(), key::Vat), 18);
    EXPECT_EQ(readSettingDate(engine(), key::LastAccountingExport), exported.addDays(1));
    // Reading alone would not reveal a second row for the same key, so the rows are counted.
    EXPECT_EQ(
        engine()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM SysIni WHERE INIItem=:k"), {{QStringLiteral("k"), key::Vat}})
            .toInt(),
        1);
}

VELARIS_DB_TEST_P(SettingsTest, TextsLongerThanTheColumnAreCut)
{
    createSchema();
    const QString longKey = QStringLiteral("Конфигурация MsMail12345"); // 24 characters
    // The letter takes two bytes in UTF-8, so keeping 40 of them shows that the limit counts
    // characters and not bytes.
    const QString longText(50, QChar(u'ж'));
    writeSettingText(engine(), longKey, longText);
    // The key is cut the same way when reading, so the long form still finds it.
    EXPECT_EQ(readSettingText(engine(), longKey), longText.left(40));
    // The first 20 characters, "Конфигурация MsMail1", are the key as stored, so the short form
    // finds the same row.
    EXPECT_EQ(readSettingText(engine(), longKey.left(20)), longText.left(40));
}

VELARIS_DB_TEST_P(SettingsTest, ReadFailureMeansTheDatabaseIsGone)
{
    // No schema: the table does not exist.
    try {
        readSetting(engine(), key::Department);
        // Reached only when no exception came; without it a silent empty result would pass.
        FAIL() << "expected SettingsUnavailable";
    } catch (const SettingsUnavailable& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не могу подключиться к базе данных!"));
    }
}

TEST(SqlTimestamp, RoundTripsTheStoredText)
{
    // Seven milliseconds must be padded to .007; written as .7 they would read back as 700.
    const QDateTime t(QDate(2025, 12, 31), QTime(23, 59, 58, 7));
    EXPECT_EQ(sqlTimestamp(t).toString(), QStringLiteral("2025-12-31 23:59:58.007"));
    EXPECT_EQ(fromSqlTimestamp(sqlTimestamp(t)), t);
    // A text with no time part is read as midnight.
    EXPECT_EQ(fromSqlTimestamp(QStringLiteral("2025-12-31")), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    // Null maps to an invalid date and back, so "no date" survives the round trip.
    EXPECT_FALSE(fromSqlTimestamp(QVariant()).isValid());
    EXPECT_TRUE(sqlTimestamp(QDateTime()).isNull());
}

} // namespace

INSTANTIATE_DB_SUITE(SettingsTest);
