/*
 * Makes and reads the cells of the catalogue grids and supplies the lists they choose from. A
 * choice cell holds two values, the shown text and a key under KeyRole; the delegate's combo box
 * and chooseInCell both write them through setChoice, so a grid sees the same signals either way.
 * The cell readers accept cells that were never filled. The query helpers at the end produce
 * choices and names from TypeProf and Colors.
 */
#include "catalogue/ui/choice_cells.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QHeaderView>
#include <QLocale>
#include <QSqlQuery>
#include <QTableWidget>

#include "db/engine.h"

namespace velaris::catalogue::ui {

namespace {

// The key goes in quietly and the text after it: the grid stores the row once, on
// the change of the text, with the key already in place.
void setChoice(QAbstractItemModel* model, const QModelIndex& index, const Choice& choice)
{
    {
        const QSignalBlocker quiet(model);
        model->setData(index, choice.key, KeyRole);
    }
    // The blocker has gone out of scope by now, so this write does signal; without the inner
    // braces the grid would hear of neither change.
    model->setData(index, choice.text, Qt::DisplayRole);
}

} // namespace

ChoiceDelegate::ChoiceDelegate(ChoiceSource source, QObject* parent)
    : QStyledItemDelegate(parent), source_(std::move(source))
{
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    // Key and cell text travel together as the item's data, because the list may show a longer
    // label: article "A1" can be listed as "A1  Name" while the cell gets just "A1".
    for (const Choice& c : source_())
        box->addItem(c.label.isEmpty() ? c.text : c.label, QVariantList{c.key, c.text});
    return box;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const QVariant key = index.data(KeyRole);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toList().value(0) == key) {
            box->setCurrentIndex(i);
            return;
        }
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // A combo box without entries has index -1; the cell then keeps its key and text.
    if (box->currentIndex() < 0)
        return;
    const QVariantList data = box->currentData().toList();
    setChoice(model, index, {data.value(0), data.value(1).toString(), {}});
}

QHBoxLayout* buttonRow(QWidget* owner, std::initializer_list<std::pair<QString, std::function<void()>>> buttons)
{
    auto* row = new QHBoxLayout;
    for (const auto& [text, run] : buttons) {
        auto* b = new QPushButton(text, owner);
        // The owner is the connection's context, so the command no longer runs once the owner is
        // destroyed.
        QObject::connect(b, &QPushButton::clicked, owner, run);
        row->addWidget(b);
    }
    row->addStretch();
    return row;
}

QTableWidget* makeGrid(const QStringList& columns, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setHorizontalHeaderLabels(columns);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    return grid;
}

QTableWidgetItem* textCell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Ten significant digits, so 1.5 gives "1,5" and a third gives "0,3333333333". Thousands are
// separated by a no-break space, which cellNumber has to strip when it reads the text back.
QString numberText(double value) { return QLocale(QLocale::Russian).toString(value, 'g', 10); }

QTableWidgetItem* numberCell(double value, bool editable) { return textCell(numberText(value), editable); }

QTableWidgetItem* checkCell(bool checked)
{
    auto* item = new QTableWidgetItem;
    // The box can be ticked, but no text editor opens in the cell.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidgetItem* choiceCell(const QVariant& key, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setData(KeyRole, key);
    return item;
}

QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

double cellNumber(const QTableWidget* grid, int row, int column, double fallback)
{
    QString text = cellText(grid, row, column);
    text.remove(QChar(0x00A0));
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : fallback;
}

bool cellChecked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    // A position without an item counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

QVariant cellKey(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->data(KeyRole) : QVariant();
}

void chooseInCell(QTableWidget* grid, int row, int column, const Choice& choice)
{
    setChoice(grid->model(), grid->model()->index(row, column), choice);
}

std::vector<Choice> articleChoices(db::Engine& engine, const std::function<bool(int)>& accept)
{
    std::vector<Choice> out;
    QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl, Name, ElementType FROM TypeProf ORDER BY Artikl"));
    while (q.next()) {
        if (!accept(q.value(2).toInt()))
            continue;
        const QString artikl = db::Engine::readString(q.value(0));
        // Key and cell text are both the article; the name appears in the list label alone.
        out.push_back({artikl, artikl, artikl + QStringLiteral("  ") + db::Engine::readString(q.value(1))});
    }
    return out;
}

QString articleName(db::Engine& engine, const QString& artikl)
{
    return db::Engine::readString(engine.scalar(QStringLiteral("SELECT Name FROM TypeProf WHERE Artikl=:Artikl"),
                                                {{QStringLiteral("Artikl"), artikl}}));
}

std::vector<Choice> colourChoices(db::Engine& engine, bool withAny)
{
    std::vector<Choice> out;
    // The query leaves out colour -1, so this entry cannot appear twice.
    if (withAny)
        out.push_back({-1, QStringLiteral("Любой"), {}});
    QSqlQuery q = engine.query(QStringLiteral("SELECT Color, Name FROM Colors WHERE Color<>-1 ORDER BY Name"));
    while (q.next())
        out.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1)), {}});
    return out;
}

QString colourName(db::Engine& engine, int color)
{
    if (color == -1)
        return QStringLiteral("Любой");
    const QVariant name =
        engine.scalar(QStringLiteral("SELECT Name FROM Colors WHERE Color=:Color"), {{QStringLiteral("Color"), color}});
    // A colour number without a row in Colors is shown as the number itself, so the cell is not
    // left blank.
    return name.isValid() ? db::Engine::readString(name) : QString::number(color);
}

} // namespace velaris::catalogue::ui
