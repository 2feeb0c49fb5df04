/*
 * Builds the grids and cells of the warehouse windows, converts quantities to and from Russian
 * text, and keeps child window places through TMainData. What ruNumber() writes, parseQuantity()
 * can read back, so an untouched quantity cell survives the round trip up to its decimals.
 */
#include "warehouse/ui/grid_cells.h"

#include <QHeaderView>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "db/main_data.h"

namespace velaris::warehouse {

QTableWidget* makeGrid(const QStringList& columns, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setHorizontalHeaderLabels(columns);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    return grid;
}

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    // New table items are editable by default, so the flag has to be taken away.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString ruNumber(double value, int decimals) { return QLocale(QLocale::Russian).toString(value, 'f', decimals); }

// "1 234,500" becomes "1234.500" and gives 1234.5, with a plain or a no-break space between the
// thousands. "1.234,5" turns into "1.234.5" and gives none, as does empty text.
std::optional<double> parseQuantity(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QChar(0x00A0));
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

void restoreChildPlace(db::TMainData& data, const QString& name, QMdiSubWindow* sub)
{
    const auto layout = data.restoreLayout(name, {});
    // Without a usable saved size the window keeps the place it already has.
    if (!layout || layout->width <= 0 || layout->height <= 0)
        return;
    sub->setGeometry(layout->left, layout->top, layout->width, layout->height);
    if (layout->maximized)
        sub->setWindowState(Qt::WindowMaximized);
}

void saveChildPlace(db::TMainData& data, const QString& name, const QWidget* window)
{
    // Inside an MDI area the parent is the frame that restoreChildPlace() moves, so its geometry
    // is the one to save.
    const QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
    db::WindowLayout layout;
    layout.left = frame->x();
    layout.top = frame->y();
    layout.width = frame->width();
    layout.height = frame->height();
    layout.maximized = frame->isMaximized();
    try {
        data.saveLayout(name, layout);
    } catch (const std::exception& e) {
        // A failed save is only logged, so that it cannot stop a window from closing.
        qWarning("%s: saving the window layout failed: %s", qUtf8Printable(name), e.what());
    }
}

} // namespace velaris::warehouse
