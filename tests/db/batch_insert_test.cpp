// Multi-row writes on both drivers: what is read back is what was added, a chunk is
// one statement, and a failing chunk leaves the transaction to undo everything.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "db/batch_insert.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

using BatchInsertTest = test::DbTest;

QVariantMap specRow(int ordNo, int elemNo, const QVariant& artikl, const QVariant& qty)
{
    return {{"InvNo", 7},       {"DepNo", 1},   {"OrdNo", ordNo}, {"ElemNo", elemNo}, {"ConsNo", 0},
            {"Artikl", artikl}, {"Qty", qty},   {"Len", 1.0 / 3}, {"Width", 0.0},     {"Radius", 0.0},
            {"GlassNo", 0},     {"Alp1", 45.0}, {"Alp2", -0.0},   {"Dop", 0},         {"Price", QVariant()}};
}

VELARIS_DB_TEST_P(BatchInsertTest, ValuesComeBackAsTheyWereAdded)
{
    createSchema();
    const QByteArray picture("\x00\x01\\x\t\n\xff", 8);
    const QDateTime when(QDate(2026, 12, 21), QTime(20, 5, 7, 123));
    db::Transaction tx(engine());
    db::BatchInsert spec(engine(), "OrdSpec");
    // Quotes, a tab, a newline, a backslash and Cyrillic; the last one is longer than its 20 characters.
    const QStringList texts{"O'Brien \"x\"", "a\tb\nc\\d", "Профиль 70", "12345678901234567890XYZ"};
    for (int i = 0; i < texts.size(); ++i)
        spec.add(specRow(1, i + 1, texts[i], i == 1 ? 1e-300 : 2.5 * i));
    EXPECT_EQ(spec.finish(), texts.size());
    db::BatchInsert products(engine(), "InvSpec", {"InvNum", "Department", "OrdNo", "Qty", "Scheme", "DateUpd"});
    products.add(QVariantList{7, 1, 1, 2, picture, when});
    products.add(QVariantList{7, 1, 2, 3, QVariant(), QVariant()});
    EXPECT_EQ(products.finish(), 2);
    tx.commit();

    QSqlQuery q = engine().query("SELECT ElemNo, Artikl, Qty, Len, Alp1, Price FROM OrdSpec ORDER BY ElemNo");
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), i + 1);
        EXPECT_EQ(db::Engine::readString(q.value(1)), texts[i].left(20));
        EXPECT_EQ(q.value(2).toDouble(), i == 1 ? 1e-300 : 2.5 * i);
        EXPECT_EQ(q.value(3).toDouble(), 1.0 / 3); // every digit of a double survives
        EXPECT_EQ(q.value(4).toDouble(), 45.0);
        EXPECT_TRUE(q.value(5).isNull());
    }
    EXPECT_FALSE(q.next());
    const auto rows = engine().records("SELECT OrdNo, Scheme, DateUpd FROM InvSpec WHERE InvNum=7 ORDER BY OrdNo");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(1).toByteArray(), picture);
    EXPECT_EQ(rows[0].value(2).toDateTime(), when);
    EXPECT_TRUE(rows[1].value(1).isNull());
    EXPECT_TRUE(rows[1].value(2).isNull());
}

VELARIS_DB_TEST_P(BatchInsertTest, AChunkIsOneStatementAndAFailingOneWritesNothing)
{
    createSchema();
    {
        db::Transaction tx(engine());
        db::BatchInsert spec(engine(), "OrdSpec");
        const qint64 before = engine().roundTrips();
        const int rows = 2 * spec.chunkRows() + 5;
        for (int i = 0; i < rows; ++i)
            spec.add(specRow(1 + i / 30000, 1 + i % 30000, "A", 1.0));
        EXPECT_EQ(spec.finish(), rows);
        EXPECT_EQ(engine().roundTrips() - before, 3);
        tx.commit();
        EXPECT_EQ(engine().rowCount("OrdSpec"), rows);
    }
    {
        // The second chunk repeats a key of the table: the error is the engine's key
        // violation, and the caller's rollback also takes back the first chunk.
        db::Transaction tx(engine());
        db::BatchInsert spec(engine(), "OrdSpec");
        for (int i = 0; i < spec.chunkRows(); ++i)
            spec.add(specRow(9, i + 1, "B", 1.0));
        try {
            spec.add(specRow(1, 1, "A", 1.0));
            spec.finish();
            FAIL() << "a repeated key was written";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isKeyViolation()) << e.text().toStdString();
        }
    }
    EXPECT_EQ(engine().scalar("SELECT count(*) FROM OrdSpec WHERE OrdNo = 9").toInt(), 0);
    // The connection goes on working after the failed statement.
    EXPECT_GT(engine().rowCount("OrdSpec"), 0);
}

VELARIS_DB_TEST_P(BatchInsertTest, RefusesAColumnOutsideTheTable)
{
    createSchema();
    db::BatchInsert spec(engine(), "OrdSpec");
    EXPECT_THROW(spec.add(QVariantMap{{"InvNo", 1}, {"Nonsense", 2}}), db::DbError);
    EXPECT_THROW(db::BatchInsert(engine(), "NoSuchTable"), db::DbError);
    EXPECT_THROW(db::BatchInsert(engine(), "OrdSpec", {"InvNo"}).add(QVariantList{1, 2}), db::DbError);
}

} // namespace

INSTANTIATE_DB_SUITE(BatchInsertTest);
