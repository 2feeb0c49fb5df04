// Grid cells of the catalogue windows: text, number and check cells, and cells whose
// value is chosen from a list (articles, fitting types, colours) through a combo box.
#pragma once

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>
#include <vector>

class QHBoxLayout;
class QTableWidget;
class QTableWidgetItem;

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue::ui {

// The stored value of a chosen cell is kept under this role; the text is what it shows.
inline constexpr int KeyRole = Qt::UserRole + 1;

struct Choice {
    QVariant key;
    QString text;  // shown in the cell
    QString label; // shown in the list
};
using ChoiceSource = std::function<std::vector<Choice>()>;

// A combo box over the choices, read afresh each time a cell is edited.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(ChoiceSource source, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    ChoiceSource source_;
};

// A row of push buttons, each running its command, then space.
QHBoxLayout* buttonRow(QWidget* owner, std::initializer_list<std::pair<QString, std::function<void()>>> buttons);

// A grid with these captions, whole rows selected, no row numbers.
QTableWidget* makeGrid(const QStringList& columns, QWidget* parent = nullptr);
QTableWidgetItem* textCell(const QString& text, bool editable = true);
// A number in the Russian format without trailing zeros ("1,5").
QString numberText(double value);
QTableWidgetItem* numberCell(double value, bool editable = true);
QTableWidgetItem* checkCell(bool checked);
QTableWidgetItem* choiceCell(const QVariant& key, const QString& text);

QString cellText(const QTableWidget* grid, int row, int column);
// A number typed with a decimal comma or point; `fallback` when it is none.
double cellNumber(const QTableWidget* grid, int row, int column, double fallback = 0);
bool cellChecked(const QTableWidget* grid, int row, int column);
QVariant cellKey(const QTableWidget* grid, int row, int column);
// Sets the key and text of a choice cell as the combo box does.
void chooseInCell(QTableWidget* grid, int row, int column, const Choice& choice);

// Articles of TypeProf whose element type passes `accept`, by article.
std::vector<Choice> articleChoices(db::Engine& engine, const std::function<bool(int)>& accept);
// The name of an article (empty when it is not in TypeProf).
QString articleName(db::Engine& engine, const QString& artikl);
// Colours (Colors.Color with its name); `withAny` puts "Любой" (-1) first.
std::vector<Choice> colourChoices(db::Engine& engine, bool withAny);
QString colourName(db::Engine& engine, int color);

} // namespace velaris::catalogue::ui
