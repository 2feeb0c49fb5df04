// Price groups (TPriceLstForm, "Прайс-группы"): the groups with their supplier and two
// ratios (storing a group reprices its articles), and the articles with the group each
// belongs to, where only the group is changed.
#pragma once

#include "catalogue/price_service.h"
#include "catalogue/ui/record_editor.h"

class QComboBox;
class QTableWidget;

namespace velaris::catalogue {

class TPriceLstForm : public CatalogueWindow {
    Q_OBJECT
public:
    // Suppliers are offered from the clients of `department`.
    TPriceLstForm(db::Engine& engine, Messages& messages, int department, QWidget* parent = nullptr);
    QTableWidget* groups() const { return groupGrid_; }
    QTableWidget* articles() const { return articleGrid_; }
    RecordEditor* groupEditor() const { return editor_; }
    QComboBox* articleGroup() const { return articleGroup_; }
    void newGroup();
    bool storeGroup();
    void deleteGroup();
    // Puts the current article into the group chosen below the grid.
    void assignGroup();

private:
    void reload(int select = 0);
    void reloadArticles();

    QTableWidget* groupGrid_;
    RecordEditor* editor_;
    QTableWidget* articleGrid_;
    QComboBox* articleGroup_;
    std::vector<QVariantMap> groupRows_, articleRows_;
};

} // namespace velaris::catalogue
