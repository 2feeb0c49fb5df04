// The demo standard products, built only through the editing operations: a fixed
// window, a window with an impost and two sashes (turn and tilt-and-turn), a three-part
// window, a balcony door with a net, an arched window and a window with glazing bars.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "construction/model.h"

namespace velaris {

namespace catalogue {
class Catalogue;
}
class EditDialogs;
namespace db {
class Engine;
}

// Fitting types the demo products use (the numbers of the demo catalogue).
struct TDemoFittings {
    int Turn = 1;
    int TiltAndTurn = 2;
};

struct TDemoProduct {
    QString Name; // the scheme's note
    std::unique_ptr<TIzdData> Model;
};

// Builds the demo products over a catalogue whose profile system `sysNo` has default
// frame, impost, sash, fill and net articles; `glazingBar` is the bar article (with its
// width) of the glazed window. Throws UserError when an operation cannot be done.
std::vector<TDemoProduct> BuildDemoProducts(catalogue::Catalogue& catalogue, int sysNo, const TDemoFittings& fittings,
                                            const QString& glazingBar, double glazingBarWidth);

// Builds the demo products over the database's catalogue (the demo catalogue, system 1)
// and stores them as new standard schemes (invoice 0) of the department, each with its
// pictures and its name as note. Does nothing when the department already has standard
// schemes. Returns the number of schemes stored.
int storeDemoProducts(db::Engine& engine, int department, int sysNo = 1);

} // namespace velaris
