/*
 * Stores inserts and their components while keeping dependent inserts in step with their main
 * insert. A row of Vkladka with ParentVk 0 is a main insert; a dependent one names its main insert
 * there, takes over a set of shared fields and has its VklSpec components derived from the main
 * insert's. Changes to a main insert or its components are therefore passed on to its dependents
 * in the same transaction. Messages gathered while components are copied go back to the caller.
 */
#include "catalogue/insert_service.h"

#include "catalogue/article_service.h"
#include "catalogue/colour_variants.h"
#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

// The same code as etGlazingBar in element_kinds.h.
constexpr int GlazingBar = 14;

// A dependent insert has no values of its own in these fields: storing it, or storing its main
// insert, overwrites them.
const char* const sharedFields[] = {"Prior", "Name",    "MinRad", "MaxRad", "MaxLen", "MaxS", "MaxP",
                                    "Krep",  "KrepSht", "MinAlp", "MaxAlp", "RatA",   "RatB"};
// Stp1 belongs to this list too, so clearing the first direction also clears the second.
const char* const firstDirection[] = {"Alp", "SideStp", "Cntr", "WidStp", "Stp1"};
const char* const secondDirection[] = {"Alp1", "SideStp1", "Cntr1", "WidStp1", "Off1", "OnlyEnd"};
const char* const steppingFields[] = {"Stp",  "Alp",  "SideStp",  "WidStp",  "Cntr",  "OnlyEnd", "MinStp",
                                      "Stp1", "Alp1", "SideStp1", "WidStp1", "Cntr1", "Off1"};

const QString usedText =
    QStringLiteral("Данная вставка использовалась в изделиях. Ее нельзя удалять и изменять основной артикул");

int typeOf(db::Engine& engine, const Row& insert) { return elementTypeOf(engine, insert.value("Artikl").toString()); }

// Three cases: number 0 gets the next number, a number not in the table is inserted as given, and
// a known one is updated. The row is changed in place, so the caller sees the new number.
int writeInsert(db::Engine& engine, Row& insert)
{
    const int vklNo = insert.value("VklNo").toInt();
    if (vklNo == 0 || readInsert(engine, vklNo).isEmpty()) {
        if (vklNo == 0)
            insert["VklNo"] = nextNumber(engine, "Vkladka", QStringLiteral("SELECT Max(VklNo) as MaxVk FROM Vkladka"));
        engine.insertRow(QStringLiteral("Vkladka"), insert);
    } else {
        updateRow(engine, "Vkladka", insert);
    }
    return insert.value("VklNo").toInt();
}

// Applies to an existing insert whose article really changes; other fields of a used insert stay
// editable. An empty old row means a new insert and passes.
void refuseUsedArticleChange(db::Engine& engine, const Row& insert, const Row& old)
{
    if (!old.isEmpty() && old.value("Artikl").toString() != insert.value("Artikl").toString() &&
        isInsertUsed(engine, insert.value("VklNo").toInt()))
        throw UserError(usedText);
}

} // namespace

// Codes 1 and 13 are etFill and etMosquitoNet in element_kinds.h.
bool insertHasStepping(int elementType) { return elementType == 1 || elementType == 13; }

Row newInsert()
{
    return {{"VklNo", 0}, {"MinRad", 0},  {"MaxRad", 0},   {"MaxLen", 10000}, {"MaxS", 1000}, {"MaxP", 1000},
            {"Krep", 1},  {"KrepSht", 1}, {"MinAlp", 0},   {"MaxAlp", 360},   {"Prior", 1},   {"Hiden", 0},
            {"RatA", 0},  {"RatB", 0},    {"ParentVk", 0}, {"ColorGrp", 12}};
}

Row newInsertComponent()
{
    Row r{{"MinLen", 0}, {"MaxLen", 10000}, {"Qty", 1},    {"Size1", 0},  {"Ratio", 0},
          {"RatA", 0},   {"RatB", 0},       {"ClrDpn", 0}, {"MinAlp", 0}, {"MaxAlp", 360}};
    for (const char* field : steppingFields)
        r[field] = 0;
    return r;
}

Row readInsert(db::Engine& engine, int vklNo)
{
    return readRow(engine, "Vkladka", QStringLiteral("SELECT * FROM Vkladka WHERE VklNo=:No"), {{"No", vklNo}});
}

std::vector<Row> mainInserts(db::Engine& engine, bool withHidden)
{
    return readRows(engine, "Vkladka",
                    withHidden ? QStringLiteral("SELECT * FROM Vkladka WHERE ParentVk=0 ORDER BY VklNo")
                               : QStringLiteral("SELECT * FROM Vkladka WHERE (Hiden=0)AND(ParentVk=0) ORDER BY VklNo"));
}

std::vector<Row> dependentInserts(db::Engine& engine, int mainNo)
{
    return readRows(engine, "Vkladka", QStringLiteral("SELECT * FROM Vkladka WHERE ParentVk=:No ORDER BY VklNo"),
                    {{"No", mainNo}});
}

std::vector<Row> insertComponents(db::Engine& engine, int vklNo)
{
    return readRows(engine, "VklSpec", QStringLiteral("SELECT * FROM VklSpec WHERE VklNo=:No ORDER BY Artikl"),
                    {{"No", vklNo}});
}

Stored storeInsert(db::Engine& engine, Row insert)
{
    if (insert.value("Artikl").toString().trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите артикул"));
    // Whatever the caller passed, an insert stored this way becomes a main insert.
    insert["ParentVk"] = 0;
    db::Transaction transaction(engine);
    // The old row has to be read before writeInsert replaces it, as the article and type
    // comparisons below need it.
    const Row old = readInsert(engine, insert.value("VklNo").toInt());
    refuseUsedArticleChange(engine, insert, old);
    const int type = typeOf(engine, insert);
    const bool typeChanged = !old.isEmpty() && typeOf(engine, old) != type;
    // Dependents must have the type of their main insert, so one that still has the old type
    // blocks the change. Going from type 1 to 13 with a dependent of type 1 is refused.
    if (typeChanged)
        for (const Row& dependent : dependentInserts(engine, old.value("VklNo").toInt()))
            if (typeOf(engine, dependent) == typeOf(engine, old))
                throw UserError(
                    QStringLiteral("Есть зависимые вставки. При изменении типа элемента сначала удалите их"));
    Stored stored{writeInsert(engine, insert), {}};
    // The stepping values of the components mean nothing for the new type, so they are set to 0.
    // Types 1, 13 and 14 keep them.
    if (typeChanged && !insertHasStepping(type) && type != GlazingBar) {
        QStringList sets;
        for (const char* field : steppingFields)
            sets << QStringLiteral("%1=0").arg(QLatin1String(field));
        engine.exec(QStringLiteral("UPDATE VklSpec SET %1 WHERE VklNo=:No").arg(sets.join(u',')), {{"No", stored.no}});
    }
    // The values come from the row passed in and are not read again, so the caller has to supply
    // all the shared fields.
    for (Row dependent : dependentInserts(engine, stored.no)) {
        for (const char* field : sharedFields)
            dependent[field] = insert.value(field);
        updateRow(engine, "Vkladka", dependent);
    }
    transaction.commit();
    return stored;
}

Stored storeDependentInsert(db::Engine& engine, int mainNo, Row insert)
{
    const Row main = readInsert(engine, mainNo);
    if (main.isEmpty())
        throw UserError(QStringLiteral("Основная вставка не найдена"));
    if (insert.value("Artikl").toString().trimmed().isEmpty())
        throw UserError(QStringLiteral("Вы забыли ввести артикул"));
    if (typeOf(engine, insert) != typeOf(engine, main))
        throw UserError(QStringLiteral("Тип элемента зависимого типа отличается от типа основного элемента!"));
    for (const char* field : sharedFields)
        insert[field] = main.value(field);
    insert["ParentVk"] = mainNo;
    if (!insert.contains("Hiden"))
        insert["Hiden"] = 0;
    // A missing or zero colour group falls back to the article's own ClrNo. This must be settled
    // before the row is written and the components are copied, as both use it.
    if (insert.value("ColorGrp").isNull() || insert.value("ColorGrp").toInt() == 0)
        insert["ColorGrp"] = engine
                                 .scalar(QStringLiteral("SELECT ClrNo FROM TypeProf WHERE Artikl=:Artikl"),
                                         {{"Artikl", insert.value("Artikl")}})
                                 .toInt();
    db::Transaction transaction(engine);
    refuseUsedArticleChange(engine, insert, readInsert(engine, insert.value("VklNo").toInt()));
    Stored stored{writeInsert(engine, insert), {}};
    // Comes after writeInsert because a new insert has no number to copy to before that.
    stored.messages = copyComponents(engine, InsertComponents, mainNo, stored.no, insert.value("ColorGrp").toInt());
    transaction.commit();
    return stored;
}

// Rows with a nonzero Elem2 do not count as use, even when ConNo matches.
bool isInsertUsed(db::Engine& engine, int vklNo)
{
    return engine
        .scalar(QStringLiteral("SELECT ConNo FROM OrdCons\nWHERE (Elem2=0) AND (ConNo=:VklNo)"), {{"VklNo", vklNo}})
        .isValid();
}

void deleteInsert(db::Engine& engine, int vklNo)
{
    db::Transaction transaction(engine);
    // A main insert takes its dependents with it, while a dependent one goes alone. The whole list
    // is checked for use before anything is deleted, so one used dependent keeps them all.
    std::vector<int> doomed{vklNo};
    const Row insert = readInsert(engine, vklNo);
    if (!insert.isEmpty() && insert.value("ParentVk").toInt() == 0)
        for (const Row& dependent : dependentInserts(engine, vklNo))
            doomed.push_back(dependent.value("VklNo").toInt());
    for (int no : doomed)
        if (isInsertUsed(engine, no))
            throw UserError(usedText);
    for (int no : doomed) {
        engine.exec(QStringLiteral("DELETE FROM VklSpec WHERE VklNo=:No"), {{"No", no}});
        engine.exec(QStringLiteral("DELETE FROM Vkladka WHERE VklNo=:No"), {{"No", no}});
    }
    transaction.commit();
}

QStringList storeInsertComponent(db::Engine& engine, int vklNo, Row s, const Row& old)
{
    if (s.value("Artikl").toString().trimmed().isEmpty())
        throw UserError(QStringLiteral("Укажите артикул"));
    const Row insert = readInsert(engine, vklNo);
    if (insert.isEmpty())
        throw UserError(QStringLiteral("Вставка не найдена"));
    for (const char* field : steppingFields)
        if (s.value(field).isNull())
            s[field] = 0;
    // A glazing bar keeps fields such as Alp and SideStp without a step, so just the steps and the
    // Cntr values are cleared.
    if (typeOf(engine, insert) == GlazingBar) {
        for (const char* field : {"Stp", "Cntr", "Stp1", "Cntr1"})
            s[field] = 0;
    } else {
        // This test has to come first. With Stp 0 and Stp1 300 it sets Stp1 to 0 as well, and the
        // next test then clears the rest of the second direction.
        if (s.value("Stp").toDouble() == 0)
            for (const char* field : firstDirection)
                s[field] = 0;
        if (s.value("Stp1").toDouble() == 0)
            for (const char* field : secondDirection)
                s[field] = 0;
    }
    s["VklNo"] = vklNo;
    db::Transaction transaction(engine);
    // The old row goes first, so an edit that keeps its key is not mistaken for a duplicate of
    // itself. If the new key belongs to another row, the exception leaves before the commit.
    if (!old.isEmpty())
        deleteRow(engine, "VklSpec", old);
    if (rowExists(engine, "VklSpec", s))
        throw UserError(QStringLiteral("Такая строка уже есть"));
    engine.insertRow(QStringLiteral("VklSpec"), s);
    QStringList messages;
    // A dependent insert has no dependents of its own to bring up to date.
    if (insert.value("ParentVk").toInt() == 0)
        messages = regenerateDependentInserts(engine, vklNo);
    transaction.commit();
    return messages;
}

QStringList deleteInsertComponent(db::Engine& engine, const Row& component)
{
    const int vklNo = component.value("VklNo").toInt();
    db::Transaction transaction(engine);
    // The component is removed before the regeneration, which would otherwise copy it to the
    // dependents again.
    deleteRow(engine, "VklSpec", component);
    QStringList messages;
    if (readInsert(engine, vklNo).value("ParentVk").toInt() == 0)
        messages = regenerateDependentInserts(engine, vklNo);
    transaction.commit();
    return messages;
}

// Opens its own transaction although the component functions and regenerateAllInserts call it
// inside theirs, so it also works when called alone. Each dependent is copied with its own colour
// group, so the same main components can give different results.
QStringList regenerateDependentInserts(db::Engine& engine, int mainNo)
{
    QStringList messages;
    db::Transaction transaction(engine);
    for (const Row& dependent : dependentInserts(engine, mainNo))
        messages << copyComponents(engine, InsertComponents, mainNo, dependent.value("VklNo").toInt(),
                                   dependent.value("ColorGrp").toInt());
    transaction.commit();
    return messages;
}

QStringList regenerateAllInserts(db::Engine& engine)
{
    QStringList messages;
    db::Transaction transaction(engine);
    // Hidden main inserts are included, so their dependents are brought up to date as well.
    for (const Row& main : mainInserts(engine, true))
        messages << regenerateDependentInserts(engine, main.value("VklNo").toInt());
    transaction.commit();
    return messages;
}

} // namespace velaris::catalogue
