// Test entry point: one QApplication for the whole test program, on the offscreen
// platform unless the caller chose another, and settings moved to a temporary folder.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configDir;
    if (qEnvironmentVariableIsEmpty("VELARIS_CONFIG_DIR"))
        qputenv("VELARIS_CONFIG_DIR", configDir.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
