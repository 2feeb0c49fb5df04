// The catalogue rows one calculation run reads — articles, connection components,
// insert types and their components, fitting sets — each read from the database at
// most once per run and kept here. Rows come with their article's TypeProf data
// through a left join, so an article missing from TypeProf still reaches the
// specification (and is reported there) instead of vanishing from it.
#pragma once

#include <QString>
#include <QVariantMap>
#include <map>
#include <optional>
#include <vector>

#include "construction/element.h"

class QSqlQuery;

namespace velaris::db {
class Engine;
}

namespace velaris::calc {

struct ArticleRow {
    QString Artikl;
    QString Name;
    int ElementType = 7;
    int Optim = 0;
    int Unit = 1;
    double Width = 0;
    double Price = 0;
    double DealPrice = 0;
};

// Cut-from-bars and counted-in-pieces flags of a row's article; zero when the
// article is missing from TypeProf.
struct ArticleFlags {
    int Optim = 0;
    int Unit = 0;
    int ElementType = 0;
    double Width = 0;

    // Fills and nets are priced by area.
    bool isAreaArticle() const { return ElementType == etFill || ElementType == etMosquitoNet; }
};

struct ConspecRow {
    int ConNo = 0;
    QString Artikl;
    int MinSize = 0, MaxSize = 0;
    int MinRadius = 0, MaxRadius = 0;
    double Ratio = 0;
    int MinAlpha = 0, MaxAlpha = 0;
    double Size1 = 0;
    double Qty = 0;
    int Svarka = 0;
    ArticleFlags prof;
};

struct VkladkaRow {
    int VklNo = 0;
    QString Artikl;
    int Prior = 0;
    int MinRad = 0, MaxRad = 0;
    int MaxLen = 0;
    double MaxS = 0, MaxP = 0;
    int Krep = 0, KrepSht = 0;
    int MinAlp = 0, MaxAlp = 0;
    int Hiden = 0;
};

struct VklSpecRow {
    int VklNo = 0;
    QString Artikl;
    int MinLen = 0, MaxLen = 0;
    double Size1 = 0, Ratio = 0;
    double Stp = 0;
    int Alp = 0;
    double SideStp = 0, WidStp = 0;
    double Stp1 = 0;
    int Alp1 = 0;
    double SideStp1 = 0, WidStp1 = 0;
    int MinAlp = 0, MaxAlp = 360;
    double Qty = 0;
    int Cntr = 0, Cntr1 = 0, Off1 = 0, OnlyEnd = 0, MinStp = 0;
    ArticleFlags prof;
};

struct FurnTypeRow {
    int FurnNo = 0;
    double MaxP = 0;
};

struct FurndetRow {
    int FurnNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
    int Clockw = 0;
};

struct FurnSpcRow {
    int SpecNo = 0;
    int ChldNo = 0;
    int FurnNo = 0;
    QString Artikl;
    double Qty = 0;
    int FixRuch = 1;
    int MinRuch = 0, MaxRuch = 0;
    int Color = -1;
    ArticleFlags prof;
    bool profKnown = false; // the article has a TypeProf row
};

struct FurnStmtRow {
    int SpecNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
};

class CalcCatalogue {
public:
    // Rows only from what is put in (fixtures).
    CalcCatalogue() = default;
    // Rows read from the database on first use.
    explicit CalcCatalogue(db::Engine& engine) : engine_(&engine) {}

    // TypeProf row of an article; nullptr when there is none.
    const ArticleRow* article(const QString& artikl);
    // Every Conspec row of a connection.
    const std::vector<ConspecRow>& conspec(int conNo);
    // Every Vkladka row (hidden ones too) whose profile is `artikl`, in Prior order.
    const std::vector<VkladkaRow>& vkladka(const QString& artikl);
    const std::vector<VklSpecRow>& vklSpec(int vklNo);
    const FurnTypeRow* furnType(int furnNo);
    // Side rules of a fitting set in SideNo order.
    const std::vector<FurndetRow>& furndet(int furnNo);
    // Specification rows of a fitting set (main rows and their components).
    const std::vector<FurnSpcRow>& furnSpc(int furnNo);
    // Side conditions of one main row in SideNo order.
    const std::vector<FurnStmtRow>& furnStmt(int specNo);

    // Statements sent to the database so far.
    int roundTrips() const { return roundTrips_; }

    // Fixture rows.
    void putArticle(const ArticleRow& row);
    void putConspec(const ConspecRow& row);
    void putVkladka(const VkladkaRow& row);
    void putVklSpec(const VklSpecRow& row);
    void putFurnType(const FurnTypeRow& row);
    void putFurndet(const FurndetRow& row);
    void putFurnSpc(const FurnSpcRow& row);
    void putFurnStmt(const FurnStmtRow& row);

private:
    ArticleFlags flagsOf(const QString& artikl);
    // The article columns joined at `i`, kept for `artikl`; their flags.
    ArticleFlags joined(const QSqlQuery& q, int i, const QString& artikl);
    // One statement to the database, counted.
    QSqlQuery read(const QString& sql, const QVariantMap& params);
    void loadFurnSet(int furnNo);

    db::Engine* engine_ = nullptr;
    int roundTrips_ = 0;
    std::map<QString, std::optional<ArticleRow>> articles_;
    std::map<int, std::vector<ConspecRow>> conspec_;
    std::map<QString, std::vector<VkladkaRow>> vkladka_;
    std::map<int, std::vector<VklSpecRow>> vklSpec_;
    std::map<int, std::optional<FurnTypeRow>> furnType_;
    std::map<int, std::vector<FurndetRow>> furndet_;
    std::map<int, std::vector<FurnSpcRow>> furnSpc_;
    std::map<int, std::vector<FurnStmtRow>> furnStmt_;
};

} // namespace velaris::calc
