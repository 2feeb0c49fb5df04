// The connection of a joint: taken over from an unchanged joint of the same articles,
// angle and code, else looked up in the connection catalogue.
#include "construction/rebuild.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "construction/catalogue.h"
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

// Whether k has a connection that another joint may take over.
inline bool handsOn(const TJoint& k)
{
    return !k.Changed && k.ConNo != 0 && k.ElemA != nullptr && k.ElemB != nullptr;
}

// A joint that wants a connection, with what the test of each candidate needs.
struct TWanted {
    const TJoint& j;
    JointCode mirrored; // j's code with its elements exchanged, when that may match
    bool sameKind;  // only then may the candidate have j's articles the other way round
};

// Whether k's connection can pass to j: a joint that hands its connection on (most
// that are passed over do not: they wait for their own), of j's angle and code or
// mirrored code, and of j's connection number when j has one. The quick tests.
inline bool mayTakeOver(const TWanted& w, const TJoint& k)
{
    const TJoint& j = w.j;
    return handsOn(k) && k.Angle == j.Angle && (k.Code == j.Code || k.Code == w.mirrored) && &k != &j
        && (j.ConNo == 0 || k.ConNo == j.ConNo);
}

bool sameArticle(const TElement& a, const TElement& b)
{
    return &a == &b || SameArticle(a.Artikl, b.Artikl);
}

// Whether k, past mayTakeOver, hands its connection on to j as it is (1), with j's
// elements exchanged (2), or not (0): by their articles.
int takeOver(const TWanted& w, const TJoint& k)
{
    const TJoint& j = w.j;
    if (k.Code == j.Code && sameArticle(*k.ElemA, *j.ElemA) && sameArticle(*k.ElemB, *j.ElemB))
        return 1;
    if (w.sameKind && k.Code == w.mirrored && sameArticle(*k.ElemA, *j.ElemB) && sameArticle(*k.ElemB, *j.ElemA))
        return 2;
    return 0;
}

// The joints of a model that hand on their connections, in groups of one angle and one
// pair of end positions, each group in list order: a joint takes over only from a joint
// of its own group. Kept for one TJointIndexScope: the joints' angles hold still then,
// their codes change only by exchanging elements, which keeps the group, and a joint
// comes to hand on its connection only by ChooseConnection, which adds it by its list
// position.
class TReuseIndex {
public:
    static constexpr unsigned End = ~0u;

    struct Group {
        double angle = 0;
        int ends = 0;
        unsigned built = 0;    // the build that keyed the slot; another's is free
        unsigned first = End;  // position of the group's first joint; End: the slot is free
        unsigned last = End;
        unsigned added = End;  // the last joint added before the tail
    };

    // Indexes izd's joints unless the index is that of these lists already.
    void holdFor(const TIzdData& izd, std::uint64_t listsId)
    {
        if (listsId != listsId_ || izd.Joints.size() != next_.size())
            build(izd, listsId);
    }

    // The group of j's angle and ends; a free slot keyed for it when there is none.
    Group& groupOf(const TJoint& j) { return groupOf(j.Angle, endsOf(j.Code)); }
    // The position of the group's joint after the one at `at`, or End.
    unsigned next(unsigned at) const { return next_[at]; }

    // The joint at `at`, of the group, hands on its connection now: it takes its place
    // there, once.
    void add(Group& g, unsigned at)
    {
        if (at >= next_.size() || next_[at] != Unlisted)
            return;
        if (g.first == End || at > g.last) {
            // Most come in list order: at the tail.
            (g.first == End ? g.first : next_[g.last]) = at;
            next_[at] = End;
            g.last = at;
            return;
        }
        // The group runs in list order: from the last joint added when this one comes
        // after it.
        unsigned* link = g.added != End && g.added < at ? &next_[g.added] : &g.first;
        while (*link < at)
            link = &next_[*link];
        next_[at] = *link;
        *link = at;
        g.added = at;
    }

private:
    static constexpr unsigned Unlisted = End - 1;  // in next_: the joint is in no group

    // What exchanging a joint's elements keeps of its code: the positions of the two
    // ends as a pair in either order (an overlap's side bits move between them), and
    // the bits above.
    static int endsOf(JointCode code)
    {
        const int a = code.raw() & 7;
        const int b = (code.raw() >> 4) & 7;
        return (code.raw() & ~0xFF) | (a < b ? a << 4 | b : b << 4 | a);
    }

    void build(const TIzdData& izd, std::uint64_t listsId)
    {
        const std::size_t n = izd.Joints.size();
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * n, 16));
        // The slots of earlier builds are free by their mark: cleared only for new sizes.
        if (size != groups_.size() || ++built_ == 0) {
            groups_.assign(size, Group{});
            shift_ = 64 - std::countr_zero(size);
            built_ = 1;
        }
        next_.assign(n, Unlisted);
        // From the tail, so that every group runs in list order.
        for (std::size_t p = n; p-- > 0;) {
            const TJoint& k = izd.Joints[p];
            if (!handsOn(k))
                continue;
            const auto at = static_cast<unsigned>(p);
            Group& g = groupOf(k.Angle, endsOf(k.Code));
            if (g.first == End)
                g.last = at;
            next_[p] = g.first;
            g.first = at;
        }
        listsId_ = listsId;
    }

    std::size_t slot(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift_; }

    // The group's slot, or the free one where it goes, keyed for it. At most half the
    // slots are taken, so a free one comes.
    Group& groupOf(double angle, int ends)
    {
        // -0 and 0 are one angle; a NaN angle matches no joint and finds a free slot.
        const auto bits = std::bit_cast<std::uint64_t>(angle == 0 ? 0.0 : angle);
        const std::size_t mask = groups_.size() - 1;
        for (std::size_t i = slot(bits ^ static_cast<std::uint64_t>(ends));; i = (i + 1) & mask) {
            Group& g = groups_[i];
            if (g.built != built_ || g.first == End) {
                g = {angle, ends, built_, End, End, End};
                return g;
            }
            if (g.angle == angle && g.ends == ends)
                return g;
        }
    }
    std::uint64_t listsId_ = 0;
    unsigned built_ = 0;  // builds of the present size
    int shift_ = 64;
    std::vector<Group> groups_;   // open addressing
    std::vector<unsigned> next_;  // per position: the next of its group, End, or Unlisted
};

// The index of izd's joints while a TJointIndexScope holds its lists, else none.
TReuseIndex* heldIndex(const TIzdData& izd)
{
    const std::uint64_t listsId = izd.StillListsId();
    if (listsId == 0)
        return nullptr;
    // Kept for the next scope (this is not re-entered): no allocation per rebuild.
    thread_local TReuseIndex index;
    index.holdFor(izd, listsId);
    return &index;
}

// The first joint in list order, of the group when there is one, else of the whole list,
// whose connection j can take over; `exchanged` tells that it has j's articles in the
// other roles.
const TJoint* reusable(const TIzdData& izd, const TReuseIndex* index, const TReuseIndex::Group* group,
                       const TJoint& j, bool& exchanged)
{
    const bool sameKind = j.ElemA->ElementType == j.ElemB->ElementType;
    const TWanted w{j, sameKind ? j.Code.swapped() : j.Code, sameKind};
    auto takes = [&w, &exchanged](const TJoint& k) {
        if (!mayTakeOver(w, k))
            return false;
        const int how = takeOver(w, k);
        exchanged = how == 2;
        return how != 0;
    };
    if (group != nullptr) {
        for (unsigned at = group->first; at != TReuseIndex::End; at = index->next(at))
            if (takes(izd.Joints[at]))
                return &izd.Joints[at];
        return nullptr;
    }
    for (const TJoint& k : izd.Joints)
        if (takes(k))
            return &k;
    return nullptr;
}

// The catalogue's connections of j, with its elements exchanged when only the other
// order of two elements of one kind has some.
const std::vector<TConnectRow>& catalogueRows(TIzdData& izd, TJoint& j)
{
    static const std::vector<TConnectRow> none;
    if (izd.catalogue == nullptr)
        return none;
    const int alp = static_cast<int>(Round(j.Angle));
    const int outS = outSide(j.Code);
    const std::vector<TConnectRow>& rows = izd.catalogue->connections(j.ElemA->Artikl, j.ElemB->Artikl, alp, outS);
    if (!rows.empty() || j.ElemA->ElementType != j.ElemB->ElementType)
        return rows;
    const std::vector<TConnectRow>& other = izd.catalogue->connections(j.ElemB->Artikl, j.ElemA->Artikl, alp, outS);
    if (!other.empty())
        exchangeElements(j);
    return other;
}

// Chooses j's connection; `at` is j's position in the list, needed only while an index is
// held.
void choose(TIzdData& izd, TJoint& j, std::size_t at)
{
    if (j.ElemA == nullptr || j.ElemB == nullptr)
        return;
    TReuseIndex* index = heldIndex(izd);
    TReuseIndex::Group* group = index != nullptr ? &index->groupOf(j) : nullptr;
    bool exchanged = false;
    if (const TJoint* k = reusable(izd, index, group, j, exchanged)) {
        j.HasConnection = k->HasConnection;
        j.ConNo = k->ConNo;
        j.Size1 = k->Size1;
        j.Biss = k->Biss;
        if (exchanged)
            exchangeElements(j);
    } else if (const std::vector<TConnectRow>& rows = catalogueRows(izd, j); rows.empty()) {
        j.HasConnection = false;
        j.ConNo = 0;
        j.Size1 = 0;
    } else {
        const TConnectRow* row = &rows.front();
        for (const TConnectRow& r : rows)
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
    if (group != nullptr && handsOn(j))
        index->add(*group, static_cast<unsigned>(at));
}

} // namespace

void ChooseConnection(TIzdData& izd, TJoint& j)
{
    // Within a scope the index needs j's position: found by a search, as few callers
    // there do not know it.
    std::size_t at = izd.Joints.size();
    if (izd.StillListsId() != 0)
        for (std::size_t p = 0; p < izd.Joints.size(); ++p)
            if (&izd.Joints[p] == &j) {
                at = p;
                break;
            }
    choose(izd, j, at);
}

void ChooseConnection(TIzdData& izd, std::size_t at)
{
    choose(izd, izd.Joints[at], at);
}

} // namespace velaris
