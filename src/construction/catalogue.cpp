// The catalogue reads of the construction model, from memory and from the database.
#include "construction/catalogue.h"

#include <QSqlQuery>
#include <QVariant>

#include "db/engine.h"

namespace velaris {

namespace {

// CHAR columns may come back blank-padded.
QString text(const QVariant& v)
{
    // A NULL column converts to an empty string here, so callers need no separate test. Blanks are
    // cut from the end alone: "AB1  " gives "AB1", while leading blanks stay.
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

QString Catalogue::defaultArticle(int sysNo, int kind)
{
    // The order of the rows decides between several defaults of one kind. A row whose article has
    // no profile data is passed over and the search goes on, so one missing article does not hide
    // a later match.
    for (const TSysProfRow& row : defaultProfiles(sysNo)) {
        std::optional<TProfileData> p = profile(row.Artikl);
        if (p && p->ElementType == kind)
            return row.Artikl;
    }
    return {};
}

// ---- in memory ----

TProfileData& MemoryCatalogue::addProfile(const QString& artikl, int kind, double width, double sizeB, double sizeF,
                                          double density)
{
    // Color and Thickness keep the defaults of TProfileData, and the article doubles as the name.
    TProfileData p;
    p.Artikl = artikl;
    p.Name = artikl;
    p.ElementType = kind;
    p.Width = width;
    p.SizeB = sizeB;
    p.SizeF = sizeF;
    p.Density = density;
    profiles.push_back(p);
    // The reference points into a vector, so the next addProfile may move the row and leave the
    // reference dangling. Set further fields through it before adding another profile.
    return profiles.back();
}

void MemoryCatalogue::addDefault(int sysNo, const QString& artikl)
{
    TSysProfRow row;
    // Numbers follow the position in the list: the first row gets 1000, the third 1002. They stay
    // distinct as long as rows are only appended.
    row.No1 = static_cast<int>(sysProf.size()) + 1000;
    row.SysNo = sysNo;
    row.Artikl = artikl;
    // Prof and Dflt of 1, with FurnNo left at 0, are the values defaultProfiles() filters on;
    // without them the row would not be found.
    row.Prof = 1;
    row.Dflt = 1;
    sysProf.push_back(row);
}

MemoryCatalogue::ConnectEntry& MemoryCatalogue::addConnect(int conNo, const QString& art1, const QString& art2,
                                                           double size1, int minAlpha, int maxAlpha, int outSide,
                                                           bool biss)
{
    ConnectEntry c;
    // The name is made from the number, so connection 12 is called "C12". Hiden is left at 0,
    // which keeps the entry visible to connections().
    c.row = {conNo, QStringLiteral("C%1").arg(conNo), size1, biss};
    c.Artikl1 = art1;
    c.Artikl2 = art2;
    c.MinAlpha = minAlpha;
    c.MaxAlpha = maxAlpha;
    c.OutSide = outSide;
    connects.push_back(c);
    // Valid until the next addConnect, as the vector may then move its entries. Changes made
    // through it after a look-up need forget(), because the length of the list stays the same.
    return connects.back();
}

std::optional<TProfileData> MemoryCatalogue::profile(const QString& artikl)
{
    for (const TProfileData& p : profiles)
        if (p.Artikl == artikl)
            return p;
    return std::nullopt;
}

std::vector<TSysProfRow> MemoryCatalogue::defaultProfiles(int sysNo)
{
    std::vector<TSysProfRow> rows;
    for (const TSysProfRow& r : sysProf)
        if (r.SysNo == sysNo && r.Prof == 1 && r.Dflt == 1 && r.FurnNo == 0)
            rows.push_back(r);
    return rows;
}

const std::vector<TConnectRow>& MemoryCatalogue::connections(const QString& art1, const QString& art2, int alpha,
                                                             int outSide)
{
    // Only a changed length tells that the list was edited. Clearing also ends the life of every
    // row list returned before, so callers must not hold one across an addConnect and a new
    // look-up.
    if (connects.size() != connectsRead_) {
        connections_.clear();
        connectsRead_ = connects.size();
    }
    if (const std::vector<TConnectRow>* kept = connections_.find(art1, art2, alpha, outSide))
        return *kept;
    // An empty result is kept too, so a pair of articles without a connection is searched for once
    // and then answered from the cache.
    std::vector<TConnectRow> rows;
    // Both ends of the angle range count: an entry from 90 to 180 matches 90 and 180, but not 89.
    // Rows come out in list order, whereas the database version sorts them by ConNo.
    for (const ConnectEntry& c : connects)
        if (c.Artikl1 == art1 && c.Artikl2 == art2 && c.MinAlpha <= alpha && c.MaxAlpha >= alpha &&
            c.OutSide == outSide && c.Hiden == 0)
            rows.push_back(c.row);
    return connections_.keep(art1, art2, alpha, outSide, std::move(rows));
}

std::optional<TFurnTypeRow> MemoryCatalogue::furnType(int furnNo)
{
    for (const TFurnTypeRow& f : furnTypes)
        if (f.FurnNo == furnNo)
            return f;
    return std::nullopt;
}

std::vector<TFurndetRow> MemoryCatalogue::furnDetails(int furnNo)
{
    std::vector<TFurndetRow> rows;
    for (const TFurndetRow& d : furnDets)
        if (d.FurnNo == furnNo)
            rows.push_back(d);
    // Stable, so rules that share a side number keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.SideNo < b.SideNo; });
    return rows;
}

// ---- database ----

std::optional<TProfileData> DbCatalogue::profile(const QString& artikl)
{
    auto cached = profiles_.find(artikl);
    // The cached value is itself optional: an entry holding none means the article was looked for
    // and is not in the table, and it is answered without a new query.
    if (cached != profiles_.end())
        return cached->second;
    QSqlQuery q =
        engine_.query(QStringLiteral("SELECT Artikl, Name, ElementType, Width, SizeB, SizeF, Color, Thickness, Density "
                                     "FROM TypeProf WHERE Artikl=:Artikl"),
                      {{QStringLiteral("Artikl"), artikl}});
    std::optional<TProfileData> result;
    if (q.next()) {
        TProfileData p;
        p.Artikl = text(q.value(0));
        p.Name = text(q.value(1));
        p.ElementType = q.value(2).toInt();
        p.Width = q.value(3).toDouble();
        p.SizeB = q.value(4).toDouble();
        p.SizeF = q.value(5).toDouble();
        // NULL is mapped to the marker for an unknown colour, because toInt() would turn it into
        // 0, which could not be told from a stored 0.
        p.Color = q.value(6).isNull() ? UnknownArticleColor : q.value(6).toInt();
        p.Thickness = q.value(7).toInt();
        p.Density = q.value(8).toDouble();
        result = p;
    }
    // Misses are stored as well, under the article as it was asked for. An article added to the
    // table later is therefore seen only after forget().
    profiles_.emplace(artikl, result);
    return result;
}

std::vector<TSysProfRow> DbCatalogue::defaultProfiles(int sysNo)
{
    // Not cached, so each defaultArticle() call runs this query again; just the profiles it then
    // looks up come from the cache.
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT No1, SysNo, Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, ArtPetl FROM SysProf "
                       "WHERE (SysNo=:SysNo) AND (Prof=1) AND (Dflt=1) AND (FurnNo=0) ORDER BY No1"),
        {{QStringLiteral("SysNo"), sysNo}});
    std::vector<TSysProfRow> rows;
    while (q.next()) {
        TSysProfRow r;
        r.No1 = q.value(0).toInt();
        r.SysNo = q.value(1).toInt();
        r.Artikl = text(q.value(2));
        r.Prof = q.value(3).toInt();
        r.Dflt = q.value(4).toInt();
        r.FurnNo = q.value(5).toInt();
        r.Color = q.value(6).isNull() ? UnknownArticleColor : q.value(6).toInt();
        r.ArtRuch = text(q.value(7));
        r.ArtPetl = text(q.value(8));
        rows.push_back(r);
    }
    return rows;
}

const std::vector<TConnectRow>& DbCatalogue::connections(const QString& art1, const QString& art2, int alpha,
                                                         int outSide)
{
    if (const std::vector<TConnectRow>* kept = connections_.find(art1, art2, alpha, outSide))
        return *kept;
    QSqlQuery q = engine_.query(QStringLiteral("SELECT ConNo , Name ,Size1, Biss"
                                               " FROM  CONNECT"
                                               " WHERE ((Artikl1=:Art1) AND (Artikl2=:Art2) AND (MinAlpha<=:Alp) AND"
                                               " (MaxAlpha>=:Alp) AND (OutSide=:OutS) AND (Hiden=0))"
                                               " ORDER BY ConNo"),
                                {{QStringLiteral("Art1"), art1},
                                 {QStringLiteral("Art2"), art2},
                                 {QStringLiteral("Alp"), alpha},
                                 {QStringLiteral("OutS"), outSide}});
    std::vector<TConnectRow> rows;
    // The values fill TConnectRow by position, so the SELECT list and the struct must keep the
    // same order. A NULL in Biss counts as true, like the default of the field; a stored 0 is
    // false.
    while (q.next())
        rows.push_back({q.value(0).toInt(), text(q.value(1)), q.value(2).toDouble(),
                        q.value(3).isNull() || q.value(3).toInt() != 0});
    // The cache keeps its entries in a deque, so this reference survives later additions and ends
    // with forget().
    return connections_.keep(art1, art2, alpha, outSide, std::move(rows));
}

std::optional<TFurnTypeRow> DbCatalogue::furnType(int furnNo)
{
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT FurnNo, Name, SideNum, MaxP, Ruchka, Hiden FROM FurnType WHERE FurnNo=:FurnNo"),
        {{QStringLiteral("FurnNo"), furnNo}});
    if (!q.next())
        return std::nullopt;
    TFurnTypeRow f;
    f.FurnNo = q.value(0).toInt();
    f.Name = text(q.value(1));
    f.SideNum = q.value(2).toInt();
    f.MaxP = q.value(3).toDouble();
    f.Ruchka = q.value(4).toInt();
    f.Hiden = q.value(5).toInt();
    return f;
}

std::vector<TFurndetRow> DbCatalogue::furnDetails(int furnNo)
{
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT FurnNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius, "
                       "Clockw, Stoyka, Stoykrep, Os, MinAl, MaxAl FROM Furndet WHERE FurnNo=:FurnNo "
                       "ORDER BY SideNo"),
        {{QStringLiteral("FurnNo"), furnNo}});
    std::vector<TFurndetRow> rows;
    while (q.next()) {
        TFurndetRow d;
        int i = 0;
        // The pointers pair with the columns by position: 0 is FurnNo, 1 is SideNo, 13 is MaxAl. A
        // column added to the SELECT needs its field at the same place here, or every later value
        // lands in the wrong one. NULL reads as 0.
        for (int* field : {&d.FurnNo, &d.SideNo, &d.MinLength, &d.MaxLength, &d.MinAlp, &d.MaxAlp, &d.MinRadius,
                           &d.MaxRadius, &d.Clockw, &d.Stoyka, &d.Stoykrep, &d.Os, &d.MinAl, &d.MaxAl})
            *field = q.value(i++).toInt();
        rows.push_back(d);
    }
    return rows;
}

void DbCatalogue::forget()
{
    // Row lists handed out by connections() die here. Default profiles, fitting types and side
    // rules are queried on each call, so there is nothing of them to drop.
    profiles_.clear();
    connections_.clear();
}

} // namespace velaris
