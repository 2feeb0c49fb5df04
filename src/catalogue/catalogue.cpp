// The catalogue reads of the construction model, from memory and from the database.
#include "catalogue/catalogue.h"

#include <algorithm>

#include "catalogue/readers.h"

namespace velaris::catalogue {

// Row order decides: if two default rows have articles of the wanted kind, the first wins. Rows
// whose article has no TypeProf row are passed over.
QString Catalogue::defaultArticle(int sysNo, int kind)
{
    for (const SysProfRow& row : defaultProfiles(sysNo)) {
        std::optional<TypeProfRow> p = profile(row.Artikl);
        if (p && p->ElementType == kind)
            return row.Artikl;
    }
    return {};
}

const std::vector<ConnectRow>* ConnectionCache::find(const QString& art1, const QString& art2, int alpha,
                                                     int outSide) const
{
    // A null pointer means the query was never kept; a query that found no connections gives a
    // pointer to an empty list, so callers do not repeat it.
    const auto it = kept_.find(Key{art1, art2, alpha, outSide});
    return it != kept_.end() ? &it->second : nullptr;
}

const std::vector<ConnectRow>& ConnectionCache::keep(const QString& art1, const QString& art2, int alpha, int outSide,
                                                     std::vector<ConnectRow> rows)
{
    // insert_or_assign replaces the rows of a known key inside its existing node, so an older
    // reference to that key then shows the new rows.
    return kept_.insert_or_assign(Key{art1, art2, alpha, outSide}, std::move(rows)).first->second;
}

// ---- in memory ----

TypeProfRow& MemoryCatalogue::addProfile(const QString& artikl, int kind, double width, double sizeB, double sizeF,
                                         double density)
{
    // The returned reference points into the vector and lets a fixture set further fields, but the
    // next addProfile may move the rows, so use it before that.
    TypeProfRow p;
    p.Artikl = artikl;
    p.Name = artikl;
    p.ElementType = kind;
    p.Width = width;
    p.SizeB = sizeB;
    p.SizeF = sizeF;
    p.Density = density;
    profiles.push_back(p);
    return profiles.back();
}

void MemoryCatalogue::addDefault(int sysNo, const QString& artikl)
{
    SysProfRow row;
    // The number follows from the list length: the first row gets 1000, the second 1001.
    row.No1 = static_cast<int>(sysProf.size()) + 1000;
    row.SysNo = sysNo;
    row.Artikl = artikl;
    row.Prof = 1;
    row.Dflt = 1;
    sysProf.push_back(row);
}

// The name is built from the number, so connection 7 is called C7. As with addProfile, the
// reference holds only until the next row is added.
ConnectRow& MemoryCatalogue::addConnect(int conNo, const QString& art1, const QString& art2, double size1, int minAlpha,
                                        int maxAlpha, int outSide, bool biss)
{
    ConnectRow c;
    c.ConNo = conNo;
    c.Name = QStringLiteral("C%1").arg(conNo);
    c.Size1 = size1;
    c.Biss = biss;
    c.Artikl1 = art1;
    c.Artikl2 = art2;
    c.MinAlpha = minAlpha;
    c.MaxAlpha = maxAlpha;
    c.OutSide = outSide;
    connects.push_back(c);
    return connects.back();
}

std::optional<TypeProfRow> MemoryCatalogue::profile(const QString& artikl)
{
    // The first row with the code wins, so a second one added under the same code is never
    // returned.
    for (const TypeProfRow& p : profiles)
        if (p.Artikl == artikl)
            return p;
    return std::nullopt;
}

std::vector<SysProfRow> MemoryCatalogue::defaultProfiles(int sysNo)
{
    std::vector<SysProfRow> rows;
    for (const SysProfRow& r : sysProf)
        if (r.SysNo == sysNo && r.Prof == 1 && r.Dflt == 1 && r.FurnNo == 0)
            rows.push_back(r);
    return rows;
}

const std::vector<ConnectRow>& MemoryCatalogue::connections(const QString& art1, const QString& art2, int alpha,
                                                            int outSide)
{
    // A changed length means rows were added or removed since the look-ups were kept. After three
    // addConnect calls, 3 differs from the initial 0, the cache is emptied and 3 is remembered.
    // Emptying it ends the references handed out before.
    if (connects.size() != connectsRead_) {
        connections_.clear();
        connectsRead_ = connects.size();
    }
    if (const std::vector<ConnectRow>* kept = connections_.find(art1, art2, alpha, outSide))
        return *kept;
    std::vector<ConnectRow> rows;
    // Both angle bounds are inclusive, so a range of 0 to 90 holds alpha 90. The article order
    // matters: a row for A with B does not answer a query for B with A.
    for (const ConnectRow& c : connects)
        if (c.Artikl1 == art1 && c.Artikl2 == art2 && c.MinAlpha <= alpha && c.MaxAlpha >= alpha &&
            c.OutSide == outSide && c.Hiden == 0)
            rows.push_back(c);
    return connections_.keep(art1, art2, alpha, outSide, std::move(rows));
}

std::optional<FurnTypeRow> MemoryCatalogue::furnType(int furnNo)
{
    for (const FurnTypeRow& f : furnTypes)
        if (f.FurnNo == furnNo)
            return f;
    return std::nullopt;
}

std::vector<FurndetRow> MemoryCatalogue::furnDetails(int furnNo)
{
    std::vector<FurndetRow> rows;
    for (const FurndetRow& d : furnDets)
        if (d.FurnNo == furnNo)
            rows.push_back(d);
    // Rows may be added in any order; sorting by SideNo gives the order the interface promises,
    // with equal sides left as added.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.SideNo < b.SideNo; });
    return rows;
}

// ---- database ----

void DbCatalogue::forgetWhenChanged()
{
    // changed() answers true once per change, so the forgetting must happen right here; the next
    // call would no longer report it.
    if (changes_.changed())
        forget();
}

std::optional<TypeProfRow> DbCatalogue::profile(const QString& artikl)
{
    // This has to come before the look-up, or a row kept before an edit would be returned. The
    // result is a copy, so it stays usable after the cache is dropped.
    forgetWhenChanged();
    auto cached = profiles_.find(artikl);
    if (cached == profiles_.end())
        cached = profiles_.emplace(artikl, readTypeProf(engine_, artikl)).first;
    return cached->second;
}

// Read from the database on each call and not kept, so it needs no check for changes.
std::vector<SysProfRow> DbCatalogue::defaultProfiles(int sysNo) { return readDefaultProfiles(engine_, sysNo); }

const std::vector<ConnectRow>& DbCatalogue::connections(const QString& art1, const QString& art2, int alpha,
                                                        int outSide)
{
    // A change noticed here or in profile() empties the cache, so a reference from an earlier call
    // must not be held across further calls to this catalogue.
    forgetWhenChanged();
    if (const std::vector<ConnectRow>* kept = connections_.find(art1, art2, alpha, outSide))
        return *kept;
    return connections_.keep(art1, art2, alpha, outSide, readConnections(engine_, art1, art2, alpha, outSide));
}

std::optional<FurnTypeRow> DbCatalogue::furnType(int furnNo) { return readFurnType(engine_, furnNo); }

std::vector<FurndetRow> DbCatalogue::furnDetails(int furnNo) { return readFurndet(engine_, furnNo); }

void DbCatalogue::forget()
{
    // Both caches go together because the change count does not say which table was written.
    profiles_.clear();
    connections_.clear();
}

} // namespace velaris::catalogue
