// The ZADAT task line of the cutting machine: one line per piece, fixed fields each
// ending with a comma, CR LF at the end. Pure formatting, no database.
#pragma once

#include <QString>
#include <optional>

#include "construction/persistence.h"

namespace velaris::production {

// Cut-angle code of a piece from its two angles (degrees, rounded half to even);
// none for an angle pair the saw has no code for.
std::optional<int> angleCode(double alp1, double alp2);

// A number fixed-point with `decimals`, a point as separator, padded on the left with
// spaces to `width` (a longer text stays whole).
QString numberField(double value, int width, int decimals);

// "P" + InvNo/DepNo/OrdNo + ","; an 11 characters or longer text is cut to 9 + ",".
QString productField(const TProductKey& product);
// "N" + the article code without trailing blanks, cut to 8 characters, + ",".
QString articleField(const QString& artikl);

// One piece as the saw reads it.
struct ZadatPiece {
    TProductKey product;
    QString artikl;
    double len = 0; // OrdSpec.Len, metres
    int angleCode = 0;
    bool impost = false; // the article's ElementType is 3
};

// The line of piece number n, with its CR LF.
QString zadatLine(const ZadatPiece& piece, int n);

} // namespace velaris::production
