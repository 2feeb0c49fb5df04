// The price list import and export: decoding and splitting of suppliers' files, and
// velaris-cli articles --import/--dry-run/--export on both drivers.
#include "catalogue/price_list.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "catalogue/article_service.h"
#include "catalogue/price_service.h"
#include "catalogue_fixture.h"
#include "platform/user_error.h"
#include "support/cli_run.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Follows a price list from raw bytes to stored articles and back to a file. The PriceListParse
// tests call the parser directly and need no database. PriceListTest writes lists to a temporary
// directory, runs the command line tool on the test's database and reads the outcome through its
// own engine. Here refusal turns a UserError into its text and gives an empty string when the
// bytes are accepted, so a missing refusal shows up as a mismatch.
QString refusal(const QByteArray& bytes)
{
    try {
        parsePriceList(bytes);
    } catch (const UserError& e) {
        return e.text();
    }
    return {};
}

TEST(PriceListParse, EncodingsSeparatorsQuotesAndHeader)
{
    const QByteArray utf8 =
        "\xEF\xBB\xBF" + QStringLiteral("Артикул;Название;Цена;Группа\r\nP-1;Профиль рамы;1 234,5;Профили\r\n\r\n"
                                        "P-2;\"Штапик; белый\";7;\r\n")
                             .toUtf8();
    std::vector<PriceListLine> lines = parsePriceList(utf8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].lineNo, 2);
    EXPECT_EQ(lines[0].name, QStringLiteral("Профиль рамы"));
    // The space between thousands is dropped and the comma is read as the decimal point.
    EXPECT_DOUBLE_EQ(lines[0].dealPrice, 1234.5);
    EXPECT_EQ(lines[0].group, QStringLiteral("Профили"));
    EXPECT_EQ(lines[1].lineNo, 4);
    EXPECT_EQ(lines[1].name, QStringLiteral("Штапик; белый"));

    // This list has no header and uses commas as separators, so quotes have to protect the commas
    // inside the name and the price. A doubled quote inside a quoted field stands for one. No
    // encoding is passed along; the parser has to work it out from the bytes.
    const QByteArray cp1251 = QStringEncoder("windows-1251")(
        QStringLiteral("С-1,\"Стекло \"\"4мм\"\", прозрачное\",\"12,345\"\nС-2,Стеклопакет,3.5\n"));
    lines = parsePriceList(cp1251);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].artikl, QStringLiteral("С-1"));
    EXPECT_EQ(lines[0].name, QStringLiteral("Стекло \"4мм\", прозрачное"));
    // The price is kept to two decimals: 12,345 becomes 12.34.
    EXPECT_DOUBLE_EQ(lines[0].dealPrice, 12.34);
    EXPECT_DOUBLE_EQ(lines[1].dealPrice, 3.5);
}

TEST(PriceListParse, MalformedLinesAreNamedByNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A;x;1\nB;y;abc\n", "Строка 2: цена «abc» не число"},
        {"A;x;1\nB;y\n", "Строка 2: нужны артикул, название и закупочная цена"},
        {"A;x;1\n;y;2\n", "Строка 2: Артикул должен иметь значение"},
        {"A;x;1\nB'1;y;2\n", "Строка 2: Артикул не должен содержать символы %,\",'"},
        {"A;x;1\n\nA;y;2\n", "Строка 3: артикул A уже был в строке 1"},
        {"A;\"x;1\n", "Строка 1: не закрыта кавычка"},
        {"A;x;-1\n", "Строка 1: цена «-1» не число"},
    };
    for (auto [file, message] : cases)
        EXPECT_EQ(refusal(file), QString::fromUtf8(message)) << file;
}

class PriceListTest : public test::CatalogueTest {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        // The fatal ASSERT form cannot be used in a function that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is closed when f goes out of scope, so its content is complete before the tool
        // opens it.
        return path;
    }
    test::CliRun articles(const QStringList& more)
    {
        return test::runCli(QStringList{"articles", "--db", databaseArgument()} + more);
    }
    double dealPrice(const char* artikl) { return readArticle(engine(), artikl).value("DealPrice").toDouble(); }
    QTemporaryDir dir_;
};

VELARIS_DB_TEST_P(PriceListTest, DryRunShowsApplyWritesMalformedChangesNothing)
{
    // The deal price is 10 with a factor of 2 to the selling price; the final import relies on
    // both.
    addArticle(QStringLiteral("A"), 2, 1, 10, 2);
    addArticle(QStringLiteral("SAME"), 2, 1, 3, 1);
    PriceGroup glass{0, QStringLiteral("Стекло"), 0, 1, 1, 5};
    storePriceGroup(engine(), glass);
    // One line for each outcome: A gets a new price, B is a new article and SAME already costs 3.
    // An article that exists may leave its name empty.
    const QString list = write("list.csv", QStringLiteral("Артикул;Название;Цена;Группа\n"
                                                          "A;;12,345;\nB;Стекло 4 мм;5;Стекло\nSAME;;3;\n")
                                               .toUtf8());

    test::CliRun run = articles({"--import", list, "--dry-run"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Артикул A: закупочная цена 10,00 → 12,34"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Новый артикул B «Стекло 4 мм»: закупочная цена 5,00")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Добавить: 1, изменить: 1, без изменений: 1")));
    // A dry run reports the plan but leaves the price at 10 and does not create B.
    EXPECT_DOUBLE_EQ(dealPrice("A"), 10);
    EXPECT_TRUE(readArticle(engine(), "B").isEmpty());

    const QString bad = write("bad.csv", QStringLiteral("A;Профиль;20\nB;Стекло;5\nC;Брак;двадцать\n").toUtf8());
    run = articles({"--import", bad});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Строка 3"))) << run.err.toStdString();
    const QString unknownGroup = write("group.csv", QStringLiteral("A;Профиль;20\nB;Стекло;5;Нет такой\n").toUtf8());
    run = articles({"--import", unknownGroup});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Строка 2: нет прайс-группы «Нет такой»"))) << run.err.toStdString();
    EXPECT_DOUBLE_EQ(dealPrice("A"), 10);
    EXPECT_TRUE(readArticle(engine(), "B").isEmpty());

    run = articles({"--import", list});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_DOUBLE_EQ(dealPrice("A"), 12.34);
    // The selling price follows the new deal price: 12.34 * 2 = 24.68.
    EXPECT_DOUBLE_EQ(readArticle(engine(), "A").value("Price").toDouble(), 24.68);
    const QVariantMap b = readArticle(engine(), "B");
    EXPECT_DOUBLE_EQ(b.value("DealPrice").toDouble(), 5);
    EXPECT_EQ(b.value("GroupNo").toInt(), glass.GroupNo);
    // The new article takes over the value 5 from its group.
    EXPECT_EQ(b.value("Zapas").toInt(), 5);

    const QString exported = dir_.filePath("out.csv");
    run = articles({"--export", exported});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile f(exported);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("B;Стекло 4 мм;5,00;Стекло")));
    // Reading the export back must give a plan without changes. The three unchanged articles are
    // A, SAME and the imported B.
    const PriceListPlan again = planPriceList(engine(), parsePriceList(bytes));
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(again.unchanged, 3);

    // Import and export in one call is a usage error with exit code 2, as opposed to 1 for a
    // refused list.
    EXPECT_EQ(articles({"--import", list, "--export", exported}).code, 2);
}

} // namespace

INSTANTIATE_DB_SUITE(PriceListTest);
