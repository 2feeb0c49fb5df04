/*
 * Builds a two-page catalogue window and runs its load, edit, store and delete cycle over rows
 * supplied by a derived class. reload() reads the main rows and shows one, which also reads its
 * components; the dependents are read when the second page opens or after one of them is stored or
 * deleted. The row vectors run parallel to their grids, so a grid row number indexes its vector.
 * Database work goes through read() and write(), and the grids are read again after a change so
 * that they show what is stored.
 */
#include "catalogue/ui/variant_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/colour_service.h"
#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::catalogue {

namespace {

// A grid beside its editor and buttons.
QHBoxLayout* besideEditor(QTableWidget* grid, RecordEditor* editor, QLayout* buttons, QLayout* extras = nullptr)
{
    // Extras sit between the editor and the buttons, and the stretch keeps all three at the top.
    // The grid takes three parts of the width and this side column two.
    auto* side = new QVBoxLayout;
    side->addWidget(editor);
    if (extras)
        side->addLayout(extras);
    side->addLayout(buttons);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(grid, 3);
    row->addLayout(side, 2);
    return row;
}

// Finds the grid row to select after a reload. Where no row has the number, the first row is
// taken, and an empty list gives -1. With rows numbered 5, 8 and 12, asking for 8 gives 1, while 0
// or a deleted number gives 0.
int rowOfNumber(const std::vector<Row>& rows, const QString& key, int no)
{
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[size_t(r)].value(key).toInt() == no)
            return r;
    return rows.empty() ? -1 : 0;
}

// Moves the current cell without emitting currentCellChanged. The caller then shows the row
// itself, which also covers the case where the cell was current already and Qt would emit nothing.
void selectRow(QTableWidget* grid, int row)
{
    const QSignalBlocker block(grid);
    grid->setCurrentCell(row, 0);
}

} // namespace

Choices articleChoices(db::Engine& engine, const std::vector<int>& types)
{
    Choices choices;
    QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl, Name, ElementType FROM TypeProf ORDER BY Artikl"));
    while (q.next()) {
        // An empty type list switches the filter off, so that every article is offered.
        if (!types.empty() && std::find(types.begin(), types.end(), q.value(2).toInt()) == types.end())
            continue;
        // The label joins code and name, but only the code is the value: code "A1" named "Frame"
        // is listed as "A1 Frame" and gives "A1".
        const QString artikl = db::Engine::readString(q.value(0));
        choices.push_back({artikl + u' ' + db::Engine::readString(q.value(1)), artikl});
    }
    return choices;
}

// The colour name is what the user picks from; its ColorNo is the value behind it.
Choices colourChoices(db::Engine& engine)
{
    Choices choices;
    for (const Colour& c : colours(engine))
        choices.push_back({c.Name, c.ColorNo});
    return choices;
}

// The base class reads layout.tableNos before layout is moved into layout_, as bases are
// initialised before members. Only widgets and connections are made here: the derived part does
// not exist yet, so the pure virtual readers cannot be called. start() does the first load.
VariantForm::VariantForm(db::Engine& engine, Messages& messages, VariantLayout layout, QWidget* parent)
    : CatalogueWindow(engine, messages, layout.tableNos, parent), layout_(std::move(layout))
{
    setWindowTitle(layout_.title);
    pages_ = new QTabWidget(this);

    // Pages, editors and labels are created without a parent and get one when placed in a tab or
    // layout, so a widget added here must be placed to be freed with the window.
    auto* first = new QWidget;
    showHidden_ = new QCheckBox(QStringLiteral("Показывать удаленные"));
    auto* top = new QHBoxLayout;
    top->addWidget(showHidden_);
    top->addStretch();
    QPushButton* regenerateButton = addButton(top, QStringLiteral("Заполнить зависимые"));
    mainGrid_ = makeRowGrid(layout_.mainColumns, first);
    mainEditor_ = new RecordEditor(layout_.mainFields);
    mainExtras_ = new QVBoxLayout;
    auto* mainButtons = new QHBoxLayout;
    QPushButton* addMain = addButton(mainButtons, QStringLiteral("Новое"));
    QPushButton* storeMainButton = addButton(mainButtons, QStringLiteral("Сохранить"));
    QPushButton* removeMain = addButton(mainButtons, QStringLiteral("Удалить"));
    auto* componentBox = new QGroupBox(layout_.componentsCaption);
    componentGrid_ = makeRowGrid(layout_.componentColumns, componentBox);
    componentEditor_ = new RecordEditor(layout_.componentFields);
    auto* componentButtons = new QHBoxLayout;
    QPushButton* addComponent = addButton(componentButtons, QStringLiteral("Добавить"));
    QPushButton* storeComponentButton = addButton(componentButtons, QStringLiteral("Сохранить строку"));
    QPushButton* removeComponent = addButton(componentButtons, QStringLiteral("Удалить строку"));
    componentBox->setLayout(besideEditor(componentGrid_, componentEditor_, componentButtons));
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addLayout(top);
    firstLayout->addLayout(besideEditor(mainGrid_, mainEditor_, mainButtons, mainExtras_), 1);
    firstLayout->addWidget(componentBox, 1);
    pages_->addTab(first, layout_.mainPage);

    auto* second = new QWidget;
    header_ = new QLabel;
    dependentGrid_ = makeRowGrid(layout_.dependentColumns, second);
    dependentEditor_ = new RecordEditor(layout_.dependentFields);
    auto* dependentButtons = new QHBoxLayout;
    QPushButton* addDependent = addButton(dependentButtons, QStringLiteral("Новое"));
    QPushButton* storeDependentButton = addButton(dependentButtons, QStringLiteral("Сохранить"));
    QPushButton* removeDependent = addButton(dependentButtons, QStringLiteral("Удалить"));
    // This grid has no editor or buttons, as the components of a dependent are generated from the
    // main row.
    dependentComponentGrid_ = makeRowGrid(layout_.componentColumns, second);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(header_);
    secondLayout->addLayout(besideEditor(dependentGrid_, dependentEditor_, dependentButtons), 1);
    secondLayout->addWidget(new QLabel(QStringLiteral("Комплектующие (заполняются по главному)")));
    secondLayout->addWidget(dependentComponentGrid_, 1);
    pages_->addTab(second, layout_.dependentPage);

    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->addWidget(pages_);

    // Passing the current number keeps the same row selected if it is still listed; otherwise the
    // first row is shown.
    connect(showHidden_, &QCheckBox::toggled, this, [this] { reload(currentNo()); });
    connect(regenerateButton, &QPushButton::clicked, this, &VariantForm::regenerate);
    connect(mainGrid_, &QTableWidget::currentCellChanged, this, [this](int row) { showMain(row); });
    connect(componentGrid_, &QTableWidget::currentCellChanged, this, [this](int row) { showComponent(row); });
    connect(dependentGrid_, &QTableWidget::currentCellChanged, this, [this](int row) { showDependent(row); });
    connect(mainEditor_, &RecordEditor::edited, this, [this](const QString& c) { mainEdited(c); });
    connect(dependentEditor_, &RecordEditor::edited, this, [this](const QString& c) { dependentEdited(c); });
    connect(addMain, &QPushButton::clicked, this, &VariantForm::newMain);
    connect(storeMainButton, &QPushButton::clicked, this, &VariantForm::storeMain);
    connect(removeMain, &QPushButton::clicked, this, &VariantForm::deleteMain);
    connect(addComponent, &QPushButton::clicked, this, &VariantForm::newComponent);
    connect(storeComponentButton, &QPushButton::clicked, this, &VariantForm::storeComponent);
    connect(removeComponent, &QPushButton::clicked, this, &VariantForm::deleteComponent);
    connect(addDependent, &QPushButton::clicked, this, &VariantForm::newDependent);
    connect(storeDependentButton, &QPushButton::clicked, this, &VariantForm::storeDependent);
    connect(removeDependent, &QPushButton::clicked, this, &VariantForm::deleteDependent);
    // Opening the second page reads the dependents of the current main row, so changes on the
    // first page need not refresh it.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1 && mains_.empty()) {
            // Nothing to depend on yet.
            const QSignalBlocker block(pages_);
            // The blocker keeps this step back from emitting currentChanged and entering the
            // handler again.
            pages_->setCurrentIndex(0);
        } else if (page == 1) {
            reloadDependents();
        }
    });
    resize(1150, 760);
}

// Fills the choice lists before reload() puts the first records into the editors. The articles of
// the main editor are left to the derived constructor, and those of the dependent editor to
// restrictDependents(), since they vary with the main row.
void VariantForm::start()
{
    read([&] {
        componentEditor_->setChoices("Artikl", articleChoices(engine_));
        dependentEditor_->setChoices("ColorGrp", colourChoices(engine_));
    });
    reload();
}

// Gives the number of the row selected in the grid, not of the record in the editor, and 0 when no
// row is selected.
int VariantForm::currentNo() const
{
    const int row = mainGrid_->currentRow();
    return row >= 0 && row < int(mains_.size()) ? mains_[size_t(row)].value(layout_.key).toInt() : 0;
}

// Reads the main rows and shows the one numbered `select`. The row is selected silently and then
// shown once by the explicit call; the default 0 normally matches no stored number and so leads to
// the first row.
void VariantForm::reload(int select)
{
    read([&] { mains_ = readMains(showHidden_->isChecked()); });
    fillRowGrid(mainGrid_, layout_.mainColumns, mains_);
    const int row = rowOfNumber(mains_, layout_.key, select);
    selectRow(mainGrid_, row);
    showMain(row);
}

// A row outside the list, such as -1 for an empty catalogue, opens a blank record. The editor is
// filled before mainShown() runs, because an override may read its values from the editor.
void VariantForm::showMain(int row)
{
    if (row < 0 || row >= int(mains_.size())) {
        newMain();
        return;
    }
    const Row& main = mains_[size_t(row)];
    mainEditor_->setRecord(main);
    mainShown(main);
    read([&] { components_ = readComponents(main.value(layout_.key).toInt()); });
    fillRowGrid(componentGrid_, layout_.componentColumns, components_);
    // The refilled grid may have no current row; -1 then leads to a blank component.
    showComponent(components_.empty() ? -1 : componentGrid_->currentRow());
}

void VariantForm::newMain()
{
    mainEditor_->setRecord(blankMain());
    mainShown(mainEditor_->record());
    components_.clear();
    fillRowGrid(componentGrid_, layout_.componentColumns, components_);
    newComponent();
}

bool VariantForm::storeMain()
{
    const Row row = mainEditor_->record();
    // Changing the articles of a stored row is confirmed; a used row refuses it when stored.
    const int current = mainGrid_->currentRow();
    bool articlesChanged = false;
    // Number 0 marks a record not stored yet, which has no earlier article to compare with.
    if (row.value(layout_.key).toInt() != 0 && current >= 0 && current < int(mains_.size()))
        for (const QString& column : layout_.articleColumns)
            articlesChanged = articlesChanged || row.value(column) != mains_[size_t(current)].value(column);
    if (articlesChanged && !messages_.askYesNo(QStringLiteral("Изменить артикул?"))) {
        // Declining puts the stored row back into the editor, which drops the edits in its other
        // fields too.
        showMain(current);
        return false;
    }
    int no = 0;
    if (!write([&] { no = writeMain(row); }))
        return false;
    // writeMain() gives the number of the stored row, so a newly added row is found and selected
    // as well.
    reload(no);
    return true;
}

// Shared by main and dependent rows. A row in use is refused before the question is asked, and
// true is returned only when the removal went through, so callers reload only then.
bool VariantForm::deleteRow(int no, const QString& question)
{
    if (no == 0)
        return false;
    // Starts as true so that a row counts as used unless used() has answered otherwise.
    bool isUsed = true;
    read([&] { isUsed = used(no); });
    if (isUsed) {
        messages_.error(layout_.usedText);
        return false;
    }
    if (!messages_.askYesNo(question))
        return false;
    return write([&] { removeRow(no); });
}

void VariantForm::deleteMain()
{
    if (deleteRow(mainEditor_->record().value(layout_.key).toInt(), QStringLiteral("Удалить вместе с зависимыми?")))
        reload();
}

void VariantForm::showComponent(int row)
{
    if (row < 0 || row >= int(components_.size())) {
        newComponent();
        return;
    }
    // This copy stays as stored while the editor changes. storeComponent() hands it over as the
    // old row beside the edited one, and deleteComponent() erases by it.
    currentComponent_ = components_[size_t(row)];
    componentEditor_->setRecord(currentComponent_);
}

// The empty currentComponent_ marks the record as new: storing passes an empty old row, and
// deleting does nothing.
void VariantForm::newComponent()
{
    currentComponent_.clear();
    componentEditor_->setRecord(blankComponent());
}

// A component needs a stored main row to belong to, so number 0 stores nothing. The reload keeps
// that main row selected and reads its components again.
bool VariantForm::storeComponent()
{
    const int no = currentNo();
    if (no == 0)
        return false;
    QStringList generated;
    if (!write([&] { generated = writeComponent(no, componentEditor_->record(), currentComponent_); }))
        return false;
    inform(generated);
    reload(no);
    return true;
}

void VariantForm::deleteComponent()
{
    // The emptiness test comes first, so no question appears for a component that was never
    // stored.
    if (currentComponent_.isEmpty() || !messages_.askYesNo(QStringLiteral("Удалить строку?")))
        return;
    QStringList generated;
    write([&] { generated = eraseComponent(currentComponent_); });
    inform(generated);
    reload(currentNo());
}

void VariantForm::reloadDependents(int select)
{
    const int mainNo = currentNo();
    // A nonzero number means the current row lies within mains_, which makes the index valid.
    // Without a main row an empty Row goes to the header and the article choices.
    const Row main = mainNo != 0 && mainGrid_->currentRow() >= 0 ? mains_[size_t(mainGrid_->currentRow())] : Row{};
    read([&] {
        dependents_ = readDependents(mainNo);
        // The article choices must fit this main row before showDependent() puts a record into the
        // editor.
        restrictDependents(main);
    });
    header_->setText(headerText(main));
    fillRowGrid(dependentGrid_, layout_.dependentColumns, dependents_);
    const int row = rowOfNumber(dependents_, layout_.key, select);
    selectRow(dependentGrid_, row);
    showDependent(row);
}

void VariantForm::showDependent(int row)
{
    // Stays empty for a blank dependent, which clears the component grid below.
    std::vector<Row> parts;
    if (row < 0 || row >= int(dependents_.size())) {
        newDependent();
    } else {
        dependentEditor_->setRecord(dependents_[size_t(row)]);
        read([&] { parts = readComponents(dependents_[size_t(row)].value(layout_.key).toInt()); });
    }
    fillRowGrid(dependentComponentGrid_, layout_.componentColumns, parts);
}

// A dependent starts from the same blank row as a main one, with its colour emptied so that the
// user has to choose it.
void VariantForm::newDependent()
{
    Row d = blankMain();
    d["ColorGrp"] = QVariant();
    dependentEditor_->setRecord(d);
}

bool VariantForm::storeDependent()
{
    // Carries both the number of the row to select again and the messages to show.
    Stored stored;
    if (!write([&] { stored = writeDependent(currentNo(), dependentEditor_->record()); }))
        return false;
    inform(stored.messages);
    reloadDependents(stored.no);
    return true;
}

void VariantForm::deleteDependent()
{
    if (deleteRow(dependentEditor_->record().value(layout_.key).toInt(), QStringLiteral("Удалить зависимое?")))
        reloadDependents();
}

// Works on the whole catalogue, not just the selected row, whose number is used only to select it
// again afterwards.
void VariantForm::regenerate()
{
    QStringList generated;
    write([&] { generated = regenerateAll(); });
    inform(generated);
    reload(currentNo());
}

} // namespace velaris::catalogue
