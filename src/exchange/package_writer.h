// Writing the package for another department: what the pair settings send, due
// records logged as sent, the package settings, packed into the package file.
#pragma once

#include <QDateTime>
#include <QString>

#include "exchange/container.h"
#include "exchange/installation.h"

namespace velaris::exchange {

// The version every package carries ("Версия") and the layout of its tables
// ("Формат пакета"): a package of another layout is refused.
inline constexpr int PackageVersion = 2045;
inline constexpr int PackageFormat = 1;

namespace package_key {
inline const QString FromDepartment = QStringLiteral("Отдел");
inline const QString ForDepartment = QStringLiteral("Для отдела");
inline const QString Version = QStringLiteral("Версия");
inline const QString Format = QStringLiteral("Формат пакета");
} // namespace package_key

// The setting N + " Отдел обновл.": locally, the time of the last package applied
// from department N; in a package, the time of the last package the sender applied
// from its receiver N.
QString receivedKey(int department);

// The six settings a department that is not central takes from the central one.
const QStringList& centralSettings();

struct WriteResult {
    QDateTime runTime; // also in the package and in the log rows it sent
    TableCounts rows;  // package rows per table
    int volumes = 0;
};

// Writes the package for `toDepartment` into `packageFile`, working in `workDir`
// (a private, empty directory). With `all` everything due is sent again regardless
// of earlier confirmations. The log changes commit only when the package file was
// written. Throws UserError with the run's message.
WriteResult writePackage(Installation& inst, int toDepartment, bool all, const QString& workDir,
                         const QString& packageFile, const VolumeOptions& volumes = {});

} // namespace velaris::exchange
