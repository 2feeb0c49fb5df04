// The remembered size, position and grid column widths of a window, stored as the
// registry value "SizeForm" + the window's name. Only the data lives here; the
// widget side (reading and applying geometry) belongs to the windows.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velaris {
class Registry;
}

namespace velaris::db {

struct GridLayout {
    QString name;
    std::vector<int> columnWidths;
};

// The stored value: 32-bit little-endian words — width, height, left, top of the
// normal position, 1 if maximized else 0; then per grid (depth-first order of the
// window's controls) a word count n = name bytes div 4 + 1, the name zero-terminated
// and zero-padded to n words, and one word per column with its width.
struct WindowLayout {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    bool maximized = false;
    std::vector<GridLayout> grids;
};

// The grids a window has now: their names and column counts.
struct GridShape {
    QString name;
    int columns = 0;
};

QByteArray encodeLayout(const WindowLayout& layout);

// The stored layout, only if its size equals the size that `current` grids give
// (a window whose grid set changed ignores it entirely). Column widths are kept only
// for grids whose stored name matches the current grid at the same place; the others
// come back with no widths.
std::optional<WindowLayout> decodeLayout(const QByteArray& bytes, const std::vector<GridShape>& current);

// What of a restored layout a window applies.
struct RestoreRules {
    bool position = true;  // size and place
    bool maximized = true; // the maximized flag
};
// A child window does not move while one of the first two child windows is
// maximized, and does not take the maximized flag when it is one of several.
RestoreRules restoreRules(bool isChild, bool firstTwoChildrenMaximized, int childCount);

// Registry form: "SizeForm" + window name in the machine hive.
void saveLayout(Registry& registry, const QString& windowName, const WindowLayout& layout);
std::optional<WindowLayout> restoreLayout(const Registry& registry, const QString& windowName,
                                          const std::vector<GridShape>& current);

} // namespace velaris::db
