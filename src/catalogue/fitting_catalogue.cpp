/*
 * Reads fitting rows into structs and writes them back, keeping the numbering and dependencies
 * that tie the tables together. A condition knows its type only through FurnSpc, so statements
 * that work on a type's conditions go through a subquery on SpecNo. The store functions refuse
 * incomplete input first and then write inside a transaction that commitChange ends. Several of
 * them return the row with its final number, because a type must be stored before sides or main
 * rows are attached to it, and a main row before child rows or conditions.
 */
#include "catalogue/fitting_catalogue.h"

#include <QSqlQuery>

#include "catalogue/changes.h"
#include "catalogue/readers.h"
#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

// NoType answers a type number of 0 for sides, main rows and the target of a copy; copyFurnType
// also raises it when source and target are the same type.
const QString NoType = QStringLiteral("Не задан тип фурнитуры");
const QString NoMainRow = QStringLiteral("Не задан элемент спецификации");
const QString TypeUsed = QStringLiteral("Данный тип фурнитуры используется в изделиях, поэтому его нельзя удалить!");

// Binds the type number as :Fur, so a statement run with this map has to use that placeholder and
// not :FurnNo.
QVariantMap furnKey(int furnNo) { return {{QStringLiteral("Fur"), furnNo}}; }

// The query must already stand on a row, as next() is not called here. Columns are found by name,
// so the column order behind SELECT * does not matter, and a null number reads as 0.
FurnTypeRow typeOf(const QSqlQuery& q)
{
    FurnTypeRow t;
    t.FurnNo = q.value(QStringLiteral("FurnNo")).toInt();
    t.Name = db::Engine::readString(q.value(QStringLiteral("Name")));
    t.SideNum = q.value(QStringLiteral("SideNum")).toInt();
    t.MaxP = q.value(QStringLiteral("MaxP")).toDouble();
    t.Ruchka = q.value(QStringLiteral("Ruchka")).toInt();
    t.Hiden = q.value(QStringLiteral("Hiden")).toInt();
    t.RatA = q.value(QStringLiteral("RatA")).toDouble();
    t.RatB = q.value(QStringLiteral("RatB")).toDouble();
    return t;
}

// Expects a freshly run query, whose first next() lands on the first row; a result without rows
// gives an empty vector.
std::vector<FurnTypeRow> typesOf(QSqlQuery q)
{
    std::vector<FurnTypeRow> out;
    while (q.next())
        out.push_back(typeOf(q));
    return out;
}

// Serves main and child rows alike: both live in FurnSpc and are told apart by ChldNo, which is 0
// for a main row.
FurnSpcRow spcOf(const QSqlQuery& q)
{
    FurnSpcRow r;
    r.SpecNo = q.value(QStringLiteral("SpecNo")).toInt();
    r.ChldNo = q.value(QStringLiteral("ChldNo")).toInt();
    r.FurnNo = q.value(QStringLiteral("FurnNo")).toInt();
    r.Artikl = db::Engine::readString(q.value(QStringLiteral("Artikl")));
    r.Qty = q.value(QStringLiteral("Qty")).toDouble();
    r.RatA = q.value(QStringLiteral("RatA")).toDouble();
    r.RatB = q.value(QStringLiteral("RatB")).toDouble();
    r.FixRuch = q.value(QStringLiteral("FixRuch")).toInt();
    r.MinRuch = q.value(QStringLiteral("MinRuch")).toInt();
    r.MaxRuch = q.value(QStringLiteral("MaxRuch")).toInt();
    r.Color = q.value(QStringLiteral("Color")).toInt();
    return r;
}

std::vector<FurnSpcRow> spcRows(QSqlQuery q)
{
    std::vector<FurnSpcRow> out;
    while (q.next())
        out.push_back(spcOf(q));
    return out;
}

// The keys serve as column names for insertRow and as placeholders in updateSpcRow, so a new
// column has to be added here, in that UPDATE and in spcOf to survive a round trip.
QVariantMap spcValues(const FurnSpcRow& r)
{
    return {{QStringLiteral("SpecNo"), r.SpecNo},   {QStringLiteral("ChldNo"), r.ChldNo},
            {QStringLiteral("FurnNo"), r.FurnNo},   {QStringLiteral("Artikl"), r.Artikl},
            {QStringLiteral("Qty"), r.Qty},         {QStringLiteral("RatA"), r.RatA},
            {QStringLiteral("RatB"), r.RatB},       {QStringLiteral("FixRuch"), r.FixRuch},
            {QStringLiteral("MinRuch"), r.MinRuch}, {QStringLiteral("MaxRuch"), r.MaxRuch},
            {QStringLiteral("Color"), r.Color}};
}

// SpecNo and ChldNo stand only in the WHERE clause: the row may change its type, article or
// amounts but keeps its number. With ChldNo 0 the statement reaches the main row and leaves its
// child rows alone.
void updateSpcRow(db::Engine& engine, const FurnSpcRow& r)
{
    engine.exec(QStringLiteral("UPDATE FurnSpc SET FurnNo=:FurnNo, Artikl=:Artikl, Qty=:Qty, RatA=:RatA, RatB=:RatB, "
                               "FixRuch=:FixRuch, MinRuch=:MinRuch, MaxRuch=:MaxRuch, Color=:Color "
                               "WHERE (SpecNo=:SpecNo) AND (ChldNo=:ChldNo)"),
                spcValues(r));
}

// Counts the side rows themselves instead of reading FurnType.SideNum, which is a stored copy of
// this count. A type without sides gives 0.
int sideCount(db::Engine& engine, int furnNo)
{
    return engine.scalar(QStringLiteral("SELECT COUNT(*) FROM Furndet WHERE FurnNo=:Fur"), furnKey(furnNo)).toInt();
}

// Has to run after the sides were written, because it counts what the table holds at that moment.
// Called before a fourth side is inserted, it would leave SideNum at 3.
void updateSideNum(db::Engine& engine, int furnNo)
{
    engine.exec(QStringLiteral("UPDATE FurnType SET SideNum=:SideNum WHERE FurnNo=:Fur"),
                {{QStringLiteral("Fur"), furnNo}, {QStringLiteral("SideNum"), sideCount(engine, furnNo)}});
}

// Keeps the FurnType row, so copyFurnType can refill the type, while deleteFurnType removes that
// row afterwards. It opens no transaction and relies on the one its caller holds. SQLite ignores
// case in table names, so FurnDet and Furndet are the same table.
void deleteContent(db::Engine& engine, int furnNo)
{
    engine.exec(QStringLiteral("DELETE FROM FurnDet WHERE FurnNo=:Fur"), furnKey(furnNo));
    // SQLite takes no alias on the table of a DELETE.
    engine.exec(QStringLiteral("DELETE FROM FurnStmt WHERE SpecNo IN (SELECT SpecNo FROM FurnSpc WHERE FurnNo=:Fur)"),
                furnKey(furnNo));
    // Must follow the FurnStmt delete, whose subquery finds the conditions through these rows. In
    // the other order the subquery would be empty and the conditions would stay behind.
    engine.exec(QStringLiteral("DELETE FROM FurnSpc WHERE FurnNo=:Fur"), furnKey(furnNo));
}

} // namespace

// --- New rows

FurnTypeRow newFurnType()
{
    // CalcFurnTypeFits compares the weight with MaxP, so a new type carries 100 but not 100.5
    // until the limit is changed.
    FurnTypeRow t;
    t.MaxP = 100;
    return t;
}

FurnSpcRow newMainRow(int furnNo)
{
    FurnSpcRow r;
    r.FurnNo = furnNo;
    r.Qty = 1;
    r.FixRuch = 1;
    r.Color = -1;
    return r;
}

// Takes over just the type and the SpecNo; article, quantity and colour start from the defaults
// and not from the main row. The main row must be stored already, since storeChildRow refuses a
// SpecNo of 0.
FurnSpcRow newChildRow(const FurnSpcRow& main)
{
    FurnSpcRow r = newMainRow(main.FurnNo);
    r.SpecNo = main.SpecNo;
    return r;
}

FurnStmtRow newCondition(int specNo)
{
    FurnStmtRow c;
    c.SpecNo = specNo;
    c.SideNo = 1;
    c.MaxLength = 10000;
    c.MaxAlp = 180;
    return c;
}

// --- Types

std::vector<FurnTypeRow> furnTypes(db::Engine& engine, bool withDeleted)
{
    return typesOf(engine.query(withDeleted ? QStringLiteral("SELECT * FROM FurnType ORDER BY FurnNo")
                                            : QStringLiteral("SELECT * FROM FurnType WHERE Hiden=0 ORDER BY FurnNo")));
}

// There is no Hiden filter, so types that furnTypes leaves out when withDeleted is false can still
// serve as a source.
std::vector<FurnTypeRow> copySources(db::Engine& engine, int furnNo)
{
    return typesOf(
        engine.query(QStringLiteral("SELECT * FROM FurnType WHERE FurnNo<>:Fur ORDER BY FurnNo"), furnKey(furnNo)));
}

FurnTypeRow storeFurnType(db::Engine& engine, FurnTypeRow type)
{
    // Trimming comes before the check, so a name of blanks counts as empty and stored names have
    // no outer spaces.
    type.Name = type.Name.trimmed();
    if (type.Name.isEmpty())
        throw UserError(QStringLiteral("Введите НАЗВАНИЕ типа"));
    db::Transaction transaction(engine);
    // Remembered now because FurnNo is filled in below, after which it could no longer tell an
    // insert from an update.
    const bool isNew = type.FurnNo == 0;
    // An existing type gets its SideNum counted afresh, so an outdated struct cannot overwrite it:
    // loaded with 3 sides and saved after a fourth was added, it is stored with 4. A new type
    // keeps the value it came with.
    if (isNew)
        type.FurnNo = nextNumber(engine, "FurnType", QStringLiteral("SELECT Max(FurnNo) FROM FurnType"));
    else
        type.SideNum = sideCount(engine, type.FurnNo);
    const QVariantMap row{{QStringLiteral("FurnNo"), type.FurnNo},   {QStringLiteral("Name"), type.Name},
                          {QStringLiteral("SideNum"), type.SideNum}, {QStringLiteral("MaxP"), type.MaxP},
                          {QStringLiteral("Ruchka"), type.Ruchka},   {QStringLiteral("Hiden"), type.Hiden},
                          {QStringLiteral("RatA"), type.RatA},       {QStringLiteral("RatB"), type.RatB}};
    if (isNew)
        engine.insertRow(QStringLiteral("FurnType"), row);
    else
        engine.exec(QStringLiteral("UPDATE FurnType SET Name=:Name, SideNum=:SideNum, MaxP=:MaxP, Ruchka=:Ruchka, "
                                   "Hiden=:Hiden, RatA=:RatA, RatB=:RatB WHERE FurnNo=:FurnNo"),
                    row);
    commitChange(transaction);
    return type;
}

// One matching construction row is enough: the returned value is not looked at, just whether there
// is one. Both deleteFurnType and deleteSide depend on this answer.
bool furnTypeUsed(db::Engine& engine, int furnNo)
{
    return engine
        .scalar(QStringLiteral("SELECT FurnNo FROM OrdCnstr WHERE (FurnNo=:FurnNo)"),
                {{QStringLiteral("FurnNo"), furnNo}})
        .isValid();
}

void deleteFurnType(db::Engine& engine, int furnNo)
{
    db::Transaction transaction(engine);
    // Asked before the first delete and inside the same transaction, so a refused type keeps its
    // whole content.
    if (furnTypeUsed(engine, furnNo))
        throw UserError(TypeUsed);
    deleteContent(engine, furnNo);
    engine.exec(QStringLiteral("DELETE FROM FurnType WHERE FurnNo=:Fur"), furnKey(furnNo));
    commitChange(transaction);
}

// --- Sides

std::vector<FurndetRow> furnSides(db::Engine& engine, int furnNo) { return readFurndet(engine, furnNo); }

// Side numbers run from 1 without gaps as long as sides are removed through deleteSide, so the
// count plus one is the next number: three sides give 4. The number is not reserved; two calls
// before a storeSide return the same one, and storing both would make the second overwrite the
// first.
FurndetRow newSide(db::Engine& engine, int furnNo)
{
    if (furnNo == 0)
        throw UserError(NoType);
    FurndetRow side;
    side.FurnNo = furnNo;
    side.SideNo = sideCount(engine, furnNo) + 1;
    side.MaxLength = 10000;
    // The limits are inclusive, so equal values accept a joint angle of exactly 90 until the range
    // is widened.
    side.MinAlp = side.MaxAlp = 90;
    side.Clockw = 1;
    side.MaxAl = 160;
    return side;
}

void storeSide(db::Engine& engine, const FurndetRow& s)
{
    if (s.FurnNo == 0)
        throw UserError(NoType);
    const QVariantMap row{{QStringLiteral("FurnNo"), s.FurnNo},       {QStringLiteral("SideNo"), s.SideNo},
                          {QStringLiteral("MinLength"), s.MinLength}, {QStringLiteral("MaxLength"), s.MaxLength},
                          {QStringLiteral("MinAlp"), s.MinAlp},       {QStringLiteral("MaxAlp"), s.MaxAlp},
                          {QStringLiteral("MinRadius"), s.MinRadius}, {QStringLiteral("MaxRadius"), s.MaxRadius},
                          {QStringLiteral("Clockw"), s.Clockw},       {QStringLiteral("Stoyka"), s.Stoyka},
                          {QStringLiteral("Stoykrep"), s.Stoykrep},   {QStringLiteral("Os"), s.Os},
                          {QStringLiteral("MinAl"), s.MinAl},         {QStringLiteral("MaxAl"), s.MaxAl}};
    db::Transaction transaction(engine);
    // The number of updated rows shows whether the side exists, so one call serves new and edited
    // sides. The pair FurnNo and SideNo identifies the side and is not changed here.
    const int updated = engine.exec(
        QStringLiteral("UPDATE Furndet SET MinLength=:MinLength, MaxLength=:MaxLength, MinAlp=:MinAlp, MaxAlp=:MaxAlp, "
                       "MinRadius=:MinRadius, MaxRadius=:MaxRadius, Clockw=:Clockw, Stoyka=:Stoyka, "
                       "Stoykrep=:Stoykrep, Os=:Os, MinAl=:MinAl, MaxAl=:MaxAl "
                       "WHERE (FurnNo=:FurnNo) AND (SideNo=:SideNo)"),
        row);
    if (updated == 0)
        engine.insertRow(QStringLiteral("Furndet"), row);
    updateSideNum(engine, s.FurnNo);
    commitChange(transaction);
}

// Closes the gap in the numbering, which newSide and the calculation's walk over the rules rely
// on. Deleting side 2 of 4 leaves 1, 3 and 4; then 3 becomes 2 and 4 becomes 3, in Furndet and in
// the conditions alike.
void deleteSide(db::Engine& engine, int furnNo, int sideNo)
{
    db::Transaction transaction(engine);
    if (furnTypeUsed(engine, furnNo))
        throw UserError(TypeUsed);
    const QVariantMap key{{QStringLiteral("Fur"), furnNo}, {QStringLiteral("Side"), sideNo}};
    engine.exec(QStringLiteral("DELETE FROM Furndet WHERE (FurnNo=:Fur) AND (SideNo=:Side)"), key);
    // Has to happen before the renumbering: otherwise conditions of the deleted side 2 would mix
    // with those moving from side 3 to 2.
    engine.exec(QStringLiteral("DELETE FROM FurnStmt WHERE (SideNo=:Side) AND SpecNo IN "
                               "(SELECT SpecNo FROM FurnSpc WHERE FurnNo=:Fur)"),
                key);
    // One side at a time, in ascending order, so each new number is free when taken.
    std::vector<int> after;
    // The numbers are collected first, so the result is not being read while the same rows are
    // renumbered.
    QSqlQuery q =
        engine.query(QStringLiteral("SELECT SideNo FROM Furndet WHERE (FurnNo=:Fur) ORDER BY SideNo"), furnKey(furnNo));
    while (q.next())
        after.push_back(q.value(0).toInt());
    int number = 0;
    for (int old : after) {
        ++number;
        // Sides in front of the gap already have the right number and need no statement.
        if (old == number)
            continue;
        const QVariantMap move{
            {QStringLiteral("Fur"), furnNo}, {QStringLiteral("Old"), old}, {QStringLiteral("New"), number}};
        engine.exec(QStringLiteral("UPDATE Furndet SET SideNo=:New WHERE (FurnNo=:Fur) AND (SideNo=:Old)"), move);
        engine.exec(QStringLiteral("UPDATE FurnStmt SET SideNo=:New WHERE (SideNo=:Old) AND SpecNo IN "
                                   "(SELECT SpecNo FROM FurnSpc WHERE FurnNo=:Fur)"),
                    move);
        engine.exec(QStringLiteral("UPDATE FurnType SET Ruchka=:New WHERE (FurnNo=:Fur) AND (Ruchka=:Old)"), move);
    }
    engine.exec(QStringLiteral("UPDATE FurnType SET Ruchka=0 WHERE (FurnNo=:Fur) AND (Ruchka=:Side)"), key);
    updateSideNum(engine, furnNo);
    commitChange(transaction);
}

// --- Specification

std::vector<FurnSpcRow> mainRows(db::Engine& engine, int furnNo)
{
    return spcRows(engine.query(
        QStringLiteral("SELECT * FROM FurnSpc WHERE (FurnNo=:Fur) AND (ChldNo=0) ORDER BY SpecNo"), furnKey(furnNo)));
}

// The main row shares the SpecNo of its child rows, and ChldNo>0 leaves it out.
std::vector<FurnSpcRow> childRows(db::Engine& engine, int specNo)
{
    return spcRows(engine.query(QStringLiteral("SELECT * FROM FurnSpc WHERE (SpecNo=:SpecNo) AND (ChldNo>0) "
                                               "ORDER BY ChldNo"),
                                {{QStringLiteral("SpecNo"), specNo}}));
}

FurnSpcRow storeMainRow(db::Engine& engine, FurnSpcRow row)
{
    if (row.FurnNo == 0)
        throw UserError(NoType);
    row.Artikl = row.Artikl.trimmed();
    if (row.Artikl.isEmpty())
        throw UserError(QStringLiteral("Вы забыли указать Артикул в спецификации"));
    // A leftover child number would make updateSpcRow address a child row instead of the main row.
    row.ChldNo = 0;
    db::Transaction transaction(engine);
    if (row.SpecNo == 0) {
        // The maximum is taken over the whole table and not per type, so a SpecNo identifies one
        // main row across all types. That is why conditions can refer to it without a FurnNo.
        row.SpecNo = nextNumber(engine, "FurnSpc", QStringLiteral("SELECT Max(SpecNo) as MaxSpec FROM FurnSpc"));
        engine.insertRow(QStringLiteral("FurnSpc"), spcValues(row));
    } else {
        updateSpcRow(engine, row);
        // Child rows belong to the main row's type.
        engine.exec(QStringLiteral("UPDATE FurnSpc SET FurnNo=:Fur WHERE SpecNo=:SpecNo"),
                    {{QStringLiteral("Fur"), row.FurnNo}, {QStringLiteral("SpecNo"), row.SpecNo}});
    }
    commitChange(transaction);
    return row;
}

// The type number is written as given: newChildRow fills it from the main row, and storeMainRow
// realigns it when the main row is updated.
FurnSpcRow storeChildRow(db::Engine& engine, FurnSpcRow row)
{
    if (row.SpecNo == 0)
        throw UserError(NoMainRow);
    row.Artikl = row.Artikl.trimmed();
    if (row.Artikl.isEmpty())
        throw UserError(QStringLiteral("Вы забыли указать Артикул в дополнительной спецификации"));
    db::Transaction transaction(engine);
    if (row.ChldNo == 0) {
        // Child numbers are counted within one SpecNo, so child rows of different main rows may
        // share a ChldNo; only the pair identifies a row.
        row.ChldNo = nextNumber(engine, "FurnSpc",
                                QStringLiteral("SELECT Max(ChldNo) as MaxChld FROM FurnSpc\nWHERE (SpecNo=:SpecNo)"),
                                {{QStringLiteral("SpecNo"), row.SpecNo}});
        engine.insertRow(QStringLiteral("FurnSpc"), spcValues(row));
    } else {
        updateSpcRow(engine, row);
    }
    commitChange(transaction);
    return row;
}

// Conditions and rows are both selected by SpecNo alone, without regard to ChldNo, which is how
// the child rows go along.
void deleteMainRow(db::Engine& engine, int specNo)
{
    const QVariantMap key{{QStringLiteral("SpecNo"), specNo}};
    db::Transaction transaction(engine);
    engine.exec(QStringLiteral("DELETE FROM FurnStmt WHERE SpecNo=:SpecNo"), key);
    engine.exec(QStringLiteral("DELETE FROM FurnSpc WHERE SpecNo=:SpecNo"), key);
    commitChange(transaction);
}

// The test ChldNo>0 protects the main row: a call with 0 deletes nothing. A single statement needs
// no transaction here, so markChanged is called directly in place of commitChange.
void deleteChildRow(db::Engine& engine, int specNo, int chldNo)
{
    engine.exec(QStringLiteral("DELETE FROM FurnSpc WHERE (SpecNo=:SpecNo) AND (ChldNo=:ChldNo) AND (ChldNo>0)"),
                {{QStringLiteral("SpecNo"), specNo}, {QStringLiteral("ChldNo"), chldNo}});
    markChanged();
}

// --- Conditions

std::vector<FurnStmtRow> conditions(db::Engine& engine, int specNo) { return readFurnStmt(engine, specNo); }

// An edit is a delete followed by an insert, because the side number is part of what identifies
// the condition and may itself have changed. With an unchanged side the delete also frees the key
// for the insert.
void storeCondition(db::Engine& engine, const FurnStmtRow& c, int oldSideNo)
{
    if (c.SpecNo == 0)
        throw UserError(NoMainRow);
    const QVariantMap row{{QStringLiteral("SpecNo"), c.SpecNo},       {QStringLiteral("SideNo"), c.SideNo},
                          {QStringLiteral("MinLength"), c.MinLength}, {QStringLiteral("MaxLength"), c.MaxLength},
                          {QStringLiteral("MinAlp"), c.MinAlp},       {QStringLiteral("MaxAlp"), c.MaxAlp},
                          {QStringLiteral("MinRadius"), c.MinRadius}, {QStringLiteral("MaxRadius"), c.MaxRadius}};
    db::Transaction transaction(engine);
    try {
        if (oldSideNo != 0)
            engine.tolerantExec(QStringLiteral("DELETE FROM FurnStmt WHERE (SpecNo=:SpecNo) AND (SideNo=:Old)"),
                                {{QStringLiteral("SpecNo"), c.SpecNo}, {QStringLiteral("Old"), oldSideNo}});
        engine.tolerantExec(QStringLiteral("INSERT INTO FurnStmt (SpecNo, SideNo, MinLength, MaxLength, MinAlp, "
                                           "MaxAlp, MinRadius, MaxRadius) VALUES (:SpecNo, :SideNo, :MinLength, "
                                           ":MaxLength, :MinAlp, :MaxAlp, :MinRadius, :MaxRadius)"),
                            row);
    } catch (const db::DbError& e) {
        // Moving a condition from side 2 to side 3 when side 3 has one deletes the first and then
        // hits the key. The user gets a message naming side 3, and commitChange is not reached, so
        // that delete is not committed. Other database errors pass through unchanged.
        if (!e.isKeyViolation())
            throw;
        throw UserError(QStringLiteral("Условие для стороны %1 уже есть").arg(c.SideNo));
    }
    commitChange(transaction);
}

void deleteCondition(db::Engine& engine, int specNo, int sideNo)
{
    engine.exec(QStringLiteral("DELETE FROM FurnStmt WHERE (SpecNo=:SpecNo) AND (SideNo=:Side)"),
                {{QStringLiteral("SpecNo"), specNo}, {QStringLiteral("Side"), sideNo}});
    markChanged();
}

// --- Copy

void copyFurnType(db::Engine& engine, int fromFurnNo, int toFurnNo)
{
    // Copying a type onto itself must be stopped here, since deleteContent would remove the source
    // rows before they are read.
    if (fromFurnNo == toFurnNo || toFurnNo == 0)
        throw UserError(NoType);
    db::Transaction transaction(engine);
    deleteContent(engine, toFurnNo);
    QSqlQuery sides =
        engine.query(QStringLiteral("SELECT * FROM FurnDet WHERE FurnNo=:Fur ORDER BY SideNo"), furnKey(fromFurnNo));
    while (sides.next())
        copyRow(engine, FurndetTableNo, sides, {{QStringLiteral("FurnNo"), toFurnNo}});
    // Copies go into FurnSpc while this result is being read; they carry toFurnNo and so do not
    // match the filter. The sort keeps rows of one SpecNo together, which the grouping below
    // needs.
    QSqlQuery spec = engine.query(QStringLiteral("SELECT * FROM FurnSpc WHERE (FurnNo=:Fur)\nORDER BY SpecNo, ChldNo"),
                                  furnKey(fromFurnNo));
    // Holds the source group being copied and its new number; -1 makes the first row open a group.
    int sourceSpec = -1, newSpec = 0;
    while (spec.next()) {
        const int specNo = spec.value(QStringLiteral("SpecNo")).toInt();
        if (specNo != sourceSpec) {
            // A main row comes first in its SpecNo; a child row without one keeps to it too.
            sourceSpec = specNo;
            // Asked once per source group, after the earlier copies are in the table. If source
            // groups 4 and 9 get 21 and 22, rows 4/0 and 4/1 become 21/0 and 21/1, and 9/0 becomes
            // 22/0.
            newSpec = nextNumber(engine, "FurnSpc", QStringLiteral("SELECT Max(SpecNo) as MaxSpec FROM FurnSpc"));
            QSqlQuery conds = engine.query(QStringLiteral("SELECT * FROM FurnStmt WHERE SpecNo=:SpecNo"),
                                           {{QStringLiteral("SpecNo"), specNo}});
            while (conds.next())
                copyRow(engine, FurnStmtTableNo, conds, {{QStringLiteral("SpecNo"), newSpec}});
        }
        copyRow(engine, FurnSpcTableNo, spec,
                {{QStringLiteral("SpecNo"), newSpec}, {QStringLiteral("FurnNo"), toFurnNo}});
    }
    updateSideNum(engine, toFurnNo);
    commitChange(transaction);
}

} // namespace velaris::catalogue
