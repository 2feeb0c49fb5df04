// The program's names: product title, version and help location.
#pragma once

#include <QString>

namespace velaris::app {

inline QString versionText() { return QStringLiteral("2.1"); }
inline QString productTitle() { return QStringLiteral("Веларис"); }
// "Веларис 2.1": the main window's caption and the default caption of message boxes.
inline QString applicationTitle() { return productTitle() + QLatin1Char(' ') + versionText(); }

} // namespace velaris::app
