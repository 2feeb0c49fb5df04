// Cascaded deletes of products and invoices, the deletion log, the table-changed mark
// and the client numbering, on both drivers.
#include "db/deletes.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include "db/engine.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Every table holding rows of a product or an invoice, with its invoice and department columns.
struct Dependent {
    const char* table;
    const char* invoice;
    const char* department;
    bool perProduct;
};
const Dependent Dependents[] = {
    {"InvSpec", "InvNum", "Department", true}, {"OrdGl", "InvNo", "DepNo", true},
    {"OrdSpec", "InvNo", "DepNo", true},       {"OrdCons", "InvNo", "DepNo", true},
    {"Ords", "InvNo", "DepNo", true},          {"OrdCnstr", "InvNo", "DepNo", true},
    {"DopWork", "InvNo", "DepNo", false},      {"InvParam", "InvNo", "DepNo", false},
    {"InvDocs", "InvNo", "DepNo", false},      {"Paymnt", "InvNo", "DepNo", false},
};

class DeletesTest : public test::DbTest {
protected:
    void addProduct(int invoice, int department, int product)
    {
        const QVariantMap p{
            {QStringLiteral("i"), invoice}, {QStringLiteral("d"), department}, {QStringLiteral("o"), product}};
        engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo) VALUES (:i, :d, :o)"), p);
        engine().exec(
            QStringLiteral("INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo) VALUES (:i, :d, :o, 1, 1)"), p);
        engine().exec(
            QStringLiteral("INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo) VALUES (:i, :d, :o, 1, 2)"), p);
        engine().exec(
            QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, "
                           "Radius, GlassNo, Alp1, Alp2, Dop) VALUES (:i, :d, :o, 1, 0, 'A', 1, 0, 0, 0, 0, 0, 0, 0)"),
            p);
        engine().exec(QStringLiteral("INSERT INTO OrdCons (InvNo, DepNo, OrdNo, Elem1, Elem2, Code, X1, Y1) "
                                     "VALUES (:i, :d, :o, 1, 2, 17, 0, 0)"),
                      p);
        engine().exec(QStringLiteral("INSERT INTO Ords (InvNo, DepNo, OrdNo, ElNo) VALUES (:i, :d, :o, 1)"), p);
        engine().exec(QStringLiteral("INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo) VALUES (:i, :d, :o, 1)"), p);
    }
    void addInvoice(int invoice, int department, int products)
    {
        const QVariantMap p{{QStringLiteral("i"), invoice}, {QStringLiteral("d"), department}};
        engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department) VALUES (:i, :d)"), p);
        for (int o = 1; o <= products; ++o)
            addProduct(invoice, department, o);
        engine().exec(QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork) VALUES (:i, :d, 'Монтаж')"), p);
        engine().exec(QStringLiteral("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo) VALUES (1, :i, :d, 1)"), p);
        engine().exec(
            QStringLiteral("INSERT INTO InvParam (Typ, InvNo, DepNo, DNo, ParItm) VALUES (1, :i, :d, 1, 'P')"), p);
        engine().exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate) VALUES (:i, :d, :t)"),
                      {{QStringLiteral("i"), invoice},
                       {QStringLiteral("d"), department},
                       {QStringLiteral("t"), QDateTime::currentDateTime()}});
    }
    int rows(const Dependent& t, int invoice, int department, int product = -1)
    {
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:i AND %3=:d")
                          .arg(QLatin1String(t.table), QLatin1String(t.invoice), QLatin1String(t.department));
        QVariantMap p{{QStringLiteral("i"), invoice}, {QStringLiteral("d"), department}};
        if (product >= 0) {
            sql += QStringLiteral(" AND OrdNo=:o");
            p.insert(QStringLiteral("o"), product);
        }
        return engine().scalar(sql, p).toInt();
    }
    int invoices(int invoice, int department)
    {
        return engine()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:i AND Department=:d"),
                    {{QStringLiteral("i"), invoice}, {QStringLiteral("d"), department}})
            .toInt();
    }
};

VELARIS_DB_TEST_P(DeletesTest, ProductGoesWithItsConstructionOnly)
{
    createSchema();
    addInvoice(5, 1, 2);
    addInvoice(5, 2, 1); // same number, other department
    EXPECT_TRUE(deleteProduct(engine(), 5, 1, 2));
    for (const Dependent& t : Dependents) {
        if (!t.perProduct)
            continue;
        EXPECT_EQ(rows(t, 5, 1, 2), 0) << t.table;
        EXPECT_GT(rows(t, 5, 1, 1), 0) << t.table;
        EXPECT_GT(rows(t, 5, 2, 1), 0) << t.table;
    }
    EXPECT_EQ(invoices(5, 1), 1);
}

VELARIS_DB_TEST_P(DeletesTest, ProductWithoutInvSpecRowDeletesNothing)
{
    createSchema();
    addInvoice(5, 1, 1);
    engine().exec(QStringLiteral("DELETE FROM InvSpec"));
    EXPECT_FALSE(deleteProduct(engine(), 5, 1, 1));
    EXPECT_EQ(rows(Dependents[1], 5, 1, 1), 2); // OrdGl stays
}

VELARIS_DB_TEST_P(DeletesTest, InvoiceWithProductsLeavesNoDependentRow)
{
    createSchema();
    addInvoice(7, 1, 3);
    addInvoice(8, 1, 1);
    EXPECT_TRUE(deleteInvoice(engine(), 7, 1, true));
    EXPECT_EQ(invoices(7, 1), 0);
    for (const Dependent& t : Dependents) {
        EXPECT_EQ(rows(t, 7, 1), 0) << t.table;
        EXPECT_GT(rows(t, 8, 1), 0) << t.table;
    }
}

VELARIS_DB_TEST_P(DeletesTest, InvoiceWithoutProductsKeepsThem)
{
    createSchema();
    addInvoice(7, 1, 2);
    EXPECT_TRUE(deleteInvoice(engine(), 7, 1, false));
    for (const Dependent& t : Dependents)
        EXPECT_EQ(rows(t, 7, 1) > 0, t.perProduct) << t.table;
}

VELARIS_DB_TEST_P(DeletesTest, MissingInvoiceDeletesNothingElse)
{
    createSchema();
    addInvoice(7, 1, 1);
    engine().exec(QStringLiteral("DELETE FROM Invoices"));
    EXPECT_FALSE(deleteInvoice(engine(), 7, 1, true));
    for (const Dependent& t : Dependents)
        EXPECT_GT(rows(t, 7, 1), 0) << t.table;
}

VELARIS_DB_TEST_P(DeletesTest, FailedDependentDeleteUndoesTheWholeDelete)
{
    createSchema();
    addInvoice(7, 1, 1);
    engine().dropTable(QStringLiteral("Paymnt"));
    EXPECT_THROW(deleteInvoice(engine(), 7, 1, true), DbError);
    EXPECT_FALSE(engine().inTransaction());
    EXPECT_EQ(invoices(7, 1), 1);
    for (const Dependent& t : Dependents)
        if (QLatin1String(t.table) != QLatin1String("Paymnt")) {
            EXPECT_GT(rows(t, 7, 1), 0) << t.table;
        }
}

VELARIS_DB_TEST_P(DeletesTest, DeletionIsLoggedOnce)
{
    createSchema();
    logDeletion(engine(), deleted_kind::Invoice, 7, -1, 1);
    logDeletion(engine(), deleted_kind::Invoice, 7, -1, 1);
    logDeletion(engine(), deleted_kind::Product, 7, 2, 1);
    logDeletion(engine(), deleted_kind::StockNote, 30, 0, 1);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM DelDocs")).toInt(), 3);
    EXPECT_EQ(engine()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM DelDocs WHERE Typ=1 AND InvNo=7 AND OrdNo=-1 "
                                         "AND DepNo=1"))
                  .toInt(),
              1);
    // A failure (here: no table) is ignored.
    engine().dropTable(QStringLiteral("DelDocs"));
    EXPECT_NO_THROW(logDeletion(engine(), deleted_kind::Product, 1, 1, 1));
}

VELARIS_DB_TEST_P(DeletesTest, ChangedTableLosesItsSentMarks)
{
    createSchema();
    for (auto [dep, typ, no] : {std::tuple{2, 9, 27}, std::tuple{3, 9, 27}, std::tuple{2, 9, 26}, std::tuple{2, 1, 27}})
        engine().exec(QStringLiteral("INSERT INTO ChnInf (ToDep, Typ, InvNo, DepNo, OrdNo) VALUES (:t, :y, :n, 1, 0)"),
                      {{QStringLiteral("t"), dep}, {QStringLiteral("y"), typ}, {QStringLiteral("n"), no}});
    markTableChanged(engine(), 27);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=27")).toInt(), 0);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM ChnInf")).toInt(), 2);
}

VELARIS_DB_TEST_P(DeletesTest, ClientNumberingContinuesFromTheLargest)
{
    createSchema();
    EXPECT_EQ(completeClientNumbering(engine()), 0);
    for (auto [num, dep] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 2}})
        engine().exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep) VALUES (:n, :d)"),
                      {{QStringLiteral("n"), num}, {QStringLiteral("d"), dep}});
    EXPECT_EQ(completeClientNumbering(engine()), 3);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT ClNumMain FROM Clientch WHERE ClNum=1 AND ClDep=2")).toInt(), 3);

    engine().exec(QStringLiteral("UPDATE Clientch SET ClNumMain=10 WHERE ClNum=2 AND ClDep=1"));
    engine().exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep) VALUES (5, 3)"));
    EXPECT_EQ(completeClientNumbering(engine()), 1);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT ClNumMain FROM Clientch WHERE ClNum=5 AND ClDep=3")).toInt(), 11);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM Clientch")).toInt(), 4);
}

} // namespace

INSTANTIATE_DB_SUITE(DeletesTest);
