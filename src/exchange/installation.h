// The installation an exchange runs on: its database, its department and the
// department values of the settings, its temporary directory, and where the run
// reports its status.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
class TMainData;
} // namespace velaris::db

namespace velaris::exchange {

struct Installation {
    db::Engine& engine;
    Messages& messages;
    int department = 0;
    int centralDepartment = 0;
    int warehouseDepartment = 0;
    QString tempPath; // TempPath: the run works in a private directory below it
    std::function<void(const QString&)> status = {};
    // The time of a run; the current time unless a test fixes it.
    std::function<QDateTime()> clock = {};

    bool isCentral() const { return department != 0 && department == centralDepartment; }
    bool keepsStock() const { return department != 0 && department == warehouseDepartment; }
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    // The same installation answering through other messages (a silent run).
    Installation withMessages(Messages& other) const
    {
        return Installation{engine, other, department, centralDepartment, warehouseDepartment, tempPath, status, clock};
    }
};

// The installation of the data module, its TempPath from the machine settings.
Installation installationOf(db::TMainData& data);

// Rows per table moved by a run, by table name, for the report of a run.
using TableCounts = std::map<QString, qint64>;
QString describeCounts(const TableCounts& counts);

} // namespace velaris::exchange
