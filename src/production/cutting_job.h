// The cutting job of products read from the database: the pieces of every article
// cut from bars (TypeProf.Optim = 1), the machine settings of the saw, and the task
// file's lines put into the order of a plan.
#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "construction/persistence.h"
#include "production/cutting_plan.h"
#include "production/zadat_format.h"

namespace velaris::db {
class Engine;
}

namespace velaris::production {

// Settings of the saw (SysIni, whole millimetres), with their defaults.
namespace key {
inline const QString Kerf = QStringLiteral("Раскрой: пропил");           // 4
inline const QString Trim = QStringLiteral("Раскрой: торцовка");         // 10
inline const QString MinOffcut = QStringLiteral("Раскрой: мин.обрезок"); // 500
} // namespace key

CuttingSettings readCuttingSettings(db::Engine& engine);

// Offcuts kept in stock, by article: their lengths in millimetres.
using StockOffcuts = QHash<QString, std::vector<double>>;

// Every piece of the products' articles cut from bars, round(product copies × pieces)
// of each specification line, with its element; one job per article, in article order,
// with the article's bar length and its offcuts.
std::vector<ArticleJob> readCuttingJob(db::Engine& engine, const std::vector<TProductKey>& products,
                                       const StockOffcuts& offcuts = {});

// The plan of the products' pieces, the offcuts kept in stock (OffWhs) used first.
CuttingPlan planProducts(db::Engine& engine, const std::vector<TProductKey>& products, const CuttingSettings& settings,
                         const CuttingProgress& progress = {});

// The products with this production mark.
std::vector<TProductKey> productsMarked(db::Engine& engine, int made);

// The task lines in the order the saw cuts the plan, bar by bar; lines of pieces the
// plan does not hold (articles not optimised) follow in their own order.
std::vector<ZadatPiece> inPlanOrder(const std::vector<ZadatPiece>& pieces, const CuttingPlan& plan);

} // namespace velaris::production
