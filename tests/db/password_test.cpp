// Employee passwords: the Argon2id round trip, the 20-character cut, the null PKey,
// and the check against Employer rows on both drivers.
#include "db/password.h"

#include <gtest/gtest.h>

#include "db/engine.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Checks the stored form of employee passwords, first as plain functions and then against rows of
// Employer. hashEmployeePassword() makes the stored bytes and verifyEmployeePassword() compares
// them with what was typed, while the set and check functions do the same for a named employee
// through the engine. Since each hash has its own salt, two hashes of one password differ, and a
// password can be tested only by verifying and not by comparing stored values.
TEST(EmployeePassword, HashRoundTripsAndIsSalted)
{
    const QByteArray a = hashEmployeePassword(QStringLiteral("Пароль-1"));
    const QByteArray b = hashEmployeePassword(QStringLiteral("Пароль-1"));
    EXPECT_TRUE(a.startsWith("$argon2id$"));
    EXPECT_NE(a, b); // a fresh salt every time
    EXPECT_FALSE(a.contains("Пароль"));
    EXPECT_TRUE(verifyEmployeePassword(a, QStringLiteral("Пароль-1")));
    EXPECT_TRUE(verifyEmployeePassword(b, QStringLiteral("Пароль-1")));
    EXPECT_FALSE(verifyEmployeePassword(a, QStringLiteral("пароль-1")));
    EXPECT_FALSE(verifyEmployeePassword(a, QString()));
}

TEST(EmployeePassword, OnlyTheFirstTwentyCharactersCount)
{
    // Every letter here takes two bytes in UTF-8. A cut after twenty bytes would keep ten letters,
    // and the 19-letter password at the end would then be accepted.
    const QString twenty = QStringLiteral("абвгдежзийклмнопрсту");
    ASSERT_EQ(twenty.size(), 20);
    const QByteArray stored = hashEmployeePassword(twenty + QStringLiteral("лишнее"));
    EXPECT_TRUE(verifyEmployeePassword(stored, twenty));
    // The typed password is cut in the same way as the stored one, so different endings after the
    // twentieth character still match.
    EXPECT_TRUE(verifyEmployeePassword(stored, twenty + QStringLiteral("другое")));
    EXPECT_FALSE(verifyEmployeePassword(stored, twenty.left(19)));
}

TEST(EmployeePassword, NullOrEmptyStoredFormIsTheEmptyPassword)
{
    // The three forms are a variant without a value, a null of byte-array type and an empty byte
    // array. All have to mean the same, as the form depends on how the row is read.
    for (const QVariant& pkey : {QVariant(), QVariant(QMetaType(QMetaType::QByteArray)), QVariant(QByteArray())}) {
        EXPECT_TRUE(verifyEmployeePassword(pkey, QString()));
        EXPECT_FALSE(verifyEmployeePassword(pkey, QStringLiteral("x")));
    }
    EXPECT_TRUE(verifyEmployeePassword(hashEmployeePassword(QString()), QString()));
    // A stored value that is no hash matches nothing.
    EXPECT_FALSE(verifyEmployeePassword(QByteArray("12345678901234567890"), QStringLiteral("12345678901234567890")));
}

using EmployeePasswordDbTest = test::DbTest;

VELARIS_DB_TEST_P(EmployeePasswordDbTest, CheckAndChangeAgainstTheEmployerRow)
{
    createSchema(QStringLiteral("Администратор"));
    // The new employee has a null PKey: the empty password.
    EXPECT_EQ(checkEmployeePassword(engine(), QStringLiteral("Администратор"), QString()),
              std::optional<QString>(QStringLiteral("Администратор")));
    EXPECT_EQ(checkEmployeePassword(engine(), QStringLiteral("Администратор"), QStringLiteral("x")), std::nullopt);

    // After the change the empty password must stop working; the stored hash now replaces the
    // null.
    ASSERT_TRUE(setEmployeePassword(engine(), QStringLiteral("Администратор"), QStringLiteral("секрет")));
    EXPECT_EQ(checkEmployeePassword(engine(), QStringLiteral("Администратор"), QString()), std::nullopt);
    EXPECT_TRUE(checkEmployeePassword(engine(), QStringLiteral("Администратор"), QStringLiteral("секрет")));
    const QByteArray stored =
        engine().scalar(QStringLiteral("SELECT PKey FROM Employer WHERE EmployName='Администратор'")).toByteArray();
    EXPECT_TRUE(stored.startsWith("$argon2id$"));

    EXPECT_FALSE(setEmployeePassword(engine(), QStringLiteral("Никто"), QStringLiteral("a")));
    // An unknown name has no PKey to read either, but this must not count as the empty password,
    // or anyone could log on under an invented name.
    EXPECT_EQ(checkEmployeePassword(engine(), QStringLiteral("Никто"), QString()), std::nullopt);
    EXPECT_EQ(checkEmployeePassword(engine(), QString(), QString()), std::nullopt);
}

} // namespace

INSTANTIATE_DB_SUITE(EmployeePasswordDbTest);
