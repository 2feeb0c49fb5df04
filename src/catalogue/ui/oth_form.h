// Element types (TOthForm): the waste norms of the built-in types ("Норма отходов",
// only the norm is edited), or the custom print types ("Типы комплектующих": named,
// added and deleted), where the window can also hand back the chosen type.
#pragma once

#include "catalogue/ui/record_editor.h"

class QTableWidget;

namespace velaris::catalogue {

class TOthForm : public CatalogueWindow {
    Q_OBJECT
public:
    enum class Mode { WasteNorms, CustomTypes };
    TOthForm(db::Engine& engine, Messages& messages, Mode mode, int preselected = 0, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    void addType();
    void deleteCurrent();
    // The TypeNum of the current row; 0 when there is none.
    int chosenType() const;

private:
    void reload(int select = 0);
    void edited(int row, int column);

    Mode mode_;
    QTableWidget* grid_;
    bool filling_ = false;
};

} // namespace velaris::catalogue
