/*
 * Matches every element of a product with an insert type from the catalogue. insertQueryValues
 * derives the search values from geometry and joints; ChooseInserts first tries to copy the result
 * of an equal element already handled, then filters the catalogue rows and takes the first that
 * fits. Results live in the product's list of choices, where a fixed choice is kept as long as it
 * still fits.
 */
#include "calc/insert_choice.h"

#include "construction/geometry.h"
#include "platform/rounding.h"

#include <algorithm>

namespace velaris::calc {

InsertQueryValues insertQueryValues(const TIzdData& izd, const TElement& el)
{
    InsertQueryValues v;
    v.Rad = int(Round(el.WorkR));
    v.Alp = int(Round(ElemAngle(el)));
    // Anything but a profile keeps Len 0 and both flags false, so joints play no part in its
    // choice.
    if (!IsProfile(el))
        return v;
    v.Len = PieceLength(el);
    for (const TJoint& j : izd.Joints) {
        if (!j.HasConnection || (j.ElemA != &el && j.ElemB != &el))
            continue;
        const bool isA = j.ElemA == &el;
        const TElement* other = OtherOf(j, el);
        if (IsOverlapCode(j.Code)) {
            const bool side = j.Code.side(!isA);
            if (side) {
                v.Kr = true;
                // Set only inside the Kr branch, so KrSht never holds without Kr.
                if (el.ElementType == etSash && other && other->ElementType == etMullion)
                    v.KrSht = true;
            }
        } else if (PositionIn(el, j) == 3) {
            v.Kr = true;
        }
    }
    return v;
}

namespace {

struct Handled {
    const TElement* e;
    InsertQueryValues v;
};

QString missingText(const TElement& el, const InsertQueryValues& v)
{
    QString t = QStringLiteral("Не определена вставка для ") + el.Artikl;
    if (!IsProfile(el))
        return t;
    t += QStringLiteral(", длина=") + FormatMm(v.Len) + QStringLiteral("мм");
    if (el.WorkR != 0)
        t += QStringLiteral(", R=") + FormatMm(el.WorkR) + QStringLiteral("мм");
    t += QStringLiteral(", угол к горизонтали=") + QString::number(v.Alp) + QStringLiteral("°");
    return t;
}

} // namespace

bool ChooseInserts(ProductView& product, catalogue::CalcCatalogue& catalogue, CalcReporter& reporter)
{
    std::vector<Handled> handled;
    for (const TElement* e : product.elements) {
        const TElement& el = *e;
        if (!product.insertOf(el))
            product.inserts.insert(product.inserts.begin(), InsertChoice{e, -1, false});
        // Looked up only after the insertion above, which can move the entries already in the
        // list.
        InsertChoice* choice = product.insertOf(el);
        if (!choice->Fixed)
            choice->VklNo = -1;
        const SashView* view = product.construction(el.ConstNo);
        if (!view) {
            reporter.message(QStringLiteral("Есть неопределенные вставки!"));
            return false;
        }
        const TConstruction* cons = view->c;
        const InsertQueryValues v = insertQueryValues(product.izd, el);

        if (!choice->Fixed) {
            const Handled* same = nullptr;
            for (const Handled& h : handled) {
                const TElement& n = *h.e;
                if (n.Artikl != el.Artikl || h.v.Len != v.Len || n.WorkR != el.WorkR || ElemAngle(n) != ElemAngle(el))
                    continue;
                if (IsProfile(el)) {
                    if (h.v.Kr != v.Kr || h.v.KrSht != v.KrSht)
                        continue;
                    const SashView* nc = product.construction(n.ConstNo);
                    // Area and weight are upper limits in the catalogue, so a row that passed for
                    // the larger construction passes here too: a neighbour with area 2 and weight
                    // 30 serves one with 1.5 and 25, but not the reverse.
                    if (n.ConstNo != el.ConstNo &&
                        !(nc && nc->c->Area >= cons->Area && nc->c->GlassWeight >= cons->GlassWeight))
                        continue;
                }
                same = &h;
                break;
            }
            if (same) {
                const InsertChoice* other = product.insertOf(*same->e);
                // A neighbour left without an insert passes on its -1, and the missing-insert
                // message is not repeated.
                choice->VklNo = other ? other->VklNo : -1;
                handled.push_back({e, v});
                continue;
            }
        }

        std::vector<int> fitting;
        for (const catalogue::VkladkaRow& r : catalogue.vkladka(el.Artikl)) {
            // A positive Krep accepts either state of Kr, while 0 requires Kr to be false; KrepSht
            // treats KrSht the same way. Radius and angle are compared as rounded integers, with
            // inclusive bounds.
            if (r.MinRad <= v.Rad && r.MaxRad >= v.Rad && r.MaxLen >= v.Len && r.MaxS >= cons->Area &&
                r.MaxP >= cons->GlassWeight && (r.Krep > 0 || r.Krep == int(v.Kr)) &&
                (r.KrepSht > 0 || r.KrepSht == int(v.KrSht)) && r.MinAlp <= v.Alp && r.MaxAlp >= v.Alp && r.Hiden == 0)
                fitting.push_back(r.VklNo);
        }
        // Finding nothing also releases a fixed choice, and the loop carries on with the next
        // element.
        if (fitting.empty()) {
            choice->VklNo = -1;
            choice->Fixed = false;
            reporter.message(missingText(el, v));
        } else if (choice->Fixed && choice->VklNo > 0) {
            // A fixed choice that no longer fits gives way to the first fitting row and loses its
            // fixed mark.
            if (std::find(fitting.begin(), fitting.end(), choice->VklNo) == fitting.end()) {
                choice->VklNo = fitting.front();
                choice->Fixed = false;
            }
        } else {
            choice->VklNo = fitting.front();
        }
        handled.push_back({e, v});
    }
    return true;
}

} // namespace velaris::calc
