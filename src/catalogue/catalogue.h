// The catalogue reads of the construction model (profile data, default articles,
// connections, fitting types) behind one interface, with a database implementation
// and an in-memory one for fixtures built in code.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "catalogue/catalogue_rows.h"
#include "catalogue/changes.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

class Catalogue {
public:
    virtual ~Catalogue() = default;

    // TypeProf row of an article (exact key), none when it is not there.
    virtual std::optional<TypeProfRow> profile(const QString& artikl) = 0;
    // SysProf rows of a system with Prof 1, Dflt 1 and FurnNo 0, in table order.
    virtual std::vector<SysProfRow> defaultProfiles(int sysNo) = 0;
    // Visible connections of art1 with art2 whose angle range holds alpha and whose
    // OutSide equals outSide, in table order. Kept once read: valid until the catalogue
    // forgets what it read.
    virtual const std::vector<ConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                                       int outSide) = 0;
    virtual std::optional<FurnTypeRow> furnType(int furnNo) = 0;
    // Side rules of a fitting type in table order (by SideNo).
    virtual std::vector<FurndetRow> furnDetails(int furnNo) = 0;

    // Default article of an element kind in a system: the first default profile row
    // whose article has that kind; empty when there is none.
    QString defaultArticle(int sysNo, int kind);
};

// Connection rows by query, kept once read; they stay where they are until clear().
class ConnectionCache {
public:
    const std::vector<ConnectRow>* find(const QString& art1, const QString& art2, int alpha, int outSide) const;
    const std::vector<ConnectRow>& keep(const QString& art1, const QString& art2, int alpha, int outSide,
                                        std::vector<ConnectRow> rows);
    void clear() { kept_.clear(); }

private:
    using Key = std::tuple<QString, QString, int, int>;
    std::map<Key, std::vector<ConnectRow>> kept_;
};

// Catalogue rows kept in memory: fixtures of tests and benchmarks.
class MemoryCatalogue : public Catalogue {
public:
    std::vector<TypeProfRow> profiles;
    std::vector<SysProfRow> sysProf;
    // Connection look-ups are kept while the list keeps its length; forget() after
    // editing its rows in place.
    std::vector<ConnectRow> connects;
    std::vector<FurnTypeRow> furnTypes;
    std::vector<FurndetRow> furnDets;

    TypeProfRow& addProfile(const QString& artikl, int kind, double width, double sizeB = 0, double sizeF = 0,
                            double density = 0);
    // A profile row of a system, default for its kind.
    void addDefault(int sysNo, const QString& artikl);
    ConnectRow& addConnect(int conNo, const QString& art1, const QString& art2, double size1 = 0, int minAlpha = 0,
                           int maxAlpha = 360, int outSide = 0, bool biss = true);

    std::optional<TypeProfRow> profile(const QString& artikl) override;
    std::vector<SysProfRow> defaultProfiles(int sysNo) override;
    const std::vector<ConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                               int outSide) override;
    std::optional<FurnTypeRow> furnType(int furnNo) override;
    std::vector<FurndetRow> furnDetails(int furnNo) override;

    void forget() { connections_.clear(); }

private:
    ConnectionCache connections_;
    std::size_t connectsRead_ = 0; // length of `connects` when connections_ was started
};

// Catalogue over the database. Profile rows and connection results are kept once
// read, since the rebuild asks for the same ones after every editing step; they are
// dropped when the catalogue changes (catalogue/changes.h) or on forget().
class DbCatalogue : public Catalogue {
public:
    explicit DbCatalogue(db::Engine& engine) : engine_(engine) {}

    std::optional<TypeProfRow> profile(const QString& artikl) override;
    std::vector<SysProfRow> defaultProfiles(int sysNo) override;
    const std::vector<ConnectRow>& connections(const QString& art1, const QString& art2, int alpha,
                                               int outSide) override;
    std::optional<FurnTypeRow> furnType(int furnNo) override;
    std::vector<FurndetRow> furnDetails(int furnNo) override;

    void forget();

private:
    void forgetWhenChanged();

    db::Engine& engine_;
    ChangeWatch changes_;
    std::map<QString, std::optional<TypeProfRow>> profiles_;
    ConnectionCache connections_;
};

} // namespace velaris::catalogue
