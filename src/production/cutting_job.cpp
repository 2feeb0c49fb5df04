/*
 * Turns specification rows into one list of pieces per article, hands the lists to planCutting,
 * and afterwards puts the task file's lines into the order of the finished plan. planProducts
 * joins the first two steps and adds the offcuts in stock. Lengths are multiplied by 1000 on their
 * way from the database, so jobs and plans hold millimetres. A plan carries no reference to task
 * lines, so inPlanOrder matches the two by the text that lineKey builds.
 */
#include "production/cutting_job.h"

#include <QSqlQuery>
#include <cmath>
#include <map>

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"
#include "production/offcut_stock.h"

namespace velaris::production {

namespace {

// A setting stored as 0 is used as 0; the fallback applies when the setting does not exist.
double settingOr(db::Engine& engine, const QString& name, double fallback)
{
    const db::Setting s = db::readSetting(engine, name);
    return s.exists ? double(s.integer) : fallback;
}

// A piece's identity in the task file: product, article, length to 0.1 mm, angle code.
QString lineKey(const TProductKey& product, const QString& artikl, double lengthMm, std::optional<int> code)
{
    // Rounding to tenths makes both sources of a length agree despite floating-point noise: 1.2345
    // times 1000 and a stored 1234.5 both give 12345. A missing angle code becomes -1.
    return QStringLiteral("%1/%2/%3|%4|%5|%6")
        .arg(product.InvNo)
        .arg(product.DepNo)
        .arg(product.OrdNo)
        .arg(artikl)
        .arg(Round(lengthMm * 10))
        .arg(code ? *code : -1);
}

} // namespace

CuttingSettings readCuttingSettings(db::Engine& engine)
{
    CuttingSettings s;
    s.kerf = settingOr(engine, key::Kerf, s.kerf);
    s.trim = settingOr(engine, key::Trim, s.trim);
    s.minOffcut = settingOr(engine, key::MinOffcut, s.minOffcut);
    return s;
}

std::vector<ArticleJob> readCuttingJob(db::Engine& engine, const std::vector<TProductKey>& products,
                                       const StockOffcuts& offcuts)
{
    // The map gathers rows of several products under one article and also yields the article order
    // of the result.
    std::map<QString, ArticleJob> jobs;
    for (const TProductKey& p : products) {
        QSqlQuery q = engine.query(
            QStringLiteral("SELECT OrdSpec.Artikl, OrdSpec.ElemNo, OrdSpec.Len, OrdSpec.Alp1, OrdSpec.Alp2, "
                           "OrdSpec.Qty, InvSpec.Qty, TypeProf.Length1 "
                           "FROM InvSpec, OrdSpec, TypeProf "
                           "WHERE (InvSpec.InvNum=:InvNum) AND (InvSpec.Department=:Department) AND "
                           "(InvSpec.OrdNo=:OrdNo) AND (OrdSpec.InvNo=InvSpec.InvNum) AND "
                           "(OrdSpec.DepNo=InvSpec.Department) AND (OrdSpec.OrdNo=InvSpec.OrdNo) AND "
                           "(TypeProf.Artikl=OrdSpec.Artikl) AND (TypeProf.Optim=1) AND (OrdSpec.Len>0) "
                           "ORDER BY OrdSpec.Artikl, OrdSpec.ElemNo, OrdSpec.Len"),
            {{QStringLiteral("InvNum"), p.InvNo},
             {QStringLiteral("Department"), p.DepNo},
             {QStringLiteral("OrdNo"), p.OrdNo}});
        while (q.next()) {
            const QString artikl = db::Engine::readString(q.value(0));
            ArticleJob& job = jobs[artikl];
            // An empty name marks an entry just created by the lookup, so bar length and offcuts
            // are taken from the article's first row.
            if (job.artikl.isEmpty()) {
                job.artikl = artikl;
                job.barLength = q.value(7).toDouble();
                job.offcuts = offcuts.value(artikl);
            }
            const CutPiece piece{q.value(2).toDouble() * 1000, q.value(3).toDouble(), q.value(4).toDouble(), p,
                                 q.value(1).toInt()};
            // The product is rounded once, after multiplying: 2 copies of 1.5 pieces give 3, while
            // 1 copy of 0.5 gives 0 because halves go to even. Zero or less adds no pieces, though
            // the article's job remains in the list.
            for (std::int64_t n = Round(q.value(6).toDouble() * q.value(5).toDouble()); n > 0; --n)
                job.pieces.push_back(piece);
        }
    }
    std::vector<ArticleJob> list;
    for (auto& [artikl, job] : jobs)
        list.push_back(std::move(job));
    return list;
}

CuttingPlan planProducts(db::Engine& engine, const std::vector<TProductKey>& products, const CuttingSettings& settings,
                         const CuttingProgress& progress)
{
    return planCutting(readCuttingJob(engine, products, stockOffcuts(engine)), settings, progress);
}

std::vector<TProductKey> productsMarked(db::Engine& engine, int made)
{
    std::vector<TProductKey> keys;
    // The fixed order matters because the order of products decides the order of pieces in a job.
    QSqlQuery q = engine.query(QStringLiteral("SELECT InvNum, Department, OrdNo FROM InvSpec WHERE Made=:Made "
                                              "ORDER BY InvNum, Department, OrdNo"),
                               {{QStringLiteral("Made"), made}});
    while (q.next())
        keys.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return keys;
}

std::vector<ZadatPiece> inPlanOrder(const std::vector<ZadatPiece>& pieces, const CuttingPlan& plan)
{
    QHash<QString, std::vector<size_t>> lines; // per identity, its lines, last first
    for (size_t n = pieces.size(); n-- > 0;) {
        const ZadatPiece& p = pieces[n];
        lines[lineKey(p.product, p.artikl, p.len * 1000, p.angleCode)].push_back(n);
    }
    std::vector<ZadatPiece> ordered;
    std::vector<bool> used(pieces.size(), false);
    for (size_t a = 0; a < plan.articles.size(); ++a) {
        // Articles and jobs share an index, and a bar's piece numbers point into that job's
        // pieces.
        const ArticleJob& job = plan.jobs[a];
        for (const CutBar& bar : plan.articles[a].bars)
            for (int i : bar.pieces) {
                const CutPiece& c = job.pieces[i];
                auto it = lines.find(lineKey(c.product, job.artikl, c.length, angleCode(c.alp1, c.alp2)));
                // A planned piece with no task line left is skipped, so each line is output at
                // most once.
                if (it == lines.end() || it->empty())
                    continue;
                used[it->back()] = true;
                ordered.push_back(pieces[it->back()]);
                it->pop_back();
            }
    }
    // Together with the lines marked above, this keeps the result a permutation of the input: no
    // line is lost.
    for (size_t n = 0; n < pieces.size(); ++n)
        if (!used[n])
            ordered.push_back(pieces[n]);
    return ordered;
}

} // namespace velaris::production
