/*
 * Serves catalogue rows from maps held in memory, filling an entry from the database the first
 * time its key is asked for. Queries that join TypeProf store the joined article as well, so a
 * later article() call for it needs no statement of its own. An empty or missing result is kept
 * like any other. Without an engine the getters return only what the put functions have placed in
 * the same maps.
 */
#include "calc/calc_catalogue.h"

#include "db/engine.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace velaris::calc {

namespace {

// The TypeProf columns joined to a catalogue row, in this order.
const char* const ProfColumns = "Prof.Artikl, Prof.Name, Prof.ElementType, Prof.Optim, Prof.Unit, "
                                "Prof.Width, Prof.Price, Prof.DealPrice";

// Trimming keeps padding blanks of a text column out of the rows and out of the article keys built
// from them.
QString text(const QSqlQuery& q, int i) { return q.value(i).toString().trimmed(); }
// A null or non-numeric value reads as 0, here and in real().
int integer(const QSqlQuery& q, int i) { return q.value(i).toInt(); }
double real(const QSqlQuery& q, int i) { return q.value(i).toDouble(); }

// `i` is the position of Prof.Artikl, the first of the eight ProfColumns. A left join that finds
// no article leaves that column null, which gives nullopt.
std::optional<ArticleRow> articleAt(const QSqlQuery& q, int i)
{
    if (q.value(i).isNull())
        return std::nullopt;
    ArticleRow a;
    a.Artikl = text(q, i);
    a.Name = text(q, i + 1);
    a.ElementType = integer(q, i + 2);
    a.Optim = integer(q, i + 3);
    a.Unit = integer(q, i + 4);
    a.Width = real(q, i + 5);
    a.Price = real(q, i + 6);
    a.DealPrice = real(q, i + 7);
    return a;
}

ArticleFlags flagsFrom(const ArticleRow* a)
{
    // The order here is that of ArticleFlags, with ElementType third, and not that of ProfColumns.
    // A missing article gives default flags.
    return a ? ArticleFlags{a->Optim, a->Unit, a->ElementType, a->Width} : ArticleFlags{};
}
ArticleFlags flagsFrom(const std::optional<ArticleRow>& a) { return flagsFrom(a ? &*a : nullptr); }

// Reads by position, so the SELECT lists in loadFurnSet() and furnStmt() must both keep SpecNo,
// SideNo and then the three pairs of limits in this order.
FurnStmtRow furnStmtAt(const QSqlQuery& q)
{
    return FurnStmtRow{integer(q, 0), integer(q, 1), integer(q, 2), integer(q, 3),
                       integer(q, 4), integer(q, 5), integer(q, 6), integer(q, 7)};
}

// The cached value of a key, loaded on first use.
template <class Map, class Load>
typename Map::mapped_type& cached(Map& map, const typename Map::key_type& key, Load load)
{
    // load() finishes before its result is inserted, and an empty result is stored too, so a key
    // without rows costs one query and not one per request.
    auto it = map.find(key);
    if (it == map.end())
        it = map.emplace(key, load()).first;
    return it->second;
}

// Fixture rows kept in the order the database would give them.
template <class Row, class Key>
void putOrdered(std::vector<Row>& rows, const Row& row, Key key)
{
    rows.push_back(row);
    // The stable sort leaves rows with equal keys in the order they were added: keys 2, 1, 2
    // become 1, 2, 2 with the first 2 still ahead of the other.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
}

} // namespace

// The statements of this class go through here, which is what makes roundTrips_ a count of them.
// engine_ is used without a test, so each caller checks it first.
QSqlQuery CalcCatalogue::read(const QString& sql, const QVariantMap& params)
{
    ++roundTrips_;
    return engine_->query(sql, params);
}

ArticleFlags CalcCatalogue::joined(const QSqlQuery& q, int i, const QString& artikl)
{
    const std::optional<ArticleRow> a = articleAt(q, i);
    // emplace() leaves an existing entry alone, so an article that was read or put earlier is not
    // replaced. A null join is remembered as an unknown article under the row's own Artikl.
    articles_.emplace(artikl, a);
    return flagsFrom(a);
}

const ArticleRow* CalcCatalogue::article(const QString& artikl)
{
    // The map holds an optional, so an unknown article is remembered as nullopt and not looked up
    // again.
    const auto& row = cached(articles_, artikl, [&] {
        std::optional<ArticleRow> row;
        if (engine_) {
            QSqlQuery q = read(QStringLiteral("SELECT %1 FROM TypeProf Prof WHERE (Prof.Artikl=:Artikl)")
                                   .arg(QLatin1String(ProfColumns)),
                               {{QStringLiteral("Artikl"), artikl}});
            if (q.next())
                row = articleAt(q, 0);
        }
        return row;
    });
    // The pointer leads into the cache and is not owned by the caller; null means that the article
    // is unknown.
    return row ? &*row : nullptr;
}

ArticleFlags CalcCatalogue::flagsOf(const QString& artikl) { return flagsFrom(article(artikl)); }

const std::vector<ConspecRow>& CalcCatalogue::conspec(int conNo)
{
    return cached(conspec_, conNo, [&] {
        std::vector<ConspecRow> rows;
        if (engine_) {
            // The left join keeps rows whose article is not in TypeProf and brings the article
            // data along: 30 rows cost one statement, where a lookup for each could cost 31.
            QSqlQuery q = read(
                QStringLiteral("SELECT Con.ConNo, Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                               "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1, Con.Qty, Con.Svarka, %1 "
                               "FROM Conspec Con LEFT JOIN TypeProf Prof ON (Prof.Artikl=Con.Artikl) "
                               "WHERE (Con.ConNo=:ConNo) "
                               "ORDER BY Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                               "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1")
                    .arg(QLatin1String(ProfColumns)),
                {{QStringLiteral("ConNo"), conNo}});
            while (q.next()) {
                ConspecRow r;
                r.ConNo = integer(q, 0);
                r.Artikl = text(q, 1);
                r.MinSize = integer(q, 2);
                r.MaxSize = integer(q, 3);
                r.MinRadius = integer(q, 4);
                r.MaxRadius = integer(q, 5);
                r.Ratio = real(q, 6);
                r.MinAlpha = integer(q, 7);
                r.MaxAlpha = integer(q, 8);
                r.Size1 = real(q, 9);
                r.Qty = real(q, 10);
                r.Svarka = integer(q, 11);
                // Conspec's own columns take positions 0 to 11, so the article's columns start at
                // 12. Adding a column to the SELECT list moves this number.
                r.prof = joined(q, 12, r.Artikl);
                rows.push_back(r);
            }
        }
        return rows;
    });
}

const std::vector<VkladkaRow>& CalcCatalogue::vkladka(const QString& artikl)
{
    return cached(vkladka_, artikl, [&] {
        std::vector<VkladkaRow> rows;
        if (engine_) {
            // VklNo decides between rows of equal Prior, so their order does not depend on how the
            // server happens to return them.
            QSqlQuery q =
                read(QStringLiteral("SELECT VklNo, Artikl, Prior, MinRad, MaxRad, MaxLen, MaxS, MaxP, Krep, KrepSht, "
                                    "MinAlp, MaxAlp, Hiden FROM Vkladka WHERE (Artikl=:Artikl) ORDER BY Prior, VklNo"),
                     {{QStringLiteral("Artikl"), artikl}});
            while (q.next()) {
                VkladkaRow r;
                r.VklNo = integer(q, 0);
                r.Artikl = text(q, 1);
                r.Prior = integer(q, 2);
                r.MinRad = integer(q, 3);
                r.MaxRad = integer(q, 4);
                r.MaxLen = integer(q, 5);
                r.MaxS = real(q, 6);
                r.MaxP = real(q, 7);
                r.Krep = integer(q, 8);
                r.KrepSht = integer(q, 9);
                r.MinAlp = integer(q, 10);
                r.MaxAlp = integer(q, 11);
                r.Hiden = integer(q, 12);
                rows.push_back(r);
            }
        }
        return rows;
    });
}

const std::vector<VklSpecRow>& CalcCatalogue::vklSpec(int vklNo)
{
    return cached(vklSpec_, vklNo, [&] {
        std::vector<VklSpecRow> rows;
        if (engine_) {
            QSqlQuery q =
                read(QStringLiteral(
                         "SELECT V.VklNo, V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, V.Stp, V.Alp, V.SideStp, "
                         "V.WidStp, V.Stp1, V.Alp1, V.SideStp1, V.WidStp1, V.MinAlp, V.MaxAlp, V.Qty, V.Cntr, "
                         "V.Cntr1, V.Off1, V.OnlyEnd, V.MinStp, %1 "
                         "FROM VklSpec V LEFT JOIN TypeProf Prof ON (Prof.Artikl=V.Artikl) "
                         "WHERE (V.VklNo=:No) ORDER BY V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, V.MinAlp")
                         .arg(QLatin1String(ProfColumns)),
                     {{QStringLiteral("No"), vklNo}});
            while (q.next()) {
                VklSpecRow r;
                r.VklNo = integer(q, 0);
                r.Artikl = text(q, 1);
                r.MinLen = integer(q, 2);
                r.MaxLen = integer(q, 3);
                r.Size1 = real(q, 4);
                r.Ratio = real(q, 5);
                r.Stp = real(q, 6);
                r.Alp = integer(q, 7);
                r.SideStp = real(q, 8);
                r.WidStp = real(q, 9);
                r.Stp1 = real(q, 10);
                r.Alp1 = integer(q, 11);
                r.SideStp1 = real(q, 12);
                r.WidStp1 = real(q, 13);
                r.MinAlp = integer(q, 14);
                r.MaxAlp = integer(q, 15);
                r.Qty = real(q, 16);
                r.Cntr = integer(q, 17);
                r.Cntr1 = integer(q, 18);
                r.Off1 = integer(q, 19);
                r.OnlyEnd = integer(q, 20);
                r.MinStp = integer(q, 21);
                // Twenty-two columns of VklSpec, 0 to 21, come before those of the article.
                r.prof = joined(q, 22, r.Artikl);
                rows.push_back(r);
            }
        }
        return rows;
    });
}

const FurnTypeRow* CalcCatalogue::furnType(int furnNo)
{
    // Works as in article(): a number without a row is kept as nullopt and reported as null.
    const auto& row = cached(furnType_, furnNo, [&] {
        std::optional<FurnTypeRow> row;
        if (engine_) {
            QSqlQuery q = read(QStringLiteral("SELECT FurnNo, MaxP FROM FurnType WHERE (FurnNo=:FurnNo)"),
                               {{QStringLiteral("FurnNo"), furnNo}});
            if (q.next())
                row = FurnTypeRow{integer(q, 0), real(q, 1)};
        }
        return row;
    });
    return row ? &*row : nullptr;
}

const std::vector<FurndetRow>& CalcCatalogue::furndet(int furnNo)
{
    return cached(furndet_, furnNo, [&] {
        std::vector<FurndetRow> rows;
        if (engine_) {
            // The rows are built by position below, so the SELECT list has to follow the field
            // order of FurndetRow.
            QSqlQuery q =
                read(QStringLiteral(
                         "SELECT FurnNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius, Clockw "
                         "FROM Furndet WHERE (FurnNo=:FurnNo) ORDER BY SideNo"),
                     {{QStringLiteral("FurnNo"), furnNo}});
            while (q.next())
                rows.push_back(FurndetRow{integer(q, 0), integer(q, 1), integer(q, 2), integer(q, 3), integer(q, 4),
                                          integer(q, 5), integer(q, 6), integer(q, 7), integer(q, 8)});
        }
        return rows;
    });
}

// Reads a whole set with two statements and fills furnSpc_, furnStmt_ and, through joined(),
// articles_. For a set with 10 main rows that replaces 11 statements, one for the rows and one for
// the conditions of each main row.
void CalcCatalogue::loadFurnSet(int furnNo)
{
    std::vector<FurnSpcRow> rows;
    if (engine_) {
        QSqlQuery q = read(
            QStringLiteral("SELECT S.SpecNo, S.ChldNo, S.FurnNo, S.Artikl, S.Qty, S.FixRuch, S.MinRuch, S.MaxRuch, "
                           "S.Color, %1 FROM FurnSpc S LEFT JOIN TypeProf Prof ON (Prof.Artikl=S.Artikl) "
                           "WHERE (S.FurnNo=:FurnNo) ORDER BY S.SpecNo, S.ChldNo")
                .arg(QLatin1String(ProfColumns)),
            {{QStringLiteral("FurnNo"), furnNo}});
        while (q.next()) {
            FurnSpcRow r;
            r.SpecNo = integer(q, 0);
            r.ChldNo = integer(q, 1);
            r.FurnNo = integer(q, 2);
            r.Artikl = text(q, 3);
            r.Qty = real(q, 4);
            r.FixRuch = integer(q, 5);
            r.MinRuch = integer(q, 6);
            r.MaxRuch = integer(q, 7);
            r.Color = integer(q, 8);
            r.prof = joined(q, 9, r.Artikl);
            // Default flags look the same as those of an article whose values are all zero, so
            // this records whether the join found one. Column 9 is Prof.Artikl.
            r.profKnown = !q.value(9).isNull();
            rows.push_back(r);
        }
        // The side conditions of all main rows of the set in one statement.
        QSqlQuery c =
            read(QStringLiteral("SELECT T.SpecNo, T.SideNo, T.MinLength, T.MaxLength, T.MinAlp, T.MaxAlp, T.MinRadius, "
                                "T.MaxRadius FROM FurnStmt T, FurnSpc S "
                                "WHERE (S.FurnNo=:FurnNo) AND (S.ChldNo=0) AND (T.SpecNo=S.SpecNo) "
                                "ORDER BY T.SpecNo, T.SideNo"),
                 {{QStringLiteral("FurnNo"), furnNo}});
        // operator[] creates an empty list for each main row, so one without side conditions also
        // counts as loaded and furnStmt() does not query for it.
        for (const FurnSpcRow& r : rows)
            if (r.ChldNo == 0)
                furnStmt_[r.SpecNo];
        while (c.next())
            furnStmt_[integer(c, 0)].push_back(furnStmtAt(c));
    }
    // Stored even when empty, so an unknown set is not read again.
    furnSpc_.emplace(furnNo, std::move(rows));
}

const std::vector<FurnSpcRow>& CalcCatalogue::furnSpc(int furnNo)
{
    // loadFurnSet() stores its result itself, so the key exists by the time operator[] looks it
    // up.
    if (!furnSpc_.count(furnNo))
        loadFurnSet(furnNo);
    return furnSpc_[furnNo];
}

// Main rows of a set loaded by furnSpc() are already in the map; the query here serves the other
// spec numbers.
const std::vector<FurnStmtRow>& CalcCatalogue::furnStmt(int specNo)
{
    return cached(furnStmt_, specNo, [&] {
        std::vector<FurnStmtRow> rows;
        if (engine_) {
            QSqlQuery q =
                read(QStringLiteral("SELECT SpecNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius "
                                    "FROM FurnStmt WHERE (SpecNo=:SpecNo) ORDER BY SideNo"),
                     {{QStringLiteral("SpecNo"), specNo}});
            while (q.next())
                rows.push_back(furnStmtAt(q));
        }
        return rows;
    });
}

// Replaces an earlier entry, even one remembered as unknown. Put an article before the rows that
// name it, because putConspec(), putVklSpec() and putFurnSpc() copy its flags at the moment of
// their call.
void CalcCatalogue::putArticle(const ArticleRow& row) { articles_[row.Artikl] = row; }

void CalcCatalogue::putConspec(const ConspecRow& row)
{
    ConspecRow r = row;
    // The flags come from the catalogue's article, whatever the caller had in `prof`, which
    // mirrors the join in conspec().
    r.prof = flagsOf(r.Artikl);
    conspec_[r.ConNo].push_back(r);
}

void CalcCatalogue::putVkladka(const VkladkaRow& row)
{
    putOrdered(vkladka_[row.Artikl], row, [](const VkladkaRow& r) { return r.Prior; });
}

void CalcCatalogue::putVklSpec(const VklSpecRow& row)
{
    VklSpecRow r = row;
    // Overwrites the caller's flags as putConspec() does; an article not known yet gives default
    // flags.
    r.prof = flagsOf(r.Artikl);
    vklSpec_[r.VklNo].push_back(r);
}

void CalcCatalogue::putFurnType(const FurnTypeRow& row) { furnType_[row.FurnNo] = row; }

void CalcCatalogue::putFurndet(const FurndetRow& row)
{
    // Sorted by SideNo on each call, so sides may be put in any order and come out as the query of
    // furndet() gives them.
    putOrdered(furndet_[row.FurnNo], row, [](const FurndetRow& r) { return r.SideNo; });
}

void CalcCatalogue::putFurnSpc(const FurnSpcRow& row)
{
    FurnSpcRow r = row;
    // One lookup supplies both the flags and profKnown, so the two cannot disagree.
    const ArticleRow* a = article(r.Artikl);
    r.prof = flagsFrom(a);
    r.profKnown = a != nullptr;
    furnSpc_[r.FurnNo].push_back(r);
    // Gives a main row an empty condition list, as loadFurnSet() does, and leaves a list that
    // already has conditions unchanged.
    if (r.ChldNo == 0)
        furnStmt_[r.SpecNo];
}

void CalcCatalogue::putFurnStmt(const FurnStmtRow& row)
{
    // Creates the list if the spec number is new, so conditions may be put before or after their
    // main row.
    putOrdered(furnStmt_[row.SpecNo], row, [](const FurnStmtRow& r) { return r.SideNo; });
}

} // namespace velaris::calc
