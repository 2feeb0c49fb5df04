/*
 * Answers a calculation's catalogue look-ups from maps that fill on demand. A look-up goes through
 * cached(), which runs its reader just for a key the map lacks, and reading() decides whether
 * there is an engine to read from and counts the statement. The component readers also bring
 * joined articles, which keepArticles moves into the shared article map, so later article() calls
 * need no statement. Fitting rows and their side conditions are loaded together by loadFurnSet.
 * The put methods fill the same maps directly and should run before the look-ups that depend on
 * them.
 */
#include "catalogue/calc_catalogue.h"

#include <algorithm>

#include "catalogue/readers.h"

namespace velaris::catalogue {

namespace {

// The cached value of a key, loaded on first use.
template <class Map, class Load>
typename Map::mapped_type& cached(Map& map, const typename Map::key_type& key, Load load)
{
    auto it = map.find(key);
    // load() finishes before the entry is made, so a reader that throws leaves the key absent and
    // the next call tries again. Map nodes do not move, so the returned reference survives later
    // insertions.
    if (it == map.end())
        it = map.emplace(key, load()).first;
    return it->second;
}

// The rows without their joined articles, which are kept by article.
template <class Row>
std::vector<Row> keepArticles(std::vector<WithArticle<Row>> joined,
                              std::map<QString, std::optional<TypeProfRow>>& articles)
{
    std::vector<Row> rows;
    rows.reserve(joined.size());
    for (WithArticle<Row>& r : joined) {
        // The key is copied from the row before the next line moves the row away. emplace leaves
        // an article that is already kept untouched, so pointers given out by article() still show
        // the same row.
        articles.emplace(r.row.Artikl, std::move(r.article));
        rows.push_back(std::move(r.row));
    }
    return rows;
}

// Fixture rows kept in the order the database would give them.
template <class Row, class Key>
void putOrdered(std::vector<Row>& rows, const Row& row, Key key)
{
    rows.push_back(row);
    // A stable sort keeps rows with equal keys in the order they were put: keys 2, 1, 2 become 1,
    // first 2, second 2.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
}

} // namespace

bool CalcCatalogue::reading()
{
    // Without an engine the callers keep an empty result for the key, just as they do for a key
    // the database does not have.
    if (engine_ == nullptr)
        return false;
    ++roundTrips_;
    return true;
}

const TypeProfRow* CalcCatalogue::article(const QString& artikl)
{
    // An empty optional is kept as well, so an article known to be missing is not asked for again.
    const auto& row = cached(articles_, artikl,
                             [&] { return reading() ? readTypeProf(*engine_, artikl) : std::optional<TypeProfRow>{}; });
    return row ? &*row : nullptr;
}

const TypeProfRow& CalcCatalogue::articleOf(const QString& artikl)
{
    // One blank row is shared by all missing articles, so the reference outlives this call.
    static const TypeProfRow blank;
    const TypeProfRow* a = article(artikl);
    return a ? *a : blank;
}

const std::vector<ConspecRow>& CalcCatalogue::conspec(int conNo)
{
    return cached(conspec_, conNo, [&] {
        return reading() ? keepArticles(readConspec(*engine_, conNo), articles_) : std::vector<ConspecRow>{};
    });
}

const std::vector<VkladkaRow>& CalcCatalogue::vkladka(const QString& artikl)
{
    return cached(vkladka_, artikl,
                  [&] { return reading() ? readVkladka(*engine_, artikl) : std::vector<VkladkaRow>{}; });
}

const std::vector<VklSpecRow>& CalcCatalogue::vklSpec(int vklNo)
{
    return cached(vklSpec_, vklNo, [&] {
        return reading() ? keepArticles(readVklSpec(*engine_, vklNo), articles_) : std::vector<VklSpecRow>{};
    });
}

const FurnTypeRow* CalcCatalogue::furnType(int furnNo)
{
    const auto& row = cached(furnType_, furnNo,
                             [&] { return reading() ? readFurnType(*engine_, furnNo) : std::optional<FurnTypeRow>{}; });
    return row ? &*row : nullptr;
}

const std::vector<FurndetRow>& CalcCatalogue::furndet(int furnNo)
{
    return cached(furndet_, furnNo,
                  [&] { return reading() ? readFurndet(*engine_, furnNo) : std::vector<FurndetRow>{}; });
}

void CalcCatalogue::loadFurnSet(int furnNo)
{
    std::vector<FurnSpcRow> rows;
    if (reading()) {
        // furnStmt_ gets an empty entry for each article row (ChldNo 0), so furnStmt() answers an
        // article without conditions from memory instead of sending a statement.
        rows = keepArticles(readFurnSpc(*engine_, furnNo), articles_);
        // The side conditions of all articles of the type in one statement.
        for (const FurnSpcRow& r : rows)
            if (r.ChldNo == 0)
                furnStmt_[r.SpecNo];
        // The second call counts the second statement, so loading one type adds 2 to roundTrips_.
        if (reading())
            for (const FurnStmtRow& c : readFurnStmtOfType(*engine_, furnNo))
                furnStmt_[c.SpecNo].push_back(c);
    }
    furnSpc_.emplace(furnNo, std::move(rows));
}

const std::vector<FurnSpcRow>& CalcCatalogue::furnSpc(int furnNo)
{
    // loadFurnSet makes an entry even for a type without rows, so the type is not loaded again and
    // the look-up below finds it.
    if (!furnSpc_.count(furnNo))
        loadFurnSet(furnNo);
    return furnSpc_[furnNo];
}

const std::vector<FurnStmtRow>& CalcCatalogue::furnStmt(int specNo)
{
    return cached(furnStmt_, specNo,
                  [&] { return reading() ? readFurnStmt(*engine_, specNo) : std::vector<FurnStmtRow>{}; });
}

void CalcCatalogue::putArticle(const TypeProfRow& row) { articles_[row.Artikl] = row; }

void CalcCatalogue::putConspec(const ConspecRow& row) { conspec_[row.ConNo].push_back(row); }

void CalcCatalogue::putVkladka(const VkladkaRow& row)
{
    putOrdered(vkladka_[row.Artikl], row, [](const VkladkaRow& r) { return r.Prior; });
}

void CalcCatalogue::putVklSpec(const VklSpecRow& row) { vklSpec_[row.VklNo].push_back(row); }

void CalcCatalogue::putFurnType(const FurnTypeRow& row) { furnType_[row.FurnNo] = row; }

void CalcCatalogue::putFurndet(const FurndetRow& row)
{
    putOrdered(furndet_[row.FurnNo], row, [](const FurndetRow& r) { return r.SideNo; });
}

void CalcCatalogue::putFurnSpc(const FurnSpcRow& row)
{
    furnSpc_[row.FurnNo].push_back(row);
    // The empty entry marks the conditions as known, so furnStmt() does not turn to an engine for
    // them; conditions put earlier stay.
    if (row.ChldNo == 0)
        furnStmt_[row.SpecNo];
}

void CalcCatalogue::putFurnStmt(const FurnStmtRow& row)
{
    putOrdered(furnStmt_[row.SpecNo], row, [](const FurnStmtRow& r) { return r.SideNo; });
}

} // namespace velaris::catalogue
