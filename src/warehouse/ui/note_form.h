// The note window: the note's fields, its lines with their replacements, posting and
// unposting, and for issue notes the tab "Добавление комплектующих изделий" that takes
// released products into the note. Read-only when posted or when this installation
// does not keep the stock.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "warehouse/posting.h"
#include "warehouse/stock_notes.h"

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

class TMoveForm : public QWidget {
    Q_OBJECT
public:
    TMoveForm(db::TMainData& data, int moveNo, QWidget* parent = nullptr);

    int moveNo() const { return note_.MoveNo; }
    const Note& note() const { return note_; }
    bool editable() const;
    // Shows the shortage list; by default the modal dialog "Нехватает на складе".
    void setShortageDialog(std::function<void(const std::vector<Shortage>&)> show) { showShortages_ = std::move(show); }

    QTableWidget* linesGrid() const { return lines_; }
    QTableWidget* availableGrid() const { return available_; }
    QTableWidget* inNoteGrid() const { return inNote_; }
    QTabWidget* tabs() const { return tabs_; }
    QLabel* postedLabel() const { return postedLabel_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* unpostButton() const { return unpost_; }
    QPushButton* noReplacementButton() const { return noReplacement_; }

    // "Провести": the question, the shortage check, the posting; closes the window when posted.
    void postNote();
    // "Отменить проводку".
    void unpostNote();
    // "Без замены" on the current line.
    void clearReplacement();
    // The replacement of line `row` ("" = без замены).
    void replaceLine(int row, const QString& replacement);
    // A new hand-entered line at the end of the grid, stored once article and quantity are typed.
    void addLine();
    void deleteCurrentLine();
    // The four product buttons: the selected (or current) ones, or all.
    void addProducts(bool all);
    void removeProducts(bool all);
    // Stores the note's fields (pending edits are stored on deactivation as well).
    bool storeFields();
    void reload();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillLines();
    void fillProducts();
    void lineEdited(int row, int column);
    std::vector<NoteProduct> chosen(QTableWidget* grid, bool all) const;

    db::TMainData& data_;
    Note note_;
    std::vector<NoteLine> shownLines_; // the grid's rows; a row past the end is a new line
    std::function<void(const std::vector<Shortage>&)> showShortages_;
    bool filling_ = false;
    QSpinBox* number_;
    QDateEdit* date_;
    QSpinBox* stock_;
    QPlainTextEdit* text_;
    QLabel* postedLabel_;
    QPushButton* post_;
    QPushButton* unpost_;
    QPushButton* noReplacement_;
    QPushButton* addLine_;
    QPushButton* deleteLine_;
    QTabWidget* tabs_;
    QTableWidget* lines_;
    QWidget* productsTab_;
    QTableWidget* available_;
    QTableWidget* inNote_;
};

} // namespace velaris::warehouse
