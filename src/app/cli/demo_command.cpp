// velaris-cli demo: fills a database made by init with the demo catalogue and the demo
// standard schemes, so that a new firm starts with something to look at.
#include "app/cli/cli.h"

#include "calc/demo_catalogue.h"
#include "construction/demo_products.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

int runDemo(const CliArgs& args)
{
    db::Engine engine(db::ConnectionTarget::parse(args.required(QStringLiteral("db"))));
    try {
        engine.open();
    } catch (const db::DbError& e) {
        throw UserError(QStringLiteral("Не могу подключиться к базе данных!\n\nСообщение BDE ") + e.text());
    }
    const db::StoredState stored = db::readStoredState(engine);
    if (!stored.current())
        throw UserError(QStringLiteral("База данных не создана: сначала выполните velaris-cli init"));
    const int department = args.intValue(QStringLiteral("department"), stored.department > 0 ? stored.department : 1);

    // The catalogue goes in once: its rows have fixed keys.
    const bool loaded = engine.scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf WHERE Artikl=:Artikl"),
                                      {{QStringLiteral("Artikl"), QStringLiteral("KV70-R")}})
                            .toInt()
        > 0;
    if (!loaded)
        out(QStringLiteral("Строк демонстрационного каталога: %1").arg(calc::loadDemoCatalogue(engine)));
    out(QStringLiteral("Типовых схем записано: %1").arg(storeDemoProducts(engine, department)));
    return 0;
}

const CliRegistrar demo({QStringLiteral("demo"), QStringLiteral("demo --db DIR|URL [--department N]"),
                         QStringLiteral("загружает демонстрационный каталог (если его нет) и записывает "
                                        "демонстрационные типовые схемы отдела"),
                         {},
                         runDemo});

} // namespace

} // namespace velaris::cli
