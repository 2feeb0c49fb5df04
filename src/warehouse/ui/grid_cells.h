// Small pieces the warehouse windows share: read-only and editable grid cells,
// quantities in the Russian format, a typed quantity read back, and the remembered
// place of a child window.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMdiSubWindow;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

// A grid with these column captions, whole rows selected, no row numbers.
QTableWidget* makeGrid(const QStringList& columns, QWidget* parent);
QTableWidgetItem* cell(const QString& text, bool editable = false);
// "1 234,500": the Russian format with `decimals` decimals.
QString ruNumber(double value, int decimals);
// A quantity typed with a decimal comma or point; none when it is not a number.
std::optional<double> parseQuantity(const QString& text);

// The child window's remembered size and place, applied when it opens and saved when it closes.
void restoreChildPlace(db::TMainData& data, const QString& name, QMdiSubWindow* sub);
void saveChildPlace(db::TMainData& data, const QString& name, const QWidget* window);

} // namespace velaris::warehouse
