// "Типовые схемы" (TSchTypForm): the standard schemes with their number and note, the
// sketch of the selected one, and its commands: edit in the construction editor,
// delete (with the deletion logged for the exchange), "Расчет графиков" and printing
// its price table and graph.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "documents/ui/print_choice_dialog.h"
#include "schemes/standard_schemes.h"

class QPushButton;
class QTableWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::schemes::ui {

// The stored sketch of the selected scheme, drawn to fit.
class SchemeSketch : public QWidget {
public:
    explicit SchemeSketch(QWidget* parent = nullptr);
    void setPicture(const QByteArray& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray picture_;
};

class TSchTypForm : public QWidget {
    Q_OBJECT
public:
    TSchTypForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    // Opens the construction editor on a scheme (department, number); the main window's own way.
    std::function<void(int department, int ordNo)> openEditor;
    // Shows the table window of a scheme; by default a modal TGrTypForm.
    std::function<void(int department, int ordNo)> openPriceTable;

    // Opens the print dialog on the standard-scheme documents (price table and graph);
    // by default a modal TPrintChDlg.
    std::function<void(const documents::PrintContext&)> openPrint;

    void refresh();
    // The selected scheme, nullptr when none.
    const StandardScheme* current() const;
    void select(int row);
    void editScheme();
    // Asks "Удалить запись?" and deletes the selected scheme.
    bool deleteScheme();
    void priceTables();
    void print();

    QTableWidget* grid() const { return grid_; }
    SchemeSketch* sketch() const { return sketch_; }
    QPushButton* priceButton() const { return price_; }

private:
    void currentChanged();

    db::Engine& engine_;
    Messages& messages_;
    std::vector<StandardScheme> schemes_;
    QTableWidget* grid_;
    SchemeSketch* sketch_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* price_;
    QPushButton* print_;
};

} // namespace velaris::schemes::ui
