// velaris-cli refuses a command line it does not understand before it touches the
// database: exit code 2, a Russian message naming the fault, nothing created or written.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "db/engine.h"
#include "support/cli_run.h"

namespace {

using velaris::test::CliRun;
CliRun cli(const QStringList& args) { return velaris::test::runCli(args); }

// Runs the rows of one table through the tool and checks exit code and message for each. The rows
// that name a database share one path, so a single look at the disk after the loop covers them
// together.
TEST(CliArgs, RefusesWhatItDoesNotUnderstand)
{
    QTemporaryDir dir;
    // QTemporaryDir makes only the parent directory. "firm" itself does not exist, so finding it
    // later would mean that a refused command created it.
    const QString db = dir.filePath("firm");
    // A complete, valid set of options. A row that appends one word to it has that word as its
    // sole fault, for example a second "--product" after the one already here.
    const QStringList product{"--db", db, "--invoice", "0", "--department", "1", "--product", "1"};
    // Range rows step over the limits: -1 and 2147483648 lie one outside 0 to 2147483647, 32768
    // lies one above 32767, and 0 one below 1. In the row where "--invoice" follows "--db"
    // directly, the next option must not be taken as the missing value.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {QStringList{"calc"} + product + QStringList{"--nosave"}, "Неизвестный параметр --nosave"},
        {QStringList{"calc"} + product + QStringList{"-n"}, "Неизвестный параметр -n"},
        {QStringList{"calc"} + product + QStringList{"now"}, "Лишнее слово в командной строке: now"},
        {QStringList{"calc"} + product + QStringList{"--product", "2"}, "Параметр --product задан больше одного раза"},
        {QStringList{"calc"} + product + QStringList{"--no-save", "--no-save"},
         "Параметр --no-save задан больше одного раза"},
        {QStringList{"calc"} + product + QStringList{"--no-save=yes"}, "Параметр --no-save не принимает значения"},
        {{"calc", "--invoice", "0", "--department", "1", "--product", "1", "--db"},
         "Не задано значение параметра --db"},
        {{"calc", "--db", "--invoice", "0", "--department", "1", "--product", "1"},
         "Не задано значение параметра --db"},
        {{"calc", "--db", db, "--invoice", "0", "--department", "1"}, "Не задан параметр --product"},
        {{"show", "--db", db, "--invoice", "0", "--department", "один", "--product", "1"},
         "Параметр --department должен быть целым числом: один"},
        {{"show", "--db", db, "--invoice", "-1", "--department", "1", "--product", "1"},
         "Параметр --invoice должен быть от 0 до 2147483647: -1"},
        {{"show", "--db", db, "--invoice", "2147483648", "--department", "1", "--product", "1"},
         "Параметр --invoice должен быть от 0 до 2147483647"},
        {{"picture", "--db", db, "--invoice", "0", "--department", "1", "--product", "32768", "--out", "a.png"},
         "Параметр --product должен быть от 1 до 32767: 32768"},
        {{"picture", "--db", db, "--invoice", "0", "--department", "1", "--product", "1", "--out", "a.png", "--width",
          "0"},
         "Параметр --width должен быть от 1 до 10000: 0"},
        {{"init", "--db", db, "--employee", "А", "--department", "40000"},
         "Параметр --department должен быть от 1 до 32767: 40000"},
        {{"demo", "--db", db, "--department", "0"}, "Параметр --department должен быть от 1 до 32767: 0"},
        {{"backup", "--db", db, "--to"}, "Не задано значение параметра --to"},
        {{"restore", "--db", db, "--to", dir.path()}, "Неизвестный параметр --to"},
        {{"version", "--db", db, "--db", db}, "Параметр --db задан больше одного раза"},
        {{"check", "--db", db, "--demo"}, "Неизвестный параметр --demo"},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, 2) << line << "\n" << r.err.toStdString();
        // A substring is enough: the row with 2147483648 expects just the allowed range, without
        // the rejected value after it.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << line << "\n" << r.err.toStdString();
    }
    EXPECT_FALSE(QDir(db).exists()) << "a refused command line created the database";
}

TEST(CliArgs, TypoOfAnOptionSavesNothing)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("firm");
    // The database has to exist with its demo schemes; otherwise the refused calc would have
    // nothing to calculate and an empty OrdSpec would prove little.
    ASSERT_EQ(cli({"init", "--db", db, "--employee", "Иванов", "--demo"}).code, 0);
    // "--nosave" lacks the hyphen of "--no-save". Were it ignored, the calculation would run as
    // one that saves.
    const CliRun typo = cli({"calc", "--db", db, "--invoice", "0", "--department", "1", "--product", "1", "--nosave"});
    EXPECT_EQ(typo.code, 2);
    velaris::db::Engine engine(velaris::db::ConnectionTarget::parse(db));
    engine.open();
    EXPECT_EQ(engine.scalar("SELECT COUNT(*) FROM OrdSpec").toInt(), 0);
}

TEST(CliArgs, HelpOfEachCommandListsItsOptions)
{
    for (const char* command : {"init", "check", "version", "demo", "show", "picture", "calc", "backup", "restore"}) {
        const CliRun r = cli({command, "--help"});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Использование: velaris-cli ") + command)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("--db ТЕКСТ (обязательный)")) << command;
    }
    // The help is also reached as "help calc", here checked for the range and the required mark of
    // a number option.
    const CliRun calc = cli({"help", "calc"});
    EXPECT_EQ(calc.code, 0);
    EXPECT_TRUE(calc.out.contains("--product ЧИСЛО (от 1 до 32767, обязательный)")) << calc.out.toStdString();
    // The line break right after the name shows that this option is listed without a value.
    EXPECT_TRUE(calc.out.contains("--no-save\n"));
    EXPECT_EQ(cli({"calcx"}).code, 2);
}

} // namespace
