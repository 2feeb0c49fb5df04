// One exchange run: the checks before it, the private work directory below
// TempPath, reading the other department's package and writing ours.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "exchange/container.h"
#include "exchange/package_reader.h"
#include "exchange/package_writer.h"

namespace velaris::exchange {

// A directory of the run's own below TempPath, removed with everything in it when
// the run ends; nothing else in TempPath is touched. Throws UserError when TempPath
// is not set or cannot be made.
class RunDirectory {
public:
    explicit RunDirectory(const QString& tempPath);
    QString path() const { return dir_->path(); }
    // A new empty subdirectory for one step (reading, writing).
    QString step(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Refuses the run while an employee holds record locks: "Еще не выключили
// программу: " and their names.
void requireNobodyWorking(db::Engine& engine);

struct ExchangeReport {
    int department = 0; // the department exchanged with
    ReadResult read;
    WriteResult written;
    bool wrote = false;
};

// "Обмен": reads "Velarix.vx" from `directory` (the sender becomes the department
// exchanged with), then writes the package for that department into it.
ExchangeReport runDiskExchange(Installation& inst, int department, const QString& directory, bool all,
                               const VolumeOptions& volumes = {});

// What a run did, in lines for the user.
QStringList describeReport(const ExchangeReport& report);

} // namespace velaris::exchange
