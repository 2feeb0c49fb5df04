// The editor's catalogue keeps what it read until the catalogue changes: after an edit
// marked with markChanged() it reads the edited rows, whichever window made the edit.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/changes.h"
#include "catalogue/demo_catalogue.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

class CatalogueChangesTest : public velaris::test::DbTest {};

} // namespace

VELARIS_DB_TEST_P(CatalogueChangesTest, KeptRowsGiveWayToAnEditedCatalogue)
{
    createSchema();
    catalogue::loadDemoCatalogue(engine());
    catalogue::DbCatalogue editor(engine());
    ASSERT_EQ(editor.profile("KV70-R")->Width, 64);
    ASSERT_EQ(editor.connections("KV70-I", "KV70-R", 90, 0).front().Size1, 64);

    engine().exec("UPDATE TypeProf SET Width=70 WHERE Artikl='KV70-R'");
    engine().exec("UPDATE Connect SET Size1=70 WHERE ConNo=3");
    // Not yet said: the kept rows answer.
    EXPECT_EQ(editor.profile("KV70-R")->Width, 64);
    EXPECT_EQ(editor.connections("KV70-I", "KV70-R", 90, 0).front().Size1, 64);

    catalogue::markChanged();
    EXPECT_EQ(editor.profile("KV70-R")->Width, 70);
    EXPECT_EQ(editor.connections("KV70-I", "KV70-R", 90, 0).front().Size1, 70);
    EXPECT_EQ(editor.profile("KV70-S")->Width, 77);
}

INSTANTIATE_DB_SUITE(CatalogueChangesTest);
