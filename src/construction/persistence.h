// Storage of a product's construction: reading it from Ords, OrdCons, OrdGl,
// OrdCnstr and its InvSpec row, and writing it back in one transaction.
#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "construction/model.h"

namespace velaris {

class Messages;
namespace db {
class Engine;
}

// (InvNo, DepNo, OrdNo) of the construction tables, (InvNum, Department, OrdNo) of
// InvSpec; invoice 0 holds the standard schemes.
struct TProductKey {
    int InvNo = 0;
    int DepNo = 0;
    int OrdNo = 0;
};

// The InvSpec values the editor keeps with a product.
struct TProductHeader {
    bool Stored = false; // the InvSpec row exists
    int SysNo = 0;
    double Price = 0;
    double PriceDeal = 0;
};

struct TLoadResult {
    TProductHeader Header;
    int DroppedRows = 0; // rows naming elements the product does not have
};

// No window or door has more elements than this; a stored product with more is damaged
// or forged, and is refused on loading.
constexpr int MaxProductElements = 2000;

// Reads the product's rows into izd, replacing its content: elements with their
// profile data and arc centres, glazing-bar layouts, joints, insert choices (products
// of an invoice only), glass points and constructions; izd.SysNo from InvSpec. Rows
// that name missing elements are dropped and reported once through `messages`. The
// caller then runs the rebuild and assigns the axes.
TLoadResult ReadProductRows(db::Engine& engine, const TProductKey& key, TIzdData& izd, Messages* messages = nullptr);

// Opens a stored product as the editor does: reads its rows, rebuilds it (as a load,
// so an empty product asks for no new frame), assigns the axes and handle sides of the
// constructions read, and places their marks. A sash contour that cannot be walked
// keeps its fitting choice and is reported through `messages` unless `silent`.
TLoadResult LoadProduct(db::Engine& engine, const TProductKey& key, TIzdData& izd, Messages* messages = nullptr,
                        bool silent = false);

// Deletes the product's construction rows and its calculated specification (OrdSpec
// rows with Dop = 0).
void DeleteProductRows(db::Engine& engine, const TProductKey& key);

// Appends the rows of the four construction tables: Ords (elements, then layouts),
// OrdCons (joints, then insert choices), OrdCnstr, OrdGl. `progress` is called once
// per element, insert and construction row.
void WriteProductRows(db::Engine& engine, const TProductKey& key, const TIzdData& izd,
                      const std::function<void()>& progress = {});

// The three pictures and the label text of the InvSpec row; empty = cleared.
struct TSchemePictures {
    QByteArray Scheme;
    QByteArray SchemeSimpl;
    QByteArray ElTyp;
    QByteArray SchCnstr;
};
// Draws the pictures of a product (the drawing code provides it).
using SchemePictureWriter = std::function<TSchemePictures(TIzdData& izd, bool schemeMode)>;

// One line of a product's specification: an article with its element, construction,
// quantity and sizes, as the calculation builds it and OrdSpec stores it.
struct TSpecLine {
    QString Artikl;
    int ElemNo = 0;
    int ConsNo = 0;
    double Radius = 0;
    double Qty = 0;
    double Len = 0;
    double Width = 0;
    double Sqr = 0;
    double Alp1 = 0;
    double Alp2 = 0;
    int GlassNo = 0;

    // Quantity in the article's unit: area, else length, else pieces, times the count.
    double totQty() const;
};

// One calculated OrdSpec row (Dop = 0): the line with its unit price.
struct TSpecRow {
    TSpecLine line;
    double Price = 0;
};

struct TStoreOptions {
    double PriceDeal = 0;
    double Area = 0;              // area of one piece; 0 = ProductArea
    bool SchemeMode = false;      // storing a standard scheme: pictures without size lines
    SchemePictureWriter pictures; // none: the picture columns are cleared
    // The calculated specification that replaces the stored one.
    std::vector<TSpecRow> Specification;
    // Runs after the specification is written, inside the same transaction (the price).
    std::function<void(db::Engine&, const TProductKey&)> afterSpecification;
    std::function<void()> progress;
    // Test seam: called as each step begins ("rows", "spec"); may throw.
    std::function<void(const char* step)> onStep;
};

// Stores the product under `key` in one transaction: a new product (OrdNo 0) gets the
// invoice's last product number + 1, the old rows and the calculated specification are
// replaced, the InvSpec row is made or updated. A second save of the same invoice
// waits for the first to end. On any failure nothing changes in the database and
// UserError is thrown ("Ошибка записи в таблице счетов и заказов" for the product,
// element and specification rows, "Ошибка в таблице соединений" for joint, insert and
// construction rows).
void StoreProduct(db::Engine& engine, TProductKey& key, TIzdData& izd, const TStoreOptions& options = {});

// Number for a new product of an invoice: its last product number + 1, 1 for none.
int NextProductNumber(db::Engine& engine, int invoice, int department);

// Whether a product may be stored under `key` (the checks of the store-target dialog):
// not when its invoice is paid or in production or the product is released ("Это
// изделие оплачено или в производстве!"); an existing product only when the user agrees
// to replace it.
bool StoreTargetAllowed(db::Engine& engine, Messages& messages, const TProductKey& key);

// Area of one piece in m²: the outlines of the constructions without an opening kind
// that own a frame element.
double ProductArea(TIzdData& izd);

// Renumbers the constructions from 1 by the position of their top-left corner.
void NumberConstructions(TIzdData& izd);

} // namespace velaris
