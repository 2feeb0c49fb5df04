/*
 * Builds a task line from small field functions that each add their own letter, padding or cut.
 * zadatLine joins them in a fixed order and derives all running numbers from the one index it is
 * given.
 */
#include "production/zadat_format.h"

#include "platform/rounding.h"

namespace velaris::production {

std::optional<int> angleCode(double alp1, double alp2)
{
    // The position in the table is the code, so entries must not be reordered. The order within a
    // pair counts as well: 45 and 90 give 1, 90 and 45 give 2, while 45 and 135 give none.
    static const int codes[][2] = {{90, 90}, {45, 90}, {90, 45}, {45, 45}, {135, 90}, {90, 135}, {135, 135}};
    // Rounding makes the exact comparison possible: 44.6 counts as 45.
    const std::int64_t a1 = Round(alp1), a2 = Round(alp2);
    for (int g = 0; g < 7; ++g)
        if (codes[g][0] == a1 && codes[g][1] == a2)
            return g;
    return std::nullopt;
}

QString numberField(double value, int width, int decimals)
{
    // QString::number always writes the C locale's point.
    return QString::number(value, 'f', decimals).rightJustified(width, QLatin1Char(' '));
}

QString productField(const TProductKey& product)
{
    const QString text = QStringLiteral("P%1/%2/%3").arg(product.InvNo).arg(product.DepNo).arg(product.OrdNo);
    // The 1 stands for the comma. "P123/4/567" has 10 characters, reaches 11 with it and becomes
    // "P123/4/56,"; a text of 9 stays whole.
    return (text.size() + 1 >= 11 ? text.left(9) : text) + QLatin1Char(',');
}

QString articleField(const QString& artikl)
{
    QString code = artikl;
    // Trailing blanks go first, so an article padded with them ends directly at the comma.
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    return QLatin1Char('N') + code.left(8) + QLatin1Char(',');
}

QString zadatLine(const ZadatPiece& piece, int n)
{
    QString line = QStringLiteral("Orv,") + productField(piece.product);
    line += QLatin1Char('Q') + numberField(n, 3, 0) + QStringLiteral(",R01,");
    line += QLatin1Char('F') + numberField(n, 4, 0) + QLatin1Char(',');
    line += piece.impost ? QStringLiteral("D2,") : QStringLiteral("D1,");
    line += QLatin1Char('G') + QString::number(piece.angleCode) + QLatin1Char(',');
    // Metres become millimetres with one decimal: 1.25 gives "L1250.0" and 0.85 gives "L 850.0".
    line += QLatin1Char('L') + numberField(piece.len * 1000, 6, 1) + QStringLiteral(",V 1,");
    line += QLatin1Char('E') + numberField(n + 1, 4, 0) + QLatin1Char(',');
    line += QLatin1Char('I') + numberField(n + 1, 5, 0) + QLatin1Char(',');
    line += articleField(piece.artikl);
    return line + QStringLiteral("\r\n");
}

} // namespace velaris::production
