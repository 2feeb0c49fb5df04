// The pieces the catalogue windows are built of: a form of typed fields editing one
// row (a map of column to value), a read-only grid of rows, and the base window that
// runs commands at the command boundary and marks its tables changed when it closes.
#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QTableWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

using Choices = std::vector<std::pair<QString, QVariant>>; // caption, stored value

struct Field {
    enum Kind { Text, Number, Integer, Check, Choice, EditableText };
    Field(QString column, QString caption, Kind kind = Text, Choices choices = {})
        : column(std::move(column)), caption(std::move(caption)), kind(kind), choices(std::move(choices))
    {
    }
    QString column;
    QString caption;
    Kind kind = Text;
    Choices choices; // Choice: the values offered; EditableText: suggestions
};

class RecordEditor : public QWidget {
    Q_OBJECT
public:
    RecordEditor(std::vector<Field> fields, QWidget* parent = nullptr);
    // Shows `row`; columns without a field are kept and given back by record().
    void setRecord(const QVariantMap& row);
    QVariantMap record() const;
    QWidget* editor(const QString& column) const;
    void setValue(const QString& column, const QVariant& value);
    QVariant value(const QString& column) const;
    void setChoices(const QString& column, const Choices& choices);

signals:
    void edited(const QString& column);

private:
    std::vector<Field> fields_;
    std::map<QString, QWidget*> editors_;
    QVariantMap row_;
    bool filling_ = false;
};

// A grid column: caption and the text of a row.
struct GridColumn {
    QString caption;
    std::function<QString(const QVariantMap&)> text;
};
GridColumn column(const QString& caption, const QString& field); // the value as text
GridColumn numberColumn(const QString& caption, const QString& field, int decimals);

QTableWidget* makeRowGrid(const std::vector<GridColumn>& columns, QWidget* parent);
// Fills the grid; keeps the current row where it can.
void fillRowGrid(QTableWidget* grid, const std::vector<GridColumn>& columns, const std::vector<QVariantMap>& rows);

// A push button added to a row of buttons.
QPushButton* addButton(QHBoxLayout* row, const QString& caption);

// "1 234,50": Russian number text.
QString ruNumber(double value, int decimals);
// A number typed with a comma or point; invalid when it is not a number.
QVariant parseNumber(const QString& text);

// A catalogue window: runs its commands through the command boundary and, when it
// closes after a change, marks its tables changed for the exchange.
class CatalogueWindow : public QDialog {
    Q_OBJECT
public:
    bool changed() const { return changed_; }
    void done(int result) override;

protected:
    CatalogueWindow(db::Engine& engine, Messages& messages, std::vector<int> tableNos, QWidget* parent);
    // Runs a command that writes; shows its refusal. Returns whether it succeeded.
    bool write(const std::function<void()>& command);
    // Runs a command that only reads.
    bool read(const std::function<void()>& command);
    // Shows each message of a generation once.
    void inform(const QStringList& messages);
    // Whether the window may close now (the colour groups refuse while an article is
    // in two groups).
    virtual bool mayClose() { return true; }
    void closeEvent(QCloseEvent* event) override;

    db::Engine& engine_;
    Messages& messages_;

private:
    std::vector<int> tableNos_;
    bool changed_ = false;
    bool marked_ = false;
};

} // namespace velaris::catalogue
