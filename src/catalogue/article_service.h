// The article catalogue (TypeProf): storing an article with its checks, the usage
// check and the rename of an article through every table that names it, deletion and
// the bulk price recalculation.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int TypeProfTableNo = 27;

// Where an article was found in use.
struct ArticleUse {
    QString table;
    QString column;
};

// The first column of articleColumns() that names `artikl`, one bound query per column.
// A query that fails counts as a use: a failure must never let a used article go.
std::optional<ArticleUse> findArticleUse(db::Engine& engine, const QString& artikl);
inline bool isArticleUsed(db::Engine& engine, const QString& artikl)
{
    return findArticleUse(engine, artikl).has_value();
}

// Renames the article `from` to `to` in TypeProf and in every article column, in one
// transaction, and marks each table it changed for the exchange. An existing `to` is
// refused ("Такой артикул уже существует"); a failure half-way changes nothing.
// Returns the numbers of the tables changed.
std::vector<int> renameArticle(db::Engine& engine, const QString& from, const QString& to);

// A new article's values: the defaults of the article window.
QVariantMap newArticle();
// An article's stored values by code; empty when there is none.
QVariantMap readArticle(db::Engine& engine, const QString& artikl);
// The checks before an article is stored, in the window's order; rounds Price and
// DealPrice to whole hundredths (half to even). Throws UserError.
void checkArticle(QVariantMap& article);
// Money of the catalogue: whole hundredths, an exact half to the even neighbour.
double roundPrice(double value);

// Stores an article: a new one when `oldArtikl` is empty, else the row `oldArtikl`,
// renamed first (renameArticle) when the code changed. Throws UserError.
void storeArticle(db::Engine& engine, QVariantMap article, const QString& oldArtikl = {});
// Deletes an unused article; a used one is refused with the window's message.
void deleteArticle(db::Engine& engine, const QString& artikl);

// Price = DealPrice × Ratio for every article with a ratio, rounded as stored prices
// are. One transaction; returns the number of articles repriced.
int recalculatePrices(db::Engine& engine);

// Element type of an article; 0 when there is no such article.
int elementTypeOf(db::Engine& engine, const QString& artikl);

} // namespace velaris::catalogue
