// The profile system tree and its entries on both drivers: the tree after moves,
// copies and deletes of subtrees, the default mark and the duplicate checks.
#include "catalogue/system_tree.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "db/engine.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Runs the system tree functions against a freshly created schema and judges each call by reading
// the database back. Nodes and their entries share the SysProf table: a node row holds its name in
// Artikl and its parent's number in SysNo, and an entry holds its owner's number there. The
// helpers turn that state into comparable values: tree() gives the nesting as text, ownedRows()
// the contents of one system, rows() the size of the whole table. A test sets up nodes and
// entries, moves, copies or deletes, and compares these before and after.
class SystemTreeTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns only from that function, so it has
        // to be checked here before the schema is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
    }
    // Fills in two columns. The element type matters to the tests because default marks are
    // compared within one type.
    void addArticle(const QString& artikl, int elementType)
    {
        engine().insertRow(QStringLiteral("TypeProf"),
                           {{QStringLiteral("Artikl"), artikl}, {QStringLiteral("ElementType"), elementType}});
    }
    // The tree as text: "name(child,child)", children in their shown order.
    static QString shape(const SystemNode& node)
    {
        QStringList children;
        for (const SystemNode& c : node.children)
            children << shape(c);
        // A node without children gets no brackets, so A holding a lone B reads "A(B)".
        return children.isEmpty() ? node.Name : node.Name + '(' + children.join(',') + ')';
    }
    QString tree() { return shape(readSystemTree(engine())); }
    // Every column of the SysProf rows owned by `sysNo` but their numbers, sorted.
    QStringList ownedRows(int sysNo)
    {
        QStringList out;
        // The row and owner numbers are left out because a copied row gets new ones and could then
        // not equal its source.
        QSqlQuery q = engine().query(QStringLiteral("SELECT Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, ArtPetl "
                                                    "FROM SysProf WHERE SysNo=:S ORDER BY No1"),
                                     {{QStringLiteral("S"), sysNo}});
        while (q.next()) {
            QStringList cols;
            // The bound is the number of columns in the SELECT above; a column added there needs a
            // higher bound here or it goes unchecked.
            for (int i = 0; i < 7; ++i)
                cols << db::Engine::readString(q.value(i));
            out << cols.join('|');
        }
        // Sorting by content makes two lists equal whatever order their rows were written in.
        // Equal rows stay in the list, so a row copied twice still shows.
        out.sort();
        return out;
    }
    // Counts node rows and entry rows together.
    int rows() { return engine().rowCount(QStringLiteral("SysProf")); }
};

VELARIS_DB_TEST_P(SystemTreeTest, NodesMovedUnderLaterSystemsKeepTheirPlaceWhenReadAgain)
{
    // A gets its number before B, so moving A under B leaves a child whose row number is lower
    // than its parent's.
    const int a = addSystem(engine(), 0, QStringLiteral("A"));
    const int b = addSystem(engine(), 0, QStringLiteral("B"));
    EXPECT_EQ(tree(), "Системы(A,B)");
    ASSERT_TRUE(moveSystem(engine(), a, b));
    addSystem(engine(), a, QStringLiteral("C"));
    // C's row number is above A's and B's, A's parent above A: no row order builds this.
    EXPECT_EQ(tree(), "Системы(B(A(C)))");

    // Nor onto itself or into its own subtree.
    EXPECT_FALSE(moveSystem(engine(), b, b));
    // A lies inside B by now, so this move would close a loop. It is refused by the return value,
    // not by an exception.
    EXPECT_FALSE(moveSystem(engine(), b, a));
    EXPECT_EQ(tree(), "Системы(B(A(C)))");
}

VELARIS_DB_TEST_P(SystemTreeTest, RowsWithMissingOrLoopedParentsStayInTheTree)
{
    // Parent 99 does not exist. These rows are written by plain SQL because addSystem() is not the
    // way to get a broken parent.
    engine().exec(QStringLiteral("INSERT INTO SysProf (No1,SysNo,Artikl,Prof,Dflt) VALUES (1,99,'Сирота',0,0)"));
    // Rows 2 and 3 name each other as parent, so neither can be reached from the root by following
    // parents.
    engine().exec(QStringLiteral("INSERT INTO SysProf (No1,SysNo,Artikl,Prof,Dflt) VALUES (2,3,'Петля А',0,0)"));
    engine().exec(QStringLiteral("INSERT INTO SysProf (No1,SysNo,Artikl,Prof,Dflt) VALUES (3,2,'Петля Б',0,0)"));
    // The orphan hangs under the root, and the loop is cut at "Петля А", which keeps "Петля Б" as
    // its child. Row 1 comes last, so the shown order is not that of the row numbers; it fits the
    // order of the names.
    EXPECT_EQ(tree(), "Системы(Петля А(Петля Б),Сирота)");
}

VELARIS_DB_TEST_P(SystemTreeTest, SecondDefaultOfOneElementTypeLosesItsMark)
{
    addArticle(QStringLiteral("RAMA1"), 2);
    addArticle(QStringLiteral("RAMA2"), 2);
    addArticle(QStringLiteral("IMP1"), 3);
    const int sys = addSystem(engine(), 0, QStringLiteral("S"));
    SysProfRow first = newSystemEntry(sys);
    first.Artikl = QStringLiteral("RAMA1");
    // The returned row is kept because it carries the number and the mark as stored. The later
    // store of the same entry needs that number to be recognised as the same row.
    first = storeProfileEntry(engine(), first);
    SysProfRow second = first;
    // The copy carries the first entry's number; 0 makes it a new row instead of a change to the
    // first.
    second.No1 = 0;
    second.Artikl = QStringLiteral("RAMA2");
    second = storeProfileEntry(engine(), second);
    SysProfRow impost = first;
    impost.No1 = 0;
    impost.Artikl = QStringLiteral("IMP1");
    impost = storeProfileEntry(engine(), impost);

    EXPECT_EQ(first.Dflt, 1);
    EXPECT_EQ(second.Dflt, 0);
    EXPECT_EQ(impost.Dflt, 1); // another element type keeps its own default
    // Read again from the table, since the returned rows alone would not prove what was written.
    const std::vector<SysProfRow> stored = profileEntries(engine(), sys);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].Dflt, 1);
    EXPECT_EQ(stored[1].Dflt, 0);
    // Storing the first again keeps its mark: it is not compared with itself.
    EXPECT_EQ(storeProfileEntry(engine(), first).Dflt, 1);
}

VELARIS_DB_TEST_P(SystemTreeTest, EntriesThatCannotBeStoredAreRefused)
{
    addArticle(QStringLiteral("RAMA1"), 2);
    const int sys = addSystem(engine(), 0, QStringLiteral("S"));
    SysProfRow entry = newSystemEntry(sys);
    entry.Artikl = QStringLiteral("RAMA1");
    // The returned row is dropped, so entry still counts as new, and storing it again below is a
    // second insert that meets the duplicate check.
    storeProfileEntry(engine(), entry);
    SysProfRow fitting = newSystemEntry(sys);
    fitting.FurnNo = 4;
    storeFittingEntry(engine(), fitting);
    // Three rows at this point: the node, one profile entry and one fitting entry.
    const int before = rows();

    struct Case {
        const char* what;
        SysProfRow entry;
        bool fittingEntry;
        QString message;
    };
    SysProfRow sameArticle = entry;
    // Without the default mark, so the refusal depends on the article alone.
    sameArticle.Dflt = 0;
    SysProfRow onRoot = entry;
    onRoot.SysNo = 0;
    // A different article, so the duplicate check cannot be what refuses this case.
    onRoot.Artikl = QStringLiteral("OTHER");
    SysProfRow empty = newSystemEntry(sys);
    SysProfRow noType = newSystemEntry(sys);
    const Case cases[] = {
        {"same article, not default", sameArticle, false, QStringLiteral("Такой артикул уже есть в списке")},
        {"root entry", onRoot, false, QStringLiteral("Выберите систему профилей")},
        {"no article", empty, false, QStringLiteral("Не задан артикул")},
        {"same type and colour", fitting, true, QStringLiteral("Такой тип фурнитуры уже есть в списке")},
        {"no fitting type", noType, true, QStringLiteral("Не задан тип фурнитуры")},
    };
    for (const Case& c : cases) {
        try {
            // The flag picks the store function, because each kind has its own duplicate rule and
            // its own messages. A case that gets stored is reported and the loop goes on to the
            // others.
            c.fittingEntry ? storeFittingEntry(engine(), c.entry) : storeProfileEntry(engine(), c.entry);
            ADD_FAILURE() << c.what << " was stored";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), c.message) << c.what;
        }
    }
    // None of the five refusals left a row behind.
    EXPECT_EQ(rows(), before);
    // The same type in another colour is a new entry.
    fitting.Color = 255;
    EXPECT_GT(storeFittingEntry(engine(), fitting).No1, 0);
}

VELARIS_DB_TEST_P(SystemTreeTest, DeletingASystemRemovesItsSubSystemsWithAllTheirEntries)
{
    const int keep = addSystem(engine(), 0, QStringLiteral("Другая"));
    const int top = addSystem(engine(), 0, QStringLiteral("Верх"));
    const int mid = addSystem(engine(), top, QStringLiteral("Середина"));
    const int low = addSystem(engine(), mid, QStringLiteral("Низ"));
    // Each system ends up with three rows: its node, a profile entry and a fitting entry. Four
    // systems make the 12 rows counted below.
    for (int sys : {keep, top, mid, low}) {
        SysProfRow e = newSystemEntry(sys);
        e.Artikl = QStringLiteral("A%1").arg(sys);
        storeProfileEntry(engine(), e);
        // The same row is reused for the fitting entry. Its number was not changed by the first
        // store, so this adds a second row.
        e.FurnNo = 1;
        e.Artikl.clear();
        storeFittingEntry(engine(), e);
    }
    // A product built in the lowest system keeps the whole branch.
    engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, SysNo) VALUES (1, 1, 1, :S)"),
                  {{QStringLiteral("S"), low}});
    try {
        // The deletion starts at the top while the product uses the lowest system, two levels
        // down, so the usage check has to cover the whole branch.
        deleteSystem(engine(), top);
        ADD_FAILURE() << "a used system was deleted";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Данная система используется в изделиях, поэтому ее нельзя удалить!");
    }
    // The refusal came with nothing deleted: 4 systems × 3 rows are still there.
    EXPECT_EQ(rows(), 12);

    engine().exec(QStringLiteral("DELETE FROM InvSpec"));
    deleteSystem(engine(), top);
    EXPECT_EQ(tree(), "Системы(Другая)");
    for (int sys : {top, mid, low})
        EXPECT_TRUE(ownedRows(sys).isEmpty()) << sys;
    // The profile and the fitting entry. The node row of this system belongs to the root and is
    // not counted here, but it makes the third row in the total below.
    EXPECT_EQ(ownedRows(keep).size(), 2);
    EXPECT_EQ(rows(), 3);
}

VELARIS_DB_TEST_P(SystemTreeTest, ACopiedSubtreeEqualsItsSourceColumnByColumn)
{
    const int src = addSystem(engine(), 0, QStringLiteral("Источник"));
    const int child = addSystem(engine(), src, QStringLiteral("Вариант"));
    const int target = addSystem(engine(), 0, QStringLiteral("Цель"));
    for (int sys : {src, child}) {
        SysProfRow p = newSystemEntry(sys);
        p.Artikl = QStringLiteral("P%1").arg(sys);
        // The values differ between the two kinds of entry and, through the system number, between
        // the systems. A column that is lost or taken from the wrong row then breaks the
        // comparison.
        p.Dflt = 0;
        p.Color = 123;
        storeProfileEntry(engine(), p);
        SysProfRow f = newSystemEntry(sys);
        f.FurnNo = 7;
        f.Color = 456;
        f.ArtRuch = QStringLiteral("РУЧКА%1").arg(sys);
        f.ArtPetl = QStringLiteral("ПЕТЛЯ%1").arg(sys);
        storeFittingEntry(engine(), f);
    }

    const int copy = copySystem(engine(), src, target);
    EXPECT_EQ(tree(), "Системы(Источник(Вариант),Цель(Источник(Вариант)))");
    EXPECT_EQ(ownedRows(copy), ownedRows(src)); // its entries and its child's node row
    // Profile entry, fitting entry and the child's node row. The count also rules out that the two
    // lists are equal because both are empty.
    EXPECT_EQ(ownedRows(copy).size(), 3);
    const SystemNode root = readSystemTree(engine());
    // The path goes root, "Цель" (second child), the copied "Источник", the copied "Вариант".
    const int copiedChild = root.children[1].children[0].children[0].No1;
    EXPECT_EQ(ownedRows(copiedChild), ownedRows(child));
    // Makes sure the compared rows really contain the handle column, so the equality above says
    // something about it.
    EXPECT_TRUE(ownedRows(child).join(' ').contains("РУЧКА")) << ownedRows(child).join(' ').toStdString();

    // A copy into the source's own subtree copies what was there, once.
    copySystem(engine(), src, child);
    EXPECT_EQ(tree(), "Системы(Источник(Вариант(Источник(Вариант))),Цель(Источник(Вариант)))");
}

VELARIS_DB_TEST_P(SystemTreeTest, ACopyThatFailsHalfWayLeavesNothing)
{
    const int src = addSystem(engine(), 0, QStringLiteral("Источник"));
    const int child = addSystem(engine(), src, QStringLiteral("Вариант"));
    // "BAD" is stored last so that the copy reaches it after it has already written other rows.
    for (const char* art : {"GOOD", "BAD"}) {
        SysProfRow p = newSystemEntry(child);
        p.Artikl = QString::fromLatin1(art);
        p.Dflt = 0;
        storeProfileEntry(engine(), p);
    }
    // The engine refuses the copy of the last entry, after the copy has written the
    // two node rows and the first entry.
    if (isLocal()) {
        // The trigger is created after the source has its "BAD" row; earlier it would have refused
        // the set-up itself.
        engine().exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON SysProf WHEN NEW.Artikl='BAD' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        // PostgreSQL needs a trigger function. Unquoted names are folded to lower case there,
        // hence NEW.artikl.
        engine().exec(QStringLiteral("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN "
                                     "IF NEW.artikl='BAD' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END "
                                     "$$ LANGUAGE plpgsql"));
        engine().exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON SysProf "
                                     "FOR EACH ROW EXECUTE FUNCTION refuse_bad()"));
    }
    const int before = rows();
    const QString shapeBefore = tree();
    EXPECT_THROW(copySystem(engine(), src, 0), db::DbError);
    // Still the two nodes and two entries of the source: the rows written before the refusal were
    // taken back with it.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(tree(), shapeBefore);
}

} // namespace

INSTANTIATE_DB_SUITE(SystemTreeTest);
