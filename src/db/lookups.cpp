// Catalogue look-ups over the profile systems.
#include "db/lookups.h"

#include <set>

#include "db/engine.h"

namespace velaris::db {

// Queries SysProf, where rows with Prof=1 are the articles of a system and rows with Prof=0 are
// the groups and systems, each giving its parent in SysNo. defaultArticle() takes the first match
// by No1, while systemPath() climbs from a system to the root and topGroupName() picks from that
// path.
std::optional<QString> defaultArticle(Engine& engine, int sysNo, int elementType)
{
    const QVariant artikl =
        engine.scalar(QStringLiteral("SELECT s.Artikl FROM SysProf s JOIN TypeProf t ON t.Artikl=s.Artikl "
                                     "WHERE s.SysNo=:SysNo AND s.Prof=1 AND s.Dflt=1 AND s.FurnNo=0 "
                                     "AND t.ElementType=:ElementType ORDER BY s.No1"),
                      {{QStringLiteral("SysNo"), sysNo}, {QStringLiteral("ElementType"), elementType}});
    if (!artikl.isValid())
        return std::nullopt;
    return artikl.toString().trimmed();
}

QStringList systemPath(Engine& engine, int sysNo)
{
    QStringList names;
    std::set<int> visited;
    // A group that is its own ancestor would otherwise be walked forever.
    while (sysNo != 0 && visited.insert(sysNo).second) {
        QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl, SysNo FROM SysProf WHERE Prof=0 AND No1=:No1"),
                                   {{QStringLiteral("No1"), sysNo}});
        // A missing parent row ends the walk but keeps the names found so far.
        if (!q.next())
            break;
        names.prepend(q.value(0).toString().trimmed());
        sysNo = q.value(1).toInt();
    }
    names.prepend(QStringLiteral("Система"));
    return names;
}

QString topGroupName(Engine& engine, int sysNo)
{
    const QStringList path = systemPath(engine, sysNo);
    // The path "Система", A, B gives A; an unknown system leaves only the first entry.
    return path.size() > 1 ? path.at(1) : QString();
}

} // namespace velaris::db
