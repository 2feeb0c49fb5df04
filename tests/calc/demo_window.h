// The demo two-sash window (1300 × 1400, a vertical impost at 650, a turn sash on the
// left and a tilt-and-turn sash on the right, double glass) drawn in the editor's model
// over a catalogue with the demo profile system, and where the rebuild must lay its
// profiles with the demo catalogue's connections: frame outer edge on its construction
// line, impost (82) on its axis, sash outer edges 56 inside the frame edge and 33
// beside the impost axis, mitred corners.
#pragma once

#include <QPointF>
#include <QString>
#include <vector>

#include "construction/contours.h"
#include "construction/model.h"
#include "construction/rebuild.h"

namespace velaris::calc::test {

inline void addBar(TIzdData& izd, const QString& art, TRealPoint p1, TRealPoint p2, int consNo)
{
    TElement& e = izd.Elements.pushBack();
    e.ElNo = izd.MaxElNo() + 1;
    e.Artikl = art;
    e.P1 = p1;
    e.P2 = p2;
    e.ConstNo = consNo;
    izd.AssignProfileData(e);
}

// Clockwise from the lower left corner, as the editor draws frames and sashes.
inline void addRect(TIzdData& izd, const QString& art, double x0, double x1, int consNo)
{
    const TRealPoint pts[] = {{x0, 0}, {x0, 1400}, {x1, 1400}, {x1, 0}};
    for (int i = 0; i < 4; ++i)
        addBar(izd, art, pts[i], pts[(i + 1) % 4], consNo);
}

// Draws and rebuilds the window, with the axes of its sashes.
inline void drawDemoWindow(TIzdData& izd)
{
    izd.SysNo = 1;
    for (int c = 1; c <= 3; ++c) {
        TConstruction& k = izd.Constructions.pushBack();
        k.ConsNo = c;
        if (c > 1) {
            k.FurnNo = c - 1; // turn on the left, tilt-and-turn on the right
            k.ArtRuch = "H-01";
            k.ArtPetl = c == 2 ? "HG-T" : "HG-TT";
        }
    }
    addRect(izd, "KV70-R", 0, 1300, 1);
    addBar(izd, "KV70-I", {650, 0}, {650, 1400}, 1);
    addRect(izd, "KV70-S", 0, 650, 2);
    addRect(izd, "KV70-S", 650, 1300, 3);
    Rebuild(izd, TRebuildOptions{true});
    for (TConstruction& c : izd.Constructions)
        if (auto sides = WalkSash(izd, c.ConsNo, nullptr))
            AssignAxes(izd, c, &*sides);
}

// One profile as the rebuild must lay it: its number after the calculation numbered
// the product, its article and its four corners.
struct ExpectedBar {
    int elNo;
    const char* artikl;
    bool frame; // of construction 1 (the sashes may swap construction numbers)
    QPointF c1, c2, c3, c4;
};

inline std::vector<ExpectedBar> demoWindowBars()
{
    std::vector<ExpectedBar> bars{
        {1, "KV70-I", true, {609, 64}, {609, 1336}, {691, 1336}, {691, 64}},
        // Frame, clockwise from the lower left corner, mitred corners 64 inside.
        {4, "KV70-R", true, {0, 0}, {0, 1400}, {64, 1336}, {64, 64}},
        {5, "KV70-R", true, {0, 1400}, {1300, 1400}, {1236, 1336}, {64, 1336}},
        {6, "KV70-R", true, {1300, 1400}, {1300, 0}, {1236, 64}, {1236, 1336}},
        {7, "KV70-R", true, {1300, 0}, {0, 0}, {64, 64}, {1236, 64}},
    };
    // Sashes: outer edges moved in by the sash connections, mitred corners 77 inside.
    const double sx[2][2] = {{56, 617}, {683, 1244}};
    for (int s = 0; s < 2; ++s) {
        const int no = 8 + 4 * s;
        const double l = sx[s][0], r = sx[s][1], b = 56, t = 1344, w = 77;
        bars.push_back({no, "KV70-S", false, {l, b}, {l, t}, {l + w, t - w}, {l + w, b + w}});
        bars.push_back({no + 1, "KV70-S", false, {l, t}, {r, t}, {r - w, t - w}, {l + w, t - w}});
        bars.push_back({no + 2, "KV70-S", false, {r, t}, {r, b}, {r - w, b + w}, {r - w, t - w}});
        bars.push_back({no + 3, "KV70-S", false, {r, b}, {l, b}, {l + w, b + w}, {r - w, b + w}});
    }
    return bars;
}

} // namespace velaris::calc::test
