// The model operations of a product's construction: copying, profile data, new
// records, numbering, joint look-ups, areas and weights.
#include "construction/model.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>

#include "construction/catalogue.h"
#include "construction/model_dialogs.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

double directionRad(const TRealPoint& from, const TRealPoint& to)
{
    return std::atan2(to.Y - from.Y, to.X - from.X);
}

// ∫ y dx (mm²) along the arc of radius r about c from the direction of `from` to the
// direction of `to`, running clockwise or not: the signed area between the arc and
// the X axis, in the same sense as the trapezoid rule of the straight sides.
double arcAreaTerm(const TRealPoint& c, double r, const TRealPoint& from, const TRealPoint& to,
                   bool clockwise)
{
    const double t1 = directionRad(c, from);
    double sweep = clockwise ? t1 - directionRad(c, to) : directionRad(c, to) - t1;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    while (sweep > 2 * M_PI)
        sweep -= 2 * M_PI;
    const double t2 = clockwise ? t1 - sweep : t1 + sweep;
    const double x1 = c.X + r * std::cos(t1);
    const double x2 = c.X + r * std::cos(t2);
    return c.Y * (x2 - x1) - r * r / 2 * (t2 - t1) + r * r / 4 * (std::sin(2 * t2) - std::sin(2 * t1));
}

double trapezoid(const TRealPoint& a, const TRealPoint& b)
{
    return (b.X - a.X) * (a.Y + b.Y) / 2;
}

// Order in which NumberElements gives out numbers.
constexpr int NumberingOrder[] = {etImpost, etMullion, etFill, etFrame, etSash, etReinforcement,
                                  etOtherProfile, etOther, etFittings, etAccessories, etHandle,
                                  etHinge, etMosquitoNet, etGlazingBar};

} // namespace

TIzdData::TIzdData(const TIzdData& other)
{
    copyFrom(other);
}

TIzdData& TIzdData::operator=(const TIzdData& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

namespace {

// Copies the records of `from` into `to` in list order, assigning into the records `to`
// already has: an undo snapshot or a restored model is mostly the same size as before,
// so a copy then allocates nothing.
template <class T>
void copyRecords(RecordList<T>& to, const RecordList<T>& from)
{
    const std::size_t n = from.size();
    if (to.size() > n) {
        std::vector<const T*> surplus;
        for (std::size_t i = n; i < to.size(); ++i)
            surplus.push_back(&to[i]);
        std::sort(surplus.begin(), surplus.end());
        to.removeIf([&surplus](const T& r) { return std::binary_search(surplus.begin(), surplus.end(), &r); });
    }
    const std::size_t kept = to.size();
    for (std::size_t i = 0; i < kept; ++i)
        to[i] = from[i];
    for (std::size_t i = kept; i < n; ++i)
        to.pushBack(from[i]);
}

// Where each element of the source went in the copy: an open-addressing table keyed by
// address, since re-pointing the references is most of a snapshot's work.
class ElementMap {
public:
    ElementMap(const RecordList<TElement>& from, RecordList<TElement>& to)
    {
        while ((std::size_t{1} << bits_) < 2 * from.size())
            ++bits_;
        slots_.resize(std::size_t{1} << bits_);
        for (std::size_t i = 0; i < from.size(); ++i) {
            std::size_t k = slot(&from[i]);
            while (slots_[k].first != nullptr)
                k = (k + 1) & mask();
            slots_[k] = {&from[i], &to[i]};
        }
    }
    // The copy of `source`, nullptr when it is not one of the source's elements.
    TElement* find(const TElement* source) const
    {
        for (std::size_t k = slot(source);; k = (k + 1) & mask()) {
            if (slots_[k].first == source)
                return slots_[k].second;
            if (slots_[k].first == nullptr)
                return nullptr;
        }
    }

private:
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t slot(const TElement* p) const
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    unsigned bits_ = 3;
    std::vector<std::pair<const TElement*, TElement*>> slots_;
};

} // namespace

void TIzdData::copyFrom(const TIzdData& other)
{
    jointIndex_.built = false;
    copyRecords(Elements, other.Elements);
    copyRecords(Joints, other.Joints);
    copyRecords(GlassPoints, other.GlassPoints);
    copyRecords(Inserts, other.Inserts);
    copyRecords(Constructions, other.Constructions);
    copyRecords(GlazingBars, other.GlazingBars);
    SysNo = other.SysNo;
    MinX = other.MinX;
    MinY = other.MinY;
    ProductWidth = other.ProductWidth;
    ProductHeight = other.ProductHeight;
    ContoursClosed = other.ContoursClosed;
    ConstructionErrors = other.ConstructionErrors;
    Loading = other.Loading;
    catalogue = other.catalogue;
    dialogs = other.dialogs;

    // References to the source's elements go to the element at the same position here.
    const ElementMap moved(other.Elements, Elements);
    auto repoint = [&moved](TElement*& ref) {
        if (ref != nullptr)
            ref = moved.find(ref);
    };
    for (TJoint& j : Joints) {
        repoint(j.ElemA);
        repoint(j.ElemB);
    }
    for (TElemInsert& ins : Inserts)
        repoint(ins.Elem);
    for (TConstruction& c : Constructions) {
        repoint(c.AxisElem);
        repoint(c.HandleElem);
    }
    for (TGlazingBar& g : GlazingBars)
        repoint(g.Fill);
}

void TIzdData::clear()
{
    jointIndex_.built = false;
    // Records that refer to elements go first.
    Joints.clear();
    Inserts.clear();
    Constructions.clear();
    GlazingBars.clear();
    GlassPoints.clear();
    Elements.clear();
}

bool TIzdData::AssignProfileData(TElement& e)
{
    const int oldColor = e.Color;
    const int oldType = e.ElementType;
    const double oldWidth = e.Width, oldSizeB = e.SizeB, oldSizeF = e.SizeF;

    const TElement* same = nullptr;
    for (const TElement& other : Elements)
        if (&other != &e && other.Artikl == e.Artikl) {
            same = &other;
            break;
        }
    if (same != nullptr) {
        e.Color = same->Color;
        e.ElementType = same->ElementType;
        e.Width = same->Width;
        e.SizeB = same->SizeB;
        e.SizeF = same->SizeF;
        e.Thickness = same->Thickness;
        e.Density = same->Density;
    } else {
        std::optional<TProfileData> p = catalogue ? catalogue->profile(e.Artikl) : std::nullopt;
        e.ElementType = p ? p->ElementType : etNone;
        e.Width = p ? p->Width : 0;
        e.SizeB = p ? p->SizeB : 0;
        e.SizeF = p ? p->SizeF : 0;
        e.Color = p ? p->Color : UnknownArticleColor;
        e.Thickness = p ? p->Thickness : 0;
        e.Density = p ? p->Density : 0;
    }
    return e.Color != oldColor || e.ElementType != oldType || e.Width != oldWidth || e.SizeB != oldSizeB
        || e.SizeF != oldSizeF;
}

TElement& TIzdData::NewElement(int kind)
{
    TElement e;
    e.ElNo = MaxElNo() + 1;
    e.ElementType = kind;
    if (kind != etNone) {
        e.Artikl = DefaultArticle(kind);
        if (e.Artikl.isEmpty())
            throw UserError(QStringLiteral("В описание системы незаданы элементы данного типа"));
    }
    jointIndex_.built = false;
    return Elements.pushFront(std::move(e));
}

QString TIzdData::DefaultArticle(int kind)
{
    // The article most used by the product's elements of the kind; the first met wins a tie.
    QString best;
    int bestCount = 0;
    std::vector<std::pair<QString, int>> counts;
    for (const TElement& e : Elements) {
        if (e.ElementType != kind)
            continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&e](const auto& c) { return c.first == e.Artikl; });
        if (it == counts.end())
            it = counts.insert(counts.end(), {e.Artikl, 0});
        if (++it->second > bestCount) {
            bestCount = it->second;
            best = it->first;
        }
    }
    if (bestCount > 0)
        return best;
    if (SysNo == 0 && dialogs != nullptr)
        SysNo = dialogs->chooseProfileSystem();
    if (SysNo == 0 || catalogue == nullptr)
        return {};
    return catalogue->defaultArticle(SysNo, kind);
}

TConstruction& TIzdData::NewConstruction()
{
    std::set<int> used;
    for (const TConstruction& c : Constructions)
        used.insert(c.ConsNo);
    TConstruction c;
    c.ConsNo = 1;
    while (used.count(c.ConsNo))
        ++c.ConsNo;
    return Constructions.pushFront(std::move(c));
}

void TIzdData::NumberElements()
{
    int next = 1;
    for (int kind : NumberingOrder)
        for (TElement& e : Elements)
            if (e.ElementType == kind)
                e.ElNo = next++;
    // Elements of no listed kind (unknown article, custom print kinds) are numbered
    // last: keeping their old numbers could give two rows the same key.
    for (TElement& e : Elements)
        if (std::find(std::begin(NumberingOrder), std::end(NumberingOrder), e.ElementType)
            == std::end(NumberingOrder))
            e.ElNo = next++;
}

// The joints FindJoint gives for e and code from list position `from` on, in list order,
// offered to visit until it takes one (returns true): that joint, or nullptr. Callers
// that look further than the first match walk e's joints once instead of once per match.
template <class Visit>
TJoint* TIzdData::visitJoints(const TElement& e, JointCode code, std::size_t from, Visit visit) const
{
    const bool wantOverlap = code.isOverlap();
    const bool wantSide = code.anySide();
    const bool wantPlain = code == JointAtP1 || code == JointAtP2;
    if (!wantOverlap && code.posA() != epInside && !wantPlain)
        return nullptr;
    // e's end of a joint, given by e's position and side bit in the joint's code.
    auto endMatches = [code, wantOverlap, wantSide](int pos, bool side) {
        if (wantOverlap)
            return side == wantSide;
        if (code.posA() == epInside)
            return pos == epInside && (!wantSide || side);
        return pos == code.posA();
    };
    // The quick test of a joint first (most name other elements), then the rest: in line,
    // since from the index nearly every joint that gets so far is taken.
    auto names = [&e](const TJoint& j) { return j.Seen && (j.ElemA == &e || j.ElemB == &e); };
    auto taken = [this, &e, wantOverlap, &endMatches, &visit](const TJoint& j,
                                                               std::size_t at) __attribute__((always_inline)) {
        const bool isA = j.ElemA == &e;
        const bool isB = j.ElemB == &e;
        if (IsOverlapCode(j.Code) != wantOverlap
            || !((isA && endMatches(j.Code.posA(), j.Code.sideA())) || (isB && endMatches(j.Code.posB(), j.Code.sideB())))
            || !visit(j))
            return false;
        jointHint_ = at;
        return true;
    };

    if (jointIndex_.scopes > 0) {
        if (const int slot = SlotOf(e); slot >= 0) {
            const JointIndex& x = jointIndex_;
            if (!x.built || x.elements != Elements.size() || x.joints != Joints.size())
                indexJoints();
            for (unsigned k = x.head[static_cast<std::size_t>(slot)]; k != JointIndex::End; k = x.next[k]) {
                const std::size_t at = k >> 1;
                if (at < from)
                    continue;
                const TJoint& j = Joints[at];
                if (!j.Seen || IsOverlapCode(j.Code) != wantOverlap)
                    continue;
                // Most of e's joints meet it at another end: the nibble of the link's side
                // tells first. A B-side link never has e as its ElemA; an A-side one may
                // have it as its ElemB too (a joint of e with itself).
                const bool sideB = (k & 1) != 0;
                if (!endMatches(j.Code.pos(sideB), j.Code.side(sideB)) && (sideB || j.ElemB != &e))
                    continue;
                if (names(j) && taken(j, at))
                    return const_cast<TJoint*>(&j);
            }
            return nullptr;
        }
    }
    for (std::size_t at = from; at < Joints.size(); ++at) {
        const TJoint& j = Joints[at];
        if (names(j) && taken(j, at))
            return const_cast<TJoint*>(&j);
    }
    return nullptr;
}

TJoint* TIzdData::FindJoint(const TElement& e, JointCode code, const TJoint* after) const
{
    std::size_t from = 0;
    if (after != nullptr) {
        if (jointHint_ < Joints.size() && &Joints[jointHint_] == after) {
            from = jointHint_ + 1;
        } else {
            const int at = Joints.indexOf(after);
            if (at < 0)
                return nullptr;
            from = static_cast<std::size_t>(at) + 1;
        }
    }
    return visitJoints(e, code, from, [](const TJoint&) { return true; });
}

void TIzdData::indexJoints() const
{
    // Each joint is linked into the chains of its elements' slots; going from the tail
    // leaves every chain in list order.
    JointIndex& x = jointIndex_;
    const std::size_t n = Elements.size();
    x.head.assign(n, JointIndex::End);
    x.next.resize(2 * Joints.size());
    unsigned* const head = x.head.data();
    unsigned* const next = x.next.data();
    // The scope numbered the slots. While every element of the list still holds its
    // number, the elements' own Slots are taken on trust: an element from elsewhere only
    // puts its joints on chains whose look-ups pass over joints that do not name theirs.
    bool numbered = true;
    for (std::size_t i = 0; i < n && numbered; ++i)
        numbered = Elements[i].Slot == static_cast<int>(i);
    auto linkAll = [this, n, head, next](auto slotOf) {
        for (std::size_t p = Joints.size(); p-- > 0;) {
            const TJoint& j = Joints[p];
            const auto k = static_cast<unsigned>(2 * p);
            const std::size_t a = slotOf(j.ElemA), b = slotOf(j.ElemB);
            if (a < n) {
                next[k] = head[a];
                head[a] = k;
            }
            if (b < n && b != a) { // once on a chain, even for a joint of an element with itself
                next[k + 1] = head[b];
                head[b] = k + 1;
            }
        }
    };
    if (numbered)
        linkAll([n](const TElement* e) { return e != nullptr ? static_cast<std::size_t>(e->Slot) : n; });
    else
        linkAll([this, n](const TElement* e) {
            const int slot = e != nullptr ? SlotOf(*e) : -1;
            return slot >= 0 ? static_cast<std::size_t>(slot) : n;
        });
    x.elements = n;
    x.joints = Joints.size();
    x.built = true;
}

TJoint* TIzdData::FindJointOf(const TElement& a, const TElement& b) const
{
    for (const TJoint& j : Joints)
        if ((j.ElemA == &a && j.ElemB == &b) || (j.ElemA == &b && j.ElemB == &a))
            return const_cast<TJoint*>(&j);
    return nullptr;
}

// The joint at e's P2 that the outline of start's construction follows.
const TJoint* TIzdData::outlineJointAtP2(const TElement& e, const TElement& start) const
{
    // An impost or a bar ending exactly at a corner is joined there too: the outline
    // goes on along the element of its own kind and construction that starts there.
    const TJoint* first = nullptr;
    const TJoint* own = visitJoints(e, JointAtP2, 0, [&e, &start, &first](const TJoint& j) {
        if (first == nullptr)
            first = &j;
        const bool isA = j.ElemA == &e;
        const TElement* other = isA ? j.ElemB : j.ElemA;
        const int otherPos = j.Code.pos(isA);
        return other != nullptr && other != &e && other->ConstNo == start.ConstNo
            && other->ElementType == start.ElementType && otherPos == 1;
    });
    return own != nullptr ? own : first;
}

double TIzdData::ConstructionArea(int consNo)
{
    const TElement* start = nullptr;
    for (const TElement& e : Elements)
        if (e.ConstNo == consNo && (e.ElementType == etFrame || e.ElementType == etSash)) {
            start = &e;
            break;
        }
    if (start == nullptr)
        return 0;

    // A sound outline comes back to its start in at most as many steps as there are
    // elements; a reversed element would send the walk back and forth for ever.
    double sum = 0;
    const TElement* cur = start;
    for (int step = 0; step < Elements.count(); ++step) {
        if (cur->R == 0)
            sum += trapezoid(cur->Corner1, cur->Corner2);
        else
            sum += arcAreaTerm(cur->WorkCentre, cur->WorkR, cur->Corner1, cur->Corner2, cur->ArcClockw);
        const TJoint* j = outlineJointAtP2(*cur, *start);
        if (j == nullptr || j->ElemA == nullptr || j->ElemB == nullptr)
            break;
        cur = j->ElemA == cur ? j->ElemB : j->ElemA;
        if (cur == start)
            return sum * 1e-6;
    }
    ContoursClosed = false;
    return 0;
}

namespace {

// Area of a fill in m²: its glass outline where it has one, else its box.
double fillArea(const TIzdData& izd, const TElement& e)
{
    if (e.GlassNo != 0) {
        // The outline's points in list order, each with the next one (the last with the first).
        double area = 0;
        const TGlassPoint* first = nullptr;
        const TGlassPoint* prev = nullptr;
        auto term = [](const TGlassPoint& a, const TGlassPoint& b) {
            return a.R != 0 ? arcAreaTerm(a.CenPoint, a.R1, a.CornPoint, b.CornPoint, a.Clockw)
                            : trapezoid(a.CornPoint, b.CornPoint);
        };
        for (const TGlassPoint& g : izd.GlassPoints) {
            if (g.GlassNo != e.GlassNo)
                continue;
            if (prev != nullptr)
                area += term(*prev, g);
            else
                first = &g;
            prev = &g;
        }
        if (first != nullptr)
            return std::fabs(area + term(*prev, *first)) * 1e-6;
    }
    return std::fabs(e.Corner3.X - e.Corner1.X) * std::fabs(e.Corner3.Y - e.Corner1.Y) * 1e-6;
}

} // namespace

// Weight of construction `no`'s fills and of the constructions lying on its frame that
// are not in `counted` yet.
double TIzdData::weighConstruction(int no, std::vector<int>& counted) const
{
    double w = 0;
    for (const TElement& e : Elements) {
        if (e.ConstNo != no)
            continue;
        if (e.ElementType == etFill) {
            w += fillArea(*this, e) * e.Density;
        } else if (e.ElementType == etFrame) {
            // Constructions (sashes) lying on this frame carry their fills' weight here too.
            visitJoints(e, OverlapSideClear, 0, [this, &e, &counted, &w](const TJoint& j) {
                const TElement* other = j.ElemA == &e ? j.ElemB : j.ElemA;
                if (other != nullptr && std::find(counted.begin(), counted.end(), other->ConstNo) == counted.end()) {
                    counted.push_back(other->ConstNo);
                    w += weighConstruction(other->ConstNo, counted);
                }
                return false;
            });
        }
    }
    return w;
}

double TIzdData::ConstructionWeight(int consNo) const
{
    // A handful of constructions: a list kept for the next call beats a set.
    thread_local std::vector<int> counted;
    counted.assign(1, consNo);
    return weighConstruction(consNo, counted);
}

void TIzdData::DropJoints(const TElement& e)
{
    jointIndex_.built = false;
    Joints.removeIf([&e](const TJoint& j) { return j.ElemA == &e || j.ElemB == &e; });
}

void TIzdData::RemoveElement(const TElement& e)
{
    if (!Elements.contains(&e))
        return;
    DropJoints(e);
    bool constructionShared = false;
    for (const TElement& other : Elements)
        if (&other != &e && other.ConstNo == e.ConstNo)
            constructionShared = true;
    if (!constructionShared)
        Constructions.removeIf([&e](const TConstruction& c) { return c.ConsNo == e.ConstNo; });
    for (TConstruction& c : Constructions) {
        if (c.AxisElem == &e)
            c.AxisElem = nullptr;
        if (c.HandleElem == &e)
            c.HandleElem = nullptr;
    }
    if (e.GlassNo != 0) {
        const int glassNo = e.GlassNo;
        GlassPoints.removeIf([glassNo](const TGlassPoint& g) { return g.GlassNo == glassNo; });
    }
    Inserts.removeIf([&e](const TElemInsert& i) { return i.Elem == &e; });
    GlazingBars.removeIf([&e](const TGlazingBar& g) { return g.Fill == &e; });
    Elements.remove(&e);
    jointIndex_.built = false;
}

TElement* TIzdData::FindElement(int elNo)
{
    for (TElement& e : Elements)
        if (e.ElNo == elNo)
            return &e;
    return nullptr;
}

const TElement* TIzdData::FindElement(int elNo) const
{
    return const_cast<TIzdData*>(this)->FindElement(elNo);
}

int TIzdData::MaxElNo() const
{
    int m = 0;
    for (const TElement& e : Elements)
        m = std::max(m, e.ElNo);
    return m;
}

TRealPoint PieceCentre(const TElement& e)
{
    if (e.R == 0)
        return {(e.Corner1.X + e.Corner2.X + e.Corner3.X + e.Corner4.X) / 4,
                (e.Corner1.Y + e.Corner2.Y + e.Corner3.Y + e.Corner4.Y) / 4};
    // The middle of the outer-edge arc, taken the way the arc runs, on the piece's mid line.
    const double a1 = directionRad(e.WorkCentre, e.Corner1);
    double sweep = e.ArcClockw ? a1 - directionRad(e.WorkCentre, e.Corner2)
                               : directionRad(e.WorkCentre, e.Corner2) - a1;
    while (sweep < 0)
        sweep += 2 * M_PI;
    const double mid = e.ArcClockw ? a1 - sweep / 2 : a1 + sweep / 2;
    const double r = e.ArcClockw ? e.WorkR - e.Width / 2 : e.WorkR + e.Width / 2;
    return {e.WorkCentre.X + r * std::cos(mid), e.WorkCentre.Y + r * std::sin(mid)};
}

} // namespace velaris
