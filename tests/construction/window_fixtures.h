// Small windows built in code over an in-memory catalogue: frames, imposts, sashes,
// for the rebuild and contour tests and the rebuild benchmark.
#pragma once

#include <QString>
#include <vector>

#include "catalogue/catalogue.h"
#include "construction/geometry.h"
#include "construction/model.h"
#include "construction/model_dialogs.h"

namespace velaris::fixtures {

// Connection numbers of the catalogue below.
enum : int {
    conFrameMitre = 1,
    conImpostFrame = 2,
    conFrameMitreAlt = 3,
    conImpostImpost = 4,
    conSashMitre = 5,
    conSashFrame = 6,
    conSashImpost = 7,
    conGlassFrame = 10,
    conGlassImpost = 11,
    conGlassSash = 12,
    conGlass2Frame = 13,
    conGlass2Impost = 14,
};

// Frame "RAMA" 60 wide with its outer edge as construction line; impost "IMP" 80 wide
// on its axis; sash "STV" 70 wide lying 40 inside the frame's outer edge; glass 40 into
// the frame, 20 beyond the impost axis, 45 into the sash.
inline void fillCatalogue(catalogue::MemoryCatalogue& cat)
{
    cat.addProfile("RAMA", etFrame, 60);
    cat.addProfile("RAMA2", etFrame, 60);
    cat.addProfile("IMP", etImpost, 80, 40);
    cat.addProfile("STV", etSash, 70, 0, 10);
    cat.addProfile("SHT", etMullion, 60, 30);
    cat.addProfile("GLASS", etFill, 0, 0, 0, 25);
    cat.addProfile("GLASS2", etFill, 0, 0, 0, 30);
    for (const char* art : {"RAMA", "IMP", "STV", "SHT", "GLASS"})
        cat.addDefault(1, art);
    cat.addConnect(conFrameMitre, "RAMA", "RAMA", 0, 0, 360, 0, true);
    cat.addConnect(conFrameMitreAlt, "RAMA", "RAMA", 0, 0, 360, 0, true);
    for (int outS : {0, 1}) {
        cat.addConnect(conImpostFrame, "IMP", "RAMA", 60, 0, 360, outS, false);
        cat.addConnect(conImpostImpost, "IMP", "IMP", 40, 0, 360, outS, false);
        cat.addConnect(conGlassFrame, "GLASS", "RAMA", 40, 0, 360, outS, false);
        cat.addConnect(conGlassImpost, "GLASS", "IMP", 20, 0, 360, outS, false);
        cat.addConnect(conGlassSash, "GLASS", "STV", 45, 0, 360, outS, false);
        cat.addConnect(conGlass2Frame, "GLASS2", "RAMA", 40, 0, 360, outS, false);
        cat.addConnect(conGlass2Impost, "GLASS2", "IMP", 20, 0, 360, outS, false);
        cat.addConnect(conSashImpost, "STV", "IMP", 10, 0, 360, outS, false);
    }
    cat.addConnect(conSashMitre, "STV", "STV", 0, 0, 360, 0, true);
    cat.addConnect(conSashFrame, "STV", "RAMA", 40, 0, 360, 0, false);
}

struct Window {
    catalogue::MemoryCatalogue cat;
    HeadlessDialogs dialogs{1};
    TIzdData izd{&cat, &dialogs};
    // The articles of frame(), sash() and grid(): those of the catalogue above unless a
    // window is built over another catalogue.
    QString frameArticle = "RAMA", impostArticle = "IMP", sashArticle = "STV";

    Window()
    {
        fillCatalogue(cat);
        izd.SysNo = 1;
    }
    Window(const Window&) = delete;

    TElement& add(const QString& art, TRealPoint p1, TRealPoint p2, int consNo = 1, double r = 0, bool clockwise = true)
    {
        TElement& e = izd.Elements.pushBack();
        e.ElNo = izd.MaxElNo() + 1;
        e.Artikl = art;
        e.P1 = p1;
        e.P2 = p2;
        e.ConstNo = consNo;
        e.R = e.WorkR = r;
        e.ArcClockw = clockwise;
        izd.AssignProfileData(e);
        MakeArcCentre(e);
        return e;
    }

    TConstruction& construction(int consNo)
    {
        for (TConstruction& c : izd.Constructions)
            if (c.ConsNo == consNo)
                return c;
        TConstruction& c = izd.Constructions.pushBack();
        c.ConsNo = consNo;
        return c;
    }

    // Four elements clockwise from the lower-left corner: left, top, right, bottom.
    std::vector<TElement*> frame(double x0, double y0, double w, double h, const QString& art = {}, int consNo = 1)
    {
        construction(consNo);
        const TRealPoint pts[] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
        std::vector<TElement*> sides;
        for (int i = 0; i < 4; ++i)
            sides.push_back(&add(art.isEmpty() ? frameArticle : art, pts[i], pts[(i + 1) % 4], consNo));
        return sides;
    }

    std::vector<TElement*> sash(double x0, double y0, double w, double h, int consNo)
    {
        return frame(x0, y0, w, h, sashArticle, consNo);
    }

    std::vector<TElement*> fills()
    {
        std::vector<TElement*> out;
        for (TElement& e : izd.Elements)
            if (e.ElementType == etFill)
                out.push_back(&e);
        return out;
    }

    std::vector<TJoint*> jointsOf(const TElement& e)
    {
        std::vector<TJoint*> out;
        for (TJoint& j : izd.Joints)
            if (j.ElemA == &e || j.ElemB == &e)
                out.push_back(&j);
        return out;
    }
};

// 1400 × 1400 with an impost at 700 and a sash in each half: the typical product of the
// benchmarks.
inline void twoSash(Window& w)
{
    w.frame(0, 0, 1400, 1400);
    w.add("IMP", {700, 0}, {700, 1400});
    w.sash(0, 0, 700, 1400, 2);
    w.sash(700, 0, 700, 1400, 3);
}

// A 1000 × 500 frame with a semicircular head (radius 500) and a sash of the same
// outline in it.
inline void archedSashInArchedFrame(Window& w)
{
    for (int consNo : {1, 2}) {
        const QString art = consNo == 1 ? "RAMA" : "STV";
        w.construction(consNo);
        w.add(art, {0, 0}, {0, 500}, consNo);
        w.add(art, {0, 500}, {1000, 500}, consNo, 500, true);
        w.add(art, {1000, 500}, {1000, 0}, consNo);
        w.add(art, {1000, 0}, {0, 0}, consNo);
    }
}

// A frame W × H divided into cols × rows openings by straight imposts, each opening with
// a sash when `sashes` is set (the large product of the benchmark).
inline void grid(Window& w, double width, double height, int cols, int rows, bool sashes)
{
    w.frame(0, 0, width, height);
    const double cw = width / cols, rh = height / rows;
    for (int r = 1; r < rows; ++r)
        w.add(w.impostArticle, {0, r * rh}, {width, r * rh});
    for (int c = 1; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            w.add(w.impostArticle, {c * cw, r * rh}, {c * cw, (r + 1) * rh});
    if (!sashes)
        return;
    int consNo = 2;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            w.sash(c * cw, r * rh, cw, rh, consNo++);
}

// Tilt-and-turn fitting 7: the handle on side 2, a turn axis on side 1 and a tilt axis
// on side 4; its side rules accept any straight or arched side.
inline void addTiltAndTurn(catalogue::MemoryCatalogue& cat)
{
    catalogue::FurnTypeRow type;
    type.FurnNo = 7;
    type.Name = "ПО";
    type.SideNum = 4;
    type.Ruchka = 3;
    cat.furnTypes.push_back(type);
    // Sides from the bottom bar: tilting about the bottom (1), turning about the left (2).
    for (int side = 1; side <= 4; ++side) {
        catalogue::FurndetRow row;
        row.FurnNo = 7;
        row.SideNo = side;
        row.Os = side == 1 || side == 2 ? 1 : 0;
        row.MaxLength = 5000;
        row.MaxAlp = 360;
        row.MaxRadius = 100000;
        row.MaxAl = side == 2 ? 180 : 15;
        cat.furnDets.push_back(row);
    }
}

} // namespace velaris::fixtures
