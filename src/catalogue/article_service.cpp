/*
 * Reads, checks, stores, renames, deletes and reprices catalogue articles. An article's code is
 * also written in many other tables, so a rename follows the shared column list through all of
 * them in one transaction, and a deletion is refused while the article is in use. storeArticle()
 * ties the parts together: it checks the row, then either inserts it or renames the old code and
 * updates the remaining columns. Broken rules are thrown as UserError with the text for the user.
 */
#include "catalogue/article_service.h"

#include <QDebug>
#include <algorithm>

#include "catalogue/article_columns.h"
#include "catalogue/changes.h"
#include "db/deletes.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

constexpr int ArticleCodeSize = 20;

// Names of tables and columns cannot be bound as parameters, so they are put into the text from
// the constant list; only the article is bound. For SysProf.Artikl this gives SELECT 1 FROM
// SysProf WHERE (Artikl=:Artikl) AND (Prof<>0) LIMIT 1.
QString useQuery(const ArticleColumn& c)
{
    QString sql =
        QStringLiteral("SELECT 1 FROM %1 WHERE (%2=:Artikl)").arg(QLatin1String(c.table), QLatin1String(c.column));
    if (c.condition)
        sql += QStringLiteral(" AND (%1)").arg(QLatin1String(c.condition));
    return sql + QStringLiteral(" LIMIT 1");
}

QString renameStatement(const ArticleColumn& c)
{
    QString sql =
        QStringLiteral("UPDATE %1 SET %2=:New WHERE (%2=:Old)").arg(QLatin1String(c.table), QLatin1String(c.column));
    // Without the condition the rename would also change rows where the column holds something
    // other than an article, such as system names in SysProf.
    if (c.condition)
        sql += QStringLiteral(" AND (%1)").arg(QLatin1String(c.condition));
    return sql;
}

// The rules every stored article code keeps, also the target of a rename.
void checkArticleCode(const QString& artikl)
{
    if (artikl.trimmed().isEmpty())
        throw UserError(QStringLiteral("Артикул должен иметь значение"));
    if (artikl.contains(u'%') || artikl.contains(u'"') || artikl.contains(u'\''))
        throw UserError(QStringLiteral("Артикул не должен содержать символы %,\",'"));
    // The limit is inclusive: 20 characters pass, 21 do not.
    if (artikl.size() > ArticleCodeSize)
        throw UserError(QStringLiteral("Артикул не должен быть длиннее %1 символов").arg(ArticleCodeSize));
}

bool articleExists(db::Engine& engine, const QString& artikl)
{
    return engine.scalar(QStringLiteral("SELECT Artikl FROM TypeProf WHERE Artikl=:Artikl"), {{"Artikl", artikl}})
        .isValid();
}

// Text of blanks counts as empty, but the number 0 does not, which is why checkArticle() tests
// ElementType for 0 as well.
bool isEmptyValue(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// The schema must contain TypeProf, as the result of the search is used without a test.
const db::TableDef& typeProf() { return *db::findTable("TypeProf"); }

} // namespace

// Returns the first use in list order, or nothing when no column holds the article.
std::optional<ArticleUse> findArticleUse(db::Engine& engine, const QString& artikl)
{
    for (const ArticleColumn& c : articleColumns()) {
        // Stays true when the query fails, so a table that cannot be read counts as a use and the
        // article is not taken for unused.
        bool used = true;
        try {
            used = engine.scalar(useQuery(c), {{"Artikl", artikl}}).isValid();
        } catch (const db::DbError& e) {
            qWarning() << "article usage check failed on" << c.table << c.column << e.text();
        }
        if (used)
            return ArticleUse{QLatin1String(c.table), QLatin1String(c.column)};
    }
    return std::nullopt;
}

std::vector<int> renameArticle(db::Engine& engine, const QString& from, const QString& to)
{
    checkArticleCode(to);
    // An unchanged code must leave here, or the test below would find the article itself and
    // report a duplicate. It also lets storeArticle() call this for every update.
    if (from == to)
        return {};
    db::Transaction transaction(engine);
    if (articleExists(engine, to))
        throw UserError(QStringLiteral("Такой артикул уже существует"));
    const QVariantMap codes{{"Old", from}, {"New", to}};
    std::vector<int> changed;
    // Keeps each table number once: Connect has two article columns, yet is marked as changed a
    // single time.
    auto touched = [&](int tableNo) {
        if (std::find(changed.begin(), changed.end(), tableNo) == changed.end())
            changed.push_back(tableNo);
    };
    if (engine.exec(QStringLiteral("UPDATE TypeProf SET Artikl=:New WHERE Artikl=:Old"), codes) > 0)
        touched(TypeProfTableNo);
    for (const ArticleColumn& c : articleColumns()) {
        try {
            if (engine.exec(renameStatement(c), codes) > 0)
                touched(c.tableNo);
        } catch (const db::DbError& e) {
            // Another row may already hold the new code in the same key, even though TypeProf does
            // not know it. Only that case gets its own text; other database errors go on
            // unchanged.
            if (!e.isKeyViolation())
                throw;
            throw UserError(QStringLiteral("Артикул не переименован: в таблице %1 уже есть такая строка с артикулом %2")
                                .arg(QLatin1String(c.table), to));
        }
    }
    // The marks are written before the commit, so they belong to the same transaction as the
    // renamed rows.
    for (int tableNo : changed)
        db::markTableChanged(engine, tableNo);
    transaction.commit();
    markChanged();
    return changed;
}

// Starting values for a new article. Artikl, ElementType, Unit and Name are left out on purpose
// for the user to fill in: checkArticle() refuses a row without them. With Ratio 1 a later
// recalculatePrices() sets the sale price to the rounded deal price.
QVariantMap newArticle()
{
    return {{"Length1", 6000}, {"SizeB", 0}, {"Density", 0},   {"SizeF", 0},     {"Color", 16777215},
            {"Price", 0},      {"Ratio", 1}, {"DealPrice", 0}, {"Thickness", 0}, {"Hiden", 0},
            {"Width", 0},      {"Optim", 0}, {"RatA", 1},      {"Pr1", 0},       {"Pack1", 1},
            {"Pack2", 0},      {"Zapas", 1}, {"TypPr", 0},     {"GroupNo", 0},   {"ClrNo", 16777215}};
}

// Returns an empty map when there is no such article. Otherwise the map has an entry for each
// column of the schema, with character columns passed through readString().
QVariantMap readArticle(db::Engine& engine, const QString& artikl)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT * FROM TypeProf WHERE Artikl=:Artikl"), {{"Artikl", artikl}});
    QVariantMap article;
    if (!q.next())
        return article;
    for (const db::ColumnDef& c : db::columnsOf(typeProf().no)) {
        const QVariant v = q.value(QLatin1String(c.name));
        article.insert(QLatin1String(c.name), c.kind == db::ColumnKind::Char ? QVariant(db::Engine::readString(v)) : v);
    }
    return article;
}

double roundPrice(double value) { return RoundTo(value, 2); }

// Changes the map it checks: both prices are rounded to 2 decimals, and a price that is absent is
// entered as 0.
void checkArticle(QVariantMap& article)
{
    if (isEmptyValue(article.value("Artikl")))
        throw UserError(QStringLiteral("Артикул должен иметь значение"));
    if (isEmptyValue(article.value("ElementType")) || article.value("ElementType").toInt() == 0)
        throw UserError(QStringLiteral("Вы забыли указать тип элемента"));
    if (isEmptyValue(article.value("Unit")))
        throw UserError(QStringLiteral("Вы забыли указать единицы измерения"));
    if (isEmptyValue(article.value("Name")))
        throw UserError(QStringLiteral("Вы забыли указать название"));
    checkArticleCode(article.value("Artikl").toString());
    for (const char* price : {"Price", "DealPrice"})
        article[price] = roundPrice(article.value(price).toDouble());
}

// The article is taken by value, so the rounding done by the check does not reach the caller's
// map. An empty oldArtikl means a new article.
void storeArticle(db::Engine& engine, QVariantMap article, const QString& oldArtikl)
{
    checkArticle(article);
    const QString artikl = article.value("Artikl").toString();
    db::Transaction transaction(engine);
    if (oldArtikl.isEmpty()) {
        if (articleExists(engine, artikl))
            throw UserError(QStringLiteral("Такой артикул уже существует"));
        QVariantMap columns; // a window's row may carry shown values beside the stored ones
        for (const db::ColumnDef& c : db::columnsOf(typeProf().no))
            if (article.contains(QLatin1String(c.name)))
                columns.insert(QLatin1String(c.name), article.value(QLatin1String(c.name)));
        engine.insertRow(QStringLiteral("TypeProf"), columns);
    } else {
        // The rename goes first, because the UPDATE below finds the row by its new code.
        renameArticle(engine, oldArtikl, artikl);
        QStringList sets;
        QVariantMap params{{"Key", artikl}};
        for (const db::ColumnDef& c : db::columnsOf(typeProf().no)) {
            const QString name = QLatin1String(c.name);
            // Key columns are skipped since the rename has already set the code, and columns
            // missing from the map keep their stored values.
            if (c.key || !article.contains(name))
                continue;
            sets << name + QStringLiteral("=:") + name;
            params.insert(name, db::Engine::fitValue(c, article.value(name)));
        }
        if (!sets.isEmpty())
            engine.exec(QStringLiteral("UPDATE TypeProf SET %1 WHERE Artikl=:Key").arg(sets.join(u',')), params);
    }
    transaction.commit();
}

void deleteArticle(db::Engine& engine, const QString& artikl)
{
    if (isArticleUsed(engine, artikl))
        throw UserError(QStringLiteral(
            "Данный артикул был использован в других таблицах и/или изделиях. Его удаление и изменение невозможно!"));
    engine.exec(QStringLiteral("DELETE FROM TypeProf WHERE Artikl=:Artikl"), {{"Artikl", artikl}});
}

// Sets the sale price to DealPrice times Ratio, rounded to 2 decimals, and returns how many
// articles changed: 12.40 with ratio 1.25 gives 15.50. Articles whose ratio is zero or null keep
// their price.
int recalculatePrices(db::Engine& engine)
{
    db::Transaction transaction(engine);
    struct Repriced {
        QString artikl;
        double price;
    };
    // Changes are collected first and written after the reading loop, so the query does not run
    // over rows being updated.
    std::vector<Repriced> repriced;
    QSqlQuery q = engine.query(QStringLiteral(
        "SELECT Artikl, DealPrice, Ratio, Price FROM TypeProf WHERE (Ratio<>0) AND NOT (Ratio IS NULL)"));
    while (q.next()) {
        const double price = roundPrice(q.value(1).toDouble() * q.value(2).toDouble());
        // A null price is always replaced, even by 0; it would otherwise read as 0 and seem
        // unchanged.
        if (q.value(3).isNull() || q.value(3).toDouble() != price)
            repriced.push_back({db::Engine::readString(q.value(0)), price});
    }
    for (const Repriced& r : repriced)
        engine.exec(QStringLiteral("UPDATE TypeProf SET Price=:Price WHERE Artikl=:Artikl"),
                    {{"Price", r.price}, {"Artikl", r.artikl}});
    transaction.commit();
    return int(repriced.size());
}

// Gives 0 for an unknown article, a type that checkArticle() does not accept.
int elementTypeOf(db::Engine& engine, const QString& artikl)
{
    return engine.scalar(QStringLiteral("SELECT ElementType FROM TypeProf WHERE Artikl=:Artikl"), {{"Artikl", artikl}})
        .toInt();
}

} // namespace velaris::catalogue
