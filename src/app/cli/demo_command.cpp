// velaris-cli demo: fills a database made by init with the demo catalogue and the demo
// standard schemes, so that a new firm starts with something to look at.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include "app/cli/demo_output.h"
#include "app/demo_data.h"
#include "db/bootstrap.h"
#include "documents/demo_documents.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

// A department is the database's own, the central one, or one with employees or invoices.
bool departmentKnown(db::Engine& engine, const db::StoredState& stored, int department)
{
    // The database's own department and the central one are accepted without a query, so a new
    // database with no employees or invoices yet still passes for them.
    if (department == stored.department || department == 1)
        return true;
    const QVariantMap dep{{QStringLiteral("Dep"), department}};
    // One row in either table is enough; the invoices are counted only when the department has no
    // employees.
    return engine.scalar(QStringLiteral("SELECT COUNT(*) FROM Employer WHERE Department=:Dep"), dep).toInt() > 0 ||
           engine.scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Department=:Dep"), dep).toInt() > 0;
}

// Loads the demo data into an existing database and, with --invoice, adds one invoice. The checks
// of the database state and of the department both come before the first write.
int runDemo(const CliArgs& args)
{
    auto engine = openDatabase(args);
    const db::StoredState stored = db::readStoredState(*engine);
    if (!stored.current())
        throw UserError(QStringLiteral("База данных не создана: сначала выполните velaris-cli init"));
    // The default is the database's own department, or 1 when none is stored: a stored 4 gives 4,
    // a stored 0 gives 1.
    const int department = args.intValue(QStringLiteral("department"), stored.department > 0 ? stored.department : 1);
    // Stops a mistyped number before schemes and templates are written under a department that
    // nobody uses.
    if (!departmentKnown(*engine, stored, department))
        throw UserError(QStringLiteral("Отдела %1 нет в базе данных").arg(department));

    // Has to come before storeDemoInvoice, which builds its invoice from the department's standard
    // schemes.
    const app::DemoLoad load = app::loadDemoData(*engine, department);
    printDemoLoad(load);
    if (args.has(QStringLiteral("invoice"))) {
        const int invoice = documents::storeDemoInvoice(*engine, department);
        // An invoice number of 0 means that none was stored. The load has been printed by then, so
        // the user sees both its counts and the error.
        if (invoice == 0)
            throw UserError(QStringLiteral("В отделе нет типовых схем для демонстрационного счета"));
        out(QStringLiteral("Демонстрационный счет: %1").arg(invoice));
    }
    return 0;
}

const CliRegistrar demo({QStringLiteral("demo"),
                         QStringLiteral("demo --db DIR|URL [--department N] [--invoice]"),
                         QStringLiteral("загружает демонстрационный каталог (если его нет), записывает "
                                        "демонстрационные типовые схемы и шаблоны документов отдела; --invoice "
                                        "добавляет демонстрационный счет из типовых схем"),
                         {dbOption(), number(QStringLiteral("department"), db::DepartmentRange),
                          flag(QStringLiteral("invoice"))},
                         runDemo});

} // namespace

} // namespace velaris::cli
