// The demo documents a new firm starts from (data/demo/documents): a commercial
// offer, an invoice, a workshop specification, a cash receipt order, a supplier
// order, a statistics report, a warehouse note and a stock list; the firm's demo
// letterhead; and a demo invoice of the demo standard schemes to print them on.
#pragma once

#include <QString>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::documents {

struct DemoTemplate {
    const char* file;
    int type;
    const char* name;
};
// The demo templates: their file in the demo directory, document type and name.
const std::vector<DemoTemplate>& demoTemplates();
QString demoDocumentsDirectory();

// Stores the demo templates of the department (offered for attachment) unless it has
// templates already, and the demo letterhead, in one transaction. Returns the number
// of templates stored. Throws UserError when a template file is missing.
int loadDemoTemplates(db::Engine& engine, int department);

// A demo invoice to print the templates on: a client, the department's standard
// schemes calculated into a new invoice (some two of a kind), two works, and the
// offer, the invoice and the cash receipt order attached. Returns its number (0 when
// the department has no standard schemes).
int storeDemoInvoice(db::Engine& engine, int department);

} // namespace velaris::documents
