/*
 * Fills a database with the demo catalogue, then the demo products, then the document templates.
 * The catalogue goes first because the products are built from its articles. loadDemoData() does
 * the loading, while offerDemoData() puts a check for an empty catalogue and a question in front
 * of it and turns database and user errors into messages.
 */
#include "app/demo_data.h"

#include "catalogue/demo_catalogue.h"
#include "construction/demo_products.h"
#include "documents/demo_documents.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::app {

namespace {
// An article of the demo catalogue: its presence means the catalogue was loaded.
const QString DemoMarkArticle = QStringLiteral("KV70-R");
} // namespace

bool catalogueIsEmpty(db::Engine& engine)
{
    return engine.scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf")).toInt() == 0;
}

DemoLoad loadDemoData(db::Engine& engine, int department)
{
    DemoLoad result;
    // Looks for one demo article instead of an empty table, so a catalogue that holds only the
    // firm's own articles still receives the demo one.
    const bool loaded = engine
                            .scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf WHERE Artikl=:Artikl"),
                                    {{QStringLiteral("Artikl"), DemoMarkArticle}})
                            .toInt() > 0;
    if (!loaded)
        result.catalogueRows = catalogue::loadDemoCatalogue(engine);
    result.schemes = storeDemoProducts(engine, department);
    result.templates = documents::loadDemoTemplates(engine, department);
    return result;
}

void offerDemoData(db::Engine& engine, int department, Messages& messages)
{
    try {
        if (!catalogueIsEmpty(engine))
            return;
        if (!messages.offer(QStringLiteral("Справочники базы данных пусты. Загрузить демонстрационный каталог "
                                           "«Кварта 70» и типовые схемы?")))
            return;
        // The steps are stored one by one, so a failure in a later step keeps the catalogue. The
        // next start then finds it filled and does not ask again.
        loadDemoData(engine, department);
    } catch (const UserError& e) {
        messages.error(e.text());
    } catch (const db::DbError& e) {
        messages.error(QStringLiteral("Не удалось загрузить демонстрационный каталог\n\nСообщение BDE ") + e.text());
    }
}

} // namespace velaris::app
