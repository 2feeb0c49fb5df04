// The insert and reinforcement catalogue (TVklForm, "Арматура, вставки"): main inserts
// of a profile with their components and stepping, their dependent inserts of other
// colours, and the regenerate button.
#pragma once

#include "catalogue/ui/variant_form.h"

namespace velaris::catalogue {

class TVklForm : public VariantForm {
    Q_OBJECT
public:
    TVklForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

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

private:
    void enableStepping();
};

} // namespace velaris::catalogue
