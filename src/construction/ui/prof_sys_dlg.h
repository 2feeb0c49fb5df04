// "Выбор": the profile system of a new product, or a standard scheme to start from
// at a given width and height.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velaris {
class Messages;
class Registry;
namespace db {
class Engine;
}
} // namespace velaris

namespace velaris::ui {

class TProfSysDlg : public QDialog {
    Q_OBJECT
public:
    TProfSysDlg(db::Engine& engine, Registry& registry, Messages& messages, QWidget* parent = nullptr);

    // After OK: the chosen system (0 for a group or nothing), or a scheme.
    int SysNo = 0;
    bool SchemeChosen = false;
    int SchemeDepNo = 0, SchemeOrdNo = 0;
    double SchemeW = 0, SchemeH = 0;

    QTabWidget* Pages;
    QTreeWidget* Tree;
    QListWidget* Schemes;
    QLineEdit* WEdit;
    QLineEdit* HEdit;
    QPushButton* OkButton;

    void accept() override;

private:
    void buildTree();
    void buildSchemes();
    void updateOk();
    // The chosen scheme's own width and height, proposed in the size fields.
    void proposeSchemeSize();

    db::Engine& engine_;
    Registry& registry_;
    Messages& messages_;
};

} // namespace velaris::ui
