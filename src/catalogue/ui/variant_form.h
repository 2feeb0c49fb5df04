// The window pattern of the connection and insert catalogues: main rows with their
// components on the first page, the dependent colour variants of the current main row
// on the second (their components generated from the main one), and a button that
// regenerates every variant. A catalogue gives its fields, columns and operations.
#pragma once

#include "catalogue/connection_service.h"
#include "catalogue/table_rows.h"
#include "catalogue/ui/record_editor.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

namespace velaris::catalogue {

struct VariantLayout {
    QString title, mainPage, dependentPage, componentsCaption;
    std::vector<int> tableNos;  // marked changed on closing after a change
    QString key;                // the number column: ConNo, VklNo
    QString usedText;           // shown when a used row would be deleted
    QStringList articleColumns; // the articles of a main row, whose change is confirmed
    std::vector<Field> mainFields, componentFields, dependentFields;
    std::vector<GridColumn> mainColumns, componentColumns, dependentColumns;
};

class VariantForm : public CatalogueWindow {
    Q_OBJECT
public:
    QTabWidget* pages() const { return pages_; }
    QTableWidget* mains() const { return mainGrid_; }
    QTableWidget* components() const { return componentGrid_; }
    QTableWidget* dependents() const { return dependentGrid_; }
    QTableWidget* dependentComponents() const { return dependentComponentGrid_; }
    RecordEditor* mainEditor() const { return mainEditor_; }
    RecordEditor* componentEditor() const { return componentEditor_; }
    RecordEditor* dependentEditor() const { return dependentEditor_; }
    QLabel* header() const { return header_; }
    QCheckBox* showHidden() const { return showHidden_; }

    void newMain();
    bool storeMain();
    void deleteMain();
    void newComponent();
    bool storeComponent();
    void deleteComponent();
    void newDependent();
    bool storeDependent();
    void deleteDependent();
    void regenerate();

protected:
    VariantForm(db::Engine& engine, Messages& messages, VariantLayout layout, QWidget* parent);
    // Fills the window; the derived constructor calls it once its own widgets exist.
    void start();
    // Room under the main editor for a catalogue's own controls.
    QVBoxLayout* mainExtras() const { return mainExtras_; }
    int currentNo() const;

    virtual std::vector<Row> readMains(bool withHidden) = 0;
    virtual std::vector<Row> readDependents(int mainNo) = 0;
    virtual std::vector<Row> readComponents(int no) = 0;
    virtual Row blankMain() = 0;
    virtual Row blankComponent() = 0;
    virtual int writeMain(const Row& row) = 0;
    virtual Stored writeDependent(int mainNo, const Row& row) = 0;
    virtual bool used(int no) = 0;
    virtual void removeRow(int no) = 0;
    virtual QStringList writeComponent(int no, const Row& row, const Row& old) = 0;
    virtual QStringList eraseComponent(const Row& row) = 0;
    virtual QStringList regenerateAll() = 0;
    // The second page's header and article choices for a main row.
    virtual QString headerText(const Row& main) = 0;
    virtual void restrictDependents(const Row& main) = 0;
    virtual void mainShown(const Row&) {}
    virtual void mainEdited(const QString&) {}
    virtual void dependentEdited(const QString&) {}

private:
    void reload(int select = 0);
    void showMain(int row);
    void showComponent(int row);
    void showDependent(int row);
    void reloadDependents(int select = 0);
    bool deleteRow(int no, const QString& question);

    VariantLayout layout_;
    QTabWidget* pages_;
    QCheckBox* showHidden_;
    QTableWidget* mainGrid_;
    RecordEditor* mainEditor_;
    QVBoxLayout* mainExtras_;
    QTableWidget* componentGrid_;
    RecordEditor* componentEditor_;
    QLabel* header_;
    QTableWidget* dependentGrid_;
    RecordEditor* dependentEditor_;
    QTableWidget* dependentComponentGrid_;
    std::vector<Row> mains_, components_, dependents_;
    Row currentComponent_; // the stored component in the editor; empty for a new one
};

// Articles as choices "code name", of the given element types (all when empty).
Choices articleChoices(db::Engine& engine, const std::vector<int>& types = {});
Choices colourChoices(db::Engine& engine);

} // namespace velaris::catalogue
