// velaris-cli document end to end on both drivers: the demo templates printed for
// the demo invoice, a page range, the report file, and command lines it refuses.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "documents/pdf_text.h"
#include "documents/report_file.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

namespace {

class DocumentCliTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure inside DbTest::SetUp only returns from that function, so this
        // override has to look for it and stop before it touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        // Every test prints invoice 1 with the demo templates, so a failed load ends the test here
        // and not in a confusing print error later.
        ASSERT_EQ(cli({"demo", "--db", databaseArgument(), "--invoice"}).code, 0);
    }
    static velaris::test::CliRun cli(const QStringList& args) { return velaris::test::runCli(args); }
    // The number of the demo template named `name`.
    QString templateNo(const QString& name)
    {
        // Looked up by name, so the tests don't depend on the numbers the demo load hands out. A
        // name that isn't there gives an empty string.
        return engine().scalar("SELECT DocNo FROM Docs WHERE Name=:Name", {{"Name", name}}).toString();
    }
    // Type, department and invoice are all fixed at 1. The list is returned by value, so a caller
    // can append options such as --pages to it.
    QStringList invoiceDocument(const QString& name, const QString& out)
    {
        return {"document", "--db",       databaseArgument(), "--type", "1", "--department", "1", "--invoice",
                "1",        "--template", templateNo(name),   "--out",  out};
    }
    QTemporaryDir dir;
};

} // namespace

VELARIS_DB_TEST_P(DocumentCliTest, DemoOfferAndInvoiceOfTheDemoInvoice)
{
    const QString offer = dir.filePath("offer.pdf");
    const velaris::test::CliRun r = cli(invoiceDocument("Коммерческое предложение", offer));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const int pages = velaris::test::pdfPageCount(offer);
    EXPECT_GE(pages, 2);
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that wraps
    // in the PDF still matches.
    const QString text = velaris::test::pdfText(offer).simplified();
    for (const char* part : {"Коммерческое предложение № 1/1", "Уважаемый(ая) Петров Павел Сергеевич!", "Изделие № 6",
                             "Стоимость:", "Доллар", "Менеджер: Смирнова Анна Викторовна", "Стр. 1 Счет №1/1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    // Matches two percent signs with no space between them. Macros are written with underscores
    // for spaces, so they match whole, while a plain "20%" followed by a space does not.
    EXPECT_FALSE(text.contains(QRegularExpression("%[^\\s%]+%"))) << "a macro was left in the offer";

    const QString invoice = dir.filePath("invoice.pdf");
    ASSERT_EQ(cli(invoiceDocument("Счет", invoice)).code, 0);
    const QString invoiceText = velaris::test::pdfText(invoice).simplified();
    for (const char* part : {"СЧЕТ № 1/1", "Плательщик:", "Поставщик:", "В том числе НДС (20%)", "Руководитель"})
        EXPECT_TRUE(invoiceText.contains(QString::fromUtf8(part))) << part;

    // Pages 2 to 3 of the offer, as PDF and as a report file.
    QStringList range = invoiceDocument("Коммерческое предложение", dir.filePath("part.pdf")) << "--pages"
                                                                                              << "2-3";
    ASSERT_EQ(cli(range).code, 0);
    // The range is cut at the last page: a two-page offer gives min(2, 3) - 1 = 1 page, a longer
    // one gives 2.
    EXPECT_EQ(velaris::test::pdfPageCount(dir.filePath("part.pdf")), std::min(pages, 3) - 1);
    range = invoiceDocument("Коммерческое предложение", dir.filePath("part.xrt")) << "--pages"
                                                                                  << "2-2";
    ASSERT_EQ(cli(range).code, 0);
    // Here the extension of the output file picks the format, and the file must load back as a
    // report of exactly the one page asked for.
    EXPECT_EQ(velaris::documents::loadReport(dir.filePath("part.xrt")).count(), 1);
}

VELARIS_DB_TEST_P(DocumentCliTest, RefusesWhatItCannotPrint)
{
    const QString out = dir.filePath("x.pdf");
    // This range lies wholly beyond the short invoice, so there is nothing to cut it down to and
    // the run must fail. Only a nonzero code is required.
    EXPECT_NE(cli(invoiceDocument("Счет", out) << "--pages"
                                               << "5-9")
                  .code,
              0);
    // An extension it can't write and a document type it doesn't know end with code 2; the
    // well-formed requests below that can't be fulfilled end with 1 and a message on the error
    // stream.
    EXPECT_EQ(cli(invoiceDocument("Счет", dir.filePath("x.txt"))).code, 2);
    EXPECT_EQ(cli({"document", "--db", databaseArgument(), "--type", "7", "--department", "1", "--template", "1",
                   "--out", out})
                  .code,
              2);
    const velaris::test::CliRun missing = cli({"document", "--db", databaseArgument(), "--type", "1", "--department",
                                               "1", "--invoice", "1", "--template", "999", "--out", out});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("Документ не найден"));
    const velaris::test::CliRun noPeriod = cli({"document", "--db", databaseArgument(), "--type", "4", "--department",
                                                "1", "--template", templateNo("Отчет о работе отдела"), "--out", out});
    EXPECT_EQ(noPeriod.code, 1);
    EXPECT_TRUE(noPeriod.err.contains("Интервал для статистики не задан!"));
    // The four runs given this path must leave no file behind, not even an empty one. The .txt run
    // had a path of its own and isn't covered by this check.
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Parameterized tests run only for an instantiated suite, so without this line the tests above
// would not execute.
INSTANTIATE_DB_SUITE(DocumentCliTest);
