// What the commands that load the demo data print.
#pragma once

#include "app/cli/cli.h"
#include "app/demo_data.h"

namespace velaris::cli {

inline void printDemoLoad(const app::DemoLoad& load)
{
    if (load.catalogueRows > 0)
        out(QStringLiteral("Строк демонстрационного каталога: %1").arg(load.catalogueRows));
    out(QStringLiteral("Типовых схем записано: %1").arg(load.schemes));
    if (load.templates > 0)
        out(QStringLiteral("Шаблонов документов записано: %1").arg(load.templates));
}

} // namespace velaris::cli
