// The warehouse window "Склад": the notes of one kind with their commands, the stock
// balances, and the free stock with the reserve. Note windows open as children of the
// main window, one per note (NoteWindows).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace velaris::db {
class TMainData;
}

namespace velaris::warehouse {

class TMoveForm;

// The open note windows of the program, one per note.
class NoteWindows : public QObject {
    Q_OBJECT
public:
    using AddChild = std::function<QMdiSubWindow*(QWidget*)>;
    NoteWindows(db::TMainData& data, AddChild addChild, QObject* parent = nullptr);
    // Opens the note's window, or brings the open one to the front.
    TMoveForm* open(int moveNo);
    bool isOpen(int moveNo) const;

signals:
    void noteClosed(int moveNo);

private:
    db::TMainData& data_;
    AddChild addChild_;
    std::map<int, QPointer<TMoveForm>> open_;
};

class TWhsForm : public QWidget {
    Q_OBJECT
public:
    TWhsForm(db::TMainData& data, NoteWindows& notes, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* notesGrid() const { return notesGrid_; }
    QTableWidget* stockGrid() const { return stockGrid_; }
    QTableWidget* freeGrid() const { return freeGrid_; }
    QTableWidget* offcutGrid() const { return offcutGrid_; }
    QRadioButton* receiptsButton() const { return receipts_; }
    QRadioButton* issuesButton() const { return issues_; }
    QCheckBox* unpostedOnly() const { return unposted_; }

    // The MoveNo of the current row of the notes grid; 0 when there is none.
    int currentNote() const;
    // "Новая": stores a new note of the chosen kind and opens it.
    void newNote();
    // "Редактировать": opens the current note (a new one first when the list is empty).
    void editNote();
    // Deletes the current note after the checks and the question "Удалить накладную?".
    void deleteNote();
    // Reads the shown tab anew.
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillNotes();
    void fillStock();
    void fillFree();
    void fillOffcuts();

    db::TMainData& data_;
    NoteWindows& notes_;
    QTabWidget* tabs_;
    QRadioButton* receipts_;
    QRadioButton* issues_;
    QCheckBox* unposted_;
    QTableWidget* notesGrid_;
    QPlainTextEdit* noteText_;
    QPushButton* newButton_;
    QPushButton* deleteButton_;
    QTableWidget* stockGrid_;
    QTableWidget* freeGrid_;
    QTableWidget* offcutGrid_;
};

} // namespace velaris::warehouse
