// The shell's plain rules: batch switches from the command line, the zoom box text,
// the rights rules of the commands, the splash frames and the toolbar tint.
#include "app/command_rules.h"
#include "app/splash_form.h"
#include "app/start_switches.h"
#include "app/toolbar_icons.h"
#include "app/zoom_rule.h"

#include <gtest/gtest.h>

using namespace velaris;
using namespace velaris::app;

namespace {

struct SwitchCase {
    QStringList args;
    bool backup;
    int mail;
    bool fineco;
};

TEST(StartSwitches, EachSwitchIsAWholeArgument)
{
    const SwitchCase cases[] = {
        {{}, false, 0, false},
        {{"-B"}, true, 0, false},
        {{"/b"}, true, 0, false},
        {{"-M", "2"}, false, 2, false},
        {{"/m3"}, false, 3, false},
        {{"-fn"}, false, 0, true},
        // Backup, then mail with department 2, whatever the order on the line.
        {{"-M2", "-B"}, true, 2, false},
        {{"-B", "-M", "2", "/FN"}, true, 2, true},
        // A file path that merely contains " -B" or " -M 2" starts nothing.
        {{"/home/user/Заказ -B.vx"}, false, 0, false},
        {{"/tmp/a -M 2/file"}, false, 0, false},
        {{"-Backup"}, false, 0, false},
        // No department, or one that is not a positive number: no exchange.
        {{"-M"}, false, 0, false},
        {{"-M", "0"}, false, 0, false},
        {{"-M", "-3"}, false, 0, false},
        {{"-Mx"}, false, 0, false},
    };
    for (const SwitchCase& c : cases) {
        const StartSwitches s = parseStartSwitches(c.args);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(s.backup, c.backup) << line;
        EXPECT_EQ(s.mailDepartment, c.mail) << line;
        EXPECT_EQ(s.fineco, c.fineco) << line;
        EXPECT_EQ(s.any(), c.backup || c.mail > 0 || c.fineco) << line;
    }
}

TEST(ZoomRule, TextBecomesAZoomWithinLimits)
{
    const std::pair<const char*, int> cases[] =
        {
            {"150%", 150},  {" 200 ", 200}, {"300 %", 300},     {"abc", 100},
            {"-50%", 100},  {"0", 100},     {"", 100},          {"%", 100},
            {"12.5%", 100}, {"5", MinZoom}, {"5000%", MaxZoom}, {"99999999999", 100}, // beyond an integer: not a number
        };
    for (auto [text, zoom] : cases)
        EXPECT_EQ(zoomFromText(QString::fromUtf8(text)), zoom) << text;
    EXPECT_EQ(zoomText(250), QStringLiteral("250%"));
}

TEST(CommandRules, RightsAndInstallationDecideTheCommands)
{
    db::Rights none;
    CommandAvailability a = commandAvailability(none, true);
    EXPECT_FALSE(a.settingsMenu);
    EXPECT_FALSE(a.referenceMenu);
    EXPECT_TRUE(a.accounting1C);
    EXPECT_FALSE(a.warehouseMenu);
    EXPECT_TRUE(a.simpleStock);
    EXPECT_FALSE(a.invoices);

    db::Rights admin;
    admin.administrator = true;
    admin.warehouse = true;
    admin.invoices = true;
    a = commandAvailability(admin, false);
    EXPECT_TRUE(a.settingsMenu);
    EXPECT_FALSE(a.referenceMenu) << "a non-central installation keeps no reference data";
    EXPECT_FALSE(a.accounting1C);
    EXPECT_TRUE(a.warehouseMenu);
    EXPECT_FALSE(a.simpleStock);
    EXPECT_TRUE(a.invoices);
    EXPECT_TRUE(commandAvailability(admin, true).referenceMenu);
}

TEST(Splash, FramesRunFromDawnToDay)
{
    EXPECT_EQ(splashSkyColor(0), QColor(0, 0, 100));
    EXPECT_EQ(splashSkyColor(0.5), QColor(70, 100, 178)); // 77.5 rounds to 78
    EXPECT_EQ(splashSkyColor(1), QColor(140, 200, 255));
    EXPECT_EQ(splashDiscCentre(0, QSize(400, 200)), QPointF(0, 225));
    EXPECT_EQ(splashDiscCentre(1, QSize(400, 200)), QPointF(400, 0));

    TSplashForm splash;
    std::vector<int> waits;
    splash.play([&](int ms) { waits.push_back(ms); });
    EXPECT_EQ(waits.size(), 41u);
    EXPECT_EQ(waits.front(), 20);
    EXPECT_DOUBLE_EQ(splash.frame(), 1.0);
}

TEST(ToolbarBand, PictureIsTintedToTheButtonFace)
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(90, 120, 150)); // mean 120
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    const QColor face(200, 100, 60); // mean 120
    const QImage tinted = tintToButtonFace(picture, face);
    EXPECT_EQ(QColor(tinted.pixel(0, 0)), face);
    // k = 255 / 120: each channel scaled and capped at 255.
    EXPECT_EQ(QColor(tinted.pixel(1, 0)), QColor(255, 213, 128));
}

} // namespace
