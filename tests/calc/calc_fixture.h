// Products built directly in the calculation's own terms for the stage tests: a
// rectangular frame drawn clockwise with its corner joints, as the rebuild leaves it.
#pragma once

#include "calc/calc_product.h"

namespace velaris::calc::test {

// Adds a straight profile from p1 to p2 whose outer edge is its construction line
// and whose far edge lies `width` to the right; ends trimmed for mitred corners.
inline int addBar(CalcProduct& p, int elNo, int consNo, const QString& artikl, int kind, QPointF p1, QPointF p2,
                  double width)
{
    CalcElement e;
    e.ElNo = elNo;
    e.ConstNo = consNo;
    e.Artikl = artikl;
    e.ElementType = kind;
    e.P1 = p1;
    e.P2 = p2;
    e.Width = width;
    const QPointF d = (p2 - p1) / std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
    const QPointF right(d.y(), -d.x());
    e.Corner1 = p1;
    e.Corner2 = p2;
    e.Corner3 = p2 + right * width - d * width;
    e.Corner4 = p1 + right * width + d * width;
    p.elements.push_back(e);
    return int(p.elements.size()) - 1;
}

inline void addJoint(CalcProduct& p, int a, int b, int code, double angle, int conNo, bool biss, QPointF at,
                     QPointF at2 = {})
{
    CalcJoint j;
    j.ElemA = a;
    j.ElemB = b;
    j.Code = JointCode(code);
    j.Angle = angle;
    j.ConNo = conNo;
    j.Biss = biss;
    j.Point1 = at;
    j.Point2 = at2;
    p.joints.push_back(j);
}

// A w × h frame from (0, 0): left, top, right, bottom, each P2 meeting the next P1.
inline CalcProduct rectangularFrame(double w, double h, const QString& artikl, double width, int conNo, bool biss,
                                    int kind = 2)
{
    CalcProduct p;
    CalcConstruction c;
    c.ConsNo = 1;
    p.constructions.push_back(c);
    const QPointF pts[] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    for (int i = 0; i < 4; ++i)
        addBar(p, i + 1, 1, artikl, kind, pts[i], pts[(i + 1) % 4], width);
    for (int i = 0; i < 4; ++i)
        addJoint(p, i, (i + 1) % 4, 0x12, 90, conNo, biss, pts[(i + 1) % 4]);
    return p;
}

} // namespace velaris::calc::test
