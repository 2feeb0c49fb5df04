// Deletion of products and invoices, and the change logs of the exchange.
#include "db/deletes.h"

#include <QString>
#include <QtGlobal>

#include "db/engine.h"

namespace velaris::db {

namespace {

// The construction and specification of a product, in the order they are deleted.
const char* const ProductTables[] = {"OrdGl", "OrdSpec", "OrdCons", "Ords", "OrdCnstr"};

// The condition is pasted into the text and applied unchanged to five tables, so it may name only
// columns they all have; the values themselves stay bound parameters. Runs inside the caller's
// transaction, which keeps the five deletes together.
void deleteProductRows(Engine& engine, const QString& where, const QVariantMap& params)
{
    for (const char* table : ProductTables)
        engine.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(table), where), params);
}

} // namespace

bool deleteProduct(Engine& engine, int invoice, int department, int product)
{
    const QVariantMap params{
        {QStringLiteral("InvNo"), invoice}, {QStringLiteral("DepNo"), department}, {QStringLiteral("OrdNo"), product}};
    Transaction transaction(engine);
    // The row count decides the rest: with no InvSpec row the other tables are not touched and the
    // result is false. InvSpec calls its key columns InvNum and Department, the product tables
    // InvNo and DepNo, while the parameter names serve both.
    const bool existed = engine.exec(QStringLiteral("DELETE FROM InvSpec WHERE InvNum=:InvNo AND "
                                                    "Department=:DepNo AND OrdNo=:OrdNo"),
                                     params) > 0;
    if (existed)
        deleteProductRows(engine, QStringLiteral("InvNo=:InvNo AND DepNo=:DepNo AND OrdNo=:OrdNo"), params);
    transaction.commit();
    return existed;
}

bool deleteInvoice(Engine& engine, int invoice, int department, bool withProducts)
{
    const QVariantMap params{{QStringLiteral("InvNo"), invoice}, {QStringLiteral("DepNo"), department}};
    Transaction transaction(engine);
    const bool existed =
        engine.exec(QStringLiteral("DELETE FROM Invoices WHERE InvNum=:InvNo AND Department=:DepNo"), params) > 0;
    if (existed) {
        // Without `withProducts` the InvSpec delete is not even run, so the product rows stay. The
        // condition passed on leaves out OrdNo and so takes the rows of all the invoice's products
        // at once.
        if (withProducts &&
            engine.exec(QStringLiteral("DELETE FROM InvSpec WHERE InvNum=:InvNo AND Department=:DepNo"), params) > 0)
            deleteProductRows(engine, QStringLiteral("InvNo=:InvNo AND DepNo=:DepNo"), params);
        engine.exec(QStringLiteral("DELETE FROM DopWork WHERE InvNo=:InvNo AND DepNo=:DepNo"), params);
        engine.exec(QStringLiteral("DELETE FROM InvParam WHERE Typ=1 AND InvNo=:InvNo AND DepNo=:DepNo"), params);
        engine.exec(QStringLiteral("DELETE FROM InvDocs WHERE Typ=1 AND InvNo=:InvNo AND DepNo=:DepNo"), params);
        engine.exec(QStringLiteral("DELETE FROM Paymnt WHERE InvNo=:InvNo AND DepNo=:DepNo"), params);
    }
    transaction.commit();
    return existed;
}

void logDeletion(Engine& engine, int kind, int invoice, int product, int department)
{
    try {
        // On the server an error would abort the caller's open transaction; tolerantExec confines
        // it to a savepoint, so a deletion under way can still commit.
        engine.tolerantExec(QStringLiteral("INSERT INTO DelDocs (Typ, InvNo, DepNo, OrdNo) "
                                           "VALUES (:Typ, :InvNo, :DepNo, :OrdNo) ON CONFLICT DO NOTHING"),
                            {{QStringLiteral("Typ"), kind},
                             {QStringLiteral("InvNo"), invoice},
                             {QStringLiteral("DepNo"), department},
                             {QStringLiteral("OrdNo"), product}});
    } catch (const DbError& e) {
        qWarning("DelDocs: cannot log a deletion: %s", qUtf8Printable(e.text()));
    }
}

void markTableChanged(Engine& engine, int tableNo)
{
    try {
        // The mark is the absence of a row: InvNo holds the table number in rows of Typ 9.
        // Deleting nothing is fine, the table then counts as changed already.
        engine.tolerantExec(QStringLiteral("DELETE FROM ChnInf WHERE Typ=9 AND InvNo=:InvNo"),
                            {{QStringLiteral("InvNo"), tableNo}});
    } catch (const DbError& e) {
        qWarning("ChnInf: cannot mark table %d as changed: %s", tableNo, qUtf8Printable(e.text()));
    }
}

int completeClientNumbering(Engine& engine)
{
    Transaction transaction(engine);
    // Two workstations numbering at once would hand out the same numbers.
    if (engine.driver() == Driver::Server)
        engine.exec(QStringLiteral("LOCK TABLE Clientch IN EXCLUSIVE MODE"));
    // Numbers continue from the highest one given. With a maximum of 40 and three clients missing,
    // they get 41, 42 and 43 in order of department, then client number; an empty Clientch starts
    // at 1.
    const int added = engine.exec(QStringLiteral(
        "INSERT INTO Clientch (ClNum, ClDep, ClNumMain) "
        "SELECT ClNum, ClDep, (SELECT COALESCE(MAX(ClNumMain), 0) FROM Clientch) "
        "+ ROW_NUMBER() OVER (ORDER BY ClDep, ClNum) "
        "FROM Clients c WHERE NOT EXISTS (SELECT 1 FROM Clientch h WHERE h.ClNum=c.ClNum AND h.ClDep=c.ClDep)"));
    transaction.commit();
    return added;
}

} // namespace velaris::db
