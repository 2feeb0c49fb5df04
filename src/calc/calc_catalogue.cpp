#include "calc/calc_catalogue.h"

#include "db/engine.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace velaris::calc {

namespace {

// The TypeProf columns joined to a catalogue row, in this order.
const char* const ProfColumns = "Prof.Artikl, Prof.Name, Prof.ElementType, Prof.Optim, Prof.Unit, "
                                "Prof.Width, Prof.Price, Prof.DealPrice";

QString text(const QSqlQuery& q, int i) { return q.value(i).toString().trimmed(); }
int integer(const QSqlQuery& q, int i) { return q.value(i).toInt(); }
double real(const QSqlQuery& q, int i) { return q.value(i).toDouble(); }

std::optional<ArticleRow> articleAt(const QSqlQuery& q, int i)
{
    if (q.value(i).isNull())
        return std::nullopt;
    ArticleRow a;
    a.Artikl = text(q, i);
    a.Name = text(q, i + 1);
    a.ElementType = integer(q, i + 2);
    a.Optim = integer(q, i + 3);
    a.Unit = integer(q, i + 4);
    a.Width = real(q, i + 5);
    a.Price = real(q, i + 6);
    a.DealPrice = real(q, i + 7);
    return a;
}

ArticleFlags flagsFrom(const std::optional<ArticleRow>& a)
{
    if (!a)
        return {};
    return ArticleFlags{a->Optim, a->Unit, a->ElementType, a->Width};
}

} // namespace

const ArticleRow* CalcCatalogue::article(const QString& artikl)
{
    auto it = articles_.find(artikl);
    if (it == articles_.end()) {
        std::optional<ArticleRow> row;
        if (engine_) {
            ++roundTrips_;
            QSqlQuery q = engine_->query(
                QStringLiteral("SELECT %1 FROM TypeProf Prof WHERE (Prof.Artikl=:Artikl)").arg(QLatin1String(ProfColumns)),
                {{QStringLiteral("Artikl"), artikl}});
            if (q.next())
                row = articleAt(q, 0);
        }
        it = articles_.emplace(artikl, row).first;
    }
    return it->second ? &*it->second : nullptr;
}

ArticleFlags CalcCatalogue::flagsOf(const QString& artikl)
{
    const ArticleRow* a = article(artikl);
    return a ? ArticleFlags{a->Optim, a->Unit, a->ElementType, a->Width} : ArticleFlags{};
}

const std::vector<ConspecRow>& CalcCatalogue::conspec(int conNo)
{
    auto it = conspec_.find(conNo);
    if (it != conspec_.end())
        return it->second;
    std::vector<ConspecRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT Con.ConNo, Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                           "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1, Con.Qty, Con.Svarka, %1 "
                           "FROM Conspec Con LEFT JOIN TypeProf Prof ON (Prof.Artikl=Con.Artikl) "
                           "WHERE (Con.ConNo=:ConNo) "
                           "ORDER BY Con.Artikl, Con.MinSize, Con.MaxSize, Con.MinRadius, Con.MaxRadius, "
                           "Con.Ratio, Con.MinAlpha, Con.MaxAlpha, Con.Size1")
                .arg(QLatin1String(ProfColumns)),
            {{QStringLiteral("ConNo"), conNo}});
        while (q.next()) {
            ConspecRow r;
            r.ConNo = integer(q, 0);
            r.Artikl = text(q, 1);
            r.MinSize = integer(q, 2);
            r.MaxSize = integer(q, 3);
            r.MinRadius = integer(q, 4);
            r.MaxRadius = integer(q, 5);
            r.Ratio = real(q, 6);
            r.MinAlpha = integer(q, 7);
            r.MaxAlpha = integer(q, 8);
            r.Size1 = real(q, 9);
            r.Qty = real(q, 10);
            r.Svarka = integer(q, 11);
            auto a = articleAt(q, 12);
            r.prof = flagsFrom(a);
            articles_.emplace(r.Artikl, a);
            rows.push_back(r);
        }
    }
    return conspec_.emplace(conNo, std::move(rows)).first->second;
}

const std::vector<VkladkaRow>& CalcCatalogue::vkladka(const QString& artikl)
{
    auto it = vkladka_.find(artikl);
    if (it != vkladka_.end())
        return it->second;
    std::vector<VkladkaRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT VklNo, Artikl, Prior, MinRad, MaxRad, MaxLen, MaxS, MaxP, Krep, KrepSht, "
                           "MinAlp, MaxAlp, Hiden FROM Vkladka WHERE (Artikl=:Artikl) ORDER BY Prior, VklNo"),
            {{QStringLiteral("Artikl"), artikl}});
        while (q.next()) {
            VkladkaRow r;
            r.VklNo = integer(q, 0);
            r.Artikl = text(q, 1);
            r.Prior = integer(q, 2);
            r.MinRad = integer(q, 3);
            r.MaxRad = integer(q, 4);
            r.MaxLen = integer(q, 5);
            r.MaxS = real(q, 6);
            r.MaxP = real(q, 7);
            r.Krep = integer(q, 8);
            r.KrepSht = integer(q, 9);
            r.MinAlp = integer(q, 10);
            r.MaxAlp = integer(q, 11);
            r.Hiden = integer(q, 12);
            rows.push_back(r);
        }
    }
    return vkladka_.emplace(artikl, std::move(rows)).first->second;
}

const std::vector<VklSpecRow>& CalcCatalogue::vklSpec(int vklNo)
{
    auto it = vklSpec_.find(vklNo);
    if (it != vklSpec_.end())
        return it->second;
    std::vector<VklSpecRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT V.VklNo, V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, V.Stp, V.Alp, V.SideStp, "
                           "V.WidStp, V.Stp1, V.Alp1, V.SideStp1, V.WidStp1, V.MinAlp, V.MaxAlp, V.Qty, V.Cntr, "
                           "V.Cntr1, V.Off1, V.OnlyEnd, V.MinStp, %1 "
                           "FROM VklSpec V LEFT JOIN TypeProf Prof ON (Prof.Artikl=V.Artikl) "
                           "WHERE (V.VklNo=:No) ORDER BY V.Artikl, V.MinLen, V.MaxLen, V.Size1, V.Ratio, V.MinAlp")
                .arg(QLatin1String(ProfColumns)),
            {{QStringLiteral("No"), vklNo}});
        while (q.next()) {
            VklSpecRow r;
            r.VklNo = integer(q, 0);
            r.Artikl = text(q, 1);
            r.MinLen = integer(q, 2);
            r.MaxLen = integer(q, 3);
            r.Size1 = real(q, 4);
            r.Ratio = real(q, 5);
            r.Stp = real(q, 6);
            r.Alp = integer(q, 7);
            r.SideStp = real(q, 8);
            r.WidStp = real(q, 9);
            r.Stp1 = real(q, 10);
            r.Alp1 = integer(q, 11);
            r.SideStp1 = real(q, 12);
            r.WidStp1 = real(q, 13);
            r.MinAlp = integer(q, 14);
            r.MaxAlp = integer(q, 15);
            r.Qty = real(q, 16);
            r.Cntr = integer(q, 17);
            r.Cntr1 = integer(q, 18);
            r.Off1 = integer(q, 19);
            r.OnlyEnd = integer(q, 20);
            r.MinStp = integer(q, 21);
            auto a = articleAt(q, 22);
            r.prof = flagsFrom(a);
            articles_.emplace(r.Artikl, a);
            rows.push_back(r);
        }
    }
    return vklSpec_.emplace(vklNo, std::move(rows)).first->second;
}

const FurnTypeRow* CalcCatalogue::furnType(int furnNo)
{
    auto it = furnType_.find(furnNo);
    if (it == furnType_.end()) {
        std::optional<FurnTypeRow> row;
        if (engine_) {
            ++roundTrips_;
            QSqlQuery q = engine_->query(QStringLiteral("SELECT FurnNo, MaxP FROM FurnType WHERE (FurnNo=:FurnNo)"),
                                         {{QStringLiteral("FurnNo"), furnNo}});
            if (q.next())
                row = FurnTypeRow{integer(q, 0), real(q, 1)};
        }
        it = furnType_.emplace(furnNo, row).first;
    }
    return it->second ? &*it->second : nullptr;
}

const std::vector<FurndetRow>& CalcCatalogue::furndet(int furnNo)
{
    auto it = furndet_.find(furnNo);
    if (it != furndet_.end())
        return it->second;
    std::vector<FurndetRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT FurnNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius, Clockw "
                           "FROM Furndet WHERE (FurnNo=:FurnNo) ORDER BY SideNo"),
            {{QStringLiteral("FurnNo"), furnNo}});
        while (q.next())
            rows.push_back(FurndetRow{integer(q, 0), integer(q, 1), integer(q, 2), integer(q, 3), integer(q, 4),
                                      integer(q, 5), integer(q, 6), integer(q, 7), integer(q, 8)});
    }
    return furndet_.emplace(furnNo, std::move(rows)).first->second;
}

void CalcCatalogue::loadFurnSet(int furnNo)
{
    std::vector<FurnSpcRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT S.SpecNo, S.ChldNo, S.FurnNo, S.Artikl, S.Qty, S.FixRuch, S.MinRuch, S.MaxRuch, "
                           "S.Color, %1 FROM FurnSpc S LEFT JOIN TypeProf Prof ON (Prof.Artikl=S.Artikl) "
                           "WHERE (S.FurnNo=:FurnNo) ORDER BY S.SpecNo, S.ChldNo")
                .arg(QLatin1String(ProfColumns)),
            {{QStringLiteral("FurnNo"), furnNo}});
        while (q.next()) {
            FurnSpcRow r;
            r.SpecNo = integer(q, 0);
            r.ChldNo = integer(q, 1);
            r.FurnNo = integer(q, 2);
            r.Artikl = text(q, 3);
            r.Qty = real(q, 4);
            r.FixRuch = integer(q, 5);
            r.MinRuch = integer(q, 6);
            r.MaxRuch = integer(q, 7);
            r.Color = integer(q, 8);
            auto a = articleAt(q, 9);
            r.prof = flagsFrom(a);
            r.profKnown = a.has_value();
            articles_.emplace(r.Artikl, a);
            rows.push_back(r);
        }
        // The side conditions of all main rows of the set in one statement.
        ++roundTrips_;
        QSqlQuery c = engine_->query(
            QStringLiteral("SELECT T.SpecNo, T.SideNo, T.MinLength, T.MaxLength, T.MinAlp, T.MaxAlp, T.MinRadius, "
                           "T.MaxRadius FROM FurnStmt T, FurnSpc S "
                           "WHERE (S.FurnNo=:FurnNo) AND (S.ChldNo=0) AND (T.SpecNo=S.SpecNo) "
                           "ORDER BY T.SpecNo, T.SideNo"),
            {{QStringLiteral("FurnNo"), furnNo}});
        for (const FurnSpcRow& r : rows)
            if (r.ChldNo == 0)
                furnStmt_[r.SpecNo];
        while (c.next())
            furnStmt_[integer(c, 0)].push_back(FurnStmtRow{integer(c, 0), integer(c, 1), integer(c, 2), integer(c, 3),
                                                           integer(c, 4), integer(c, 5), integer(c, 6),
                                                           integer(c, 7)});
    }
    furnSpc_.emplace(furnNo, std::move(rows));
}

const std::vector<FurnSpcRow>& CalcCatalogue::furnSpc(int furnNo)
{
    if (!furnSpc_.count(furnNo))
        loadFurnSet(furnNo);
    return furnSpc_[furnNo];
}

const std::vector<FurnStmtRow>& CalcCatalogue::furnStmt(int specNo)
{
    auto it = furnStmt_.find(specNo);
    if (it != furnStmt_.end())
        return it->second;
    std::vector<FurnStmtRow> rows;
    if (engine_) {
        ++roundTrips_;
        QSqlQuery q = engine_->query(
            QStringLiteral("SELECT SpecNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius "
                           "FROM FurnStmt WHERE (SpecNo=:SpecNo) ORDER BY SideNo"),
            {{QStringLiteral("SpecNo"), specNo}});
        while (q.next())
            rows.push_back(FurnStmtRow{integer(q, 0), integer(q, 1), integer(q, 2), integer(q, 3), integer(q, 4),
                                       integer(q, 5), integer(q, 6), integer(q, 7)});
    }
    return furnStmt_.emplace(specNo, std::move(rows)).first->second;
}

void CalcCatalogue::putArticle(const ArticleRow& row) { articles_[row.Artikl] = row; }

void CalcCatalogue::putConspec(const ConspecRow& row)
{
    ConspecRow r = row;
    r.prof = flagsOf(r.Artikl);
    conspec_[r.ConNo].push_back(r);
}

void CalcCatalogue::putVkladka(const VkladkaRow& row)
{
    auto& rows = vkladka_[row.Artikl];
    rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Prior < b.Prior; });
}

void CalcCatalogue::putVklSpec(const VklSpecRow& row)
{
    VklSpecRow r = row;
    r.prof = flagsOf(r.Artikl);
    vklSpec_[r.VklNo].push_back(r);
}

void CalcCatalogue::putFurnType(const FurnTypeRow& row) { furnType_[row.FurnNo] = row; }

void CalcCatalogue::putFurndet(const FurndetRow& row)
{
    auto& rows = furndet_[row.FurnNo];
    rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.SideNo < b.SideNo; });
}

void CalcCatalogue::putFurnSpc(const FurnSpcRow& row)
{
    FurnSpcRow r = row;
    const ArticleRow* a = article(r.Artikl);
    r.prof = flagsOf(r.Artikl);
    r.profKnown = a != nullptr;
    furnSpc_[r.FurnNo].push_back(r);
    if (r.ChldNo == 0)
        furnStmt_[r.SpecNo];
}

void CalcCatalogue::putFurnStmt(const FurnStmtRow& row)
{
    auto& rows = furnStmt_[row.SpecNo];
    rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.SideNo < b.SideNo; });
}

} // namespace velaris::calc
