// The connection of a joint: taken over from an unchanged joint of the same articles,
// angle and code, else looked up in the connection catalogue.
#include "construction/rebuild.h"

#include "construction/catalogue.h"
#include "platform/rounding.h"

namespace velaris {

namespace {

// OutSide of the connection query: an overlap with both side bits, or a point joint
// with either side bit.
int outSide(int code)
{
    if (IsOverlapCode(code))
        return (code & 0x88) == 0x88 ? 1 : 0;
    return (code & 0x88) != 0 ? 1 : 0;
}

void exchangeElements(TJoint& j)
{
    std::swap(j.ElemA, j.ElemB);
    j.Code = SwapCodeNibbles(j.Code);
}

// An unchanged joint whose connection j can take over; `exchanged` tells that it has
// j's articles in the other roles.
const TJoint* reusable(const TIzdData& izd, const TJoint& j, bool& exchanged)
{
    const QString& artA = j.ElemA->Artikl;
    const QString& artB = j.ElemB->Artikl;
    const bool sameKind = j.ElemA->ElementType == j.ElemB->ElementType;
    const int mirrored = SwapCodeNibbles(j.Code);
    for (const TJoint& k : izd.Joints) {
        if (&k == &j || k.Changed || k.ConNo == 0 || k.Angle != j.Angle || k.ElemA == nullptr
            || k.ElemB == nullptr)
            continue;
        if (j.ConNo != 0 && k.ConNo != j.ConNo)
            continue;
        if (k.Code == j.Code && k.ElemA->Artikl == artA && k.ElemB->Artikl == artB) {
            exchanged = false;
            return &k;
        }
        if (sameKind && k.Code == mirrored && k.ElemA->Artikl == artB && k.ElemB->Artikl == artA) {
            exchanged = true;
            return &k;
        }
    }
    return nullptr;
}

} // namespace

void ChooseConnection(TIzdData& izd, TJoint& j)
{
    if (j.ElemA == nullptr || j.ElemB == nullptr)
        return;
    bool exchanged = false;
    if (const TJoint* k = reusable(izd, j, exchanged)) {
        j.HasConnection = k->HasConnection;
        j.ConNo = k->ConNo;
        j.Size1 = k->Size1;
        j.Biss = k->Biss;
        if (exchanged)
            exchangeElements(j);
        j.Changed = false;
        return;
    }

    std::vector<TConnectRow> rows;
    if (izd.catalogue != nullptr) {
        const int alp = static_cast<int>(Round(j.Angle));
        const int outS = outSide(j.Code);
        rows = izd.catalogue->connections(j.ElemA->Artikl, j.ElemB->Artikl, alp, outS);
        if (rows.empty() && j.ElemA->ElementType == j.ElemB->ElementType) {
            rows = izd.catalogue->connections(j.ElemB->Artikl, j.ElemA->Artikl, alp, outS);
            if (!rows.empty())
                exchangeElements(j);
        }
    }
    j.HasConnection = !rows.empty();
    if (rows.empty()) {
        j.ConNo = 0;
        j.Size1 = 0;
    } else {
        const TConnectRow* row = &rows.front();
        for (const TConnectRow& r : rows)
            if (r.ConNo == j.ConNo) {
                row = &r;
                break;
            }
        j.ConNo = row->ConNo;
        j.Size1 = row->Size1;
        j.Biss = row->Biss;
    }
    j.Changed = false;
}

} // namespace velaris
