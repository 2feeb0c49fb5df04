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

#include "catalogue/catalogue.h"
#include "construction/model_dialogs.h"
#include "platform/user_error.h"

namespace velaris {

namespace {

double directionRad(const TRealPoint& from, const TRealPoint& to) { return std::atan2(to.Y - from.Y, to.X - from.X); }

// ∫ y dx (mm²) along the arc of radius r about c from the direction of `from` to the
// direction of `to`, running clockwise or not: the signed area between the arc and
// the X axis, in the same sense as the trapezoid rule of the straight sides.
double arcAreaTerm(const TRealPoint& c, double r, const TRealPoint& from, const TRealPoint& to, bool clockwise)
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

double trapezoid(const TRealPoint& a, const TRealPoint& b) { return (b.X - a.X) * (a.Y + b.Y) / 2; }

// Order in which NumberElements gives out numbers.
constexpr int NumberingOrder[] = {etImpost,        etMullion,      etFill,        etFrame,     etSash,
                                  etReinforcement, etOtherProfile, etOther,       etFittings,  etAccessories,
                                  etHandle,        etHinge,        etMosquitoNet, etGlazingBar};

} // namespace

TIzdData::TIzdData(const TIzdData& other) { copyFrom(other); }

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

} // namespace

void TIzdData::copyFrom(const TIzdData& other)
{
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
    std::unordered_map<const TElement*, TElement*> moved;
    for (std::size_t i = 0; i < Elements.size(); ++i)
        moved.emplace(&other.Elements[i], &Elements[i]);
    auto repoint = [&moved](TElement*& ref) {
        if (ref != nullptr) {
            const auto found = moved.find(ref);
            ref = found != moved.end() ? found->second : nullptr;
        }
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
        std::optional<catalogue::TypeProfRow> p = catalogue ? catalogue->profile(e.Artikl) : std::nullopt;
        e.ElementType = p ? p->ElementType : etNone;
        e.Width = p ? p->Width : 0;
        e.SizeB = p ? p->SizeB : 0;
        e.SizeF = p ? p->SizeF : 0;
        e.Color = p ? p->Color : UnknownArticleColor;
        e.Thickness = p ? p->Thickness : 0;
        e.Density = p ? p->Density : 0;
    }
    return e.Color != oldColor || e.ElementType != oldType || e.Width != oldWidth || e.SizeB != oldSizeB ||
           e.SizeF != oldSizeF;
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
        if (std::find(std::begin(NumberingOrder), std::end(NumberingOrder), e.ElementType) == std::end(NumberingOrder))
            e.ElNo = next++;
}

namespace {

// Whether joint j, which names e, matches what FindJoint is asked for: the joint at e's
// P1 or P2, one where some element ends on e (on e's side when asked), or an overlap
// with e's side bit clear or set.
bool matches(const TJoint& j, bool eIsB, JointCode wanted)
{
    const int pos = j.Code.pos(eIsB);
    const bool side = j.Code.side(eIsB);
    if (wanted.isOverlap())
        return j.Code.isOverlap() && side == wanted.sideA();
    if (j.Code.isOverlap())
        return false;
    if (wanted.posA() == epInside)
        return pos == epInside && (!wanted.sideA() || side);
    return pos == wanted.posA();
}

} // namespace

TJoint* TIzdData::FindJoint(const TElement& e, JointCode code, const TJoint* after) const
{
    std::size_t at = 0;
    if (after != nullptr) {
        const int i = Joints.indexOf(after);
        if (i < 0)
            return nullptr;
        at = static_cast<std::size_t>(i) + 1;
    }
    for (; at < Joints.size(); ++at) {
        const TJoint& j = Joints[at];
        if (j.Seen && ((j.ElemA == &e && matches(j, false, code)) || (j.ElemB == &e && matches(j, true, code))))
            return const_cast<TJoint*>(&j);
    }
    return nullptr;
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
    const TJoint* first = FindJoint(e, JointAtP2);
    for (const TJoint* j = first; j != nullptr; j = FindJoint(e, JointAtP2, j)) {
        const bool isA = j->ElemA == &e;
        const TElement* other = isA ? j->ElemB : j->ElemA;
        if (other != nullptr && other != &e && other->ConstNo == start.ConstNo &&
            other->ElementType == start.ElementType && j->Code.pos(isA) == epP1)
            return j;
    }
    return first;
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
            for (const TJoint* j = FindJoint(e, OverlapSideClear); j != nullptr;
                 j = FindJoint(e, OverlapSideClear, j)) {
                const TElement* other = j->ElemA == &e ? j->ElemB : j->ElemA;
                if (other != nullptr && std::find(counted.begin(), counted.end(), other->ConstNo) == counted.end()) {
                    counted.push_back(other->ConstNo);
                    w += weighConstruction(other->ConstNo, counted);
                }
            }
        }
    }
    return w;
}

double TIzdData::ConstructionWeight(int consNo) const
{
    std::vector<int> counted{consNo};
    return weighConstruction(consNo, counted);
}

void TIzdData::DropJoints(const TElement& e)
{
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
}

TElement* TIzdData::FindElement(int elNo)
{
    for (TElement& e : Elements)
        if (e.ElNo == elNo)
            return &e;
    return nullptr;
}

const TElement* TIzdData::FindElement(int elNo) const { return const_cast<TIzdData*>(this)->FindElement(elNo); }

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
    double sweep =
        e.ArcClockw ? a1 - directionRad(e.WorkCentre, e.Corner2) : directionRad(e.WorkCentre, e.Corner2) - a1;
    while (sweep < 0)
        sweep += 2 * M_PI;
    const double mid = e.ArcClockw ? a1 - sweep / 2 : a1 + sweep / 2;
    const double r = e.ArcClockw ? e.WorkR - e.Width / 2 : e.WorkR + e.Width / 2;
    return {e.WorkCentre.X + r * std::cos(mid), e.WorkCentre.Y + r * std::sin(mid)};
}

std::vector<const TGlassPoint*> GlassRun(const TIzdData& izd, int glassNo)
{
    std::vector<const TGlassPoint*> run;
    for (const TGlassPoint& g : izd.GlassPoints)
        if (g.GlassNo == glassNo)
            run.push_back(&g);
    return run;
}

TRealPoint GlassCorner(const TGlassPoint& g) { return g.CornPoint.X == 0 && g.CornPoint.Y == 0 ? g.P : g.CornPoint; }

} // namespace velaris
