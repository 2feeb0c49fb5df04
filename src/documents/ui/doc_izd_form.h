// The department documents window TDocIzdForm ("Документы"): the department's
// document instances of one type, each with its template and its parameters.
#pragma once

#include <QWidget>
#include <functional>

#include "documents/document_instances.h"

class QComboBox;
class QTableWidget;
class QPushButton;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::documents {

class TEdtForm;

class TDocIzdForm : public QWidget {
    Q_OBJECT
public:
    TDocIzdForm(db::Engine& engine, Messages& messages, int department, int centralDepartment,
                QWidget* parent = nullptr);

    // Picks one of the offered templates by its list position (-1: cancelled); by
    // default a list dialog.
    std::function<int(const QStringList& names)> chooseTemplate;

    QComboBox* typeBox() const { return type_; }
    QTableWidget* documentsGrid() const { return documents_; }
    QTableWidget* parametersGrid() const { return parameters_; }
    int currentType() const;
    void addDocument();
    // Opens the template editor on the current document (a window of its own).
    TEdtForm* editDocument();
    void refresh();

private:
    void showParameters();
    std::vector<InstanceRow> rows_;

    db::Engine& engine_;
    Messages& messages_;
    int department_, central_;
    QComboBox* type_ = nullptr;
    QTableWidget* documents_ = nullptr;
    QTableWidget* parameters_ = nullptr;
    bool filling_ = false;
};

} // namespace velaris::documents
