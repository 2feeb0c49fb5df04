/*
 * Works on the InvSpec rows with InvNum 0: a scheme is one such row, found by Department and
 * OrdNo, and the same pair keys its price table in TypSch.
 */
#include "schemes/standard_schemes.h"

#include "db/deletes.h"
#include "db/engine.h"

namespace velaris::schemes {

std::vector<StandardScheme> ListSchemes(db::Engine& engine)
{
    std::vector<StandardScheme> list;
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT Department, OrdNo, Note FROM InvSpec WHERE InvNum=0 ORDER BY Department, OrdNo"));
    while (q.next())
        list.push_back({q.value(0).toInt(), q.value(1).toInt(), db::Engine::readString(q.value(2))});
    return list;
}

int SchemeSystem(db::Engine& engine, int department, int ordNo)
{
    return engine
        .scalar(QStringLiteral("SELECT SysNo FROM InvSpec WHERE (InvNum=0)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                {{QStringLiteral("DepNo"), department}, {QStringLiteral("OrdNo"), ordNo}})
        .toInt();
}

QByteArray SchemePicture(db::Engine& engine, int department, int ordNo)
{
    // The bytes are handed over as stored; decoding the picture is left to the caller.
    return engine
        .scalar(QStringLiteral("SELECT Scheme FROM InvSpec WHERE (InvNum=0)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                {{QStringLiteral("DepNo"), department}, {QStringLiteral("OrdNo"), ordNo}})
        .toByteArray();
}

void DeleteScheme(db::Engine& engine, int department, int ordNo)
{
    // The product, its price table and the log entry are committed together, so a failure midway
    // does not leave a logged deletion of a scheme that is still there.
    db::Transaction tx(engine);
    db::deleteProduct(engine, 0, department, ordNo);
    // A later scheme of the same number must not inherit the old table.
    engine.exec(QStringLiteral("DELETE FROM TypSch WHERE (DepNo=:DepNo)AND(OrdNo=:OrdNo)"),
                {{QStringLiteral("DepNo"), department}, {QStringLiteral("OrdNo"), ordNo}});
    db::logDeletion(engine, db::deleted_kind::Product, 0, ordNo, department);
    tx.commit();
}

} // namespace velaris::schemes
