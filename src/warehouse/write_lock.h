// The table lock a write transaction of the warehouse takes on the server. SQLite's
// BEGIN IMMEDIATE already excludes every other writer; PostgreSQL needs the lock so
// that two workstations never read a number or rebuild the balances at the same time.
#pragma once

#include <QString>

#include "db/engine.h"

namespace velaris::warehouse {

// `tables`: names from the schema list, never user text.
inline void lockForWrite(db::Engine& engine, const char* tables)
{
    if (engine.driver() == db::Driver::Server)
        engine.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(QLatin1String(tables)));
}

} // namespace velaris::warehouse
