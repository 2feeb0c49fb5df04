// The demo data a new firm starts from: the demo catalogue and the demo standard
// schemes built on it. Loaded by "velaris-cli init --demo", "velaris-cli demo" and,
// after a question, on the first start of the desktop program with an empty catalogue.
#pragma once

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::app {

struct DemoLoad {
    int catalogueRows = 0; // 0 when the catalogue was already there
    int schemes = 0;       // standard schemes stored (0 when the department had some)
    int templates = 0;     // document templates stored (0 when the department had some)
};

// True when the database holds no article at all: a brand-new firm.
bool catalogueIsEmpty(db::Engine& engine);

// Loads the demo catalogue unless it is there already, then stores the demo standard
// schemes of the department unless it has some. Each step is one transaction.
DemoLoad loadDemoData(db::Engine& engine, int department);

// First start: offers the demo data when the catalogue is empty. Failures are shown,
// never fatal: the program works without the demo.
void offerDemoData(db::Engine& engine, int department, Messages& messages);

} // namespace velaris::app
