// The catalogue rows one calculation run reads — articles, connection components,
// insert types and their components, fitting types — each read from the database at
// most once per run and kept here. Each run makes its own, so it reads the catalogue as
// it is when the run starts; the references it hands out stay valid for the run.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "catalogue/catalogue_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

class CalcCatalogue {
public:
    // Rows only from what is put in (fixtures).
    CalcCatalogue() = default;
    // Rows read from the database on first use.
    explicit CalcCatalogue(db::Engine& engine) : engine_(&engine) {}
    // The rows kept by `kept`, further ones read through `engine` (another thread's connection).
    CalcCatalogue(const CalcCatalogue& kept, db::Engine& engine) : CalcCatalogue(kept) { engine_ = &engine; }

    // TypeProf row of an article; nullptr when there is none.
    const TypeProfRow* article(const QString& artikl);
    // The TypeProf row of a row's article, or a blank one (kind 0, not counted, not cut
    // from bars) when the article is missing: the row still reaches the specification.
    const TypeProfRow& articleOf(const QString& artikl);
    // Every Conspec row of a connection.
    const std::vector<ConspecRow>& conspec(int conNo);
    // Every Vkladka row (hidden ones too) whose profile is `artikl`, in Prior order.
    const std::vector<VkladkaRow>& vkladka(const QString& artikl);
    const std::vector<VklSpecRow>& vklSpec(int vklNo);
    const FurnTypeRow* furnType(int furnNo);
    // Side rules of a fitting type in SideNo order.
    const std::vector<FurndetRow>& furndet(int furnNo);
    // Rows of a fitting type (articles and their components).
    const std::vector<FurnSpcRow>& furnSpc(int furnNo);
    // Side conditions of one article in SideNo order.
    const std::vector<FurnStmtRow>& furnStmt(int specNo);

    // Statements sent to the database so far.
    int roundTrips() const { return roundTrips_; }

    // Fixture rows.
    void putArticle(const TypeProfRow& row);
    void putConspec(const ConspecRow& row);
    void putVkladka(const VkladkaRow& row);
    void putVklSpec(const VklSpecRow& row);
    void putFurnType(const FurnTypeRow& row);
    void putFurndet(const FurndetRow& row);
    void putFurnSpc(const FurnSpcRow& row);
    void putFurnStmt(const FurnStmtRow& row);

private:
    // Whether rows are read from the database; counts the statement about to be sent.
    bool reading();
    void loadFurnSet(int furnNo);

    db::Engine* engine_ = nullptr;
    int roundTrips_ = 0;
    std::map<QString, std::optional<TypeProfRow>> articles_;
    std::map<int, std::vector<ConspecRow>> conspec_;
    std::map<QString, std::vector<VkladkaRow>> vkladka_;
    std::map<int, std::vector<VklSpecRow>> vklSpec_;
    std::map<int, std::optional<FurnTypeRow>> furnType_;
    std::map<int, std::vector<FurndetRow>> furndet_;
    std::map<int, std::vector<FurnSpcRow>> furnSpc_;
    std::map<int, std::vector<FurnStmtRow>> furnStmt_;
};

} // namespace velaris::catalogue
