// Catalogue look-ups over the profile systems (SysProf).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velaris::db {

class Engine;

// The default article (Dflt 1) of element type `elementType` among the profiles of
// system `sysNo`; none when the system has no such article.
std::optional<QString> defaultArticle(Engine& engine, int sysNo, int elementType);

// "Система" followed by the names of the system's parent groups, top first, and of
// the system itself. A cycle in the parent chain ends the walk.
QStringList systemPath(Engine& engine, int sysNo);

// The name of the top group of the system's path (the system itself when it has no
// parent); empty when the system does not exist.
QString topGroupName(Engine& engine, int sysNo);

} // namespace velaris::db
