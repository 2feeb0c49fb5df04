// "Соединение" (the connection of one joint) and "Арматура, вставки" (the insert
// type of one element).
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "construction/edit_dialogs.h"

class QComboBox;
class QTableWidget;

namespace velaris::ui {

class TConDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConDlg(const TConnectionRequest& request, QWidget* parent = nullptr);

    QComboBox* ConBox;
    // The chosen row of the list, -1 when none.
    int chosen() const;
};

// One row of the insert list: VklNo and Name.
using TInsertRow = std::pair<int, QString>;

class TVklPropForm : public QDialog {
    Q_OBJECT
public:
    TVklPropForm(std::vector<TInsertRow> rows, int current, QWidget* parent = nullptr);

    QTableWidget* Grid;
    // VklNo of the chosen row, none when no row is chosen.
    std::optional<int> chosen() const;

private:
    std::vector<TInsertRow> rows_;
};

} // namespace velaris::ui
