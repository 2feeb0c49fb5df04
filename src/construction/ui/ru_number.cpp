/*
 * Converts between numbers as typed in the dialogs and values. Both parsers first bring the text
 * to C locale notation, so the result does not depend on the system's regional settings.
 */
#include "construction/ui/ru_number.h"

#include <QLocale>
#include <cmath>

namespace velaris::ui {

namespace {

QString normalised(const QString& text)
{
    QString s = text.trimmed();
    // Group separators of pasted numbers ("1 200,5").
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

} // namespace

std::optional<double> ParseRuNumber(const QString& text)
{
    const QString s = normalised(text);
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    // Texts such as "inf" or "nan" convert successfully, so they need refusing separately.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> ParseRuInt(const QString& text)
{
    // The comma becomes a point here too, so "12,0" is refused as a whole number, as is empty
    // text.
    const QString s = normalised(text);
    bool ok = false;
    const int v = QLocale::c().toInt(s, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString ShortNumber(double value)
{
    QLocale ru(QLocale::Russian);
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits, so that 650.00000000000011 left by arithmetic reads 650.
    return ru.toString(value, 'g', 15);
}

} // namespace velaris::ui
