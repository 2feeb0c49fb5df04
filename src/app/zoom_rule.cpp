/*
 * Reads a zoom percentage from typed text: "150%" gives 150, "5" gives 10 and "-5" gives 100.
 */
#include "app/zoom_rule.h"

#include <algorithm>

namespace velaris::app {

int zoomFromText(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        return DefaultZoom;
    return std::clamp(n, MinZoom, MaxZoom);
}

} // namespace velaris::app
