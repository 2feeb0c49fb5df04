/*
 * Creates new catalogue rows by copying existing ones and changing their keys, articles, colours
 * and sizes. The three public functions share one pattern: inside a transaction they query which
 * combinations are absent, copy a source row with its dependent rows under fresh numbers, log the
 * outcome, commit, and then announce the catalogue change. Query results are read fully into
 * memory first, so the loops can insert into the tables they were read from. The two connection
 * functions also pack the tables, which has to wait until their transaction is closed.
 */
#include "calc/connection_generator.h"

#include <QSqlRecord>
#include <optional>
#include <vector>

#include "catalogue/changes.h"
#include "db/engine.h"
#include "db/schema.h"

namespace velaris::calc {

namespace {

// Numbers by which db::columnsOf finds the column lists of Connect, ConSpec and SysProf; each has
// to match the table name passed to insertCopy beside it.
constexpr int ConnectTable = 4, ConspecTable = 5, SysProfTable = 25;

using Row = QVariantMap;

// Every row of a statement, each keyed by the column names of `tableNo` it holds
// (so that a row copies field by field into a new row of that table), plus the other
// columns under their own names.
std::vector<Row> rowsOf(db::Engine& engine, const QString& sql, const QVariantMap& params, int tableNo = 0)
{
    // The whole result is collected before returning, so no query is still open on a table when
    // the caller starts inserting into it.
    std::vector<Row> rows;
    QSqlQuery q = engine.query(sql, params);
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Row row;
        for (int i = 0; i < rec.count(); ++i) {
            QString name = rec.fieldName(i);
            // Column names may come back in another letter case than the schema uses. They are
            // changed to the schema's spelling because insertCopy looks them up by exact key, and
            // a column under another spelling would be dropped from the copy without notice.
            if (tableNo)
                for (const db::ColumnDef& c : db::columnsOf(tableNo))
                    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                        name = QLatin1String(c.name);
            const QVariant v = rec.value(i);
            row.insert(name, v.typeId() == QMetaType::QString ? QVariant(db::Engine::readString(v)) : v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Row> firstRow(db::Engine& engine, const QString& sql, const QVariantMap& params, int tableNo)
{
    // Reads all matching rows and keeps the first, so the ORDER BY in the statement decides which
    // one is taken.
    std::vector<Row> rows = rowsOf(engine, sql, params, tableNo);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QString text(const Row& r, const char* name)
{
    // Rows read without a table number keep the names the query returned, hence the search that
    // ignores case. An absent column and a null both come out as an empty string.
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}
// Empty or non-numeric text gives 0, so a null ParentCon, ClrDpn or FurnNo is treated like a
// stored 0 by the tests below.
int integer(const Row& r, const char* name) { return text(r, name).toInt(); }
double number(const Row& r, const char* name) { return text(r, name).toDouble(); }

// The source row's columns of the table with `changes` applied.
void insertCopy(db::Engine& engine, const char* table, int tableNo, const Row& source, const Row& changes)
{
    // Columns that a join added from other tables are left out here, because they are not in the
    // table's own list. Nulls are left out as well, so the new row gets whatever the database puts
    // in an unnamed column.
    Row values;
    for (const db::ColumnDef& c : db::columnsOf(tableNo)) {
        const QString name = QLatin1String(c.name);
        if (source.contains(name) && !source.value(name).isNull())
            values.insert(name, source.value(name));
    }
    // Applied last so that a change replaces the copied value. Changes are not checked against the
    // column list, so their keys must be spelled exactly as in the schema; otherwise both
    // spellings would reach the insert.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    engine.insertRow(QLatin1String(table), values);
}

std::vector<Row> conspecOf(db::Engine& engine, int conNo)
{
    return rowsOf(engine, QStringLiteral("SELECT * FROM Conspec WHERE ConNo=:ConNo"),
                  {{QStringLiteral("ConNo"), conNo}}, ConspecTable);
}

// The running connection number: the largest ConNo, increased for each new one.
class ConnectionNumbers {
public:
    // On an empty table Max is null and reads as 0, so the first number given is 1; with a maximum
    // of 120 it is 121. The maximum is read once, so a pass must draw all its connection numbers
    // from one instance, or two connections would get the same number.
    explicit ConnectionNumbers(db::Engine& engine)
        : last_(engine.scalar(QStringLiteral("SELECT Max(ConNo) as MaxCon from Connect")).toInt())
    {
    }
    int next() { return ++last_; }

private:
    int last_;
};

// Packs Connect and ConSpec after a pass: the local tables give back the space of
// deleted rows; the server reclaims it by itself.
void packTables(db::Engine& engine, GenerationLog& log)
{
    // Must be called after the transaction has ended, since VACUUM cannot run inside one.
    if (engine.driver() != db::Driver::Local)
        return;
    // The new rows are already committed at this point, so a failed packing is logged and not
    // passed on as a failure of the generation.
    try {
        engine.exec(QStringLiteral("VACUUM"));
    } catch (const db::DbError& e) {
        qWarning("packing Connect and ConSpec: %s", qPrintable(e.text()));
        log.add(QStringLiteral("Не могу упаковать таблицы!"));
    }
}

// The root of a connection's ParentCon chain (a chain that loops ends where it would repeat).
int rootOf(db::Engine& engine, int conNo)
{
    // With 30 under 12 and 12 under 5, starting at 30 gives 5. A loop of 7 and 9 entered at 7
    // gives 7 again, and 0 gives 0. A number that has no row in Connect is returned as its own
    // root.
    std::vector<int> seen;
    while (conNo != 0 && std::find(seen.begin(), seen.end(), conNo) == seen.end()) {
        seen.push_back(conNo);
        const QVariant parent = engine.scalar(QStringLiteral("SELECT ParentCon FROM Connect WHERE ConNo=:ConNo"),
                                              {{QStringLiteral("ConNo"), conNo}});
        if (!parent.isValid() || parent.toInt() == 0)
            return conNo;
        conNo = parent.toInt();
    }
    return conNo;
}

// The parent a new dependent connection of `artikl` takes: the connection of that article
// under the same root on that side; 0 when there is none.
int parentFor(db::Engine& engine, const Row& dependent, const QString& artikl, bool first, int outSide)
{
    // The search covers the root itself and the rows directly below it, not deeper levels. The
    // match is then followed up to its root, so the new connection is attached to the top of the
    // family rather than to another dependent row.
    const int root = rootOf(engine, integer(dependent, "ParentCon"));
    const QString sql = first ? QStringLiteral("SELECT ConNo FROM Connect WHERE (Artikl1=:Art)AND(OutSide=:Outs)AND"
                                               "((ConNo=:Root)OR(ParentCon=:Root)) ORDER BY ConNo")
                              : QStringLiteral("SELECT ConNo FROM Connect WHERE (Artikl2=:Art)AND(OutSide=:Outs)AND"
                                               "((ConNo=:Root)OR(ParentCon=:Root)) ORDER BY ConNo");
    const QVariant found = engine.scalar(
        sql, {{QStringLiteral("Art"), artikl}, {QStringLiteral("Outs"), outSide}, {QStringLiteral("Root"), root}});
    return found.isValid() ? rootOf(engine, found.toInt()) : 0;
}

// One pass over the fill articles that have a root connection, or with `dependent` set, over those
// that have a dependent one. For each it finds the second articles it has no connection with and
// builds the connection from two existing ones: one gives the Connect columns, the other gives the
// Conspec rows.
void fillPass(db::Engine& engine, GenerationLog& log, ConnectionNumbers& numbers, bool dependent)
{
    const QString fills = QStringLiteral("SELECT Distinct Artikl1 FROM Connect,TypeProf "
                                         "WHERE (Typeprof.Artikl=Artikl1)AND(TypeProf.ElementType=1)AND") +
                          (dependent ? QStringLiteral("(ParentCon<>0)") : QStringLiteral("(ParentCon=0)")) +
                          QStringLiteral(" ORDER BY Artikl1");
    for (const Row& fill : rowsOf(engine, fills, {})) {
        const QString a1 = text(fill, "Artikl1");
        // Pairs of second article and side that occur somewhere in Connect but not with this fill.
        // Articles of ElementType 3 qualify on any side, others on OutSide 0, and type 10 not at
        // all. The query also sees rows inserted earlier in this transaction, so the second pass
        // does not repeat a pair made by the first.
        const std::vector<Row> missing =
            rowsOf(engine,
                   QStringLiteral("SELECT distinct C1.Artikl2,C1.OutSide,TypeProf.GroupNo from Connect C1, TypeProf "
                                  "WHERE (not exists "
                                  "(select * from connect where (Artikl1=:Artikl1) AND(Artikl2=C1.Artikl2)AND"
                                  "(Outside=C1.Outside))) AND(TypeProf.Artikl=C1.Artikl2)AND"
                                  "((TypeProf.ElementType=3)OR(C1.OutSide=0))AND(TypeProf.ElementType<>10) "
                                  "ORDER BY C1.Artikl2, C1.OutSide"),
                   {{QStringLiteral("Artikl1"), a1}});
        for (const Row& pair : missing) {
            const QString a2 = text(pair, "Artikl2");
            const int outSide = integer(pair, "OutSide");
            // The lowest-numbered connection of any fill article with the same second article and
            // side. The new Connect row is a copy of it, so Artikl2 is already right and is not
            // among the changes.
            const std::optional<Row> size =
                firstRow(engine,
                         QStringLiteral("SELECT Connect.* FROM Connect,Typeprof WHERE "
                                        "(Artikl2=:Art2) AND(Artikl=Artikl1)AND(ElementType=1)AND(OutSide=:Outs) "
                                        "ORDER BY Connect.ConNo"),
                         {{QStringLiteral("Art2"), a2}, {QStringLiteral("Outs"), outSide}}, ConnectTable);
            if (!size) {
                log.add(QStringLiteral("Не могу подобрать размер для Артикул2 ") + a2 + QStringLiteral(" (") + a1 +
                        QStringLiteral(")"));
                continue;
            }
            // A connection this fill already has with some article of the same GroupNo as the
            // missing one. Its Conspec rows show which articles the fill needs with that group.
            const std::optional<Row> pattern = firstRow(
                engine,
                QStringLiteral("SELECT Connect.* from Connect, TypeProf WHERE (Artikl1=:Art)AND"
                               "(TypeProf.Artikl=Artikl2)AND(TypeProf.GroupNo=:GrNo) ORDER BY Connect.ConNo"),
                {{QStringLiteral("Art"), a1}, {QStringLiteral("GrNo"), integer(pair, "GroupNo")}}, ConnectTable);
            if (!pattern) {
                log.add(QStringLiteral("Не могу подобрать соединение для Артикул1 ") + a1 + QStringLiteral(" (") + a2 +
                        QStringLiteral(")"));
                continue;
            }
            // A dependent pattern decides the parent first, through this fill's connections in the
            // pattern's family. Failing that, a dependent size row decides through the second
            // article's connections. If neither is dependent, or no relative is found, 0 makes the
            // new row a root.
            int parent = 0;
            if (integer(*pattern, "ParentCon") != 0)
                parent = parentFor(engine, *pattern, a1, true, outSide);
            else if (integer(*size, "ParentCon") != 0)
                parent = parentFor(engine, *size, a2, false, outSide);
            // Drawn after both lookups have succeeded, so a skipped pair uses up no number.
            const int conNo = numbers.next();
            insertCopy(engine, "Connect", ConnectTable, *size,
                       {{QStringLiteral("ConNo"), conNo},
                        {QStringLiteral("Artikl1"), a1},
                        {QStringLiteral("OutSide"), outSide},
                        {QStringLiteral("ParentCon"), parent}});
            // The Conspec rows were sized for the pattern's connection and have to move by the
            // difference between the two. With Size1 of 18 in the size row and 15 in the pattern
            // the shift is 3, so a Conspec Size1 of 4 becomes 7. A Size1 of 0 stays 0 and is not
            // shifted.
            const double shift = number(*size, "Size1") - number(*pattern, "Size1");
            for (const Row& spec : conspecOf(engine, integer(*pattern, "ConNo"))) {
                const double size1 = number(spec, "Size1");
                insertCopy(
                    engine, "Conspec", ConspecTable, spec,
                    {{QStringLiteral("ConNo"), conNo}, {QStringLiteral("Size1"), size1 != 0 ? size1 + shift : size1}});
            }
            ++log.created;
            log.add(QStringLiteral("Создано ") + a1 + QLatin1Char(' ') + a2);
        }
    }
}

// The article of `artikl`'s colour group in colour `color`; empty when there is none.
QString colourVariant(db::Engine& engine, const QString& artikl, int color)
{
    // Gr1 finds the groups the article belongs to and Gr2 the members of those groups in the
    // wanted colour. When several articles fit, the first by article name is taken, so repeated
    // runs choose alike.
    const QVariant v =
        engine.scalar(QStringLiteral("SELECT Gr2.Artikl from GrpChang Gr1, GrpChang Gr2 "
                                     "WHERE (Gr1.Artikl=:Art)AND(Gr2.GrpNo=Gr1.GrpNo)AND(Gr2.ColorNo=:Clr) "
                                     "ORDER BY Gr2.Artikl"),
                      {{QStringLiteral("Art"), artikl}, {QStringLiteral("Clr"), color}});
    return v.isValid() ? db::Engine::readString(v) : QString();
}

} // namespace

void GenerationLog::add(const QString& line)
{
    // The line is stored before the callback runs, so a callback that reads `lines` already finds
    // it there.
    lines << line;
    if (onLine)
        onLine(line);
}

void CreateFillConnections(db::Engine& engine, GenerationLog& log)
{
    {
        // The braces end the transaction before packTables is called. An exception from a pass
        // leaves the block before the commit and also skips the change mark and the packing.
        db::Transaction tx(engine);
        ConnectionNumbers numbers(engine);
        // Root connections come first because the dependent pass looks for its parents among the
        // rows of Connect, including those just made. Both passes draw from the same number
        // counter.
        fillPass(engine, log, numbers, false);
        log.add(QStringLiteral("******** Зависимые *********"));
        fillPass(engine, log, numbers, true);
        tx.commit();
    }
    // Marked after the commit, so that whoever reacts to the change finds the new rows.
    catalogue::markChanged();
    packTables(engine, log);
}

void CreateColourConnections(db::Engine& engine, GenerationLog& log)
{
    {
        db::Transaction tx(engine);
        ConnectionNumbers numbers(engine);
        log.add(QStringLiteral("---------------"));
        // White connections whose first article is a fill that belongs to no colour group itself;
        // the variants below change the colour of the second article and keep the fill. 16777215
        // in the statement is BaseWhite.
        const std::vector<Row> bases =
            rowsOf(engine,
                   QStringLiteral("select ConNo from Connect, typeprof where (Connect.ColorGrp=16777215)AND"
                                  " (artikl=artikl1)and(elementtype=1) and not exists "
                                  "(select * from grpchang where Artikl=Connect.Artikl1) ORDER BY ConNo"),
                   {});
        for (const Row& base : bases) {
            // One row for each member of the second article's colour groups whose colour differs
            // from that of the base connection.
            const std::vector<Row> variants =
                rowsOf(engine,
                       QStringLiteral("SELECT ConNo, ParentCon,Connect.Artikl1, Gr4.Artikl as Art2, Gr4.ColorNo "
                                      "FROM Connect, GrpChang Gr3,GrpChang Gr4, TypeProf "
                                      "WHERE (Connect.ConNo=:ConNo)and"
                                      "(TypeProf.Artikl=Connect.Artikl1)AND(TypeProf.ElementType=1)AND"
                                      "(Gr3.Artikl=Artikl2)AND(Gr4.GrpNo=Gr3.GrpNo)AND(Gr4.ColorNo<>Connect.ColorGrp) "
                                      "ORDER BY Gr4.ColorNo, Gr4.Artikl"),
                       {{QStringLiteral("ConNo"), integer(base, "ConNo")}});
            for (const Row& v : variants) {
                const QString fill = text(v, "Artikl1"), art2 = text(v, "Art2");
                const int color = integer(v, "ColorNo");
                // For a dependent base the parent is copied instead of the base, and the variant
                // is placed under that same parent. A base 40 with ParentCon 12 gives variants
                // copied from 12 with ParentCon 12; a root base 40 gives variants copied from 40
                // and placed under 40.
                const int sourceNo = integer(v, "ParentCon") != 0 ? integer(v, "ParentCon") : integer(v, "ConNo");
                // A variant made by an earlier run is not made again.
                if (engine
                        .scalar(QStringLiteral("SELECT ConNo FROM Connect WHERE (Artikl1=:Art1)AND(Artikl2=:Art2)AND"
                                               "(ParentCon=:Parent)AND(ColorGrp=:Clr)"),
                                {{QStringLiteral("Art1"), fill},
                                 {QStringLiteral("Art2"), art2},
                                 {QStringLiteral("Parent"), sourceNo},
                                 {QStringLiteral("Clr"), color}})
                        .isValid())
                    continue;
                // Finds nothing when ParentCon names a connection that no longer exists; that
                // variant is passed over without a log line.
                const std::optional<Row> source =
                    firstRow(engine, QStringLiteral("SELECT * FROM Connect WHERE ConNo=:ConNo"),
                             {{QStringLiteral("ConNo"), sourceNo}}, ConnectTable);
                if (!source)
                    continue;
                // Every colour-dependent row needs its article in that colour, or the variant is not made.
                std::vector<Row> specs = conspecOf(engine, sourceNo);
                // All rows are converted in memory before anything is inserted, so a missing
                // colour cannot leave a connection with part of its Conspec rows.
                bool complete = true;
                for (Row& spec : specs)
                    if (integer(spec, "ClrDpn") > 0) {
                        const QString coloured = colourVariant(engine, text(spec, "Artikl"), color);
                        // Once false it stays false: one row without an article in the colour
                        // rejects the whole variant.
                        complete = complete && !coloured.isEmpty();
                        spec.insert(QStringLiteral("Artikl"), coloured);
                    }
                if (!complete) {
                    log.add(QStringLiteral("Не создано ") + fill + QLatin1Char(' ') + art2);
                    continue;
                }
                const int conNo = numbers.next();
                // Everything not listed here, such as the sizes, is taken over from the source
                // connection.
                insertCopy(engine, "Connect", ConnectTable, *source,
                           {{QStringLiteral("ConNo"), conNo},
                            {QStringLiteral("Artikl1"), fill},
                            {QStringLiteral("Artikl2"), art2},
                            {QStringLiteral("ParentCon"), sourceNo},
                            {QStringLiteral("ColorGrp"), color}});
                for (const Row& spec : specs)
                    insertCopy(engine, "Conspec", ConspecTable, spec, {{QStringLiteral("ConNo"), conNo}});
                ++log.created;
                log.add(QStringLiteral("Создано ") + fill + QLatin1Char(' ') + art2);
            }
        }
        log.add(QStringLiteral("------Завершили------"));
        tx.commit();
    }
    catalogue::markChanged();
    packTables(engine, log);
}

// SysProf holds a tree: a row belongs to the row whose No1 equals its SysNo. For each system with
// profile rows this adds, beside its header, one new header per colour of the default profile, and
// below it copies of the members with their articles changed to that colour.
void CreateColourSystems(db::Engine& engine, GenerationLog& log)
{
    db::Transaction tx(engine);
    // Highest row number in use, 0 for an empty table. Headers and members are numbered from this
    // one counter.
    int last = engine.scalar(QStringLiteral("SELECT Max(No1) from sysprof")).toInt();
    // A row is a system header when some row with Prof=1 points to it through SysNo. The header's
    // own SysNo is the group that the colour systems are added to.
    const std::vector<Row> systems =
        rowsOf(engine,
               QStringLiteral("SELECT distinct s2.No1,S2.SysNo from Sysprof s1, Sysprof s2 where (S1.Prof=1)AND"
                              "(S2.No1=S1.SysNo) ORDER BY s2.No1"),
               {});
    for (const Row& system : systems) {
        const int sysNo = integer(system, "No1"), group = integer(system, "SysNo");
        // The colours come from the system's default profile row, provided its article has
        // ElementType 4 and is the white member of its colour group. A system without such a row
        // yields no colours and is left as it is.
        const std::vector<Row> colours =
            rowsOf(engine,
                   QStringLiteral("SELECT G2.ColorNo, Colors.Name FROM SYSPROF,TypeProf,GrpChang G1,"
                                  "GrpChang G2, Colors "
                                  "WHERE (SysNo=:No1)AND(Prof=1)AND(Dflt=1)AND"
                                  "(TypeProf.Artikl=Sysprof.artikl)AND(ElementType=4)and"
                                  "(G1.Artikl=Sysprof.Artikl)AND(G1.ColorNo=16777215)AND(G2.GrpNo=G1.GrpNo)AND"
                                  "(G2.ColorNo<>G1.ColorNo) AND(Colors.ColorNo=G2.ColorNo) ORDER BY G2.ColorNo"),
                   {{QStringLiteral("No1"), sysNo}});
        // Read once per system and reused for all its colours; the copies go under new headers and
        // so do not add to this list.
        const std::vector<Row> members =
            rowsOf(engine, QStringLiteral("SELECT * FROM SysProf WHERE SysNo=:SysNo ORDER BY No1"),
                   {{QStringLiteral("SysNo"), sysNo}}, SysProfTable);
        for (const Row& colour : colours) {
            const int color = integer(colour, "ColorNo");
            const QString name = text(colour, "Name");
            // A colour system made by an earlier run is not made again.
            if (engine
                    .scalar(QStringLiteral("SELECT No1 FROM SysProf WHERE (SysNo=:Grp)AND(Prof=0)AND(Color=:Clr)AND"
                                           "(Artikl=:Name)"),
                            {{QStringLiteral("Grp"), group},
                             {QStringLiteral("Clr"), color},
                             {QStringLiteral("Name"), name}})
                    .isValid())
                continue;
            // The header needs its number before the members are copied, because they refer to it
            // through SysNo.
            const int header = ++last;
            engine.insertRow(QStringLiteral("SysProf"), {{QStringLiteral("No1"), header},
                                                         {QStringLiteral("SysNo"), group},
                                                         {QStringLiteral("Prof"), 0},
                                                         {QStringLiteral("FurnNo"), 0},
                                                         {QStringLiteral("Dflt"), 0},
                                                         {QStringLiteral("Color"), color},
                                                         {QStringLiteral("Artikl"), name}});
            ++log.created;
            log.add(QStringLiteral("Группа: ") + name);
            for (const Row& m : members) {
                const QString artikl = text(m, "Artikl");
                // The number is only proposed here, and `last` moves on when the member is really
                // inserted. After header 201 the first copied member gets 202; if the next one is
                // dropped, the one after it gets 203 and no gap appears.
                Row changes{{QStringLiteral("No1"), last + 1}, {QStringLiteral("SysNo"), header}};
                if (integer(m, "FurnNo") != 0) {
                    // Fittings rows keep their article and get one of two colours, split by the
                    // numeric value of the system colour: 15000000 gives BaseWhite, 8000000 gives
                    // 21672.
                    changes.insert(QStringLiteral("Color"), color > 13999999 ? BaseWhite : 21672);
                } else if (const QString coloured = colourVariant(engine, artikl, color); !coloured.isEmpty()) {
                    changes.insert(QStringLiteral("Artikl"), coloured);
                } else {
                    // The article has no counterpart in this colour. Fills are carried over
                    // unchanged except article 178; other articles are dropped except KPG. An
                    // article that TypeProf does not know reads as type 0 and so counts as no
                    // fill.
                    const bool fill = engine
                                          .scalar(QStringLiteral("SELECT ElementType FROM TypeProf WHERE Artikl=:Art"),
                                                  {{QStringLiteral("Art"), artikl}})
                                          .toInt() == 1;
                    const bool keeps = fill ? artikl != QStringLiteral("178") : artikl == QStringLiteral("KPG");
                    if (!keeps)
                        continue;
                }
                ++last;
                insertCopy(engine, "SysProf", SysProfTable, m, changes);
            }
        }
    }
    log.add(QStringLiteral("------Завершили------"));
    // The transaction spans the whole function, since no packing follows that would need it closed
    // earlier.
    tx.commit();
    catalogue::markChanged();
}

} // namespace velaris::calc
