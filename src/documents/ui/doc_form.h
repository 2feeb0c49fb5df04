// The catalogue of standard templates TDocForm ("Типовые документы"): number,
// department, type, name and "Документ удален" of each; "&Редактировать" opens the
// editor on the current template. Templates are hidden, never deleted.
#pragma once

#include <QWidget>
#include <functional>

#include "documents/template_catalogue.h"

class QTableWidget;

namespace velaris {
class Messages;
}

namespace velaris::documents {

class TEdtForm;

class TDocForm : public QWidget {
    Q_OBJECT
public:
    enum Column { cNo, cDep, cType, cName, cHidden };
    TDocForm(db::Engine& engine, Messages& messages, int department, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    const std::vector<TemplateRecord>& rows() const { return rows_; }
    // Appends a new template (type 0, not stored until it has a name).
    void addTemplate();
    // Stores the current row and opens the editor on it; nullptr when refused.
    TEdtForm* editCurrent();
    void refresh();

    // Shows an editor (by default as a window of its own).
    std::function<void(TEdtForm*)> showEditor;

private:
    void fillRow(int row);
    void storeRow(int row);

    db::Engine& engine_;
    Messages& messages_;
    int department_;
    QTableWidget* grid_ = nullptr;
    std::vector<TemplateRecord> rows_;
    bool filling_ = false;
};

} // namespace velaris::documents
