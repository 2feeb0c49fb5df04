// Connections, inserts and their colour variants on both drivers.
#include "catalogue/connection_service.h"

#include <gtest/gtest.h>

#include "catalogue/colour_service.h"
#include "catalogue/insert_service.h"
#include "catalogue_fixture.h"
#include "platform/user_error.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Checks how connections and inserts are stored, derived in other colours and deleted, and how
// colour groups choose the variant of a component. SetUp seeds frames and sashes in three colours
// but seals in only two, so a brown dependent finds its seal and a golden one does not. The tests
// build rows with the fixture's helpers, pass them through the services and read them back,
// because the stored row may differ from the given one. Use in a product is simulated by writing
// OrdCons directly, which then blocks deletion and changes of article.
enum Colour { White = 1, Brown = 2, Gold = 3 };

class ConnectionServiceTest : public test::CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Without this check a skipped run would go on to insert rows although the base had
        // stopped before creating the schema.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the first pair is spelled out: the element type of the list is deduced from it, and
        // the other braces convert to that type.
        for (auto [no, name] : {std::pair{White, "Белый"}, {Brown, "Коричневый"}, {Gold, "Золотой"}})
            engine().insertRow(QStringLiteral("Colors"), {{"ColorNo", no}, {"Color", 0}, {"Name", name}});
        // The second argument is the element type that the pair checks work on: 2 for frames, 4
        // for sashes, 9 for seals and the screw, 1 for glass. The third is the article's own
        // colour, which a dependent can take over.
        addArticle(QStringLiteral("FRAME-W"), 2, White);
        addArticle(QStringLiteral("FRAME-B"), 2, Brown);
        addArticle(QStringLiteral("FRAME-G"), 2, Gold);
        addArticle(QStringLiteral("SASH-W"), 4, White);
        addArticle(QStringLiteral("SASH-B"), 4, Brown);
        addArticle(QStringLiteral("SASH-G"), 4, Gold);
        addArticle(QStringLiteral("SEAL-W"), 9, White);
        addArticle(QStringLiteral("SEAL-B"), 9, Brown);
        addArticle(QStringLiteral("SCREW"), 9, White);
        addArticle(QStringLiteral("GLASS"), 1, White);
        // The seal in white and brown only: no golden analogue.
        const int seals = addColourGroup(engine(), QStringLiteral("Уплотнитель"));
        addGroupMember(engine(), seals, QStringLiteral("SEAL-W"));
        addGroupMember(engine(), seals, QStringLiteral("SEAL-B"));
    }
    // The order of the articles matters: sash then frame is a valid pair, frame then sash is
    // refused.
    Row connection(const char* a1, const char* a2)
    {
        Row c = newConnection();
        c["Artikl1"] = a1;
        c["Artikl2"] = a2;
        c["Name"] = "Створка-рама";
        return c;
    }
    // With clrDpn 1 the component is exchanged for its colour analogue in a dependent; with 0 it
    // is carried over as it stands, as the screw is.
    Row component(const char* artikl, int clrDpn)
    {
        Row s = newConnectionComponent();
        s["Artikl"] = artikl;
        s["ClrDpn"] = clrDpn;
        return s;
    }
    // ConNo holds either a connection or an insert number, and elem2 tells them apart: the tests
    // pass 2 for a connection and 0 for an insert. Both kinds are numbered separately, so a wrong
    // elem2 would mark the wrong thing as used.
    void useInProduct(int no, int elem2)
    {
        engine().insertRow(QStringLiteral("OrdCons"), {{"InvNo", 1},
                                                       {"DepNo", 1},
                                                       {"OrdNo", 1},
                                                       {"Elem1", 1},
                                                       {"Elem2", elem2},
                                                       {"Code", 0},
                                                       {"X1", no},
                                                       {"Y1", 0},
                                                       {"ConNo", no}});
    }
    // Keeps the order in which the service returns the rows, which is not the order of storing:
    // SCREW comes before SEAL-B in the expected lists although the seal was stored first.
    QStringList articlesOf(int conNo)
    {
        QStringList list;
        for (const Row& s : connectionComponents(engine(), conNo))
            list << s.value("Artikl").toString();
        return list;
    }
};

// The look-up is directional: types 4 and 2 give class 1, while 2 and 4 give no class at all. The
// class then decides which joint kinds are offered, three for class 4 and one for class 6.
TEST(ConnectionClasses, FromTheFixedTable)
{
    struct Case {
        int typ1, typ2;
        std::optional<int> cls;
    };
    const Case cases[] = {
        {4, 2, 1},  {2, 4, std::nullopt},  {1, 3, 5},           {2, 2, 4}, {4, 4, 3}, {3, 4, 2}, {10, 3, 6},
        {13, 3, 5}, {3, 10, std::nullopt}, {5, 2, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(connectionClass(c.typ1, c.typ2), c.cls) << c.typ1 << "-" << c.typ2;
    EXPECT_EQ(jointKinds(4), (std::vector{JointKind::Overlap, JointKind::Mitre, JointKind::Rebate}));
    EXPECT_EQ(jointKinds(6), std::vector{JointKind::TJoint});
}

VELARIS_DB_TEST_P(ConnectionServiceTest, StoreChecksThePairAndSetsTheJointFields)
{
    try {
        storeConnection(engine(), connection("FRAME-W", "SASH-W"), JointKind::Overlap);
        // FAIL returns from the whole test, whereas ADD_FAILURE, used further down, records the
        // failure and carries on.
        FAIL() << "frame-sash stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такого соединения быть не может"));
    }
    Row c = connection("SASH-W", "FRAME-W");
    // Both values are given non-zero on purpose, so that the zeros read back prove that storing an
    // overlap joint of class 1 resets them.
    c["MinAlpha"] = 10;
    c["Edino"] = 1;
    const int no = storeConnection(engine(), c, JointKind::Overlap).no;
    EXPECT_EQ(no, 1);
    Row stored = readConnection(engine(), no);
    EXPECT_EQ(stored.value("MinAlpha").toInt(), 0);
    EXPECT_EQ(stored.value("Edino").toInt(), 0);

    // Two frames, types 2 and 2, fall into class 4, hence the 4 handed to jointKindOf below.
    // Stored as a mitre, the joint loses its Size1: 5 goes in and 0 comes out.
    Row corner = connection("FRAME-W", "FRAME-W");
    corner["Size1"] = 5;
    const int mitre = storeConnection(engine(), corner, JointKind::Mitre).no;
    EXPECT_EQ(mitre, 2);
    stored = readConnection(engine(), mitre);
    EXPECT_EQ(stored.value("Size1").toDouble(), 0);
    EXPECT_EQ(jointKindOf(stored, 4), JointKind::Mitre);
    // The same corner stored as an overlap must read back as one, so the kind is recoverable from
    // the stored fields alone.
    EXPECT_EQ(jointKindOf(readConnection(engine(), storeConnection(engine(), corner, JointKind::Overlap).no), 4),
              JointKind::Overlap);

    for (auto [field, message] : {std::pair{"Artikl1", "Укажите Артикул 1"},
                                  {"Artikl2", "Укажите Артикул 2"},
                                  {"Name", "Укажите название соединения"}}) {
        // A fresh valid row each round leaves exactly one field empty, so the message can be tied
        // to that field.
        Row missing = connection("SASH-W", "FRAME-W");
        missing[field] = "";
        try {
            storeConnection(engine(), missing, JointKind::Overlap);
            ADD_FAILURE() << field;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(message));
        }
    }
}

// Follows one main connection and its two dependents from creation through changes of the main.
// The dependents' components are never stored by the test; they are generated from the main's,
// with the seal following the colour and the screw staying the same.
VELARIS_DB_TEST_P(ConnectionServiceTest, DependentComponentsTakeColourAnaloguesOrKeepTheMainArticle)
{
    const int main = storeConnection(engine(), connection("SASH-W", "FRAME-W"), JointKind::Overlap).no;
    storeConnectionComponent(engine(), main, component("SEAL-W", 1));
    storeConnectionComponent(engine(), main, component("SCREW", 0));
    try {
        storeConnectionComponent(engine(), main, component("SCREW", 0));
        ADD_FAILURE() << "a duplicate component was stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такая строка уже есть!"));
    }

    Row brown = connection("SASH-B", "FRAME-B");
    // With the colour left null, the service has to find it: SASH-B and FRAME-B are both brown, so
    // 2 is stored.
    brown["ColorGrp"] = QVariant();
    const Stored b = storeDependentConnection(engine(), main, brown);
    EXPECT_TRUE(b.messages.isEmpty());
    EXPECT_EQ(readConnection(engine(), b.no).value("ColorGrp").toInt(), Brown);
    EXPECT_EQ(articlesOf(b.no), (QStringList{"SCREW", "SEAL-B"}));

    Row gold = connection("SASH-G", "FRAME-G");
    gold["ColorGrp"] = Gold;
    const Stored g = storeDependentConnection(engine(), main, gold);
    // The group of seals has no golden member, so the main's SEAL-W is kept and a message reports
    // it. The missing analogue does not prevent storing.
    EXPECT_EQ(g.messages, QStringList{"Не возможно подобрать аналог SEAL-W для цвета Золотой!"});
    EXPECT_EQ(articlesOf(g.no), (QStringList{"SCREW", "SEAL-W"}));

    // A dependent connection of other element types is refused.
    try {
        // GLASS has type 1 where the main has a sash of type 4, so the pair differs in its first
        // article although the second is a frame in both.
        storeDependentConnection(engine(), main, connection("GLASS", "FRAME-B"));
        ADD_FAILURE() << "a dependent of other types was stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Тип элементов зависимого соединения отличается от типа главного"));
    }

    // A change of the main components regenerates the dependents; the main's fields follow.
    const Row screw = connectionComponents(engine(), main).front();
    // This relies on the screw being first in the returned rows. Once it is gone from the main,
    // the brown dependent must lose it too and keep only SEAL-B.
    deleteConnectionComponent(engine(), screw);
    EXPECT_EQ(articlesOf(b.no), QStringList{"SEAL-B"});
    // Starting from the row read back makes this an update of the existing main, not a new
    // connection.
    Row renamed = readConnection(engine(), main);
    renamed["Name"] = "Другое";
    storeConnection(engine(), renamed, JointKind::Overlap);
    EXPECT_EQ(readConnection(engine(), g.no).value("Name").toString(), QStringLiteral("Другое"));
    // Plain SQL bypasses the service, so no regeneration is triggered here. The SEAL-B found
    // afterwards must therefore come from regenerateAllConnections.
    engine().exec(QStringLiteral("DELETE FROM Conspec WHERE ConNo=:No"), {{"No", b.no}});
    EXPECT_EQ(regenerateAllConnections(engine()).size(), 1);
    EXPECT_EQ(articlesOf(b.no), QStringList{"SEAL-B"});
}

VELARIS_DB_TEST_P(ConnectionServiceTest, DeletingAMainConnectionChecksItsDependents)
{
    const int main = storeConnection(engine(), connection("SASH-W", "FRAME-W"), JointKind::Overlap).no;
    storeConnectionComponent(engine(), main, component("SEAL-W", 1));
    const int dependent = storeDependentConnection(engine(), main, connection("SASH-B", "FRAME-B")).no;
    // Only the dependent is used, not the main, so a refusal shows that the check reaches beyond
    // the connection being deleted.
    useInProduct(dependent, 2);
    try {
        deleteConnection(engine(), main);
        FAIL() << "a main connection with a used dependent was deleted";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Это соединение использовалось в изделиях"));
    }
    // Both rows are still there: the refusal must come without either of them having been removed.
    EXPECT_EQ(count(QStringLiteral("Connect")), 2);
    // An insert row of the same number is no use of the connection.
    engine().exec(QStringLiteral("UPDATE OrdCons SET Elem2=0"));
    deleteConnection(engine(), main);
    // Deleting the main takes the dependent with it, along with the components of both, so both
    // tables end up empty.
    EXPECT_EQ(count(QStringLiteral("Connect")), 0);
    EXPECT_EQ(count(QStringLiteral("Conspec")), 0);
}

VELARIS_DB_TEST_P(ConnectionServiceTest, ChangingTheArticlesOfAUsedConnectionIsRefused)
{
    const int no = storeConnection(engine(), connection("SASH-W", "FRAME-W"), JointKind::Overlap).no;
    useInProduct(no, 2);
    Row changed = readConnection(engine(), no);
    // FRAME-B has the same type as FRAME-W, so the pair stays valid and the refusal can come only
    // from the use in a product.
    changed["Artikl2"] = "FRAME-B";
    EXPECT_THROW(storeConnection(engine(), changed, JointKind::Overlap), UserError);
    // With the original article restored the same row is accepted, so a used connection can still
    // be renamed.
    changed["Artikl2"] = "FRAME-W";
    changed["Name"] = "Новое";
    storeConnection(engine(), changed, JointKind::Overlap);
    EXPECT_EQ(readConnection(engine(), no).value("Name").toString(), QStringLiteral("Новое"));
}

VELARIS_DB_TEST_P(ConnectionServiceTest, InsertsFollowTheSamePattern)
{
    Row main = newInsert();
    main["Artikl"] = "FRAME-W";
    main["Name"] = "Армирование";
    const int vkl = storeInsert(engine(), main).no;
    // The test sets no MaxLen, so the 10000 is a default supplied by the catalogue code.
    EXPECT_EQ(readInsert(engine(), vkl).value("MaxLen").toInt(), 10000);
    Row s = newInsertComponent();
    s["Artikl"] = "SEAL-W";
    s["ClrDpn"] = 1;
    s["Alp"] = 45; // no step: the first direction is cleared
    storeInsertComponent(engine(), vkl, s);
    EXPECT_EQ(insertComponents(engine(), vkl).front().value("Alp").toInt(), 0);

    Row dependent = newInsert();
    dependent["Artikl"] = "FRAME-B";
    // The colour is given as 0 and the name is not set. The brown of FRAME-B still leads to
    // SEAL-B, and the name is taken from the main insert.
    dependent["ColorGrp"] = 0;
    const Stored d = storeDependentInsert(engine(), vkl, dependent);
    EXPECT_EQ(readInsert(engine(), d.no).value("Name").toString(), QStringLiteral("Армирование"));
    EXPECT_EQ(insertComponents(engine(), d.no).front().value("Artikl").toString(), QStringLiteral("SEAL-B"));

    Row other = newInsert();
    other["Artikl"] = "SASH-B";
    try {
        storeDependentInsert(engine(), vkl, other);
        ADD_FAILURE() << "a dependent insert of another type was stored";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Тип элемента зависимого типа отличается от типа основного элемента!"));
    }
    Row retyped = readInsert(engine(), vkl);
    // The main would go from type 2 to type 4 while its dependent FRAME-B stays at 2, so the
    // change is refused until the dependents are removed.
    retyped["Artikl"] = "SASH-W";
    try {
        storeInsert(engine(), retyped);
        ADD_FAILURE() << "the type changed under its dependents";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Есть зависимые вставки. При изменении типа элемента сначала удалите их"));
    }

    // Zero for elem2 makes this a use of an insert, so the connection check must answer false for
    // the same number, while deleting the main insert is refused because of its dependent.
    useInProduct(d.no, 0);
    EXPECT_FALSE(isConnectionUsed(engine(), d.no));
    try {
        deleteInsert(engine(), vkl);
        FAIL() << "a main insert with a used dependent was deleted";
    } catch (const UserError& e) {
        EXPECT_EQ(
            e.text(),
            QStringLiteral("Данная вставка использовалась в изделиях. Ее нельзя удалять и изменять основной артикул"));
    }
    // With the use gone, one call removes main, dependent and the components of both.
    engine().exec(QStringLiteral("DELETE FROM OrdCons"));
    deleteInsert(engine(), vkl);
    EXPECT_EQ(count(QStringLiteral("Vkladka")), 0);
    EXPECT_EQ(count(QStringLiteral("VklSpec")), 0);
}

VELARIS_DB_TEST_P(ConnectionServiceTest, ColoursGroupsAndReplacements)
{
    // The row numbered -1 is not among the colours SetUp inserts. An assertion is used because the
    // refused deletion below would prove nothing if the row were absent.
    ASSERT_EQ(count(QStringLiteral("Colors WHERE ColorNo=-1")), 1);
    EXPECT_FALSE(deleteColour(engine(), NoColour));
    EXPECT_EQ(count(QStringLiteral("Colors WHERE ColorNo=-1")), 1);
    const int added = addColour(engine(), QStringLiteral("Синий"));
    // A new colour gets the number after the highest one, here 3 + 1 = 4.
    EXPECT_EQ(added, Gold + 1);
    EXPECT_TRUE(deleteColour(engine(), added));

    const int seals = colourGroups(engine()).front().GrpNo;
    try {
        addGroupMember(engine(), seals, QStringLiteral("SEAL-W"));
        ADD_FAILURE() << "a member twice";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Такая строка уже есть в группе!"));
    }
    EXPECT_TRUE(articlesInSeveralGroups(engine()).isEmpty());
    const int other = addColourGroup(engine(), QStringLiteral("Другая"));
    addGroupMember(engine(), other, QStringLiteral("SEAL-W"));
    EXPECT_EQ(articlesInSeveralGroups(engine()),
              QStringList{"Артикул SEAL-W используется в нескольких группах. Оставьте его только в одной группе!"});
    // In two groups the analogue is no longer unique.
    addGroupMember(engine(), other, QStringLiteral("SASH-B"), Brown);
    // For brown, the first group offers SEAL-B and the second SASH-B. With two candidates the
    // answer is empty instead of an arbitrary pick.
    EXPECT_FALSE(colourAnalogue(engine(), QStringLiteral("SEAL-W"), Brown).has_value());
    // Removing the second group also removes its GrpChang members, which leaves SEAL-B as the
    // single candidate again.
    deleteColourGroup(engine(), other);
    EXPECT_EQ(colourAnalogue(engine(), QStringLiteral("SEAL-W"), Brown), QStringLiteral("SEAL-B"));
    EXPECT_EQ(count(QStringLiteral("GrpChang WHERE GrpNo=:G"), {{"G", other}}), 0);

    // Candidates share the element type of the article, 4 here, and leave out the article itself.
    // FRAME-B, of type 2, is refused below for that reason, and the list of replacements stays as
    // it was.
    EXPECT_EQ(replacementCandidates(engine(), QStringLiteral("SASH-W")), (QStringList{"SASH-B", "SASH-G"}));
    addReplacement(engine(), QStringLiteral("SASH-W"), QStringLiteral("SASH-B"));
    EXPECT_THROW(addReplacement(engine(), QStringLiteral("SASH-W"), QStringLiteral("FRAME-B")), UserError);
    EXPECT_EQ(replacements(engine(), QStringLiteral("SASH-W")), QStringList{"SASH-B"});
}

} // namespace

// Supplies the database drivers to the parameterised tests above. ConnectionClasses is a plain
// test without a database and does not depend on it.
INSTANTIATE_DB_SUITE(ConnectionServiceTest);
