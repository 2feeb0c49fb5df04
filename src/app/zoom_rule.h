// The rule of the editor's zoom box: what a typed zoom text means.
#pragma once

#include <QString>

namespace velaris::app {

// Zoom limits in percent: a huge zoom would make the editor allocate a canvas that
// exhausts memory, a tiny one draws nothing.
constexpr int MinZoom = 10;
constexpr int MaxZoom = 1000;
constexpr int DefaultZoom = 100;

// Trims the text, drops one final "%", reads the rest as an integer; anything that
// is not a positive integer becomes 100; the result is held within MinZoom..MaxZoom.
int zoomFromText(const QString& text);

// The box's text for a zoom: "150%".
inline QString zoomText(int zoom) { return QString::number(zoom) + QLatin1Char('%'); }

} // namespace velaris::app
