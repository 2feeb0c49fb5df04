/*
 * Turns the editor's model into a view without pointers for the calculation and carries the
 * results back. viewOf replaces each element pointer by the element's position in the view, and
 * takeResults turns positions back into pointers by listing the same elements in the same order.
 * The element list must therefore stay unchanged between the two calls. ModelStore also saves the
 * model's rows and its drawn pictures to the database.
 */
#include "calc/model_view.h"

#include "construction/contours.h"
#include "construction/persistence.h"
#include "construction/product_pictures.h"
#include "db/engine.h"
#include "platform/user_error.h"

#include <map>

namespace velaris::calc {

namespace {

QPointF pt(const TRealPoint& p) { return QPointF(p.X, p.Y); }

QVariant blob(const QByteArray& bytes)
{
    // An empty array is bound as a typed null, so the column receives NULL and not a zero-length
    // blob.
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

} // namespace

CalcProduct viewOf(TIzdData& izd, Messages* messages)
{
    // Both numberings change izd itself and must come before the loop below, which copies ElNo and
    // ConstNo by value.
    NumberConstructions(izd);
    izd.NumberElements();

    CalcProduct p;
    std::map<const TElement*, int> index;
    for (TElement& e : izd.Elements) {
        index[&e] = int(p.elements.size());
        CalcElement c;
        c.ElNo = e.ElNo;
        c.ConstNo = e.ConstNo;
        c.Artikl = e.Artikl;
        c.ElementType = e.ElementType;
        c.P1 = pt(e.P1);
        c.P2 = pt(e.P2);
        c.Corner1 = pt(e.Corner1);
        c.Corner2 = pt(e.Corner2);
        c.Corner3 = pt(e.Corner3);
        c.Corner4 = pt(e.Corner4);
        c.WorkCentre = pt(e.WorkCentre);
        c.R = e.R;
        c.WorkR = e.WorkR;
        c.ArcClockw = e.ArcClockw;
        c.SizeB = e.SizeB;
        c.Width = e.Width;
        c.GlassNo = e.GlassNo;
        p.elements.push_back(c);
    }
    // Gives -1 for a null pointer and for an element that is not in the list, so a joint with only
    // one element has -1 on its other side.
    auto at = [&](const TElement* e) {
        auto it = index.find(e);
        return it == index.end() ? -1 : it->second;
    };
    for (const TJoint& j : izd.Joints) {
        CalcJoint c;
        c.ElemA = at(j.ElemA);
        c.ElemB = at(j.ElemB);
        c.ConNo = j.ConNo;
        c.Point1 = pt(j.Point1);
        c.Point2 = pt(j.Point2);
        c.Code = j.Code;
        c.Angle = j.Angle;
        c.Biss = j.Biss;
        c.HasConnection = j.HasConnection;
        p.joints.push_back(c);
    }
    for (const TGlassPoint& g : izd.GlassPoints)
        p.glassPoints.push_back({g.GlassNo, pt(g.P), pt(g.CornPoint), pt(g.CenPoint), g.R, g.R1, g.Clockw});
    // An insert without a listed element is dropped here, while joints, handles and bars keep -1
    // as their index.
    for (const TElemInsert& i : izd.Inserts)
        if (at(i.Elem) >= 0)
            p.inserts.push_back({at(i.Elem), i.VklNo, i.Fixed});
    for (TConstruction& c : izd.Constructions) {
        CalcConstruction v;
        v.ConsNo = c.ConsNo;
        v.FurnNo = c.FurnNo;
        v.FixRuch = c.FixRuch;
        v.HRuch = c.HRuch;
        v.HandleElem = at(c.HandleElem);
        v.ArtRuch = c.ArtRuch;
        v.ArtPetl = c.ArtPetl;
        v.Color = c.Color;
        v.Area = c.Area;
        v.GlassWeight = c.GlassWeight;
        // sidesWalked is set only when WalkSash gives a result, which tells a failed walk from a
        // successful one.
        if (c.FurnNo >= 1) {
            if (auto sides = WalkSash(izd, c.ConsNo, messages)) {
                v.sidesWalked = true;
                for (const TSashSide& s : *sides)
                    v.sides.push_back({double(s.Len), s.Radius, s.Angle, s.Clockw});
            }
        }
        p.constructions.push_back(v);
    }
    for (const TGlazingBar& b : izd.GlazingBars)
        p.glazingBars.push_back({b.Artikl, at(b.Fill), b.Y1, b.X1, b.Y2, b.X2, b.Rotation, b.Align});
    p.productArea = ProductArea(izd);
    return p;
}

// The model's insert list is cleared and refilled from the product, not merged with it. An insert
// whose position lies outside the element list is skipped.
void ModelStore::takeResults(const CalcProduct& product)
{
    std::vector<TElement*> elements;
    for (TElement& e : izd_.Elements)
        elements.push_back(&e);
    izd_.Inserts.clear();
    for (const CalcInsert& i : product.inserts)
        if (i.Elem >= 0 && i.Elem < int(elements.size()))
            izd_.Inserts.pushBack(TElemInsert{elements[size_t(i.Elem)], i.VklNo, i.Fixed});
    // Sizes are matched by ConsNo, not by position; a construction absent from the product keeps
    // its W and H.
    for (TConstruction& c : izd_.Constructions)
        if (const CalcConstruction* v = product.construction(c.ConsNo)) {
            c.W = v->W;
            c.H = v->H;
        }
}

// Returns an empty text on success. A UserError passes on its own text, while a DbError is
// replaced by one general message.
QString ModelStore::writeRows(db::Engine& engine, const ProductKey& key, const std::function<void()>& step)
{
    try {
        WriteProductRows(engine, TProductKey{key.InvNo, key.DepNo, key.OrdNo}, izd_, step);
    } catch (const UserError& e) {
        return e.text();
    } catch (const db::DbError& e) {
        return QStringLiteral("Ошибка записи в таблице счетов и заказов");
    }
    return {};
}

// The UPDATE creates no row, so the product's InvSpec row must already exist. A DbError is not
// caught here, unlike in writeRows.
void ModelStore::writePictures(db::Engine& engine, const ProductKey& key, bool schemeMode)
{
    const TSchemePictures pictures = DrawSchemePictures(izd_, schemeMode);
    engine.exec(QStringLiteral("UPDATE InvSpec SET Scheme=:Scheme, SchemeSimpl=:SchemeSimpl, ElTyp=:ElTyp, "
                               "SchCnstr=:SchCnstr WHERE (InvNum=:InvNo) AND (Department=:DepNo) AND (OrdNo=:OrdNo)"),
                {{QStringLiteral("Scheme"), blob(pictures.Scheme)},
                 {QStringLiteral("SchemeSimpl"), blob(pictures.SchemeSimpl)},
                 {QStringLiteral("ElTyp"), blob(pictures.ElTyp)},
                 {QStringLiteral("SchCnstr"), blob(pictures.SchCnstr)},
                 {QStringLiteral("InvNo"), key.InvNo},
                 {QStringLiteral("DepNo"), key.DepNo},
                 {QStringLiteral("OrdNo"), key.OrdNo}});
}

} // namespace velaris::calc
