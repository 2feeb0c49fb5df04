/*
 * Keeps main connections, their dependents and the components of both in step. The element types
 * of a connection's two articles give its class, the class limits the joint kinds, and the kind
 * fixes several fields before the row is written. Storing a main connection pushes its shared
 * fields to the dependents, while changing a main connection's component rebuilds their components
 * through copyComponents. Those operations open a Transaction inside the caller's, so Transaction
 * has to allow nesting.
 */
#include "catalogue/connection_service.h"

#include <algorithm>

#include "catalogue/article_service.h"
#include "catalogue/colour_service.h"
#include "catalogue/colour_variants.h"
#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

// The pair is ordered, Artikl1's type first: (3, 4) is class 2, (4, 3) is class 5, and (2, 4) is
// not in the table although (4, 2) is.
struct ClassRow {
    int typ1, typ2, cls;
};
// Element types: 1 fill, 2 frame, 3 impost, 4 sash, 10 mullion, 13 mosquito net.
const ClassRow classTable[] = {
    {1, 2, 1}, {1, 4, 1}, {1, 3, 5}, {4, 2, 1},  {4, 3, 5},  {4, 10, 5}, {2, 2, 4},  {4, 4, 3},
    {3, 2, 2}, {3, 4, 2}, {3, 3, 6}, {10, 3, 6}, {10, 2, 2}, {13, 2, 1}, {13, 3, 5},
};

// The fields a dependent connection takes from its main one.
const char* const sharedFields[] = {"MinAlpha", "MaxAlpha", "OutSide", "Size1", "Edino",
                                    "Name",     "RatA",     "RatB",    "Biss"};

const QString selectConnection = QStringLiteral("SELECT * FROM Connect WHERE ConNo=:No");

int nextConNo(db::Engine& engine)
{
    return nextNumber(engine, "Connect", QStringLiteral("SELECT Max(ConNo) as MaxCon FROM Connect"));
}

// A missing field, a null and a text of blanks all count as empty.
bool empty(const Row& row, const char* field) { return row.value(field).toString().trimmed().isEmpty(); }

// A stored connection whose articles change must not be one that products use.
void refuseUsedArticleChange(db::Engine& engine, const Row& connection)
{
    const int conNo = connection.value("ConNo").toInt();
    if (conNo == 0)
        return;
    // Compares with the stored row, so this check has to run before writeConnection overwrites it.
    // A number not yet stored has nothing to compare and passes.
    const Row old = readConnection(engine, conNo);
    if (old.isEmpty())
        return;
    const bool changed = old.value("Artikl1").toString() != connection.value("Artikl1").toString() ||
                         old.value("Artikl2").toString() != connection.value("Artikl2").toString();
    if (changed && isConnectionUsed(engine, conNo))
        throw UserError(QStringLiteral("Это соединение использовалось в изделиях"));
}

// Writes a connection: a new one takes the next number.
int writeConnection(db::Engine& engine, Row& connection)
{
    // A number that is given but not stored is inserted under that same number; only 0 or a
    // missing number draws a new one. The number is set in the caller's row as well.
    if (connection.value("ConNo").toInt() == 0 || readConnection(engine, connection.value("ConNo").toInt()).isEmpty()) {
        if (connection.value("ConNo").toInt() == 0)
            connection["ConNo"] = nextConNo(engine);
        engine.insertRow(QStringLiteral("Connect"), connection);
    } else {
        updateRow(engine, "Connect", connection);
    }
    return connection.value("ConNo").toInt();
}

std::pair<int, int> typesOf(db::Engine& engine, const Row& connection)
{
    return {elementTypeOf(engine, connection.value("Artikl1").toString()),
            elementTypeOf(engine, connection.value("Artikl2").toString())};
}

// Sets the fields from which jointKindOf later reads the kind back, so the two must change
// together.
void applyJointKind(Row& c, int cls, JointKind kind)
{
    if (kind == JointKind::Overlap) {
        c["Edino"] = 0;
        c["MinAlpha"] = 0;
        c["MaxAlpha"] = 0;
        // Class 4 is the one class that offers Overlap beside Mitre and Rebate, so OutSide=1 has
        // to mark the overlap; in classes 1 and 5 the class alone tells, and OutSide stays as
        // given.
        if (cls == 4)
            c["OutSide"] = 1;
        return;
    }
    if (kind == JointKind::Mitre) {
        c["Size1"] = 0;
        c["Biss"] = 1;
    }
    if (kind == JointKind::Rebate) {
        c["Biss"] = 0;
        c["Edino"] = 0;
    }
    // A T-joint keeps the OutSide it was given. Mitre and Rebate clear it, otherwise a class 4 row
    // would read back as Overlap.
    if (kind == JointKind::TJoint)
        c["Edino"] = 0;
    else
        c["OutSide"] = 0;
}

} // namespace

std::optional<int> connectionClass(int typ1, int typ2)
{
    for (const ClassRow& r : classTable)
        if (r.typ1 == typ1 && r.typ2 == typ2)
            return r.cls;
    return std::nullopt;
}

// The order matters: storeConnection falls back to the first kind. Each class in classTable gives
// at least one kind, for example class 4 gives Overlap, Mitre, Rebate; a number outside 1 to 6
// gives an empty list.
std::vector<JointKind> jointKinds(int cls)
{
    std::vector<JointKind> kinds;
    if (cls == 1 || cls == 4 || cls == 5)
        kinds.push_back(JointKind::Overlap);
    if (cls == 3 || cls == 4) {
        kinds.push_back(JointKind::Mitre);
        kinds.push_back(JointKind::Rebate);
    }
    if (cls == 2 || cls == 6)
        kinds.push_back(JointKind::TJoint);
    return kinds;
}

JointKind jointKindOf(const Row& c, int cls)
{
    if (cls == 2 || cls == 6)
        return JointKind::TJoint;
    // For class 4 OutSide is tested before Biss, because storing an overlap leaves Biss untouched:
    // OutSide=1 with Biss=1 is still Overlap.
    if (cls == 1 || cls == 5 || (cls == 4 && c.value("OutSide").toInt() == 1))
        return JointKind::Overlap;
    return c.value("Biss").toInt() == 1 ? JointKind::Mitre : JointKind::Rebate;
}

// ConNo 0 makes writeConnection assign a number, and the white ColorGrp counts as no colour chosen
// in storeDependentConnection. With Biss 1 and OutSide 0, classes 3 and 4 start as Mitre.
Row newConnection()
{
    return {{"ConNo", 0}, {"Size1", 0}, {"MinAlpha", 0}, {"MaxAlpha", 0}, {"Edino", 0},           {"OutSide", 0},
            {"Hiden", 0}, {"RatA", 0},  {"RatB", 0},     {"Biss", 1},     {"ColorGrp", WhiteRgb}, {"ParentCon", 0}};
}

// Artikl is left out because storeConnectionComponent demands it from the user; ConNo is set there
// too.
Row newConnectionComponent()
{
    return {{"Qty", 1},       {"Size1", 0},         {"Ratio", 0},    {"MinSize", 0},    {"MaxSize", 10000},
            {"MinRadius", 0}, {"MaxRadius", 10000}, {"MinAlpha", 0}, {"MaxAlpha", 180}, {"RatA", 0},
            {"RatB", 0},      {"Svarka", 0},        {"ClrDpn", 0}};
}

// Callers take an empty row to mean that the connection does not exist.
Row readConnection(db::Engine& engine, int conNo)
{
    return readRow(engine, "Connect", selectConnection, {{"No", conNo}});
}

std::vector<Row> mainConnections(db::Engine& engine, bool withHidden)
{
    return readRows(engine, "Connect",
                    withHidden
                        ? QStringLiteral("SELECT * FROM Connect WHERE ParentCon=0 ORDER BY ConNo")
                        : QStringLiteral("SELECT * FROM Connect WHERE (Hiden=0)AND(ParentCon=0) ORDER BY ConNo"));
}

std::vector<Row> dependentConnections(db::Engine& engine, int mainNo)
{
    return readRows(engine, "Connect", QStringLiteral("SELECT * FROM Connect WHERE ParentCon=:No ORDER BY ConNo"),
                    {{"No", mainNo}});
}

std::vector<Row> connectionComponents(db::Engine& engine, int conNo)
{
    return readRows(engine, "Conspec", QStringLiteral("SELECT * FROM Conspec WHERE ConNo=:No ORDER BY Artikl"),
                    {{"No", conNo}});
}

std::optional<int> classOf(db::Engine& engine, const Row& connection)
{
    const auto [typ1, typ2] = typesOf(engine, connection);
    return connectionClass(typ1, typ2);
}

Stored storeConnection(db::Engine& engine, Row c, JointKind kind)
{
    if (empty(c, "Artikl1"))
        throw UserError(QStringLiteral("Укажите Артикул 1"));
    if (empty(c, "Artikl2"))
        throw UserError(QStringLiteral("Укажите Артикул 2"));
    if (empty(c, "Name"))
        throw UserError(QStringLiteral("Укажите название соединения"));
    const std::optional<int> cls = classOf(engine, c);
    if (!cls)
        throw UserError(QStringLiteral("Такого соединения быть не может"));
    const std::vector<JointKind> offered = jointKinds(*cls);
    // A kind the class does not offer is replaced without an error: TJoint asked for class 1 is
    // stored as Overlap.
    applyJointKind(c, *cls, std::find(offered.begin(), offered.end(), kind) != offered.end() ? kind : offered.front());
    c["ParentCon"] = 0;
    db::Transaction transaction(engine);
    refuseUsedArticleChange(engine, c);
    Stored stored{writeConnection(engine, c), {}};
    for (const Row& dependent : dependentConnections(engine, stored.no)) {
        Row copy = dependent;
        // The values come from c after applyJointKind, so dependents get the adjusted fields.
        // Their articles, colour and components are not touched here.
        for (const char* field : sharedFields)
            copy[field] = c.value(field);
        updateRow(engine, "Connect", copy);
    }
    transaction.commit();
    return stored;
}

Stored storeDependentConnection(db::Engine& engine, int mainNo, Row c)
{
    const Row main = readConnection(engine, mainNo);
    if (main.isEmpty())
        throw UserError(QStringLiteral("Главное соединение не найдено"));
    if (empty(c, "Artikl1") || empty(c, "Artikl2"))
        throw UserError(QStringLiteral("Вы забыли ввести артикул"));
    // The pairs are compared in order, so a main connection of types (4, 2) refuses a dependent of
    // types (2, 4).
    if (typesOf(engine, c) != typesOf(engine, main))
        throw UserError(QStringLiteral("Тип элементов зависимого соединения отличается от типа главного"));
    // Whatever the caller put in these fields is overwritten by the main connection's values.
    for (const char* field : sharedFields)
        c[field] = main.value(field);
    c["ParentCon"] = mainNo;
    if (!c.contains("Hiden"))
        c["Hiden"] = 0;
    const int colour = c.value("ColorGrp").toInt();
    // Null, 0 and 16777215 all mean that no colour was chosen; the variant then takes the colour
    // number of its first article.
    if (c.value("ColorGrp").isNull() || colour == 0 || colour == WhiteRgb)
        c["ColorGrp"] = engine
                            .scalar(QStringLiteral("SELECT ClrNo FROM TypeProf WHERE Artikl=:Artikl"),
                                    {{"Artikl", c.value("Artikl1")}})
                            .toInt();
    db::Transaction transaction(engine);
    refuseUsedArticleChange(engine, c);
    Stored stored{writeConnection(engine, c), {}};
    // Runs after the write because a new connection has no number to own the components until
    // then.
    stored.messages = copyComponents(engine, ConnectionComponents, mainNo, stored.no, c.value("ColorGrp").toInt());
    transaction.commit();
    return stored;
}

bool isConnectionUsed(db::Engine& engine, int conNo)
{
    // Only rows with a nonzero Elem2 count as use; a valid value means at least one such row was
    // found.
    return engine
        .scalar(QStringLiteral("SELECT ConNo FROM OrdCons\nWHERE (Elem2<>0) AND (ConNo=:ConNo)"), {{"ConNo", conNo}})
        .isValid();
}

void deleteConnection(db::Engine& engine, int conNo)
{
    db::Transaction transaction(engine);
    // A main connection brings its dependents into the list, a dependent stands alone. With main 5
    // and dependents 6 and 7, deleting 5 removes all three, deleting 6 removes only 6.
    std::vector<int> doomed{conNo};
    const Row connection = readConnection(engine, conNo);
    if (!connection.isEmpty() && connection.value("ParentCon").toInt() == 0)
        for (const Row& dependent : dependentConnections(engine, conNo))
            doomed.push_back(dependent.value("ConNo").toInt());
    // All are checked before the first delete, so one used dependent keeps the whole set.
    for (int no : doomed)
        if (isConnectionUsed(engine, no))
            throw UserError(QStringLiteral("Это соединение использовалось в изделиях"));
    for (int no : doomed) {
        engine.exec(QStringLiteral("DELETE FROM Conspec WHERE ConNo=:No"), {{"No", no}});
        engine.exec(QStringLiteral("DELETE FROM Connect WHERE ConNo=:No"), {{"No", no}});
    }
    transaction.commit();
}

QStringList storeConnectionComponent(db::Engine& engine, int conNo, Row s, const Row& old)
{
    if (empty(s, "Artikl"))
        throw UserError(QStringLiteral("Укажите артикул"));
    const Row connection = readConnection(engine, conNo);
    if (connection.isEmpty())
        throw UserError(QStringLiteral("Соединение не найдено"));
    // When the article pair has no class, 0 is passed and Biss alone decides between Mitre and
    // Rebate.
    const JointKind kind = jointKindOf(connection, classOf(engine, connection).value_or(0));
    if (kind == JointKind::Overlap) {
        // An overlap is stored with zero angle limits of its own, so its components are given the
        // full range of angles.
        s["MinAlpha"] = 0;
        s["MaxAlpha"] = 180;
    } else {
        s["MinSize"] = 0;
        s["MaxSize"] = 10000;
        s["MinRadius"] = 0;
        s["MaxRadius"] = 0;
    }
    // Svarka is kept only for a mitre joint.
    if (kind != JointKind::Mitre)
        s["Svarka"] = 0;
    s["ConNo"] = conNo;
    db::Transaction transaction(engine);
    // The old row goes first so that an edited row does not collide with itself in the duplicate
    // check below; a refusal there throws before the commit.
    if (!old.isEmpty())
        deleteRow(engine, "Conspec", old);
    if (rowExists(engine, "Conspec", s))
        throw UserError(QStringLiteral("Такая строка уже есть!"));
    engine.insertRow(QStringLiteral("Conspec"), s);
    QStringList messages;
    // A component stored directly on a dependent connection lasts only until its main one is
    // regenerated, since copyComponents deletes all the dependent's rows first.
    if (connection.value("ParentCon").toInt() == 0)
        messages = regenerateDependentConnections(engine, conNo);
    transaction.commit();
    return messages;
}

QStringList deleteConnectionComponent(db::Engine& engine, const Row& component)
{
    const int conNo = component.value("ConNo").toInt();
    db::Transaction transaction(engine);
    deleteRow(engine, "Conspec", component);
    QStringList messages;
    // The row must already be gone here, because the dependents are copied from what the main
    // connection still holds.
    if (readConnection(engine, conNo).value("ParentCon").toInt() == 0)
        messages = regenerateDependentConnections(engine, conNo);
    transaction.commit();
    return messages;
}

QStringList regenerateDependentConnections(db::Engine& engine, int mainNo)
{
    QStringList messages;
    db::Transaction transaction(engine);
    // Each dependent is rebuilt for its own ColorGrp, and the messages of all of them are joined
    // in ConNo order.
    for (const Row& dependent : dependentConnections(engine, mainNo))
        messages << copyComponents(engine, ConnectionComponents, mainNo, dependent.value("ConNo").toInt(),
                                   dependent.value("ColorGrp").toInt());
    transaction.commit();
    return messages;
}

QStringList regenerateAllConnections(db::Engine& engine)
{
    QStringList messages;
    db::Transaction transaction(engine);
    // Hidden main connections are included, so their dependents do not fall behind.
    for (const Row& main : mainConnections(engine, true))
        messages << regenerateDependentConnections(engine, main.value("ConNo").toInt());
    transaction.commit();
    return messages;
}

} // namespace velaris::catalogue
