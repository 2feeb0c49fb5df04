// The demo catalogue loads on both drivers in one transaction; a file naming a table
// or column outside the schema, or carrying anything but one INSERT per line, is
// refused before a row is kept.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include "catalogue/demo_catalogue.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

class DemoCatalogueTest : public velaris::test::DbTest {
protected:
    QString write(const QByteArray& text)
    {
        const QString path = dir.filePath("catalogue.sql");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

VELARIS_DB_TEST_P(DemoCatalogueTest, LoadsTheWholeSystem)
{
    createSchema();
    const int rows = catalogue::loadDemoCatalogue(engine());
    EXPECT_GT(rows, 200);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM TypeProf WHERE Artikl LIKE 'KV70-%'").toInt(), 8);
    EXPECT_EQ(engine().scalar("SELECT Name FROM TypeProf WHERE Artikl='KV70-R'").toString().trimmed(),
              "Рама Кварта 70");
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM FurnType").toInt(), 3);
    EXPECT_EQ(engine().scalar("SELECT Artikl FROM SysProf WHERE No1=1").toString().trimmed(), "Кварта 70");
    // Every article a catalogue row names exists, so no run meets a missing price.
    for (const char* sql :
         {"SELECT COUNT(*) FROM Conspec C WHERE NOT EXISTS (SELECT 1 FROM TypeProf T WHERE T.Artikl=C.Artikl)",
          "SELECT COUNT(*) FROM VklSpec C WHERE NOT EXISTS (SELECT 1 FROM TypeProf T WHERE T.Artikl=C.Artikl)",
          "SELECT COUNT(*) FROM FurnSpc C WHERE FurnNo>0 AND NOT EXISTS (SELECT 1 FROM TypeProf T WHERE "
          "T.Artikl=C.Artikl)"})
        EXPECT_EQ(engine().scalar(sql).toInt(), 0) << sql;
}

VELARIS_DB_TEST_P(DemoCatalogueTest, RefusesAnythingButCheckedInserts)
{
    createSchema();
    const QByteArray good = "INSERT INTO TypeProf (Artikl, Name) VALUES ('T-1', 'Проба');\n";
    const QByteArray bad[] = {
        good + "INSERT INTO NoSuchTable (Artikl) VALUES ('x');\n",
        good + "INSERT INTO TypeProf (Artikl, NoSuchColumn) VALUES ('x', 1);\n",
        good + "INSERT INTO TypeProf (Artikl, Name) VALUES ('x', 'y'); DROP TABLE Ords;\n",
        good + "INSERT INTO TypeProf (Artikl, Name) VALUES ('x');\n",
        good + "DELETE FROM TypeProf;\n",
    };
    for (const QByteArray& text : bad) {
        EXPECT_THROW(catalogue::loadDemoCatalogue(engine(), write(text)), UserError) << text.toStdString();
        EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM TypeProf WHERE Artikl='T-1'").toInt(), 0);
        EXPECT_TRUE(engine().tableExists("Ords"));
    }
    // Quotes inside a value are data, bound as such.
    catalogue::loadDemoCatalogue(engine(), write("INSERT INTO TypeProf (Artikl, Name) VALUES ('T-2', 'a''); --');\n"));
    EXPECT_EQ(engine().scalar("SELECT Name FROM TypeProf WHERE Artikl='T-2'").toString().trimmed(), "a'); --");
}

INSTANTIATE_DB_SUITE(DemoCatalogueTest);
