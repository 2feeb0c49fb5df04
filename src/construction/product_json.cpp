// JSON view of a product's construction.
#include "construction/product_json.h"

#include <QJsonArray>

namespace velaris {

namespace {

// X comes first, so a point at X 10, Y 20 is written as [10,20].
QJsonArray point(const TRealPoint& p) { return QJsonArray{p.X, p.Y}; }

// Joints and inserts refer to elements by number, not by position in the array. A null pointer
// gives a JSON null, so the key is still there and differs from an element numbered 0.
QJsonValue elementNo(const TElement* e) { return e != nullptr ? QJsonValue(e->ElNo) : QJsonValue(QJsonValue::Null); }

} // namespace

// Copies the values as they stand and recalculates nothing, so the derived ones (corners, areas,
// contoursClosed) are only as fresh as the last rebuild of izd.
QJsonObject ProductJson(const TIzdData& izd)
{
    QJsonArray elements;
    // Centre is written for straight elements too; R tells them apart, being 0 when there is no
    // arc.
    for (const TElement& e : izd.Elements)
        elements.append(QJsonObject{{"ElNo", e.ElNo},
                                    {"ElementType", e.ElementType},
                                    {"Artikl", e.Artikl},
                                    {"ConstNo", e.ConstNo},
                                    {"GlassNo", e.GlassNo},
                                    {"R", e.R},
                                    {"ArcClockw", e.ArcClockw},
                                    {"More180", e.More180},
                                    {"P1", point(e.P1)},
                                    {"P2", point(e.P2)},
                                    {"Centre", point(e.Centre)},
                                    {"Corner1", point(e.Corner1)},
                                    {"Corner2", point(e.Corner2)},
                                    {"Corner3", point(e.Corner3)},
                                    {"Corner4", point(e.Corner4)}});
    QJsonArray joints;
    // Elem1 and Elem2 are ElemA and ElemB, in that order, matching the element numbers listed
    // above.
    for (const TJoint& j : izd.Joints)
        joints.append(QJsonObject{{"Elem1", elementNo(j.ElemA)},
                                  {"Elem2", elementNo(j.ElemB)},
                                  {"Code", j.Code.raw()},
                                  {"Angle", j.Angle},
                                  {"ConNo", j.ConNo},
                                  {"Size1", j.Size1},
                                  {"HasConnection", j.HasConnection},
                                  {"Point1", point(j.Point1)},
                                  {"Point2", point(j.Point2)}});
    QJsonArray constructions;
    for (const TConstruction& c : izd.Constructions)
        constructions.append(QJsonObject{{"ConsNo", c.ConsNo},
                                         {"FurnNo", c.FurnNo},
                                         {"Area", c.Area},
                                         {"GlassWeight", c.GlassWeight},
                                         {"OpenKind", c.OpenKind},
                                         {"W", c.W},
                                         {"H", c.H}});
    QJsonArray glassPoints;
    // List order carries meaning: an arc with R other than 0 runs from its point to the next one
    // of the same GlassNo, and from the last back to the first. Only the P outline is written, not
    // CornPoint.
    for (const TGlassPoint& g : izd.GlassPoints)
        glassPoints.append(
            QJsonObject{{"GlassNo", g.GlassNo}, {"X", g.P.X}, {"Y", g.P.Y}, {"R", g.R}, {"Clockw", g.Clockw}});
    QJsonArray inserts;
    for (const TElemInsert& i : izd.Inserts)
        inserts.append(QJsonObject{{"Elem", elementNo(i.Elem)}, {"VklNo", i.VklNo}, {"Fixed", i.Fixed}});
    // QJsonObject sorts its keys, so the printed order is alphabetical and not the one here; the
    // arrays keep the product's order.
    return QJsonObject{{"contoursClosed", izd.ContoursClosed},
                       {"productWidth", izd.ProductWidth},
                       {"productHeight", izd.ProductHeight},
                       {"elements", elements},
                       {"joints", joints},
                       {"constructions", constructions},
                       {"glassPoints", glassPoints},
                       {"inserts", inserts}};
}

} // namespace velaris
