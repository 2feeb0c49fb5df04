// What the commands of velaris-cli share: the database named by --db and the stored
// product named by --invoice, --department and --product, loaded and rebuilt.
#pragma once

#include <memory>

#include "app/cli/cli.h"
#include "catalogue/catalogue.h"
#include "construction/model.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/engine.h"

namespace velaris {
class Messages;
}

namespace velaris::cli {

// "--db DIR|URL", required.
CliOption dbOption();
// --db, --invoice, --department and --product within their columns' ranges, then `more`.
std::vector<CliOption> productOptions(std::vector<CliOption> more = {});

// Opens --db. Only OpenMode::Create (init) makes a missing directory and database;
// a command that writes (Existing) refuses a database of a newer version; ReadOnly
// changes nothing, not even the journal mode. Throws UserError
// "Не могу подключиться к базе данных!" with the engine's text.
std::unique_ptr<db::Engine> openDatabase(const CliArgs& args, db::OpenMode mode = db::OpenMode::Existing);

// --invoice (0 for standard schemes), --department and --product of productOptions().
TProductKey productKey(const CliArgs& args);
// "I/D/P[,…]": products by invoice, department and number; UsageError naming a bad item.
std::vector<TProductKey> productKeys(const QString& list);

// A product loaded from the database with its catalogue, answering no question.
struct CliProduct {
    explicit CliProduct(db::Engine& engine) : catalogue(engine), izd(&catalogue, &dialogs) {}
    catalogue::DbCatalogue catalogue;
    HeadlessDialogs dialogs;
    TIzdData izd;
};

// Loads and rebuilds the product; a broken sash contour is reported through `messages`
// unless `silent`. Throws "Изделие не найдено".
std::unique_ptr<CliProduct> loadProduct(db::Engine& engine, const TProductKey& key, Messages& messages, bool silent);

} // namespace velaris::cli
