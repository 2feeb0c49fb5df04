// The catalogue reads of the construction model (profile data, default articles,
// connections, fitting types) behind one interface, with a database implementation
// and an in-memory one for fixtures built in code.
#pragma once

#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "construction/element.h"

namespace velaris {
namespace db {
class Engine;
}

// Profile data of one article (TypeProf).
struct TProfileData {
    QString Artikl;
    QString Name;
    int ElementType = etOther;
    double Width = 0;
    double SizeB = 0;
    double SizeF = 0;
    int Color = UnknownArticleColor;
    int Thickness = 0;
    double Density = 0;
};

// One SysProf row of a system (profile or fitting row).
struct TSysProfRow {
    int No1 = 0;
    int SysNo = 0;
    QString Artikl;
    int Prof = 0;
    int Dflt = 0;
    int FurnNo = 0;
    int Color = UnknownArticleColor;
    QString ArtRuch;
    QString ArtPetl;
};

// One row of the connection query of a joint.
struct TConnectRow {
    int ConNo = 0;
    QString Name;
    double Size1 = 0;
    bool Biss = true;
};

struct TFurnTypeRow {
    int FurnNo = 0;
    QString Name;
    int SideNum = 0;
    double MaxP = 0;
    int Ruchka = 0;
    int Hiden = 0;
};

// Side rule of a fitting type (Furndet), angles in degrees.
struct TFurndetRow {
    int FurnNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
    int Clockw = 0;
    int Stoyka = 0;
    int Stoykrep = 0;
    int Os = 0;
    int MinAl = 0, MaxAl = 0;
};

// Articles are short codes: compared in line, which is quicker than the general string
// comparison; the elements of one article mostly share one string, which compares at once.
inline bool SameArticle(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || std::equal(a.begin(), a.end(), b.begin()));
}

// Connection rows by query, kept once read: they stay where they are until clear().
// A rebuild asks for a handful of queries again and again: an open-addressing table
// over a power of two, whose probe is one multiplication and a shift, answers them
// without the division and node chase of a general hash map.
class TConnectionCache {
public:
    const std::vector<TConnectRow>* find(const QString& art1, const QString& art2, int alpha, int outSide) const
    {
        const Entry* e = lookUp(hashOf(art1, art2, alpha, outSide), art1, art2, alpha, outSide);
        return e != nullptr ? &e->rows : nullptr;
    }
    const std::vector<TConnectRow>& keep(const QString& art1, const QString& art2, int alpha, int outSide,
                                         std::vector<TConnectRow> rows)
    {
        const std::size_t h = hashOf(art1, art2, alpha, outSide);
        if (Entry* e = const_cast<Entry*>(lookUp(h, art1, art2, alpha, outSide))) {
            e->rows = std::move(rows);
            return e->rows;
        }
        if (2 * (entries_.size() + 1) > slots_.size())
            grow();
        entries_.push_back({h, art1, art2, alpha, outSide, std::move(rows)});
        place(entries_.size() - 1);
        return entries_.back().rows;
    }
    void clear()
    {
        entries_.clear();
        slots_.clear();
    }

private:
    struct Entry {
        std::size_t hash;
        QString art1, art2;
        int alpha, outSide;
        std::vector<TConnectRow> rows;
    };

    // Of each article its length and its first, middle and last characters: the articles
    // of a catalogue mostly differ there, and this is far cheaper than hashing all of them.
    static std::size_t hashOf(const QString& art1, const QString& art2, int alpha, int outSide)
    {
        std::size_t h = static_cast<std::size_t>(alpha) << 1 | (outSide & 1);
        for (const QString* art : {&art1, &art2}) {
            const qsizetype n = art->size();
            h = (h ^ static_cast<std::size_t>(n)) * 0x100000001B3ull;
            if (n > 0) {
                const QChar* c = art->constData();
                h = (h ^ c[0].unicode() ^ std::size_t(c[n / 2].unicode()) << 16 ^
                     std::size_t(c[n - 1].unicode()) << 32) *
                    0x100000001B3ull;
            }
        }
        return h;
    }
    std::size_t slotOf(std::size_t hash) const { return (hash * 0x9E3779B97F4A7C15ull) >> shift_; }

    const Entry* lookUp(std::size_t h, const QString& art1, const QString& art2, int alpha, int outSide) const
    {
        if (slots_.empty())
            return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(h); slots_[i] != 0; i = (i + 1) & mask) {
            const Entry& e = entries_[slots_[i] - 1];
            if (e.hash == h && e.alpha == alpha && e.outSide == outSide && SameArticle(e.art1, art1) &&
                SameArticle(e.art2, art2))
                return &e;
        }
        return nullptr;
    }
    // Puts entry `at` into the first free slot of its probe: at most half are taken.
    void place(std::size_t at)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slotOf(entries_[at].hash);
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(at + 1);
    }
    void grow()
    {
        slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
        shift_ = 64 - std::countr_zero(slots_.size());
        for (std::size_t at = 0; at < entries_.size(); ++at)
            place(at);
    }

    std::deque<Entry> entries_;        // in the order read; a deque keeps their rows in place
    std::vector<std::uint32_t> slots_; // entry position + 1, 0 for free
    int shift_ = 64;
};

class Catalogue {
public:
    virtual ~Catalogue() = default;

    // TypeProf row of an article (exact key), none when it is not there.
    virtual std::optional<TProfileData> profile(const QString& artikl) = 0;
    // SysProf rows of a system with Prof 1, Dflt 1 and FurnNo 0, in table order.
    virtual std::vector<TSysProfRow> defaultProfiles(int sysNo) = 0;
    // Visible connections of art1 with art2 whose angle range holds alpha and whose
    // OutSide equals outSide, in table order. Kept once read: valid until the catalogue
    // forgets what it read.
    virtual const std::vector<TConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                                        int outSide) = 0;
    virtual std::optional<TFurnTypeRow> furnType(int furnNo) = 0;
    // Side rules of a fitting type in table order (by SideNo).
    virtual std::vector<TFurndetRow> furnDetails(int furnNo) = 0;

    // Default article of an element kind in a system: the first default profile row
    // whose article has that kind; empty when there is none.
    QString defaultArticle(int sysNo, int kind);
};

// Catalogue rows kept in memory: fixtures of tests and benchmarks.
class MemoryCatalogue : public Catalogue {
public:
    struct ConnectEntry {
        TConnectRow row;
        QString Artikl1, Artikl2;
        int MinAlpha = 0, MaxAlpha = 360;
        int OutSide = 0;
        int Hiden = 0;
    };

    std::vector<TProfileData> profiles;
    std::vector<TSysProfRow> sysProf;
    // Connection look-ups are kept while the list keeps its length; forget() after
    // editing its rows in place.
    std::vector<ConnectEntry> connects;
    std::vector<TFurnTypeRow> furnTypes;
    std::vector<TFurndetRow> furnDets;

    TProfileData& addProfile(const QString& artikl, int kind, double width, double sizeB = 0, double sizeF = 0,
                             double density = 0);
    // A profile row of a system, default for its kind.
    void addDefault(int sysNo, const QString& artikl);
    ConnectEntry& addConnect(int conNo, const QString& art1, const QString& art2, double size1 = 0, int minAlpha = 0,
                             int maxAlpha = 360, int outSide = 0, bool biss = true);

    std::optional<TProfileData> profile(const QString& artikl) override;
    std::vector<TSysProfRow> defaultProfiles(int sysNo) override;
    const std::vector<TConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                                int outSide) override;
    std::optional<TFurnTypeRow> furnType(int furnNo) override;
    std::vector<TFurndetRow> furnDetails(int furnNo) override;

    void forget() { connections_.clear(); }

private:
    TConnectionCache connections_;
    std::size_t connectsRead_ = 0; // length of `connects` when connections_ was started
};

// Catalogue over the database. Profile rows and connection results are kept once
// read, since the rebuild asks for the same ones after every editing step; forget()
// drops them after the catalogue tables were edited.
class DbCatalogue : public Catalogue {
public:
    explicit DbCatalogue(db::Engine& engine) : engine_(engine) {}

    std::optional<TProfileData> profile(const QString& artikl) override;
    std::vector<TSysProfRow> defaultProfiles(int sysNo) override;
    const std::vector<TConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                                int outSide) override;
    std::optional<TFurnTypeRow> furnType(int furnNo) override;
    std::vector<TFurndetRow> furnDetails(int furnNo) override;

    void forget();

private:
    db::Engine& engine_;
    std::map<QString, std::optional<TProfileData>> profiles_;
    TConnectionCache connections_;
};

} // namespace velaris
