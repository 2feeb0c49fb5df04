/*
 * Reads fitting types, handle and hinge items and their limits from the database, and tests those
 * limits against the sides of a sash. A fitting type is matched by position, rule by rule against
 * side by side, so details must deliver its rows in side order. An item is matched by the side
 * number stored in each rule, so the order of its rows does not matter. HandleOffset works from
 * element geometry alone and needs no database.
 */
#include "construction/ui/furn_rules.h"

#include "construction/geometry.h"
#include "db/engine.h"
#include "platform/rounding.h"

namespace velaris::ui {

namespace {

// Both ends belong to the range and there is no tolerance: with limits 500 and 1000, a side of
// 1000 passes and one of 1000.4 does not.
bool within(int lo, double v, int hi) { return lo <= v && v <= hi; }

} // namespace

// Yields one row for each matching SYSPROF record, so a fitting type the system has in two colours
// appears twice. A type whose MaxP equals the weight still qualifies. Values are read by position
// and must follow the SELECT list.
std::vector<TFurnRow> DbFurnSource::types(int sideNum, double weight, int sysNo)
{
    std::vector<TFurnRow> out;
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT FurnType.FurnNo, FurnType.Name,FurnType.Ruchka, SysProf.Color,"
                       "SysProf.ArtRuch,SysProf.ArtPetl"
                       " FROM FurnType,SYSPROF"
                       " WHERE ((FurnType.Hiden=0)AND(SideNum=:SideNum)AND"
                       "(FurnType.MaxP>=:P)AND"
                       "(SYSPROF.SysNo=:SysNo)AND(SysProf.FurnNo=FurnType.FurnNo) AND"
                       "(SYSPROF.Prof>0)AND(SysProf.FurnNo<>0))"),
        {{QStringLiteral("SideNum"), sideNum}, {QStringLiteral("P"), weight}, {QStringLiteral("SysNo"), sysNo}});
    while (q.next()) {
        TFurnRow r;
        r.FurnNo = q.value(0).toInt();
        r.Name = db::Engine::readString(q.value(1));
        r.Ruchka = q.value(2).toInt();
        r.Color = q.value(3).toInt();
        r.ArtRuch = db::Engine::readString(q.value(4));
        r.ArtPetl = db::Engine::readString(q.value(5));
        out.push_back(r);
    }
    // Colour names are looked up after the main query has been read to its end, with one further
    // query for each row.
    for (TFurnRow& r : out)
        r.ColorName = db::Engine::readString(engine_.scalar(
            QStringLiteral("SELECT Name FROM Colors WHERE Color=:Color"), {{QStringLiteral("Color"), r.Color}}));
    return out;
}

// ORDER BY SideNo is essential: FurnTypeFits compares by index and does not look at SideNo, so
// another order would test rules against the wrong sides.
std::vector<catalogue::FurndetRow> DbFurnSource::details(int furnNo)
{
    std::vector<catalogue::FurndetRow> out;
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT SideNo, MinLength, MaxLength, MinAlp, MaxAlp, MinRadius, MaxRadius, Clockw, Stoyka, "
                       "Stoykrep FROM Furndet WHERE FurnNo=:FurnNo ORDER BY SideNo"),
        {{QStringLiteral("FurnNo"), furnNo}});
    while (q.next()) {
        catalogue::FurndetRow r;
        // Not in the SELECT list, so it is taken from the argument.
        r.FurnNo = furnNo;
        r.SideNo = q.value(0).toInt();
        r.MinLength = q.value(1).toInt();
        r.MaxLength = q.value(2).toInt();
        r.MinAlp = q.value(3).toInt();
        r.MaxAlp = q.value(4).toInt();
        r.MinRadius = q.value(5).toInt();
        r.MaxRadius = q.value(6).toInt();
        r.Clockw = q.value(7).toInt();
        r.Stoyka = q.value(8).toInt();
        r.Stoykrep = q.value(9).toInt();
        out.push_back(r);
    }
    return out;
}

// Colour -1 in FurnSpc matches whatever colour is asked for. The join supplies name and kind, so
// an item whose article is absent from TypeProf is dropped. No order is requested, so callers
// cannot rely on which item comes first.
std::vector<TFurnItem> DbFurnSource::items(int furnNo, int color, int kind)
{
    std::vector<TFurnItem> out;
    QSqlQuery q = engine_.query(
        QStringLiteral("SELECT FurnSpc.SpecNo,FurnSpc.Artikl,TypeProf.Name FROM FurnSpc, TypeProf"
                       " WHERE (FurnSpc.FurnNo=:FurnNo) AND (FurnSpc.ChldNo=0) AND"
                       "((FurnSpc.Color=-1)OR(FurnSpc.Color=:Color))AND"
                       " (TypeProf.Artikl=FurnSpc.Artikl)AND(TypeProf.ElementType=:Kind)"),
        {{QStringLiteral("FurnNo"), furnNo}, {QStringLiteral("Color"), color}, {QStringLiteral("Kind"), kind}});
    while (q.next())
        out.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1)), db::Engine::readString(q.value(2))});
    return out;
}

std::vector<TFurnStmtRow> DbFurnSource::rules(int specNo)
{
    std::vector<TFurnStmtRow> out;
    QSqlQuery q = engine_.query(QStringLiteral("SELECT * FROM FurnStmt WHERE (SpecNo=:SpecNo)"),
                                {{QStringLiteral("SpecNo"), specNo}});
    // Columns are read by name because SELECT * does not fix their positions here.
    while (q.next()) {
        TFurnStmtRow r;
        r.SideNo = q.value(QStringLiteral("SideNo")).toInt();
        r.MinLength = q.value(QStringLiteral("MinLength")).toInt();
        r.MaxLength = q.value(QStringLiteral("MaxLength")).toInt();
        r.MinAlp = q.value(QStringLiteral("MinAlp")).toInt();
        r.MaxAlp = q.value(QStringLiteral("MaxAlp")).toInt();
        r.MinRadius = q.value(QStringLiteral("MinRadius")).toInt();
        r.MaxRadius = q.value(QStringLiteral("MaxRadius")).toInt();
        out.push_back(r);
    }
    return out;
}

// Both limits are inclusive: an item with MinRuch 900 and MaxRuch 1100 is returned for 900 and for
// 1100, but not for 1101.
std::vector<int> DbFurnSource::heightItems(int furnNo, int height)
{
    std::vector<int> out;
    QSqlQuery q = engine_.query(QStringLiteral("SELECT SpecNo FROM FurnSpc"
                                               " WHERE (FurnNo=:FurnNo) AND (MinRuch<=:HRuch) AND"
                                               "(MaxRuch>=:HRuch)"),
                                {{QStringLiteral("FurnNo"), furnNo}, {QStringLiteral("HRuch"), height}});
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

bool SideMatches(const catalogue::FurndetRow& r, const TSashSide& s)
{
    // A straight side has radius 0 and goes through the radius range too, so a rule with MinRadius
    // 1 accepts arcs only.
    if (!within(r.MinLength, s.Len, r.MaxLength) || !within(r.MinAlp, s.Angle, r.MaxAlp) ||
        !within(r.MinRadius, s.Radius, r.MaxRadius))
        return false;
    // The rule and the side must agree in both directions: a rule without Stoyka refuses a side on
    // a mullion, and one with it refuses any other side. A side with MullionAxis set is exempt and
    // is decided by Stoykrep below.
    if (!s.MullionAxis && (r.Stoyka > 0) != s.OnMullion)
        return false;
    if ((r.Stoykrep > 0) != s.MullionAxis)
        return false;
    // Direction means something only for an arc, so a straight side passes whatever Clockw holds.
    if (s.Radius != 0 && (r.Clockw > 0) != s.Clockw)
        return false;
    return true;
}

// The counts must be equal, so four rules do not fit a sash of three sides even if the first three
// match. Two empty lists count as a fit.
bool FurnTypeFits(const std::vector<catalogue::FurndetRow>& rules, const std::vector<TSashSide>& sides)
{
    if (rules.size() != sides.size())
        return false;
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (!SideMatches(rules[i], sides[i]))
            return false;
    return true;
}

// Sides without a rule are unrestricted, and an item with no rules fits every sash. Several rules
// for one side must all hold. Mullion and arc direction play no part here, unlike in SideMatches.
bool ItemFits(const std::vector<TFurnStmtRow>& rules, const std::vector<TSashSide>& sides)
{
    for (const TFurnStmtRow& r : rules) {
        // SideNo counts from 1. A rule for side 5 on a four-sided sash rejects the item, and the
        // test also guards the index below.
        if (r.SideNo < 1 || r.SideNo > static_cast<int>(sides.size()))
            return false;
        const TSashSide& s = sides[std::size_t(r.SideNo - 1)];
        if (!within(r.MinLength, s.Len, r.MaxLength) || !within(r.MinAlp, s.Angle, r.MaxAlp) ||
            !within(r.MinRadius, s.Radius, r.MaxRadius))
            return false;
    }
    return true;
}

int HandleOffset(const std::vector<TSashSide>& sides, int ruchka)
{
    if (ruchka < 1 || ruchka > static_cast<int>(sides.size()))
        return 0;
    const TElement* e = sides[std::size_t(ruchka - 1)].Elem;
    if (e == nullptr)
        return 0;
    // The outer edge runs from Corner1 (at P1) to Corner2 (at P2).
    const bool p1Lower = e->P1.Y <= e->P2.Y;
    const TRealPoint end = p1Lower ? e->P1 : e->P2;
    const TRealPoint edge = p1Lower ? e->Corner1 : e->Corner2;
    // Corner distance and SizeF are added before rounding: 30.3 and 12.4 give 42.7, so 43, whereas
    // rounding each first would give 42.
    return static_cast<int>(Round(Distance(end, edge) + e->SizeF));
}

} // namespace velaris::ui
