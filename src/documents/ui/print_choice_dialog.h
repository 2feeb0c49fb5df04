// The print dialog TPrintChDlg ("Печать"): one tab per document type with the
// objects of that type on the left and the documents attached to the chosen object
// on the right; "П&росмотр" opens the preview, "&Печать" prints at once.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "documents/document_data.h"
#include "documents/document_instances.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::documents {

// Where the dialog starts: the current department, and the invoice, products,
// order or note the user is working on (any may be 0/empty).
struct PrintContext {
    int department = 1;
    int InvNum = 0;
    std::vector<ProductKey> products;
    int WhOrdNo = 0;
    int MoveNo = 0;
    int firstType = dtInvoice;
};

class TPrintChDlg : public QDialog {
    Q_OBJECT
public:
    TPrintChDlg(db::Engine& engine, Messages& messages, PrintContext context, QWidget* parent = nullptr);

    // Answers whether an open editor of one of the products has unsaved changes.
    std::function<bool(const std::vector<ProductKey>&)> hasUnsavedProduct;
    // Shows the preview of a prepared report; by default a modal TXPreview.
    std::function<void(TXReport&)> showPreview;

    QTabWidget* tabs() const { return tabs_; }
    QListWidget* objects(int type) const;
    QListWidget* documents(int type) const;
    QCheckBox* onlyNotIssued() const { return onlyNotIssued_; }
    int currentType() const;
    // The object of the current tab as chosen in its list; false when none is chosen.
    bool chosenObject(DocumentObject& object) const;
    // Prepares the chosen document of the current tab; false (message shown) when it cannot be printed.
    bool prepareChosen(class TUniRepForm& form);

    void preview();
    void printDirectly();

private:
    void fillObjects(int type);
    void fillDocuments(int type);

    db::Engine& engine_;
    Messages& messages_;
    PrintContext context_;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* onlyNotIssued_ = nullptr;
    std::vector<QListWidget*> objects_, documents_;
};

} // namespace velaris::documents
