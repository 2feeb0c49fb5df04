/*
 * Gathers the material of a run, either piece by piece or summed per article. Figures are rounded
 * before they are compared or stored, so requirements that differ only by calculation noise can
 * merge. Requirements without count and length, or with a negative figure, are dropped without a
 * message.
 */
#include "calc/spec_line.h"

#include "platform/rounding.h"

namespace velaris::calc {

void SpecLines::AddSpecLine(const QString& artikl, int elemNo, int consNo, double radius, double qty, double len,
                            double width, double alp1, double alp2, int glassNo, bool detailed, double sqr)
{
    if (qty == 0 && len == 0)
        return;
    if (qty < 0 || len < 0 || width < 0 || sqr < 0)
        return;
    // A length given without a count means one piece.
    if (len != 0 && qty == 0)
        qty = 1;
    if (!detailed) {
        elemNo = 0;
        consNo = 0;
    }
    qty = Round4(qty);
    len = Round4(len);
    width = Round4(width);
    radius = Round4(radius);
    alp1 = Round4(alp1);
    alp2 = Round4(alp2);

    if (!detailed) {
        for (TSpecLine& l : lines_) {
            if (l.Artikl != artikl || l.ConsNo != consNo)
                continue;
            // Lengths add up as a total, times the width if there is one: 2 pieces of 1.5 add 3,
            // and with width 0.4 they add 1.2.
            if (len != 0)
                l.Len += qty * len * (width != 0 ? width : 1);
            else
                l.Qty += qty;
            l.Sqr += qty * sqr;
            return;
        }
        TSpecLine n;
        n.Artikl = artikl;
        n.Radius = radius;
        n.GlassNo = glassNo;
        n.Sqr = sqr;
        if (len != 0) {
            n.Qty = 1;
            n.Len = qty * len * (width != 0 ? width : 1);
        } else {
            n.Qty = qty;
            n.Width = width;
        }
        lines_.push_front(n);
        return;
    }

    // Without a length the cut angles must not keep equal counted pieces apart.
    if (len == 0) {
        alp1 = 0;
        alp2 = 0;
    }
    for (TSpecLine& l : lines_) {
        if (l.ElemNo == elemNo && l.ConsNo == consNo && l.Artikl == artikl && l.GlassNo == glassNo && l.Sqr == sqr &&
            l.Radius == radius && l.Len == len && l.Alp1 == alp1 && l.Alp2 == alp2 && l.Width == width) {
            l.Qty += qty;
            return;
        }
    }
    TSpecLine n{artikl, elemNo, consNo, radius, qty, len, width, sqr, alp1, alp2, glassNo};
    lines_.push_front(n);
}

} // namespace velaris::calc
