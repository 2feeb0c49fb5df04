// "Типовые схемы" (TSchTypForm): the standard schemes with their number and note, the
// sketch of the selected one, and its commands: edit in the construction editor,
// delete (with the deletion logged for the exchange) and "Расчет графиков".
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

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

    void refresh();
    // The selected scheme, nullptr when none.
    const StandardScheme* current() const;
    void select(int row);
    void editScheme();
    // Asks "Удалить запись?" and deletes the selected scheme.
    bool deleteScheme();
    void priceTables();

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
};

} // namespace velaris::schemes::ui
