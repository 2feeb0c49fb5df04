// Reading a package from another department: the checks, then every table applied
// in one transaction together with the time of the package, so that a failure
// half-way applies nothing and a package read twice is applied once.
#pragma once

#include <QDateTime>
#include <QString>

#include "exchange/installation.h"

namespace velaris::exchange {

struct ReadResult {
    bool found = false;     // there was a package file
    bool applied = false;   // false for a package applied before
    int fromDepartment = 0; // the sender, once the package was checked
    QDateTime packageTime;  // the sender's run time
    int confirmed = 0;      // log rows the package confirmed
    TableCounts rows;       // rows applied per table
};

// Reads `packageFile` (its volumes beside it), unpacking it into `workDir` (a
// private, empty directory). A missing directory throws "Не могу найти указанный
// путь: "; a missing file reads nothing. Throws UserError with the run's message;
// nothing is applied then.
ReadResult readPackage(Installation& inst, const QString& packageFile, const QString& workDir);

} // namespace velaris::exchange
