// "Системы профилей" (TSyspManForm): the tree of profile systems on the left, where
// nodes are made, renamed, deleted, dragged to move and Ctrl-dragged to copy, and on
// the right the profile and fitting entries of the selected leaf.
#pragma once

#include <QTreeView>
#include <QWidget>
#include <functional>
#include <vector>

#include "catalogue/catalogue_rows.h"

class QAction;
class QLabel;
class QMimeData;
class QStandardItem;
class QStandardItemModel;
class QTableWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::catalogue::ui {

// The tree, with the drag of one node: the drag carries the node and whether Ctrl was
// held when it started; a drop hands both to `dropped`.
class SystemTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    static QMimeData* dragData(int no1, bool copy);
    std::function<bool(int no1, int targetNo, bool copy)> canDrop;
    std::function<void(int no1, int targetNo, bool copy)> dropped;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The node dragged and the target under `pos`; false when the drop is not allowed.
    bool dropTarget(const QMimeData* data, const QPoint& pos, int& no1, int& targetNo, bool& copy) const;
};

class TSyspManForm : public QWidget {
    Q_OBJECT
public:
    enum ProfileColumn { pArtikl, pName, pDflt };
    enum FittingColumn { fFurnNo, fColor, fArtRuch, fArtPetl };

    TSyspManForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    SystemTreeView* tree() const { return tree_; }
    QStandardItemModel* model() const { return model_; }
    QTableWidget* profiles() const { return profiles_; }
    QTableWidget* fittings() const { return fittings_; }
    QAction* action(const QString& text) const;
    bool changed() const { return changed_; }

    // The tree item of a node (the root for 0), nullptr when not shown.
    QStandardItem* itemOf(int no1) const;
    int selectedNumber() const;
    void select(int no1);
    // Reads the tree again, keeping what was open and the selection.
    void reload();

    // Commands of the tree.
    void newSystem();
    void renameSelected();
    void deleteSelected();
    void addProfileEntry();
    void addFittingEntry();
    void deleteProfileEntry();
    void deleteFittingEntry();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void nameEdited(int no1, int parentNo, const QString& name);
    void dropped(int no1, int targetNo, bool copy);
    void showSelected();
    void fillProfiles();
    void fillFittings();
    void storeProfile(int row);
    void storeFitting(int row);
    // Runs a change; shows its refusal. Returns whether it went through.
    bool attempt(const std::function<void()>& change);

    db::Engine& engine_;
    Messages& messages_;
    SystemTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QWidget* grids_ = nullptr;
    QLabel* hint_ = nullptr;
    QTableWidget* profiles_ = nullptr;
    QTableWidget* fittings_ = nullptr;
    std::vector<SysProfRow> profileRows_, fittingRows_; // of each grid row; No1 0 when not stored yet
    bool filling_ = false;
    bool changed_ = false;
};

} // namespace velaris::catalogue::ui
