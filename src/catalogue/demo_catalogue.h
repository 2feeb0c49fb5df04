// The demo catalogue (data/demo/catalogue.sql): a fictitious PVC profile system with
// its glass, fittings, connections and colours that a new firm can start from.
#pragma once

#include <QString>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

// Where the catalogue file is: $VELARIS_DEMO_DIR, data/demo beside the program's
// build tree, share/velaris/demo of an installation, or the source tree.
QString demoCatalogueFile();

// Loads the catalogue into a database made by the bootstrap, in one transaction.
// Every statement's table and columns are checked against the schema and its values
// are bound. Throws UserError when the file is missing or malformed, DbError when a
// row is refused (nothing is kept then). Returns the number of rows written.
int loadDemoCatalogue(db::Engine& engine, const QString& file = demoCatalogueFile());

} // namespace velaris::catalogue
