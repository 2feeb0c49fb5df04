// Registry values in the two INI files under VELARIS_CONFIG_DIR.
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/messages.h"

using namespace velaris;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("VELARIS_CONFIG_DIR");
        qputenv("VELARIS_CONFIG_DIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("VELARIS_CONFIG_DIR", saved); }
    QTemporaryDir dir;
    QByteArray saved;
};

TEST_F(RegistryTest, HivesAreTwoFilesInTheConfigDirectory)
{
    EXPECT_EQ(Registry::filePath(Hive::User), dir.filePath(QStringLiteral("Tervol/Velaris2.0.ini")));
    EXPECT_EQ(Registry::filePath(Hive::Machine), dir.filePath(QStringLiteral("Tervol/Velaris2.0-machine.ini")));

    RecordingMessages messages;
    Registry registry(&messages);
    EXPECT_TRUE(registry.readText(Hive::Machine, QLatin1String(reg::MainBasePath)).isEmpty());
    EXPECT_TRUE(registry.readBytes(Hive::User, QLatin1String(reg::PKey)).isEmpty());

    EXPECT_TRUE(registry.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), QStringLiteral("/srv/Велас")));
    EXPECT_TRUE(registry.writeText(Hive::User, QLatin1String(reg::Employer), QStringLiteral("Иванова А.А.")));
    const QByteArray binary("\x00\x01\xff\x7f", 4);
    EXPECT_TRUE(registry.writeBytes(Hive::Machine, QStringLiteral("SizeFormTMainForm"), binary));

    EXPECT_EQ(registry.readText(Hive::Machine, QLatin1String(reg::MainBasePath)), QStringLiteral("/srv/Велас"));
    EXPECT_EQ(registry.readText(Hive::User, QLatin1String(reg::Employer)), QStringLiteral("Иванова А.А."));
    EXPECT_TRUE(registry.readText(Hive::User, QLatin1String(reg::MainBasePath)).isEmpty());
    EXPECT_EQ(registry.readBytes(Hive::Machine, QStringLiteral("SizeFormTMainForm")), binary);
    EXPECT_TRUE(QFile::exists(Registry::filePath(Hive::User)));
    EXPECT_TRUE(QFile::exists(Registry::filePath(Hive::Machine)));
    EXPECT_TRUE(messages.shown.isEmpty());

    EXPECT_TRUE(registry.remove(Hive::User, QLatin1String(reg::Employer)));
    EXPECT_TRUE(registry.readText(Hive::User, QLatin1String(reg::Employer)).isEmpty());
}

TEST_F(RegistryTest, WriteFailureIsReported)
{
    // The hives' directory cannot be created where a file stands.
    QFile blocker(dir.filePath(QStringLiteral("Tervol")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingMessages messages;
    Registry registry(&messages);
    EXPECT_FALSE(registry.writeText(Hive::Machine, QLatin1String(reg::TempPath), QStringLiteral("/tmp")));
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Ошибка обращения к реестру")});
    EXPECT_TRUE(registry.readText(Hive::Machine, QLatin1String(reg::TempPath)).isEmpty());
}

} // namespace
