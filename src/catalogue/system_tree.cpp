/*
 * Keeps the tree of profile systems and the entries listed under them, both held in the one table
 * SysProf. A row with Prof 0 is a node of the tree and a row with Prof above 0 is an entry; in
 * both, SysNo is the No1 of the node above. Tree functions read the nodes, let parentsOf settle
 * the parents and then walk down from there, so display, move, copy and delete agree on what lies
 * below a node. Writes of several statements run in a transaction closed by commitChange, while
 * single-statement writes call markChanged after the statement.
 */
#include "catalogue/system_tree.h"

#include <QCollator>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <set>

#include "catalogue/changes.h"
#include "catalogue/table_writes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

// Nodes and entries draw their numbers from the same No1 sequence, so a number identifies one row
// whatever its Prof.
const QString MaxNo1 = QStringLiteral("SELECT Max(No1) as MaxNo FROM SysProf");

// A tree node as stored: SysNo is the raw parent number, which may point nowhere until parentsOf
// has corrected it, and Name comes from the Artikl column.
struct NodeRow {
    int No1 = 0;
    int SysNo = 0;
    QString Name;
};

std::vector<NodeRow> nodeRows(db::Engine& engine)
{
    std::vector<NodeRow> rows;
    // The order by No1 matters later: byParent keeps it among siblings, and the stable sort in
    // sortByName falls back on it for equal names.
    QSqlQuery q = engine.query(QStringLiteral("SELECT No1, SysNo, Artikl FROM SysProf WHERE (Prof=0) ORDER BY No1"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), db::Engine::readString(q.value(2))});
    return rows;
}

// Parent of every node as the tree shows it: the SysNo row, or the root (0) when
// that row is missing or the node would otherwise hang in a loop of parents.
std::map<int, int> parentsOf(const std::vector<NodeRow>& rows)
{
    std::map<int, int> parent;
    for (const NodeRow& r : rows)
        parent[r.No1] = r.SysNo;
    // After this pass a parent is either 0 or a key of the map, so the walk below can use
    // parent[at] without inserting new elements while the map is being iterated.
    for (auto& [no, up] : parent)
        if (up == no || !parent.contains(up))
            up = 0;
    // A node that does not reach the root within as many steps as there are nodes
    // sits in a loop: the loop is cut at that node.
    for (auto& [no, up] : parent) {
        // Cuts made earlier in the pass count for later nodes. With 5 under 7 and 7 under 5, node
        // 5 is looked at first and goes to the root; 7 then reaches the root through 5 and keeps
        // its parent.
        int at = up;
        for (std::size_t steps = 0; at != 0 && steps <= parent.size(); ++steps)
            at = parent[at];
        if (at != 0)
            up = 0;
    }
    return parent;
}

// Sorts one level by Russian collation rather than by character code, then does the same for the
// children of each node.
void sortByName(std::vector<SystemNode>& nodes)
{
    QCollator collator{QLocale(QLocale::Russian)};
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](const SystemNode& a, const SystemNode& b) { return collator.compare(a.Name, b.Name) < 0; });
    for (SystemNode& n : nodes)
        sortByName(n.children);
}

// Builds the children recursively from the parent map. The recursion ends because parentsOf has
// cut the loops, and the pointers in byParent stay good only while the caller's vector of rows is
// alive and unchanged.
void attach(SystemNode& node, const std::multimap<int, const NodeRow*>& byParent)
{
    auto [from, to] = byParent.equal_range(node.No1);
    for (auto it = from; it != to; ++it) {
        SystemNode child{it->second->No1, it->second->Name, {}};
        attach(child, byParent);
        node.children.push_back(std::move(child));
    }
}

// A name of blanks alone counts as empty. The callers trim again when they store, as nothing is
// changed here.
void requireName(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw UserError(QStringLiteral("Введите название системы"));
}

// FurnNo splits a system's entries into two lists: 0 for profiles, anything else for fittings.
// Both statements name the same columns in the same order, because the values are read by position
// below.
std::vector<SysProfRow> entries(db::Engine& engine, int sysNo, bool fittings)
{
    std::vector<SysProfRow> out;
    QSqlQuery q = engine.query(
        fittings ? QStringLiteral("SELECT No1, SysNo, Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, ArtPetl FROM SysProf "
                                  "WHERE (Prof>0) AND (FurnNo<>0) AND (SysNo=:SysNo) ORDER BY No1")
                 : QStringLiteral("SELECT No1, SysNo, Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, ArtPetl FROM SysProf "
                                  "WHERE (Prof>0) AND (FurnNo=0) AND (SysNo=:SysNo) ORDER BY No1"),
        {{QStringLiteral("SysNo"), sysNo}});
    while (q.next()) {
        SysProfRow e;
        e.No1 = q.value(0).toInt();
        e.SysNo = q.value(1).toInt();
        e.Artikl = db::Engine::readString(q.value(2));
        e.Prof = q.value(3).toInt();
        e.Dflt = q.value(4).toInt();
        e.FurnNo = q.value(5).toInt();
        e.Color = q.value(6).toInt();
        e.ArtRuch = db::Engine::readString(q.value(7));
        e.ArtPetl = db::Engine::readString(q.value(8));
        out.push_back(e);
    }
    return out;
}

// Writes an entry: a new one (No1 0) takes the next number in the same transaction.
SysProfRow writeEntry(db::Engine& engine, SysProfRow e)
{
    // One map serves both branches: the insert takes its keys as column names, the update as bound
    // parameters. No1 is added in either case, and the returned entry carries the number it was
    // stored under.
    QVariantMap row{{QStringLiteral("SysNo"), e.SysNo},     {QStringLiteral("Artikl"), e.Artikl},
                    {QStringLiteral("Prof"), e.Prof},       {QStringLiteral("Dflt"), e.Dflt},
                    {QStringLiteral("FurnNo"), e.FurnNo},   {QStringLiteral("Color"), e.Color},
                    {QStringLiteral("ArtRuch"), e.ArtRuch}, {QStringLiteral("ArtPetl"), e.ArtPetl}};
    if (e.No1 == 0) {
        e.No1 = nextNumber(engine, "SysProf", MaxNo1);
        row.insert(QStringLiteral("No1"), e.No1);
        engine.insertRow(QStringLiteral("SysProf"), row);
    } else {
        row.insert(QStringLiteral("No1"), e.No1);
        engine.exec(QStringLiteral("UPDATE SysProf SET SysNo=:SysNo, Artikl=:Artikl, Prof=:Prof, Dflt=:Dflt, "
                                   "FurnNo=:FurnNo, Color=:Color, ArtRuch=:ArtRuch, ArtPetl=:ArtPetl WHERE No1=:No1"),
                    row);
    }
    return e;
}

// SysNo 0 is the root of the tree, which has no row of its own, so an entry under it would belong
// to no system.
void requireSystem(const SysProfRow& e)
{
    if (e.SysNo == 0)
        throw UserError(QStringLiteral("Выберите систему профилей"));
}

// Copies the node row `no1` with its entries under `targetNo`, then its children.
int copyNode(db::Engine& engine, int no1, int targetNo, const std::multimap<int, const NodeRow*>& byParent)
{
    // The new number is needed before anything else is copied, since the copied entries and child
    // nodes are written with it as their SysNo.
    const int newNo = nextNumber(engine, "SysProf", MaxNo1);
    QSqlQuery own =
        engine.query(QStringLiteral("SELECT * FROM SysProf WHERE (No1=:No)"), {{QStringLiteral("No"), no1}});
    if (!own.next())
        throw UserError(QStringLiteral("Система удалена другим пользователем"));
    copyRow(engine, SysProfTableNo, own, {{QStringLiteral("No1"), newNo}, {QStringLiteral("SysNo"), targetNo}});
    QSqlQuery rows =
        engine.query(QStringLiteral("SELECT * FROM SYSPROF WHERE (SysNo=:SysNo) AND (Prof=1) ORDER BY No1"),
                     {{QStringLiteral("SysNo"), no1}});
    // A number is asked for anew for every copied row, after the previous row has been written, so
    // that Max(No1) already takes that row into account.
    while (rows.next())
        copyRow(engine, SysProfTableNo, rows,
                {{QStringLiteral("No1"), nextNumber(engine, "SysProf", MaxNo1)}, {QStringLiteral("SysNo"), newNo}});
    // Children come from byParent, not from a fresh query, so rows written during the copy are not
    // picked up here.
    auto [from, to] = byParent.equal_range(no1);
    for (auto it = from; it != to; ++it)
        copyNode(engine, it->second->No1, newNo, byParent);
    return newNo;
}

} // namespace

// The root is made up here with number 0 and is not read from the table; nodes whose parent is
// missing hang directly under it.
SystemNode readSystemTree(db::Engine& engine)
{
    const std::vector<NodeRow> rows = nodeRows(engine);
    const std::map<int, int> parent = parentsOf(rows);
    std::multimap<int, const NodeRow*> byParent;
    for (const NodeRow& r : rows)
        byParent.emplace(parent.at(r.No1), &r);
    SystemNode root{0, SystemsRootName, {}};
    attach(root, byParent);
    sortByName(root.children);
    return root;
}

// Gives the node itself first, then its descendants level by level, so a parent stands before its
// children. With 5 and 8 under 3 and 6 under 5, the result for 3 is 3, 5, 8, 6. The list grows
// while it is walked, which is why it is indexed and not iterated.
std::vector<int> subtreeOf(db::Engine& engine, int no1)
{
    const std::vector<NodeRow> rows = nodeRows(engine);
    const std::map<int, int> parent = parentsOf(rows);
    std::vector<int> out{no1};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& [no, up] : parent)
            if (up == out[i] && no != out[i])
                out.push_back(no);
    return out;
}

// The name is trimmed and then cut to 20 characters. Prof 0 is what makes the row a node, and the
// number is taken in the same transaction as the insert.
int addSystem(db::Engine& engine, int parentNo, const QString& name)
{
    requireName(name);
    db::Transaction transaction(engine);
    const int no = nextNumber(engine, "SysProf", MaxNo1);
    engine.exec(QStringLiteral("INSERT INTO SysProf (No1,SysNo,Artikl,Prof, dflt)VALUES (:No,:SysNo,:Art,0,0)"),
                {{QStringLiteral("No"), no},
                 {QStringLiteral("SysNo"), parentNo},
                 {QStringLiteral("Art"), name.trimmed().left(20)}});
    commitChange(transaction);
    return no;
}

void renameSystem(db::Engine& engine, int no1, const QString& name)
{
    requireName(name);
    engine.exec(QStringLiteral("UPDATE SysProf SET Artikl=:Art WHERE (No1=:No)"),
                {{QStringLiteral("Art"), name.trimmed().left(20)}, {QStringLiteral("No"), no1}});
    markChanged();
}

// Refuses a target inside the node's own subtree, the node itself included, since that would close
// a loop. With 5 under 3, moving 3 to 5 is refused, while moving 3 to the root 0 is allowed.
bool canMoveSystem(db::Engine& engine, int no1, int targetNo)
{
    if (no1 == 0)
        return false;
    const std::vector<int> own = subtreeOf(engine, no1);
    return std::find(own.begin(), own.end(), targetNo) == own.end();
}

// Only the node's own SysNo changes: its entries and children refer to its No1 and so move along.
// The Prof=0 condition keeps an entry's number from being moved as a node.
bool moveSystem(db::Engine& engine, int no1, int targetNo)
{
    if (!canMoveSystem(engine, no1, targetNo))
        return false;
    engine.exec(QStringLiteral("UPDATE SysProf\nSET SysNo=:SysNo\nWHERE (Prof=0) AND (No1=:No)"),
                {{QStringLiteral("SysNo"), targetNo}, {QStringLiteral("No"), no1}});
    markChanged();
    return true;
}

// Unlike a move, the target may lie inside the source's subtree, so canMoveSystem is not asked.
// The result is the number of the copied top node.
int copySystem(db::Engine& engine, int no1, int targetNo)
{
    db::Transaction transaction(engine);
    // The subtree is taken before anything is written, so a copy into the source's
    // own subtree copies what was there and never itself.
    const std::vector<NodeRow> rows = nodeRows(engine);
    const std::map<int, int> parent = parentsOf(rows);
    std::multimap<int, const NodeRow*> byParent;
    for (const NodeRow& r : rows)
        byParent.emplace(parent.at(r.No1), &r);
    const int newNo = copyNode(engine, no1, targetNo, byParent);
    commitChange(transaction);
    return newNo;
}

void deleteSystem(db::Engine& engine, int no1)
{
    db::Transaction transaction(engine);
    // The whole subtree is checked against InvSpec before the first delete, so one used system
    // anywhere below stops the deletion of all.
    const std::vector<int> nodes = subtreeOf(engine, no1);
    for (int no : nodes)
        if (engine
                .scalar(QStringLiteral("SELECT SysNo FROM InvSpec WHERE (SysNo=:SysNo)"),
                        {{QStringLiteral("SysNo"), no}})
                .isValid())
            throw UserError(QStringLiteral("Данная система используется в изделиях, поэтому ее нельзя удалить!"));
    // Depth first: the nodes below go before the node above them.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        // The first statement removes the node's entries, the second the node itself. Walking
        // subtreeOf's list backwards turns 3, 5, 8, 6 into 6, 8, 5, 3.
        engine.exec(QStringLiteral("DELETE FROM SysProf WHERE (SysNo=:SysNo)"), {{QStringLiteral("SysNo"), *it}});
        engine.exec(QStringLiteral("DELETE FROM SysProf WHERE (No1=:No)"), {{QStringLiteral("No"), *it}});
    }
    commitChange(transaction);
}

// Only fills in a proposal and writes nothing. The Dflt of 1 is not final: storeProfileEntry may
// turn it to 0.
SysProfRow newSystemEntry(int sysNo)
{
    SysProfRow e;
    e.SysNo = sysNo;
    e.Prof = 1;
    e.Dflt = 1;
    e.Color = WhiteColor;
    return e;
}

std::vector<SysProfRow> profileEntries(db::Engine& engine, int sysNo) { return entries(engine, sysNo, false); }

std::vector<SysProfRow> fittingEntries(db::Engine& engine, int sysNo) { return entries(engine, sysNo, true); }

// Callers should go on with the returned entry, as its article is trimmed, its No1 may be new and
// its Dflt may have been cleared.
SysProfRow storeProfileEntry(db::Engine& engine, SysProfRow entry)
{
    entry.Artikl = entry.Artikl.trimmed();
    if (entry.Artikl.isEmpty() && entry.FurnNo == 0)
        throw UserError(QStringLiteral("Не задан артикул"));
    requireSystem(entry);
    entry.Prof = 1;
    db::Transaction transaction(engine);
    // The condition No1<>:No leaves the entry's own row out, so saving an existing entry again
    // does not count as a duplicate of itself.
    const QVariantMap key{{QStringLiteral("SysNo"), entry.SysNo},
                          {QStringLiteral("No"), entry.No1},
                          {QStringLiteral("Art"), entry.Artikl}};
    // The same article twice in one list is refused whether or not it is the default.
    if (engine
            .scalar(QStringLiteral("SELECT No1 FROM SysProf WHERE (SysNo=:SysNo) AND (No1<>:No) AND (Prof=1) AND "
                                   "(FurnNo=0) AND (Artikl=:Art)"),
                    key)
            .isValid())
        throw UserError(QStringLiteral("Такой артикул уже есть в списке"));
    const QVariant elementType = engine.scalar(QStringLiteral("SELECT ElementType FROM TypeProf WHERE Artikl=:Art"),
                                               {{QStringLiteral("Art"), entry.Artikl}});
    // An existing default wins over the one being stored. If the system already has a default
    // article of ElementType 1, a second one of type 1 is saved with Dflt 0, while one of type 2
    // keeps its 1. An article missing from TypeProf has no type to compare and keeps Dflt as
    // given.
    if (entry.Dflt > 0 && elementType.isValid()) {
        QVariantMap withType = key;
        withType.insert(QStringLiteral("ElTyp"), elementType);
        if (engine
                .scalar(QStringLiteral("SELECT SYSPROF.Artikl FROM SYSPROF, TYPEPROF\nWHERE ((SYSPROF.SysNo = :SysNo) "
                                       "AND (SYSPROF.No1<>:No) AND\n(SYSPROF.Artikl =TYPEPROF.Artikl) AND\n"
                                       "((SYSPROF.Dflt>0) OR (SYSPROF.Artikl =:Art) ) AND\n"
                                       "(TYPEPROF.ElementType= :ElTyp) AND (SYSPROF.FurnNo=0))"),
                        withType)
                .isValid())
            entry.Dflt = 0;
    }
    entry = writeEntry(engine, entry);
    commitChange(transaction);
    return entry;
}

// A fitting type may stand in a system once per colour: FurnNo 7 in colours 1 and 2 is accepted, a
// second row with FurnNo 7 and colour 1 is refused.
SysProfRow storeFittingEntry(db::Engine& engine, SysProfRow entry)
{
    if (entry.FurnNo == 0)
        throw UserError(QStringLiteral("Не задан тип фурнитуры"));
    requireSystem(entry);
    entry.Prof = 1;
    db::Transaction transaction(engine);
    if (engine
            .scalar(QStringLiteral("SELECT SysNo FROM SysProf\nWhere ((FurnNo=:FurnNo) AND (SysNo=:SysNo)  AND "
                                   "(No1<>:No)AND\n(Color=:Col))"),
                    {{QStringLiteral("FurnNo"), entry.FurnNo},
                     {QStringLiteral("SysNo"), entry.SysNo},
                     {QStringLiteral("No"), entry.No1},
                     {QStringLiteral("Col"), entry.Color}})
            .isValid())
        throw UserError(QStringLiteral("Такой тип фурнитуры уже есть в списке"));
    entry = writeEntry(engine, entry);
    commitChange(transaction);
    return entry;
}

// The Prof>0 condition makes a node's number delete nothing here; nodes go through deleteSystem,
// which also takes care of what lies below them.
void deleteEntry(db::Engine& engine, int no1)
{
    engine.exec(QStringLiteral("DELETE FROM SysProf WHERE (No1=:No) AND (Prof>0)"), {{QStringLiteral("No"), no1}});
    markChanged();
}

// True for every value up to 4, zero and negatives included, and for 10, 13 and 14; so 5 to 9, 11,
// 12 and anything from 15 up give false.
bool isSystemProfileType(int elementType)
{
    return elementType <= 4 || elementType == 10 || elementType == 13 || elementType == 14;
}

} // namespace velaris::catalogue
