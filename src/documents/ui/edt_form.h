// The template editor TEdtForm ("Текстовый редактор"): rich text over QTextEdit with
// the macro picker, formatting, a ruler for the paragraph indents, files, tables and
// a preview through the report engine. It saves by the catalogue's rules: in place,
// or as the department's own copy named in TDocNameForm ("Не типовой документ").
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

#include "documents/template_catalogue.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QTextEdit;
class QToolBar;

namespace velaris {
class Messages;
}

namespace velaris::documents {

// The name dialog of a department's own copy.
class TDocNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TDocNameForm(const QString& name, QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* nameEdit() const { return name_; }

private:
    QLineEdit* name_ = nullptr;
};

// The ruler over the editor: markers of the current paragraph's first-line, left and
// right indents (in document pixels); dragging a marker sets the indent.
class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QTextEdit* editor, QWidget* parent = nullptr);
    enum Marker { None, FirstLine, Left, Right };
    // The marker's x in the ruler's coordinates.
    int markerX(Marker marker) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int origin() const;
    int textWidth() const;
    void moveMarker(int x);
    QTextEdit* editor_;
    Marker dragging_ = None;
};

class TEdtForm : public QWidget {
    Q_OBJECT
public:
    TEdtForm(db::Engine& engine, Messages& messages, TemplateTarget target, QWidget* parent = nullptr);

    QTextEdit* editor() const { return editor_; }
    TRuler* ruler() const { return ruler_; }
    QMenu* macroPicker() const { return macros_; }
    QFontComboBox* fontBox() const { return font_; }
    QComboBox* sizeBox() const { return size_; }
    QAction* action(const QString& text) const; // by its text, e.g. "Полужирный"
    const TemplateTarget& target() const { return target_; }
    void setReadOnly(bool readOnly);

    // Inserts the macro of a picker item at the caret, replacing the selection.
    void insertMacro(const QString& item);
    void insertTable(int rows, int columns);
    bool openFile(const QString& file);
    // Writes HTML (.htm, .html) or OpenDocument text (.odt); asks before overwriting.
    bool saveAs(const QString& file);
    void preview();
    // Stores the text by the save rules; false when nothing was stored.
    bool save();

    // The name of a new own copy (nullopt: cancelled); by default TDocNameForm.
    std::function<std::optional<QString>()> askName;
    // File names for open and save as (empty: cancelled); by default file dialogs.
    std::function<QString(bool forSaving)> chooseFile;

signals:
    void saved();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QToolBar* bar, const QString& text, std::function<void()> run, bool checkable = false);
    void showFormat();

    db::Engine& engine_;
    Messages& messages_;
    TemplateTarget target_;
    QTextEdit* editor_ = nullptr;
    TRuler* ruler_ = nullptr;
    QMenu* macros_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QComboBox* size_ = nullptr;
    std::vector<QAction*> actions_;
};

} // namespace velaris::documents
