// The demo products built over the demo catalogue of a test database, for the tests
// that need a real product of the demo profile system.
#pragma once

#include <QString>
#include <vector>

#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "db/engine.h"

namespace velaris::test {

// Loads the demo catalogue into a database made by createSchema() and builds the demo
// products over it (system 1, no fittings, glazing bar RS-18). The catalogue lives as
// long as the products that refer to it.
struct DemoProducts {
    explicit DemoProducts(db::Engine& engine) : catalogue(engine)
    {
        catalogue::loadDemoCatalogue(engine);
        products = BuildDemoProducts(catalogue, 1, {}, QStringLiteral("RS-18"), 18);
    }

    // The product of that name, nullptr when there is none.
    TIzdData* named(const QString& name)
    {
        for (TDemoProduct& p : products)
            if (p.Name == name)
                return p.Model.get();
        return nullptr;
    }

    catalogue::DbCatalogue catalogue;
    std::vector<TDemoProduct> products;
};

} // namespace velaris::test
