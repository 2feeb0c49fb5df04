// "Формирование задания для станка": the products ready for a machine task on the
// left, those picked for it on the right, the four move buttons, the task written
// to a file, and the cutting plan of the picked products.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "construction/persistence.h"
#include "production/machine_task.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::production {

class TZadatForm : public QWidget {
public:
    TZadatForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    // The task file name (a save dialog unless a test replaces it); empty cancels.
    std::function<QString()> askFileName;
    // Shows a window this one opens (the cutting plan); by default on its own.
    std::function<void(QWidget*)> openWindow;

    QTableWidget* availableList() const { return left_; }
    QTableWidget* pickedList() const { return right_; }
    QCheckBox* showAllBox() const { return showAll_; }
    QCheckBox* planOrderBox() const { return planOrder_; }

    void refresh();
    void moveRight(bool all);
    void moveLeft(bool all);
    void writeTask();
    void showPlan();

private:
    std::vector<TProductKey> chosen(QTableWidget* list, bool all) const;
    std::vector<TProductKey> shown(QTableWidget* list) const;

    db::Engine& engine_;
    Messages& messages_;
    TaskPicking picking_;
    QTableWidget* left_;
    QTableWidget* right_;
    QCheckBox* showAll_;
    QCheckBox* planOrder_;
};

} // namespace velaris::production
