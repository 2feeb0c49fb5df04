// Test entry point: one QApplication for the whole test program, on the offscreen
// platform unless the caller chose another, and settings moved to a temporary folder
// of this program's own.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Always a directory of its own, also when the whole run sets one: test programs
    // running side by side must not share one settings file.
    QTemporaryDir configDir;
    qputenv("VELARIS_CONFIG_DIR", configDir.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
