// velaris-cli template on both drivers: an HTML file imported as a standard template
// and exported again unchanged, and the command lines it refuses.
#include <QFile>
#include <QTemporaryDir>

#include "documents/template_catalogue.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

using namespace velaris::documents;

namespace {

// Creates the tables but adds no firm data, so Docs starts empty; the numbering and the final row
// count below depend on that.
class TemplateCliTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    // Removed with its contents when the fixture is destroyed, so each test has its own files.
    QTemporaryDir dir;
};

// Gives empty bytes when the file cannot be opened, so a missing export fails the comparison with
// the original.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

VELARIS_DB_TEST_P(TemplateCliTest, ImportThenExportGivesTheSameFile)
{
    // The final newline and the bare macro between tags would not survive a pass through a
    // rich-text document, so the test shows that the bytes are stored as they are.
    const QByteArray html =
        "<html><body><p>Счет № %Номер_счета% для %Клиент:_название%</p>%Таблица_изделий%</body></html>\n";
    QFile in(dir.filePath("offer.html"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(html);
    // Closing flushes the text to disk before the command reads it.
    in.close();
    // Number 4 is taken in department 2, so the import must get 5.
    engine().insertRow("Docs",
                       {{"DocNo", 4}, {"DepNo", 2}, {"DocTyp", 1}, {"Name", "Чужой"}, {"Def", 1}, {"Hiden", 0}});

    const auto imported = velaris::test::runCli({"template", "--db", databaseArgument(), "--department", "2",
                                                 "--import", in.fileName(), "--type", "1", "--name", "Предложение"});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains("под номером 5 отдела 2")) << imported.out.toStdString();
    const auto record = findTemplate(engine(), 5, 2);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name, "Предложение");
    // An import makes a standard template, not an entry's own copy.
    EXPECT_EQ(record->Def, 1);
    EXPECT_EQ(record->DocTyp, 1);

    const auto exported = velaris::test::runCli({"template", "--db", databaseArgument(), "--department", "2",
                                                 "--export", "5", "--out", dir.filePath("back.html")});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_EQ(readAll(dir.filePath("back.html")), html);
}

VELARIS_DB_TEST_P(TemplateCliTest, RefusesUnclearOrFailingCommandLines)
{
    const QString db = databaseArgument();
    // Code 2 stands for a command line that is unclear, with neither or both of --export and
    // --import; code 1 for a clear one that fails while running.
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"template", "--db", db}, 2, "Нужен либо --export"},
        {{"template", "--db", db, "--export", "1", "--import", "x.html", "--out", "y"}, 2, "Нужен либо --export"},
        {{"template", "--db", db, "--export", "99", "--out", dir.filePath("n.html")}, 1, "Документ не найден"},
        {{"template", "--db", db, "--import", dir.filePath("none.html"), "--type", "1", "--name", "X"},
         1,
         "Не могу открыть файл шаблона"},
    };
    for (const auto& c : cases) {
        const auto r = velaris::test::runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        // Looks for part of the message, so the wording around it may change.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // None of the refused commands may leave a row behind.
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM Docs").toInt(), 0);
}

INSTANTIATE_DB_SUITE(TemplateCliTest);
