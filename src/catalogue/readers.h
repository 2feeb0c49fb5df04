// The reads of the reference tables: for each table its statements, each giving that
// table's row type. Values are bound, never built into the SQL; CHAR values come back
// without their trailing blanks. Each function sends one statement unless it says otherwise.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "catalogue/catalogue_rows.h"

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

// A row with the TypeProf row of its article, read in the same statement through a left
// join: an article missing from TypeProf still reaches the specification.
template <class Row>
struct WithArticle {
    Row row;
    std::optional<TypeProfRow> article;
};

// ---- TypeProf ----
std::optional<TypeProfRow> readTypeProf(db::Engine& engine, const QString& artikl);
// Visible articles of a kind that are profile rows (Prof 1) of a system.
QStringList readSystemArticles(db::Engine& engine, int sysNo, int kind);
// Glazing bar articles of a system.
std::vector<TypeProfRow> readSystemGlazingBars(db::Engine& engine, int sysNo);

// ---- TypeEl ----
// The kinds an element may be given in the editor (TypeNum, TypeName), by name.
std::vector<std::pair<int, QString>> readElementKinds(db::Engine& engine);

// ---- SysProf ----
// Rows with Prof 1, Dflt 1 and FurnNo 0 of a system, by No1.
std::vector<SysProfRow> readDefaultProfiles(db::Engine& engine, int sysNo);
// The profile systems and their groups (Prof 0), by SysNo.
std::vector<SysProfRow> readProfileSystems(db::Engine& engine);

// ---- Connect ----
// Visible connections of art1 with art2 whose angle range holds alpha and whose OutSide
// equals outSide, by ConNo.
std::vector<ConnectRow> readConnections(db::Engine& engine, const QString& art1, const QString& art2, int alpha,
                                        int outSide);

// ---- Conspec ----
std::vector<WithArticle<ConspecRow>> readConspec(db::Engine& engine, int conNo);

// ---- Vkladka ----
// Every insert type (hidden ones too) of a profile article, by Prior.
std::vector<VkladkaRow> readVkladka(db::Engine& engine, const QString& artikl);

// What the insert dialog offers for one element: the visible insert types whose limits
// hold its radius, length, angle, area and weight and whose fastening fits.
struct InsertChoiceQuery {
    QString Artikl;
    int Rad = 0, Len = 0, Alp = 0;
    double S = 0, P = 0;
    int Kr = 0, KrSht = 0;
};
std::vector<VkladkaRow> readInsertChoices(db::Engine& engine, const InsertChoiceQuery& q);

// ---- VklSpec ----
std::vector<WithArticle<VklSpecRow>> readVklSpec(db::Engine& engine, int vklNo);

// ---- FurnType ----
std::optional<FurnTypeRow> readFurnType(db::Engine& engine, int furnNo);

// A visible fitting type of SideNum sides that carries the weight, with the SysProf row
// that gives it to a system (its colour and handle and hinge articles) and the colour's
// name (a statement of its own per row).
struct SystemFurnType {
    FurnTypeRow type;
    SysProfRow system;
    QString ColorName;
};
std::vector<SystemFurnType> readSystemFurnTypes(db::Engine& engine, int sysNo, int sideNum, double weight);

// ---- Furndet ----
// Side rules of a fitting type by SideNo.
std::vector<FurndetRow> readFurndet(db::Engine& engine, int furnNo);

// ---- FurnSpc ----
// Every row of a fitting type (articles and their components), by SpecNo and ChldNo.
std::vector<WithArticle<FurnSpcRow>> readFurnSpc(db::Engine& engine, int furnNo);
// Articles (ChldNo 0) of a fitting type in a colour (or for any colour) whose article
// is of a kind (handle, hinge), with that article.
std::vector<WithArticle<FurnSpcRow>> readFurnSpcOfKind(db::Engine& engine, int furnNo, int color, int kind);
// SpecNo of the rows whose handle height range holds the height.
std::vector<int> readFurnSpcForHeight(db::Engine& engine, int furnNo, int height);

// ---- FurnStmt ----
// Side conditions of one fitting article, by SideNo.
std::vector<FurnStmtRow> readFurnStmt(db::Engine& engine, int specNo);
// Side conditions of every article of a fitting type, by SpecNo and SideNo.
std::vector<FurnStmtRow> readFurnStmtOfType(db::Engine& engine, int furnNo);

} // namespace velaris::catalogue
