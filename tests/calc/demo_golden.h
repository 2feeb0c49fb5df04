// The hand-checked specification of the demo two-sash window (demo_window.h) on the
// demo catalogue, and the catalogue sale prices of its articles.
#pragma once

#include <QString>
#include <map>

namespace velaris::calc::test {

struct Expected {
    const char* artikl;
    int elemNo, consNo;
    double qty, len, sqr, alp1, alp2;
    int glassNo;
};

// The demo window worked out by hand from data/demo/catalogue.sql and the rules:
// profiles welded at mitred corners get 3 mm burn-off per end (Conspec Size1 −3,
// sin 45°/sin 45° = 1) and are cut at 45°; the impost is cut 2 mm short of the
// frame's inner edge at each end (1400 − 2·64 − 2·2) at 90°; steel is 130 mm short
// of the piece (40 in the impost), 5 screws per metre of steel (rounded down);
// beads run between the sash sight lines (77 inside the sash outer edges); glass
// corners lie 63 inside the sash outer edges (435 × 1162 mm); fittings by set.
inline const Expected golden[] = {
    // Frame 1300 × 1400: elements 4 (left), 5 (top), 6 (right), 7 (bottom).
    {"KV70-R", 4, 1, 1, 1.406, 0, 45, 45, 0}, // 1400 + 3 + 3
    {"KV70-R", 6, 1, 1, 1.406, 0, 45, 45, 0},
    {"KV70-R", 5, 1, 1, 1.306, 0, 45, 45, 0}, // 1300 + 3 + 3
    {"KV70-R", 7, 1, 1, 1.306, 0, 45, 45, 0},
    {"DC-01", 0, 0, 4, 0, 0, 0, 0, 0}, // one drainage cap per frame corner
    // Impost: corners at the frame inner edges 64 and 1336 → 1272 − 2 − 2.
    {"KV70-I", 1, 1, 1, 1.268, 0, 90, 90, 0},
    {"IC-70", 0, 0, 2, 0, 0, 0, 0, 0},   // one connector per impost end
    {"SC-5X40", 0, 0, 4, 0, 0, 0, 0, 0}, // two screws per connector
    // Sashes 561 × 1288 (56 .. 617 and 683 .. 1244 across, 56 .. 1344 up).
    {"KV70-S", 8, 2, 1, 1.294, 0, 45, 45, 0}, // 1288 + 6
    {"KV70-S", 10, 2, 1, 1.294, 0, 45, 45, 0},
    {"KV70-S", 12, 3, 1, 1.294, 0, 45, 45, 0},
    {"KV70-S", 14, 3, 1, 1.294, 0, 45, 45, 0},
    {"KV70-S", 9, 2, 1, 0.567, 0, 45, 45, 0}, // 561 + 6
    {"KV70-S", 11, 2, 1, 0.567, 0, 45, 45, 0},
    {"KV70-S", 13, 3, 1, 0.567, 0, 45, 45, 0},
    {"KV70-S", 15, 3, 1, 0.567, 0, 45, 45, 0},
    // Beads: 1288 − 2·77 = 1134 and 561 − 2·77 = 407, two of each per sash.
    {"KV70-B24", 0, 0, 4, 1.134, 0, 0, 0, 0},
    {"KV70-B24", 0, 0, 4, 0.407, 0, 0, 0, 0},
    // Steel: frame 1400 − 130, 1300 − 130; impost 1272 − 40; sash 1288 − 130, 561 − 130.
    {"ST-R", 4, 1, 1, 1.27, 0, 0, 0, 0},
    {"ST-R", 6, 1, 1, 1.27, 0, 0, 0, 0},
    {"ST-R", 5, 1, 1, 1.17, 0, 0, 0, 0},
    {"ST-R", 7, 1, 1, 1.17, 0, 0, 0, 0},
    {"ST-I", 1, 1, 1, 1.232, 0, 0, 0, 0},
    {"ST-S", 8, 2, 1, 1.158, 0, 0, 0, 0},
    {"ST-S", 10, 2, 1, 1.158, 0, 0, 0, 0},
    {"ST-S", 12, 3, 1, 1.158, 0, 0, 0, 0},
    {"ST-S", 14, 3, 1, 1.158, 0, 0, 0, 0},
    {"ST-S", 9, 2, 1, 0.431, 0, 0, 0, 0},
    {"ST-S", 11, 2, 1, 0.431, 0, 0, 0, 0},
    {"ST-S", 13, 3, 1, 0.431, 0, 0, 0, 0},
    {"ST-S", 15, 3, 1, 0.431, 0, 0, 0, 0},
    // Screws: frame 6+6+5+5 (1.27·5, 1.17·5), impost 6 (1.232·5),
    // sashes 2 × (5+5+2+2) (1.158·5, 0.431·5) = 56.
    {"SC-4X16", 0, 0, 56, 0, 0, 0, 0, 0},
    // Seals along the profiles: frame 2·1.4 + 2·1.3; sashes 2 × (2·1.288 + 2·0.561).
    {"GS-F", 0, 0, 1, 5.4, 0, 0, 0, 0},
    {"GS-S", 0, 0, 1, 7.396, 0, 0, 0, 0},
    // Glass 0.435 × 1.162 m each, two setting blocks per side.
    {"SP-4-16-4", 2, 2, 1, 0, 0.50547, 0, 0, 1},
    {"SP-4-16-4", 3, 3, 1, 0, 0.50547, 0, 0, 2},
    {"GB-01", 0, 0, 16, 0, 0, 0, 0, 0},
    // Fittings: turn set on the left, tilt-and-turn on the right (fittings sides
    // 535 × 1262, too short on side 1 for the middle lock), white covers.
    {"H-01", 0, 0, 2, 0, 0, 0, 0, 0},
    {"HG-T", 0, 0, 1, 0, 0, 0, 0, 0},
    {"HG-TT", 0, 0, 1, 0, 0, 0, 0, 0},
    {"FT-DT", 0, 0, 1, 0, 0, 0, 0, 0},
    {"FT-DTT", 0, 0, 1, 0, 0, 0, 0, 0},
    {"FT-SC", 0, 0, 1, 0, 0, 0, 0, 0},
    {"FT-CD", 0, 0, 1, 0, 0, 0, 0, 0},
    {"FT-ST", 0, 0, 4, 0, 0, 0, 0, 0},
    {"FT-CW", 0, 0, 2, 0, 0, 0, 0, 0},
};

// Catalogue sale prices of the articles above ($ per unit).
inline const std::map<QString, double> prices{
    {"KV70-R", 4.20},   {"DC-01", 0.05},      {"KV70-I", 5.10}, {"IC-70", 0.95}, {"SC-5X40", 0.04}, {"KV70-S", 4.90},
    {"KV70-B24", 0.85}, {"ST-R", 1.35},       {"ST-I", 1.90},   {"ST-S", 1.25},  {"SC-4X16", 0.02}, {"GS-F", 0.32},
    {"GS-S", 0.32},     {"SP-4-16-4", 18.50}, {"GB-01", 0.03},  {"H-01", 3.20},  {"HG-T", 6.40},    {"HG-TT", 9.80},
    {"FT-DT", 4.20},    {"FT-DTT", 6.80},     {"FT-SC", 5.60},  {"FT-CD", 2.10}, {"FT-ST", 0.45},   {"FT-CW", 0.90},
};

} // namespace velaris::calc::test
