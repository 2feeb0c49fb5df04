// The demo two-sash window (1300 × 1400, a vertical impost at 650, a turn sash on the
// left and a tilt-and-turn sash on the right, double glass) in the calculation's own
// terms, laid out as the rebuild leaves it with the demo catalogue's connections:
// frame outer edge on its construction line, impost (82) on its axis, sash outer
// edges 56 inside the frame edge and 33 beside the impost axis, glass edges 63 inside
// the sash outer edges.
#pragma once

#include "calc/calc_product.h"

namespace velaris::calc::test {

inline CalcElement bar(int elNo, int consNo, const char* artikl, int kind, QPointF p1, QPointF p2, QPointF c1,
                       QPointF c2, QPointF c3, QPointF c4, double width)
{
    CalcElement e;
    e.ElNo = elNo;
    e.ConstNo = consNo;
    e.Artikl = QString::fromLatin1(artikl);
    e.ElementType = kind;
    e.P1 = p1;
    e.P2 = p2;
    e.Corner1 = c1;
    e.Corner2 = c2;
    e.Corner3 = c3;
    e.Corner4 = c4;
    e.Width = width;
    return e;
}

inline CalcJoint joint(int a, int b, int code, double angle, int conNo, bool biss, QPointF p1, QPointF p2 = {})
{
    CalcJoint j;
    j.ElemA = a;
    j.ElemB = b;
    j.Code = JointCode(code);
    j.Angle = angle;
    j.ConNo = conNo;
    j.Biss = biss;
    j.Point1 = p1;
    j.Point2 = p2;
    return j;
}

// Positions in `elements`: 0 impost, 1–2 glasses, 3–6 frame (left, top, right,
// bottom), 7–10 left sash, 11–14 right sash (each left, top, right, bottom).
inline CalcProduct demoWindow()
{
    CalcProduct p;
    auto& el = p.elements;
    el.push_back(bar(1, 1, "KV70-I", 3, {650, 0}, {650, 1400}, {609, 64}, {609, 1336}, {691, 1336}, {691, 64}, 82));
    el.back().SizeB = 41;
    for (int g = 0; g < 2; ++g) {
        CalcElement glass;
        glass.ElNo = 2 + g;
        glass.ConstNo = 2 + g;
        glass.Artikl = QStringLiteral("SP-4-16-4");
        glass.ElementType = 1;
        glass.GlassNo = 1 + g;
        const double x0 = g == 0 ? 119 : 746;
        glass.Corner1 = {x0, 119};
        glass.Corner3 = {x0 + 435, 1281};
        glass.Corner2 = {x0, 1281};
        glass.Corner4 = {x0 + 435, 119};
        el.push_back(glass);
    }
    // Frame, clockwise from the lower left corner, mitred corners 64 inside.
    el.push_back(bar(4, 1, "KV70-R", 2, {0, 0}, {0, 1400}, {0, 0}, {0, 1400}, {64, 1336}, {64, 64}, 64));
    el.push_back(bar(5, 1, "KV70-R", 2, {0, 1400}, {1300, 1400}, {0, 1400}, {1300, 1400}, {1236, 1336}, {64, 1336}, 64));
    el.push_back(bar(6, 1, "KV70-R", 2, {1300, 1400}, {1300, 0}, {1300, 1400}, {1300, 0}, {1236, 64}, {1236, 1336}, 64));
    el.push_back(bar(7, 1, "KV70-R", 2, {1300, 0}, {0, 0}, {1300, 0}, {0, 0}, {64, 64}, {1236, 64}, 64));
    // Sashes: construction lines on the opening (frame edge, impost axis), outer edges
    // moved in by the sash connections, mitred corners 77 inside.
    const double sx[2][2] = {{56, 617}, {683, 1244}};
    const double ox[2][2] = {{0, 650}, {650, 1300}};
    for (int s = 0; s < 2; ++s) {
        const int cons = 2 + s, no = 8 + 4 * s;
        const double l = sx[s][0], r = sx[s][1], b = 56, t = 1344, w = 77;
        const double L = ox[s][0], R = ox[s][1];
        el.push_back(bar(no, cons, "KV70-S", 4, {L, 0}, {L, 1400}, {l, b}, {l, t}, {l + w, t - w}, {l + w, b + w}, w));
        el.push_back(bar(no + 1, cons, "KV70-S", 4, {L, 1400}, {R, 1400}, {l, t}, {r, t}, {r - w, t - w}, {l + w, t - w}, w));
        el.push_back(bar(no + 2, cons, "KV70-S", 4, {R, 1400}, {R, 0}, {r, t}, {r, b}, {r - w, b + w}, {r - w, t - w}, w));
        el.push_back(bar(no + 3, cons, "KV70-S", 4, {R, 0}, {L, 0}, {r, b}, {l, b}, {l + w, b + w}, {r - w, b + w}, w));
    }

    auto& j = p.joints;
    const QPointF fc[] = {{0, 1400}, {1300, 1400}, {1300, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        j.push_back(joint(3 + i, 3 + (i + 1) % 4, 0x12, 90, 1, true, fc[i]));
    // The impost ends on the bottom and the top frame bars (side bit on the frame).
    j.push_back(joint(0, 6, 0xB1, 90, 103, false, {650, 0}));
    j.push_back(joint(0, 4, 0xB2, 90, 103, false, {650, 1400}));
    for (int s = 0; s < 2; ++s) {
        const int first = 7 + 4 * s;
        const double L = ox[s][0], R = ox[s][1];
        const QPointF sc[] = {{L, 1400}, {R, 1400}, {R, 0}, {L, 0}};
        for (int i = 0; i < 4; ++i)
            j.push_back(joint(first + i, first + (i + 1) % 4, 0x12, 90, 2, true, sc[i]));
        // The sash sides lie on the frame and the impost.
        const int frameOf[] = {s == 0 ? 3 : -1, 4, s == 0 ? -1 : 5, 6};
        for (int i = 0; i < 4; ++i) {
            const CalcElement& e = el[size_t(first + i)];
            if (frameOf[i] >= 0)
                j.push_back(joint(first + i, frameOf[i], 0x48, 0, 5, false, e.P1, e.P2));
            else
                j.push_back(joint(first + i, 0, 0xC8, 0, 6, false, e.P1, e.P2));
        }
        // The glass lies along the four sash sides.
        for (int i = 0; i < 4; ++i) {
            const CalcElement& e = el[size_t(first + i)];
            j.push_back(joint(1 + s, first + i, 0x48, 0, 22, false, e.P1, e.P2));
        }
        // Glass outline: on the opening, glass corners 63 inside the sash outer edges.
        const double gx = s == 0 ? 119 : 746;
        const QPointF pts[] = {{L, 0}, {L, 1400}, {R, 1400}, {R, 0}};
        const QPointF corn[] = {{gx, 119}, {gx, 1281}, {gx + 435, 1281}, {gx + 435, 119}};
        for (int i = 0; i < 4; ++i)
            p.glassPoints.push_back({1 + s, pts[i], corn[i], {}, 0, 0, false});
    }

    CalcConstruction frame;
    frame.ConsNo = 1;
    frame.Area = 1.82;
    frame.GlassWeight = 20.2188;
    p.constructions.push_back(frame);
    for (int s = 0; s < 2; ++s) {
        CalcConstruction c;
        c.ConsNo = 2 + s;
        c.FurnNo = 1 + s; // turn, tilt-and-turn
        c.ArtRuch = QStringLiteral("H-01");
        c.ArtPetl = s == 0 ? QStringLiteral("HG-T") : QStringLiteral("HG-TT");
        c.Area = 0.561 * 1.288;
        c.GlassWeight = 0.50547 * 20;
        c.sidesWalked = true;
        c.sides = {{535, 0, 90}, {1262, 0, 90}, {535, 0, 90}, {1262, 0, 90}};
        p.constructions.push_back(c);
    }
    p.productArea = 1.82;
    return p;
}

} // namespace velaris::calc::test
