// The widget side of the window layout memory: reading a window's geometry and grid
// column widths into a layout, and applying a restored one.
#pragma once

#include "db/window_layout.h"

class QWidget;

namespace velaris::app {

// The grids of a window (its QTableViews, depth first) as the layout memory sees them.
std::vector<db::GridShape> gridShapes(const QWidget* window);
db::WindowLayout captureLayout(const QWidget* window);
void applyLayout(QWidget* window, const db::WindowLayout& layout, const db::RestoreRules& rules);

} // namespace velaris::app
