// One row type per reference table, with the columns the program reads. The editor,
// its dialogs and the calculation all use these; each is filled by its table's reader
// (catalogue/readers.h) or, in fixtures, by hand.
#pragma once

#include <QString>

#include "catalogue/element_kinds.h"

namespace velaris::catalogue {

// TypeProf: an article, its kind, profile sizes and prices.
struct TypeProfRow {
    QString Artikl;
    QString Name;
    int ElementType = etNone;
    int Optim = 0; // cut from bars
    int Unit = 0;  // 1: counted in pieces
    double Width = 0;
    double Price = 0;
    double DealPrice = 0;
    double SizeB = 0;
    double SizeF = 0;
    int Color = UnknownArticleColor;
    int Thickness = 0;
    double Density = 0;
    int Hiden = 0;

    // Fills and nets are priced by area.
    bool isAreaArticle() const { return ElementType == etFill || ElementType == etMosquitoNet; }
};

// SysProf: a profile system (Prof 0), one of its articles (Prof 1) or fitting types.
struct SysProfRow {
    int No1 = 0;
    int SysNo = 0;
    QString Artikl;
    int Prof = 0;
    int Dflt = 0;
    int FurnNo = 0;
    int Color = UnknownArticleColor;
    QString ArtRuch;
    QString ArtPetl;
};

// Connect: a connection of two articles meeting at an angle.
struct ConnectRow {
    int ConNo = 0;
    QString Name;
    double Size1 = 0;
    bool Biss = true;
    QString Artikl1, Artikl2;
    int MinAlpha = 0, MaxAlpha = 360;
    int OutSide = 0;
    int Hiden = 0;
};

// Conspec: a component of a connection.
struct ConspecRow {
    int ConNo = 0;
    QString Artikl;
    int MinSize = 0, MaxSize = 0;
    int MinRadius = 0, MaxRadius = 0;
    double Ratio = 0;
    int MinAlpha = 0, MaxAlpha = 0;
    double Size1 = 0;
    double Qty = 0;
    int Svarka = 0;
};

// Vkladka: an insert type (reinforcement, glass, bead …) of a profile article.
struct VkladkaRow {
    int VklNo = 0;
    QString Artikl;
    int Prior = 0;
    int MinRad = 0, MaxRad = 0;
    int MaxLen = 0;
    double MaxS = 0, MaxP = 0;
    int Krep = 0, KrepSht = 0;
    int MinAlp = 0, MaxAlp = 0;
    int Hiden = 0;
    QString Name;
};

// VklSpec: a component of an insert type.
struct VklSpecRow {
    int VklNo = 0;
    QString Artikl;
    int MinLen = 0, MaxLen = 0;
    double Size1 = 0, Ratio = 0;
    double Stp = 0;
    int Alp = 0;
    double SideStp = 0, WidStp = 0;
    double Stp1 = 0;
    int Alp1 = 0;
    double SideStp1 = 0, WidStp1 = 0;
    int MinAlp = 0, MaxAlp = 360;
    double Qty = 0;
    int Cntr = 0, Cntr1 = 0, Off1 = 0, OnlyEnd = 0, MinStp = 0;
};

// FurnType: a fitting type (set) for sashes of SideNum sides up to MaxP kg.
struct FurnTypeRow {
    int FurnNo = 0;
    QString Name;
    int SideNum = 0;
    double MaxP = 0;
    int Ruchka = 0; // handle side
    int Hiden = 0;
    double RatA = 0, RatB = 0;
};

// Furndet: the rule of one side of a fitting type; angles in degrees.
struct FurndetRow {
    int FurnNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
    int Clockw = 0;
    int Stoyka = 0;
    int Stoykrep = 0;
    int Os = 0;
    int MinAl = 0, MaxAl = 0;
};

// FurnSpc: an article of a fitting type (ChldNo 0) or a component of one (ChldNo > 0).
struct FurnSpcRow {
    int SpecNo = 0;
    int ChldNo = 0;
    int FurnNo = 0;
    QString Artikl;
    double Qty = 0;
    int FixRuch = 1;
    int MinRuch = 0, MaxRuch = 0; // handle height range
    int Color = -1;               // -1: any colour
    double RatA = 0, RatB = 0;
};

// FurnStmt: a side condition of a fitting article.
struct FurnStmtRow {
    int SpecNo = 0;
    int SideNo = 0;
    int MinLength = 0, MaxLength = 0;
    int MinAlp = 0, MaxAlp = 0;
    int MinRadius = 0, MaxRadius = 0;
};

} // namespace velaris::catalogue
