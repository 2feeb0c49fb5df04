// Each test program keeps its settings in a directory of its own, even when the whole
// run names one in VELARIS_CONFIG_DIR: programs running side by side never share it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

TEST(TestIsolation, ASharedSettingsDirectoryIsNotUsed)
{
    QTemporaryDir shared;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELARIS_CONFIG_DIR"), shared.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/platform_registry_test"));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QDir(shared.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(shared.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(' ')
               .toStdString();
    EXPECT_NE(qEnvironmentVariable("VELARIS_CONFIG_DIR"), shared.path());
}
