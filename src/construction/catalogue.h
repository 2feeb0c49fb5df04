// The catalogue reads of the construction model (profile data, default articles,
// connections, fitting types) behind one interface, with a database implementation
// and an in-memory one for fixtures built in code.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <tuple>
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

class Catalogue {
public:
    virtual ~Catalogue() = default;

    // TypeProf row of an article (exact key), none when it is not there.
    virtual std::optional<TProfileData> profile(const QString& artikl) = 0;
    // SysProf rows of a system with Prof 1, Dflt 1 and FurnNo 0, in table order.
    virtual std::vector<TSysProfRow> defaultProfiles(int sysNo) = 0;
    // Visible connections of art1 with art2 whose angle range holds alpha and whose
    // OutSide equals outSide, in table order.
    virtual std::vector<TConnectRow> connections(const QString& art1, const QString& art2, int alpha,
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
    std::vector<ConnectEntry> connects;
    std::vector<TFurnTypeRow> furnTypes;
    std::vector<TFurndetRow> furnDets;

    TProfileData& addProfile(const QString& artikl, int kind, double width, double sizeB = 0,
                             double sizeF = 0, double density = 0);
    // A profile row of a system, default for its kind.
    void addDefault(int sysNo, const QString& artikl);
    ConnectEntry& addConnect(int conNo, const QString& art1, const QString& art2, double size1 = 0,
                             int minAlpha = 0, int maxAlpha = 360, int outSide = 0, bool biss = true);

    std::optional<TProfileData> profile(const QString& artikl) override;
    std::vector<TSysProfRow> defaultProfiles(int sysNo) override;
    std::vector<TConnectRow> connections(const QString& art1, const QString& art2, int alpha,
                                         int outSide) override;
    std::optional<TFurnTypeRow> furnType(int furnNo) override;
    std::vector<TFurndetRow> furnDetails(int furnNo) override;
};

// Catalogue over the database. Profile rows and connection results are kept once
// read, since the rebuild asks for the same ones after every editing step; forget()
// drops them after the catalogue tables were edited.
class DbCatalogue : public Catalogue {
public:
    explicit DbCatalogue(db::Engine& engine) : engine_(engine) {}

    std::optional<TProfileData> profile(const QString& artikl) override;
    std::vector<TSysProfRow> defaultProfiles(int sysNo) override;
    std::vector<TConnectRow> connections(const QString& art1, const QString& art2, int alpha,
                                         int outSide) override;
    std::optional<TFurnTypeRow> furnType(int furnNo) override;
    std::vector<TFurndetRow> furnDetails(int furnNo) override;

    void forget();

private:
    db::Engine& engine_;
    std::map<QString, std::optional<TProfileData>> profiles_;
    std::map<std::tuple<QString, QString, int, int>, std::vector<TConnectRow>> connections_;
};

} // namespace velaris
