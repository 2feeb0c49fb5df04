#include "calc/insert_choice.h"

#include "calc/calc_geometry.h"
#include "platform/rounding.h"

#include <algorithm>

namespace velaris::calc {

InsertQueryValues insertQueryValues(const CalcProduct& product, int e)
{
    const CalcElement& el = product.elements[e];
    InsertQueryValues v;
    v.Rad = int(Round(el.WorkR));
    v.Alp = int(Round(elemAngle(el)));
    if (!el.isProfile())
        return v;
    v.Len = pieceLength(el);
    for (const CalcJoint& j : product.joints) {
        if (!j.HasConnection || (j.ElemA != e && j.ElemB != e))
            continue;
        const bool isA = j.ElemA == e;
        const int other = isA ? j.ElemB : j.ElemA;
        if (j.isOverlap()) {
            const bool side = j.Code.side(!isA);
            if (side) {
                v.Kr = true;
                if (el.ElementType == etSash && other >= 0 && product.elements[other].ElementType == etMullion)
                    v.KrSht = true;
            }
        } else if (product.positionIn(e, j) == 3) {
            v.Kr = true;
        }
    }
    return v;
}

namespace {

struct Handled {
    int e;
    InsertQueryValues v;
};

QString missingText(const CalcElement& el, const InsertQueryValues& v)
{
    QString t = QStringLiteral("Не определена вставка для ") + el.Artikl;
    if (!el.isProfile())
        return t;
    t += QStringLiteral(", длина=") + formatMm(v.Len) + QStringLiteral("мм");
    if (el.WorkR != 0)
        t += QStringLiteral(", R=") + formatMm(el.WorkR) + QStringLiteral("мм");
    t += QStringLiteral(", угол к горизонтали=") + QString::number(v.Alp) + QStringLiteral("°");
    return t;
}

} // namespace

bool ChooseInserts(CalcProduct& product, CalcCatalogue& catalogue, CalcReporter& reporter)
{
    std::vector<Handled> handled;
    for (int e = 0; e < int(product.elements.size()); ++e) {
        const CalcElement& el = product.elements[e];
        CalcInsert* choice = product.insertOf(e);
        if (!choice) {
            product.inserts.insert(product.inserts.begin(), CalcInsert{e, -1, false});
            choice = &product.inserts.front();
        }
        if (!choice->Fixed)
            choice->VklNo = -1;
        const CalcConstruction* cons = product.construction(el.ConstNo);
        if (!cons) {
            reporter.message(QStringLiteral("Есть неопределенные вставки!"));
            return false;
        }
        const InsertQueryValues v = insertQueryValues(product, e);

        if (!choice->Fixed) {
            const Handled* same = nullptr;
            for (const Handled& h : handled) {
                const CalcElement& n = product.elements[h.e];
                if (n.Artikl != el.Artikl || h.v.Len != v.Len || n.WorkR != el.WorkR ||
                    elemAngle(n) != elemAngle(el))
                    continue;
                if (el.isProfile()) {
                    if (h.v.Kr != v.Kr || h.v.KrSht != v.KrSht)
                        continue;
                    const CalcConstruction* nc = product.construction(n.ConstNo);
                    if (n.ConstNo != el.ConstNo && !(nc && nc->Area >= cons->Area && nc->GlassWeight >= cons->GlassWeight))
                        continue;
                }
                same = &h;
                break;
            }
            if (same) {
                const CalcInsert* other = product.insertOf(same->e);
                choice->VklNo = other ? other->VklNo : -1;
                handled.push_back({e, v});
                continue;
            }
        }

        std::vector<int> fitting;
        for (const VkladkaRow& r : catalogue.vkladka(el.Artikl)) {
            if (r.MinRad <= v.Rad && r.MaxRad >= v.Rad && r.MaxLen >= v.Len && r.MaxS >= cons->Area &&
                r.MaxP >= cons->GlassWeight && (r.Krep > 0 || r.Krep == int(v.Kr)) &&
                (r.KrepSht > 0 || r.KrepSht == int(v.KrSht)) && r.MinAlp <= v.Alp && r.MaxAlp >= v.Alp &&
                r.Hiden == 0)
                fitting.push_back(r.VklNo);
        }
        if (fitting.empty()) {
            choice->VklNo = -1;
            choice->Fixed = false;
            reporter.message(missingText(el, v));
        } else if (choice->Fixed && choice->VklNo > 0) {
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
