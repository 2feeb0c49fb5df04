// Tests of the demo standard products: built through the editing operations over the
// test catalogue, and stored as standard schemes over the demo catalogue on both drivers.
#include <gtest/gtest.h>

#include <set>

#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/editing_fixture.h"
#include "construction/persistence.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::testing;

namespace {

int count(const TIzdData& izd, int kind)
{
    int n = 0;
    for (const TElement& e : izd.Elements)
        n += e.ElementType == kind ? 1 : 0;
    return n;
}

// Collects construction numbers and not entries: several entries with the same ConsNo count once,
// and those with FurnNo 0 are left out.
std::set<int> fittedConstructions(const TIzdData& izd)
{
    std::set<int> out;
    for (const TConstruction& c : izd.Constructions)
        if (c.FurnNo != 0)
            out.insert(c.ConsNo);
    return out;
}

} // namespace

TEST(DemoProducts, BuiltThroughTheOperations)
{
    EditorFixture f;
    std::vector<TDemoProduct> products = BuildDemoProducts(f.cat, 1, {7, 7}, "SHPR", 18);
    // The checks below address the products by position, so a wrong count has to stop the test
    // before any of them is indexed.
    ASSERT_EQ(products.size(), 6u);
    for (const TDemoProduct& p : products) {
        EXPECT_TRUE(p.Model->ContoursClosed) << p.Name.toStdString();
        // Every product has four frame pieces, the arched one included: there one of the four is
        // the curved piece.
        EXPECT_EQ(count(*p.Model, etFrame), 4) << p.Name.toStdString();
    }
    const TIzdData& fixed = *products[0].Model;
    EXPECT_EQ(count(fixed, etFill), 1);
    EXPECT_EQ(fixed.ProductWidth, 1000);

    const TIzdData& two = *products[1].Model;
    EXPECT_EQ(count(two, etImpost), 1);
    // A sash has four pieces, so eight means two sashes, and each must have its own fittings. The
    // four pieces in the next product mean that just one sash opens.
    EXPECT_EQ(count(two, etSash), 8);
    EXPECT_EQ(fittedConstructions(two).size(), 2u);

    const TIzdData& three = *products[2].Model;
    std::vector<double> xs;
    for (const TElement& e : three.Elements)
        if (e.ElementType == etImpost)
            xs.push_back(e.P1.X);
    // Sorting makes the check independent of the order in which the imposts were added.
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_NEAR(xs[0], 700, 1e-6);
    EXPECT_NEAR(xs[1], 1400, 1e-6);
    EXPECT_EQ(count(three, etSash), 4);

    const TIzdData& door = *products[3].Model;
    EXPECT_EQ(count(door, etMosquitoNet), 1);
    EXPECT_EQ(count(door, etSash), 4);
    EXPECT_EQ(door.ProductHeight, 2200);

    const TIzdData& arched = *products[4].Model;
    int arcs = 0;
    // Only the curved piece carries the radius 800, and it lifts the product's total height above
    // 1500.
    for (const TElement& e : arched.Elements)
        arcs += e.ElementType == etFrame && e.R == 800 ? 1 : 0;
    EXPECT_EQ(arcs, 1);
    EXPECT_GT(arched.ProductHeight, 1500);

    const TIzdData& bars = *products[5].Model;
    ASSERT_EQ(bars.GlazingBars.count(), 1);
    EXPECT_EQ(bars.GlazingBars.front().X2, 3);
    EXPECT_EQ(bars.GlazingBars.front().Y2, 4);
    // Fill is a pointer into the element list. After a product is copied it must lead to the
    // copy's own element, otherwise it would still refer to the source product.
    EXPECT_TRUE(bars.Elements.contains(bars.GlazingBars.front().Fill)) << "the copy points at its own fill";
}

using DemoSchemesTest = velaris::test::DbTest;

VELARIS_DB_TEST_P(DemoSchemesTest, StoredAsStandardSchemesOfInvoiceZero)
{
    // The order matters: the tables come first, then the catalogue, and only then the products
    // that are built over it.
    createSchema();
    catalogue::loadDemoCatalogue(engine(), QString::fromUtf8(VELARIS_SOURCE_DIR "/data/demo/catalogue.sql"));
    ASSERT_EQ(storeDemoProducts(engine(), 1), 6);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND Department=1").toInt(), 6);
    EXPECT_EQ(storeDemoProducts(engine(), 1), 0) << "a second run adds nothing";

    // Sorting by OrdNo lets the names be compared as one ordered list at the end.
    QSqlQuery q = engine().query("SELECT OrdNo, Note, Scheme FROM InvSpec WHERE InvNum=0 ORDER BY OrdNo");
    QStringList names;
    while (q.next()) {
        names << QString::fromUtf8(q.value(1).toByteArray());
        EXPECT_FALSE(q.value(2).toByteArray().isEmpty()) << "the scheme has its picture";
        // The product keeps pointers to the catalogue and the dialogs, so both are declared before
        // it and outlive it.
        catalogue::DbCatalogue cat(engine());
        HeadlessDialogs dialogs(1);
        TIzdData izd(&cat, &dialogs);
        // The key is invoice 0, department 1 and the row's own order number.
        LoadProduct(engine(), {0, 1, q.value(0).toInt()}, izd, nullptr, true);
        EXPECT_TRUE(izd.ContoursClosed) << names.back().toStdString();
        // Four frame pieces and one fill make five, the least a product can have, as in the plain
        // fixed window.
        EXPECT_GE(izd.Elements.count(), 5) << names.back().toStdString();
    }
    EXPECT_EQ(names, QStringList({"Глухое окно", "Двухстворчатое окно с импостом", "Трехстворчатое окно",
                                  "Балконная дверь с сеткой", "Арочное окно", "Окно с раскладкой"}));
}

INSTANTIATE_DB_SUITE(DemoSchemesTest);
