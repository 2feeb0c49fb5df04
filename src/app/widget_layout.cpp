/*
 * Copies a window's geometry and grid column widths into a db::WindowLayout and back. Reading and
 * applying find the grids through the same depth-first walk, and applyLayout() pairs them with the
 * saved ones by position, not by name.
 */
#include "app/widget_layout.h"

#include <QHeaderView>
#include <QTableView>
#include <QWidget>

namespace velaris::app {

namespace {

// Depth first in creation order, as the layout memory expects.
void collectGrids(const QObject* parent, std::vector<const QTableView*>& out)
{
    for (const QObject* child : parent->children()) {
        if (auto* view = qobject_cast<const QTableView*>(child))
            out.push_back(view);
        collectGrids(child, out);
    }
}

std::vector<const QTableView*> grids(const QWidget* window)
{
    std::vector<const QTableView*> out;
    collectGrids(window, out);
    return out;
}

} // namespace

std::vector<db::GridShape> gridShapes(const QWidget* window)
{
    std::vector<db::GridShape> shapes;
    for (const QTableView* view : grids(window))
        shapes.push_back({view->objectName(), view->horizontalHeader()->count()});
    return shapes;
}

db::WindowLayout captureLayout(const QWidget* window)
{
    db::WindowLayout layout;
    // A maximized or minimized window records its normal geometry, so the enlarged size is not
    // saved as the ordinary one.
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    layout.width = normal.width();
    layout.height = normal.height();
    layout.left = normal.left();
    layout.top = normal.top();
    layout.maximized = window->isMaximized();
    for (const QTableView* view : grids(window)) {
        db::GridLayout grid;
        grid.name = view->objectName();
        for (int i = 0; i < view->horizontalHeader()->count(); ++i)
            grid.columnWidths.push_back(view->columnWidth(i));
        layout.grids.push_back(std::move(grid));
    }
    return layout;
}

void applyLayout(QWidget* window, const db::WindowLayout& layout, const db::RestoreRules& rules)
{
    if (rules.position && layout.width > 0 && layout.height > 0)
        window->setGeometry(layout.left, layout.top, layout.width, layout.height);
    const auto views = grids(window);
    // Stops at the shorter list: with three grids and two saved ones, the third keeps its widths.
    for (std::size_t g = 0; g < views.size() && g < layout.grids.size(); ++g) {
        auto* view = const_cast<QTableView*>(views[g]);
        const auto& widths = layout.grids[g].columnWidths;
        for (std::size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > 0)
                view->setColumnWidth(int(c), widths[c]);
    }
    // Comes after setGeometry(), so the window has its saved size to return to when it is no
    // longer maximized.
    if (rules.maximized && layout.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace velaris::app
