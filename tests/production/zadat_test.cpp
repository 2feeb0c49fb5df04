// The ZADAT task file: the field rules, the lines of picked products, the production
// marks of the task window, and a file that cannot be written marking nothing.
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "production/machine_task.h"
#include "production/zadat_format.h"
#include "production_rows.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::production;
using namespace velaris::production::test;

namespace {

TEST(ZadatFormat, FieldsFollowTheirRules)
{
    EXPECT_EQ(productField({12345, 1, 2}), "P12345/1/,");
    EXPECT_EQ(productField({7, 1, 1}), "P7/1/1,");
    EXPECT_EQ(productField({1234, 1, 2}), "P1234/1/2,"); // 10 characters with the comma stay whole
    EXPECT_EQ(articleField("ABCDEFGHIJ"), "NABCDEFGH,");
    EXPECT_EQ(articleField("KV70-R   "), "NKV70-R,"); // blanks go before the cut, not into the field
    EXPECT_EQ(articleField("12345678  X"), "N12345678,");
    EXPECT_EQ(numberField(1480.0, 6, 1), "1480.0");
    EXPECT_EQ(numberField(7, 4, 0), "   7");
    EXPECT_EQ(numberField(123456, 3, 0), "123456");
}

TEST(ZadatFormat, AngleCodes)
{
    struct Case {
        double a1, a2;
        std::optional<int> g;
    };
    const Case cases[] = {{90, 90, 0},
                          {45, 90, 1},
                          {90, 45, 2},
                          {45, 45, 3},
                          {135, 90, 4},
                          {90, 135, 5},
                          {135, 135, 6},
                          {44.6, 45.4, 3},
                          {30, 90, std::nullopt},
                          {45, 135, std::nullopt},
                          {45.5, 45, std::nullopt}}; // 45.5 rounds half to even: 46
    for (const Case& c : cases)
        EXPECT_EQ(angleCode(c.a1, c.a2), c.g) << c.a1 << "/" << c.a2;
}

TEST(ZadatFormat, WholeLineWithMetreLength)
{
    // OrdSpec.Len is metres: 1.48 m is the piece of 1480 mm.
    const ZadatPiece piece{{7, 1, 1}, "KV70-I", 1.48, 3, true};
    EXPECT_EQ(zadatLine(piece, 12), "Orv,P7/1/1,Q 12,R01,F  12,D2,G3,L1480.0,V 1,E  13,I   13,NKV70-I,\r\n");
}

class ZadatTaskTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        addArticle(engine(), "KV70-R");
        addArticle(engine(), "KV70-I", 3);
        addArticle(engine(), "GS-F", 2, 6000, 0, 0); // a seal: not for the saw
    }
    QString fileText(const QString& name)
    {
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    }
    QTemporaryDir dir;
};

VELARIS_DB_TEST_P(ZadatTaskTest, TwoCopiesOfThreeMitredPiecesAndASkippedGroup)
{
    const TProductKey p{12345, 1, 2};
    addProduct(engine(), p, 2, made::Picked);
    addPiece(engine(), p, 1, "KV70-R", 1.48, 45, 45, 2);
    addPiece(engine(), p, 3, "KV70-R", 1.48, 45, 45, 1);
    addPiece(engine(), p, 5, "KV70-R", 0.9, 30, 90); // no code: no line, no number
    addPiece(engine(), p, 0, "GS-F", 5.2, 0, 0);

    const auto pieces = readZadatPieces(engine(), {p});
    const QString name = dir.filePath("Zadat.txt");
    EXPECT_EQ(writeMachineTask(engine(), {p}, name, pieces), 6);
    const QStringList lines = fileText(name).split("\r\n");
    ASSERT_EQ(lines.size(), 7); // 6 lines and the empty text after the last CR LF
    EXPECT_TRUE(lines[6].isEmpty());
    // The 30° group sorts first (0.9 m) and is skipped without using a number.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(lines[n], QString("Orv,P12345/1/,Q%1,R01,F%2,D1,G3,L1480.0,V 1,E%3,I%4,NKV70-R,")
                                .arg(n, 3)
                                .arg(n, 4)
                                .arg(n + 1, 4)
                                .arg(n + 1, 5));
    EXPECT_EQ(madeOf(engine(), p), made::Sent);
}

VELARIS_DB_TEST_P(ZadatTaskTest, ImpostsAreD2AndArticlesInTheirOrder)
{
    const TProductKey p{7, 1, 1};
    addProduct(engine(), p, 1, made::Picked);
    addPiece(engine(), p, 1, "KV70-R", 1.2, 45, 45);
    addPiece(engine(), p, 2, "KV70-I", 0.5, 90, 90);
    const auto pieces = readZadatPieces(engine(), {p});
    const QString name = dir.filePath("Zadat.txt");
    writeMachineTask(engine(), {p}, name, pieces);
    EXPECT_EQ(fileText(name), "Orv,P7/1/1,Q  0,R01,F   0,D2,G0,L 500.0,V 1,E   1,I    1,NKV70-I,\r\n"
                              "Orv,P7/1/1,Q  1,R01,F   1,D1,G3,L1200.0,V 1,E   2,I    2,NKV70-R,\r\n");
}

VELARIS_DB_TEST_P(ZadatTaskTest, MarksOnlyWhatThisTaskPickedAndRestoresTheOldMark)
{
    const TProductKey ready{1, 1, 1}, released{1, 1, 2}, elsewhere{2, 1, 1}, scheme{0, 1, 1};
    addProduct(engine(), ready, 1, made::Ready);
    addProduct(engine(), released, 1, 1);
    addProduct(engine(), elsewhere, 1, made::Picked); // picked on another workstation
    addProduct(engine(), scheme, 1, 0);
    for (const TProductKey& k : {ready, released, elsewhere})
        addPiece(engine(), k, 1, "KV70-R", 1.0, 90, 90);

    TaskPicking picking(engine());
    ASSERT_EQ(picking.available(false).size(), 1u);
    ASSERT_EQ(picking.available(true).size(), 2u); // the standard scheme and the picked one are not offered
    picking.pick({ready, released});
    EXPECT_EQ(picking.picked().size(), 3u);
    EXPECT_TRUE(picking.available(true).empty());
    picking.release({released});
    EXPECT_EQ(madeOf(engine(), released), 1); // back to its own mark, not 3

    const auto pieces = readZadatPieces(engine(), {ready});
    writeMachineTask(engine(), {ready}, dir.filePath("Zadat.txt"), pieces);
    EXPECT_EQ(pieces.size(), 1u); // not the other workstation's product
    EXPECT_EQ(madeOf(engine(), ready), made::Sent);
    EXPECT_EQ(madeOf(engine(), elsewhere), made::Picked);
    // The sent product is in neither list.
    const auto left = picking.available(false);
    const auto right = picking.picked();
    for (const auto& list : {left, right})
        for (const TProductKey& k : list)
            EXPECT_FALSE(k.InvNo == ready.InvNo && k.OrdNo == ready.OrdNo);
    // A product never picked by this window goes back to 3.
    picking.release({elsewhere});
    EXPECT_EQ(madeOf(engine(), elsewhere), made::Ready);
}

VELARIS_DB_TEST_P(ZadatTaskTest, AFileThatCannotBeWrittenMarksNothing)
{
    const TProductKey p{1, 1, 1};
    addProduct(engine(), p, 1, made::Picked);
    addPiece(engine(), p, 1, "KV70-R", 1.0, 90, 90);
    const auto pieces = readZadatPieces(engine(), {p});

    const QString noDir = dir.filePath("missing/Zadat.txt");
    try {
        writeMachineTask(engine(), {p}, noDir, pieces);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Не могу открыть файл " + noDir + " для записи!");
    }
    // A directory in the file's place: the temporary file is written but cannot replace it.
    const QString blocked = dir.filePath("Zadat.txt");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inner"));
    EXPECT_THROW(writeMachineTask(engine(), {p}, blocked, pieces), UserError);
    EXPECT_EQ(madeOf(engine(), p), made::Picked);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0); // no half task left beside it
}

VELARIS_DB_TEST_P(ZadatTaskTest, AnArticleOutsideTheFileEncodingIsRefusedByName)
{
    const TProductKey p{1, 1, 1};
    addArticle(engine(), "Ω-1"); // Ω is not in Windows-1251 (Ж is)
    addArticle(engine(), "Ж-1");
    addProduct(engine(), p, 1, made::Picked);
    addPiece(engine(), p, 1, "Ж-1", 1.0, 90, 90);
    addPiece(engine(), p, 2, "Ω-1", 1.0, 90, 90);
    const QString name = dir.filePath("Zadat.txt");
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old task\r\n");
    }
    try {
        writeMachineTask(engine(), {p}, name, readZadatPieces(engine(), {p}));
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_TRUE(e.text().contains("«Ω-1»")) << e.text().toStdString();
    }
    EXPECT_EQ(fileText(name), "old task\r\n");
    EXPECT_EQ(madeOf(engine(), p), made::Picked);

    engine().exec("DELETE FROM OrdSpec WHERE Artikl=:A", {{"A", QString("Ω-1")}});
    writeMachineTask(engine(), {p}, name, readZadatPieces(engine(), {p}));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith(QByteArray("N\xC6-1,\r\n"))); // Ж in Windows-1251
}

INSTANTIATE_DB_SUITE(ZadatTaskTest);

} // namespace
