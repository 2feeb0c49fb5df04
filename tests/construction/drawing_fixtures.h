// Products for the drawing tests, built in code over the small window catalogue and
// rebuilt: a fixed window, a two-sash window with an impost, an arched window, a door
// with a mosquito net and a window with glazing bars, in the colours of real articles.
#pragma once

#include <QString>

#include "construction/contours.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"

namespace velaris::fixtures {

// Colours as stored: red in the low byte.
constexpr int White = 0xFFFFFF;
constexpr int GlassBlue = 0xF5E1C3; // RGB 195, 225, 245
constexpr int NetGrey = 0x606060;
constexpr int Oak = 0x2A5A8C; // RGB 140, 90, 42: a wood-coloured door profile

// Sides in the order of the sash walk (bottom, left, top, right): tilt-and-turn fitting
// 7 tilts on the bottom side and turns on the left one, turn fitting 8 turns on the
// left; both carry the handle on the right side.
inline void addFittings(catalogue::MemoryCatalogue& cat)
{
    auto type = [&cat](int furnNo, int handleSide) {
        catalogue::FurnTypeRow t;
        t.FurnNo = furnNo;
        t.Name = QStringLiteral("Фурнитура %1").arg(furnNo);
        t.SideNum = 4;
        t.Ruchka = handleSide;
        cat.furnTypes.push_back(t);
    };
    auto side = [&cat](int furnNo, int sideNo, int axis, int maxAl) {
        catalogue::FurndetRow r;
        r.FurnNo = furnNo;
        r.SideNo = sideNo;
        r.Os = axis;
        r.MaxAl = maxAl;
        cat.furnDets.push_back(r);
    };
    type(7, 4);
    for (int s = 1; s <= 4; ++s)
        side(7, s, s == 1 || s == 2 ? 1 : 0, s == 2 ? 90 : 12);
    type(8, 4);
    for (int s = 1; s <= 4; ++s)
        side(8, s, s == 2 ? 1 : 0, 90);
}

struct DrawingWindow : Window {
    DrawingWindow()
    {
        cat.addProfile("NET", etMosquitoNet, 0);
        cat.addProfile("BAR", etGlazingBar, 26);
        cat.addProfile("DOOR", etSash, 90, 0, 10);
        cat.addConnect(conSashMitre, "DOOR", "DOOR", 0, 0, 360, 0, true);
        cat.addConnect(conSashFrame, "DOOR", "RAMA", 40, 0, 360, 0, false);
        cat.addConnect(conGlassSash, "GLASS", "DOOR", 60, 0, 360, 0, false);
        cat.addConnect(conGlassSash, "GLASS", "DOOR", 60, 0, 360, 1, false);
        for (const char* profile : {"DOOR", "STV", "RAMA"})
            cat.addConnect(conGlassSash, "NET", profile, 20, 0, 360, 0, false);
        const std::pair<const char*, const char*> names[] = {{"RAMA", "Рама 60"},
                                                             {"IMP", "Импост 80"},
                                                             {"STV", "Створка 70"},
                                                             {"SHT", "Штульп 60"},
                                                             {"GLASS", "Стеклопакет 4-16-4"},
                                                             {"DOOR", "Створка дверная 90"},
                                                             {"NET", "Москитная сетка"},
                                                             {"BAR", "Раскладка 26"}};
        for (catalogue::TypeProfRow& p : cat.profiles) {
            for (const auto& [art, name] : names)
                if (p.Artikl == QLatin1String(art))
                    p.Name = QString::fromUtf8(name);
            if (p.Artikl == "GLASS" || p.Artikl == "GLASS2")
                p.Color = GlassBlue;
            else if (p.Artikl == "NET")
                p.Color = NetGrey;
            else if (p.Artikl == "DOOR")
                p.Color = Oak;
            else
                p.Color = White;
        }
        addFittings(cat);
    }

    // Rebuilds and assigns the axes of every construction with a fitting, as loading does.
    void rebuild()
    {
        Rebuild(izd);
        for (TConstruction& c : izd.Constructions)
            c.NeedsAxes = c.FurnNo != 0;
        AssignPendingAxes(izd, nullptr);
    }

    TElement* fillOf(int consNo)
    {
        for (TElement& e : izd.Elements)
            if (e.ElementType == etFill && e.ConstNo == consNo)
                return &e;
        return nullptr;
    }

    // A net over the opening of the fill: bound to the same profiles as the fill.
    TElement& addNet(TElement& fill)
    {
        TElement& net = izd.Elements.pushBack();
        net.ElNo = izd.MaxElNo() + 1;
        net.Artikl = "NET";
        net.ConstNo = fill.ConstNo;
        // Placed on the opening's box, or the rebuild would drop it as degenerate.
        net.P1 = fill.P1;
        net.P2 = fill.P2;
        izd.AssignProfileData(net);
        std::vector<TJoint> copies;
        for (const TJoint& j : izd.Joints)
            if (j.ElemA == &fill)
                copies.push_back(j);
        for (TJoint j : copies) {
            j.ElemA = &net;
            ChooseConnection(izd, j);
            izd.Joints.pushBack(j);
        }
        return net;
    }

    TGlazingBar& addBars(TElement& fill, double stepX, double stepY, double countX, double countY, int align)
    {
        TGlazingBar& b = izd.GlazingBars.pushBack();
        b.Artikl = "BAR";
        b.Fill = &fill;
        b.X1 = stepX;
        b.Y1 = stepY;
        b.X2 = countX;
        b.Y2 = countY;
        b.Align = align;
        b.BarWidth = 26;
        b.Color = White;
        return b;
    }
};

inline void fixedWindow(DrawingWindow& w)
{
    w.frame(0, 0, 1000, 1400);
    w.rebuild();
}

// 1400 × 1400 with an impost at 700 and a sash in each half: tilt-and-turn on the left,
// turn only on the right.
inline void twoSashWindow(DrawingWindow& w)
{
    w.frame(0, 0, 1400, 1400);
    w.add("IMP", {700, 0}, {700, 1400});
    w.sash(0, 0, 700, 1400, 2);
    w.sash(700, 0, 700, 1400, 3);
    w.construction(2).FurnNo = 7;
    w.construction(3).FurnNo = 8;
    w.rebuild();
}

inline void archedWindow(DrawingWindow& w)
{
    w.construction(1);
    w.add("RAMA", {0, 0}, {0, 900});
    w.add("RAMA", {0, 900}, {1000, 900}, 1, 500, true);
    w.add("RAMA", {1000, 900}, {1000, 0});
    w.add("RAMA", {1000, 0}, {0, 0});
    w.rebuild();
}

// A 900 × 2100 door: a turning door sash over the whole frame with a net on its glass.
inline void doorWithNet(DrawingWindow& w)
{
    w.frame(0, 0, 900, 2100);
    w.frame(0, 0, 900, 2100, "DOOR", 2);
    w.construction(2).FurnNo = 8;
    w.rebuild();
    w.addNet(*w.fillOf(2));
    w.rebuild();
}

// 1200 × 1200 fixed window whose glass carries a 3 × 3 grid of bars.
inline void glazingBarWindow(DrawingWindow& w)
{
    w.frame(0, 0, 1200, 1200);
    w.rebuild();
    w.addBars(*w.fillOf(1), 0, 0, 3, 3, 0);
}

} // namespace velaris::fixtures
