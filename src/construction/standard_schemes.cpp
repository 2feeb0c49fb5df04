/*
 * Both functions read the InvSpec rows with InvNum 0 through the caller's engine: one lists them
 * by department and number, the other uses that same pair as the key to fetch a row's SysNo.
 */
#include "construction/standard_schemes.h"

#include <QSqlQuery>
#include <QVariant>

#include "db/engine.h"

namespace velaris {

std::vector<TStandardScheme> ReadStandardSchemes(db::Engine& engine)
{
    std::vector<TStandardScheme> out;
    QSqlQuery q = engine.query(QStringLiteral(
        "SELECT Department, OrdNo, Note, Scheme FROM InvSpec WHERE (InvNum=0) ORDER BY Department, OrdNo"));
    // Columns are read by position, so the SELECT list and these reads must change together.
    while (q.next())
        out.push_back(
            {q.value(0).toInt(), q.value(1).toInt(), db::Engine::readString(q.value(2)), q.value(3).toByteArray()});
    return out;
}

int StandardSchemeSystem(db::Engine& engine, int department, int ordNo)
{
    return engine
        .scalar(QStringLiteral("SELECT SysNo FROM InvSpec WHERE (InvNum=0)AND(Department=:DepNo)AND(OrdNo=:OrdNo)"),
                {{QStringLiteral("DepNo"), department}, {QStringLiteral("OrdNo"), ordNo}})
        .toInt();
}

} // namespace velaris
