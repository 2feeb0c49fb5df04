// The connection of a joint: taken over from an unchanged joint of the same articles,
// angle and code, else looked up in the connection catalogue.
#include "construction/rebuild.h"

#include <vector>

#include "catalogue/catalogue.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

// OutSide of the connection query: an overlap with both side bits, or a point joint
// with either side bit.
int outSide(JointCode code)
{
    if (IsOverlapCode(code))
        return code.bothSides() ? 1 : 0;
    return code.anySide() ? 1 : 0;
}

void exchangeElements(TJoint& j)
{
    std::swap(j.ElemA, j.ElemB);
    j.Code = j.Code.swapped();
}

bool sameArticle(const TElement& a, const TElement& b) { return &a == &b || a.Artikl == b.Artikl; }

// How k can hand its connection on to j: as it is, with j's elements exchanged, or not.
enum class TakeOver { No, AsItIs, Exchanged };

TakeOver takeOver(const TJoint& j, const TJoint& k)
{
    // k has a connection of its own, chosen and unchanged, of j's angle (and of j's
    // connection number when j has one).
    if (&k == &j || k.Changed || k.ConNo == 0 || k.ElemA == nullptr || k.ElemB == nullptr || k.Angle != j.Angle ||
        (j.ConNo != 0 && k.ConNo != j.ConNo))
        return TakeOver::No;
    if (k.Code == j.Code && sameArticle(*k.ElemA, *j.ElemA) && sameArticle(*k.ElemB, *j.ElemB))
        return TakeOver::AsItIs;
    // Two elements of one kind may carry the articles the other way round.
    if (j.ElemA->ElementType == j.ElemB->ElementType && k.Code == j.Code.swapped() && sameArticle(*k.ElemA, *j.ElemB) &&
        sameArticle(*k.ElemB, *j.ElemA))
        return TakeOver::Exchanged;
    return TakeOver::No;
}

// The catalogue's connections of j, with its elements exchanged when only the other
// order of two elements of one kind has some.
const std::vector<catalogue::ConnectRow>& catalogueRows(TIzdData& izd, TJoint& j)
{
    static const std::vector<catalogue::ConnectRow> none;
    if (izd.catalogue == nullptr)
        return none;
    const int alp = static_cast<int>(Round(j.Angle));
    const int outS = outSide(j.Code);
    const std::vector<catalogue::ConnectRow>& rows =
        izd.catalogue->connections(j.ElemA->Artikl, j.ElemB->Artikl, alp, outS);
    if (!rows.empty() || j.ElemA->ElementType != j.ElemB->ElementType)
        return rows;
    const std::vector<catalogue::ConnectRow>& other =
        izd.catalogue->connections(j.ElemB->Artikl, j.ElemA->Artikl, alp, outS);
    if (!other.empty())
        exchangeElements(j);
    return other;
}

} // namespace

void ChooseConnection(TIzdData& izd, TJoint& j)
{
    if (j.ElemA == nullptr || j.ElemB == nullptr)
        return;
    // The first joint in the list that can hand its connection on gives it.
    for (const TJoint& k : izd.Joints) {
        const TakeOver how = takeOver(j, k);
        if (how == TakeOver::No)
            continue;
        j.HasConnection = k.HasConnection;
        j.ConNo = k.ConNo;
        j.Size1 = k.Size1;
        j.Biss = k.Biss;
        if (how == TakeOver::Exchanged)
            exchangeElements(j);
        j.Changed = false;
        return;
    }
    const std::vector<catalogue::ConnectRow>& rows = catalogueRows(izd, j);
    if (rows.empty()) {
        j.HasConnection = false;
        j.ConNo = 0;
        j.Size1 = 0;
    } else {
        // The connection chosen before stays when the catalogue still offers it.
        const catalogue::ConnectRow* row = &rows.front();
        for (const catalogue::ConnectRow& r : rows)
            if (r.ConNo == j.ConNo) {
                row = &r;
                break;
            }
        j.HasConnection = true;
        j.ConNo = row->ConNo;
        j.Size1 = row->Size1;
        j.Biss = row->Biss;
    }
    j.Changed = false;
}

} // namespace velaris
