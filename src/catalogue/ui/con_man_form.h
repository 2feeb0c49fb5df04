// The connection catalogue (TConManForm, "Соединения"): main connections with their
// joint kind (offered by the class of the article pair) and components, their
// dependent connections of other colours, and the regenerate button.
#pragma once

#include "catalogue/ui/variant_form.h"

class QComboBox;
class QLabel;

namespace velaris::catalogue {

class TConManForm : public VariantForm {
    Q_OBJECT
public:
    TConManForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);
    QComboBox* jointKind() const { return jointKind_; }

protected:
    std::vector<Row> readMains(bool withHidden) override;
    std::vector<Row> readDependents(int mainNo) override;
    std::vector<Row> readComponents(int no) override;
    Row blankMain() override;
    Row blankComponent() override;
    int writeMain(const Row& row) override;
    Stored writeDependent(int mainNo, const Row& row) override;
    bool used(int no) override;
    void removeRow(int no) override;
    QStringList writeComponent(int no, const Row& row, const Row& old) override;
    QStringList eraseComponent(const Row& row) override;
    QStringList regenerateAll() override;
    QString headerText(const Row& main) override;
    void restrictDependents(const Row& main) override;
    void mainShown(const Row& main) override;
    void mainEdited(const QString& column) override;
    void dependentEdited(const QString& column) override;

private:
    void updateJointKinds();

    QComboBox* jointKind_;
    QLabel* classLabel_;
};

} // namespace velaris::catalogue
