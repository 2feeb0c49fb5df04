/*
 * Edits furniture types in five linked grids, each mirrored by a vector whose index is the grid
 * row. Selecting a type refills its sides and specification rows, and selecting a specification
 * row refills its conditions and child rows. An edited cell goes through itemChanged to a store
 * method, which builds a changed copy of the row, saves it under attempt() and updates the vector
 * only on success. The filling_ flag keeps these handlers quiet while code writes cells itself.
 * Tables touched by successful changes collect in changed_ and are marked as changed on closing.
 */
#include "catalogue/ui/furn_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/ui/choice_cells.h"
#include "db/deletes.h"
#include "db/guarded.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::catalogue::ui {

namespace {

// The returned box has no parent yet; the splitter it is added to takes ownership. The grid and
// the button row in turn become part of the box through its layout.
QWidget* section(const QString& caption, QTableWidget* grid, QHBoxLayout* buttons)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return box;
}

QTableWidgetItem* intCell(int value, bool editable = true) { return textCell(QString::number(value), editable); }

// The handle height columns are empty while both are 0 (the standard height).
QString ruchText(const FurnSpcRow& e, int value) { return specialHandleHeight(e) ? QString::number(value) : QString(); }

} // namespace

// --- TCopyFurn

TCopyFurn::TCopyFurn(db::Engine& engine, int furnNo, QWidget* parent)
    : QDialog(parent), sources_(copySources(engine, furnNo))
{
    setWindowTitle(QStringLiteral("Копирование фурнитуры"));
    auto* label =
        new QLabel(QStringLiteral("Выберите тип фурнитуры, данные из которого будут перенесены в текущий тип"));
    label->setWordWrap(true);
    list_ = new QListWidget;
    // Entries are added in the order of sources_, so a list row is also an index into that vector.
    // chosen() depends on this, so the list must not be sorted or filtered separately.
    for (const FurnTypeRow& t : sources_)
        list_->addItem(t.Name);
    // Preselecting a row lets the user accept at once. With no sources the current row remains -1
    // and chosen() gives 0.
    if (!sources_.empty())
        list_->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(380, 320);
}

// Returns 0 when no row is selected, which the caller treats just like a cancelled dialog.
int TCopyFurn::chosen() const
{
    const int row = list_->currentRow();
    return row >= 0 && row < int(sources_.size()) ? sources_[row].FurnNo : 0;
}

// --- TFurnForm

TFurnForm::TFurnForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages)
{
    setWindowTitle(QStringLiteral("Фурнитура"));
    // Kept in a replaceable function so that the choice can be supplied without a modal dialog. A
    // result of 0 means that nothing is to be copied.
    runCopyDialog = [](TCopyFurn& dialog) { return dialog.exec() == QDialog::Accepted ? dialog.chosen() : 0; };

    types_ = makeGrid({QStringLiteral("Название"), QStringLiteral("Макс. вес створки"),
                       QStringLiteral("Ручка на стороне"), QStringLiteral("Тип удален")});
    // The name column takes the spare width; stretching of the last section is switched off so
    // that it does not compete for it.
    types_->horizontalHeader()->setSectionResizeMode(tName, QHeaderView::Stretch);
    types_->horizontalHeader()->setStretchLastSection(false);
    // The order of the headings must match the s... column constants: the side number, then eight
    // limits that fillSides() and storeSideRow() walk as one consecutive run, then four check
    // boxes.
    sides_ = makeGrid(
        {QStringLiteral("Сторона"), QStringLiteral("Длина от"), QStringLiteral("Длина до"), QStringLiteral("Угол от"),
         QStringLiteral("Угол до"), QStringLiteral("Радиус от"), QStringLiteral("Радиус до"),
         QStringLiteral("Угол открыв. от"), QStringLiteral("Угол открыв. до"), QStringLiteral("Выпуклая дуга"),
         QStringLiteral("Штульп. соед."), QStringLiteral("Крепится штульп"), QStringLiteral("Ось поворота")});
    const QStringList specColumns{
        QStringLiteral("Артикул"),        QStringLiteral("Название"), QStringLiteral("Кол-во"),  QStringLiteral("Цвет"),
        QStringLiteral("не стандартной"), QStringLiteral("Ручка от"), QStringLiteral("Ручка до")};
    main_ = makeGrid(specColumns);
    children_ = makeGrid(specColumns);
    conditions_ = makeGrid({QStringLiteral("Сторона"), QStringLiteral("Длина от"), QStringLiteral("Длина до"),
                            QStringLiteral("Угол от"), QStringLiteral("Угол до"), QStringLiteral("Радиус от"),
                            QStringLiteral("Радиус до")});
    // Both specification grids get the same columns and delegates because fillSpecRow() and
    // storeSpecRow() serve either of them. The delegates receive functions rather than finished
    // lists, so the choices are read when a delegate asks for them.
    for (QTableWidget* grid : {main_, children_}) {
        grid->setItemDelegateForColumn(
            cArtikl, new ChoiceDelegate([this] { return articleChoices(engine_, [](int) { return true; }); }, this));
        grid->setItemDelegateForColumn(cColor,
                                       new ChoiceDelegate([this] { return colourChoices(engine_, true); }, this));
        grid->horizontalHeader()->setSectionResizeMode(cName, QHeaderView::Stretch);
        grid->horizontalHeader()->setStretchLastSection(false);
    }

    showDeleted_ = new QCheckBox(QStringLiteral("Показывать удаленные"));
    auto* typePage = new QWidget;
    auto* typeLayout = new QVBoxLayout(typePage);
    auto* typeBar = buttonRow(this, {{QStringLiteral("Новый тип"), [this] { newType(); }},
                                     {QStringLiteral("Удалить тип"), [this] { deleteType(); }},
                                     {QStringLiteral("&Копировать"), [this] {
                                          // Zero means either that no row is selected or that the
                                          // selected type has not been stored yet. In both cases
                                          // there is no record to copy into.
                                          if (currentType() == 0) {
                                              messages_.error(QStringLiteral("Не задан тип фурнитуры"));
                                              return;
                                          }
                                          TCopyFurn dialog(engine_, currentType(), this);
                                          if (const int from = runCopyDialog(dialog))
                                              copyFrom(from);
                                      }}});
    typeBar->addWidget(showDeleted_);
    typeLayout->addLayout(typeBar);
    auto* typeSplit = new QSplitter(Qt::Vertical);
    typeSplit->addWidget(types_);
    typeSplit->addWidget(section(QStringLiteral("Стороны створки"), sides_,
                                 buttonRow(this, {{QStringLiteral("Новая сторона"), [this] { newSide(); }},
                                                  {QStringLiteral("Удалить сторону"), [this] { deleteSide(); }}})));
    typeLayout->addWidget(typeSplit, 1);

    auto* specPage = new QWidget;
    auto* specLayout = new QVBoxLayout(specPage);
    auto* lower = new QSplitter;
    lower->addWidget(section(QStringLiteral("Условия установки"), conditions_,
                             buttonRow(this, {{QStringLiteral("Новое условие"), [this] { newCondition(); }},
                                              {QStringLiteral("Удалить условие"), [this] { deleteCondition(); }}})));
    lower->addWidget(
        section(QStringLiteral("Комплектующие, требуемые при установке пункта основной спецификации"), children_,
                buttonRow(this, {{QStringLiteral("Новая комплектующая"), [this] { newChildRow(); }},
                                 {QStringLiteral("Удалить комплектующую"), [this] { deleteChildRow(); }}})));
    auto* specSplit = new QSplitter(Qt::Vertical);
    specSplit->addWidget(section(QStringLiteral("Спецификация"), main_,
                                 buttonRow(this, {{QStringLiteral("Новая строка"), [this] { newMainRow(); }},
                                                  {QStringLiteral("Удалить строку"), [this] { deleteMainRow(); }}})));
    specSplit->addWidget(lower);
    specLayout->addWidget(specSplit, 1);

    pages_ = new QTabWidget;
    pages_->addTab(typePage, QStringLiteral("Тип"));
    pages_->addTab(specPage, QStringLiteral("Спецификация"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

    // Passing the current number keeps the same type selected after the list is read again. If it
    // is no longer listed, fillTypes() falls back to the first row.
    connect(showDeleted_, &QCheckBox::toggled, this, [this] { fillTypes(currentType()); });
    // Moving to another column of the same row also raises this signal, but the dependent grids
    // are still right then, so only a change of row refills them.
    connect(types_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (filling_ || row == previous)
            return;
        fillSides();
        fillMain(0);
        updateCaption();
    });
    connect(main_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (filling_ || row == previous)
            return;
        fillConditions();
        fillChildren();
    });
    // itemChanged is raised by setItem() and setText() as well as by the user. Without the
    // filling_ test, loading a grid would write its rows back to the database.
    connect(types_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeType(item->row());
    });
    connect(sides_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeSideRow(item->row());
    });
    connect(main_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeSpecRow(main_, mainRows_, item->row());
    });
    connect(children_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeSpecRow(children_, childRows_, item->row());
    });
    connect(conditions_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_)
            storeConditionRow(item->row());
    });

    // The first fill needs everything above to exist, since fillTypes() reaches all five grids
    // through fillSides() and fillMain(). A database error here leaves the constructor as a
    // UserError, so no half-filled window comes into being.
    try {
        fillTypes(0);
    } catch (const db::DbError&) {
        throw UserError(QStringLiteral("Не могу открыть таблицы данных по фурнитуре"));
    }
    resize(940, 600);
}

// Runs one database change and reports whether it succeeded. The table numbers are noted only
// after success, so a failed change does not cause its tables to be marked on closing. Callers use
// the result to decide whether to update their cached rows.
bool TFurnForm::attempt(const std::function<void()>& change, std::initializer_list<int> tables)
{
    if (!db::guarded(messages_, change))
        return false;
    changed_.insert(tables);
    return true;
}

// Gives 0 for no selection and also for a new type that has not been stored, so callers can treat
// both as having no sides or specification to read.
int TFurnForm::currentType() const
{
    const int row = types_->currentRow();
    return row >= 0 && row < int(typeRows_.size()) ? typeRows_[row].FurnNo : 0;
}

// Zero likewise stands for a specification row not stored yet. Such a row shows no conditions or
// children, and newChildRow() refuses to add any.
int TFurnForm::currentSpec() const
{
    const int row = main_->currentRow();
    return row >= 0 && row < int(mainRows_.size()) ? mainRows_[row].SpecNo : 0;
}

// Setting the current cell raises currentCellChanged, and that handler refills the dependent
// grids. If the number is not listed, the selection stays where it is.
void TFurnForm::selectType(int furnNo)
{
    for (int r = 0; r < int(typeRows_.size()); ++r)
        if (typeRows_[r].FurnNo == furnNo)
            types_->setCurrentCell(r, tName);
}

void TFurnForm::updateCaption()
{
    const int row = types_->currentRow();
    if (row >= 0 && row < int(typeRows_.size()) && typeRows_[row].FurnNo != 0)
        setWindowTitle(QStringLiteral("Фурнитура: тип ") + typeRows_[row].Name);
    else
        setWindowTitle(QStringLiteral("Фурнитура"));
}

// --- Types

void TFurnForm::fillTypes(int select)
{
    filling_ = true;
    typeRows_ = furnTypes(engine_, showDeleted_->isChecked());
    types_->setRowCount(int(typeRows_.size()));
    // The first row is the fallback and -1 clears the selection of an empty list. With types 4, 7
    // and 9, select = 7 gives row 1, while select = 0 matches none of them and gives row 0.
    int current = typeRows_.empty() ? -1 : 0;
    for (int r = 0; r < int(typeRows_.size()); ++r) {
        const FurnTypeRow& t = typeRows_[r];
        types_->setItem(r, tName, textCell(t.Name));
        types_->setItem(r, tMaxP, numberCell(t.MaxP));
        types_->setItem(r, tRuchka, intCell(t.Ruchka));
        types_->setItem(r, tHiden, checkCell(t.Hiden != 0));
        if (t.FurnNo == select)
            current = r;
    }
    // Done while filling_ is set, so the handler does nothing and the dependent grids are refilled
    // explicitly below. The signal would not be enough: after a deletion row 0 may stay current
    // although it now holds another type.
    types_->setCurrentCell(current, tName);
    filling_ = false;
    fillSides();
    fillMain(0);
    updateCaption();
}

void TFurnForm::newType()
{
    // The new type exists only in the grid and in typeRows_ until a cell is edited and storeType()
    // saves it. The vector and the grid must grow together, or row indexes would no longer agree.
    filling_ = true;
    const FurnTypeRow t = newFurnType();
    typeRows_.push_back(t);
    const int r = types_->rowCount();
    types_->setRowCount(r + 1);
    types_->setItem(r, tName, textCell(QString()));
    types_->setItem(r, tMaxP, numberCell(t.MaxP));
    types_->setItem(r, tRuchka, intCell(t.Ruchka));
    types_->setItem(r, tHiden, checkCell(false));
    types_->setCurrentCell(r, tName);
    filling_ = false;
    // The new type has no number yet, so these calls empty the sides and specification grids
    // instead of leaving those of the previously selected type on view.
    fillSides();
    fillMain(0);
    updateCaption();
    types_->editItem(types_->item(r, tName));
}

void TFurnForm::storeType(int row)
{
    FurnTypeRow t = typeRows_.at(row);
    t.Name = cellText(types_, row, tName);
    t.MaxP = cellNumber(types_, row, tMaxP, t.MaxP);
    t.Ruchka = int(cellNumber(types_, row, tRuchka, t.Ruchka));
    t.Hiden = cellChecked(types_, row, tHiden) ? 1 : 0;
    if (!attempt([&] { t = storeFurnType(engine_, t); }, {FurnTypeTableNo}))
        return; // the row stays as typed
    // Takes the row as the service returned it, so that a number given to a new type is what
    // currentType() sees from now on.
    typeRows_[row] = t;
    updateCaption();
}

void TFurnForm::deleteType()
{
    const int row = types_->currentRow();
    if (row < 0 || row >= int(typeRows_.size()))
        return;
    const int furnNo = typeRows_[row].FurnNo;
    // A type without a number was never stored. It needs neither the usage check nor a question,
    // and the refill below simply drops it.
    if (furnNo != 0) {
        if (furnTypeUsed(engine_, furnNo)) {
            messages_.error(
                QStringLiteral("Данный тип фурнитуры используется в изделиях, поэтому его нельзя удалить!"));
            return;
        }
        if (!messages_.askYesNo(QStringLiteral("Удалить тип фурнитуры \"%1\" ?").arg(typeRows_[row].Name)))
            return;
        // Sides, specification rows and conditions belong to the type, so their tables are noted
        // as changed along with its own.
        if (!attempt([&] { deleteFurnType(engine_, furnNo); },
                     {FurnTypeTableNo, FurndetTableNo, FurnSpcTableNo, FurnStmtTableNo}))
            return;
    }
    fillTypes(0);
}

// --- Sides

void TFurnForm::fillSides()
{
    const bool was = filling_;
    filling_ = true;
    // With no stored type selected the database is not asked, and the grid is emptied.
    sideRows_ = currentType() != 0 ? furnSides(engine_, currentType()) : std::vector<FurndetRow>{};
    sides_->setRowCount(int(sideRows_.size()));
    for (int r = 0; r < int(sideRows_.size()); ++r) {
        const FurndetRow& s = sideRows_[r];
        // Not editable, because storeSideRow() does not read this cell back: a side keeps the
        // number it was created with.
        sides_->setItem(r, sSideNo, intCell(s.SideNo, false));
        // The order must follow the columns from sMinLength to sMaxAl. Subtracting sMinLength
        // turns a column into an index, so the first limit is values[0] and the last, sMaxAl, is
        // values[7].
        const int values[] = {s.MinLength, s.MaxLength, s.MinAlp, s.MaxAlp, s.MinRadius, s.MaxRadius, s.MinAl, s.MaxAl};
        for (int c = sMinLength; c <= sMaxAl; ++c)
            sides_->setItem(r, c, intCell(values[c - sMinLength]));
        sides_->setItem(r, sClockw, checkCell(s.Clockw != 0));
        sides_->setItem(r, sStoyka, checkCell(s.Stoyka != 0));
        sides_->setItem(r, sStoykrep, checkCell(s.Stoykrep != 0));
        sides_->setItem(r, sOs, checkCell(s.Os != 0));
    }
    filling_ = was;
}

void TFurnForm::newSide()
{
    // A new side is stored at once instead of waiting for an edit. The namespace prefix is
    // required, since inside the class the plain name newSide means this method and hides the
    // service function.
    if (attempt([&] { storeSide(engine_, catalogue::newSide(engine_, currentType())); },
                {FurndetTableNo, FurnTypeTableNo})) {
        fillSides();
        sides_->setCurrentCell(sides_->rowCount() - 1, sMinLength);
    }
}

void TFurnForm::storeSideRow(int row)
{
    FurndetRow s = sideRows_.at(row);
    // Pointers into the local copy, in the same order as the array in fillSides(). Reordering one
    // without the other would write limits into the wrong fields.
    int* values[] = {&s.MinLength, &s.MaxLength, &s.MinAlp, &s.MaxAlp, &s.MinRadius, &s.MaxRadius, &s.MinAl, &s.MaxAl};
    for (int c = sMinLength; c <= sMaxAl; ++c)
        *values[c - sMinLength] = int(cellNumber(sides_, row, c, *values[c - sMinLength]));
    s.Clockw = cellChecked(sides_, row, sClockw) ? 1 : 0;
    s.Stoyka = cellChecked(sides_, row, sStoyka) ? 1 : 0;
    s.Stoykrep = cellChecked(sides_, row, sStoykrep) ? 1 : 0;
    s.Os = cellChecked(sides_, row, sOs) ? 1 : 0;
    // The cached row changes only after a successful save. After a failure the grid shows what was
    // typed while sideRows_ still holds the last accepted values.
    if (attempt([&] { storeSide(engine_, s); }, {FurndetTableNo, FurnTypeTableNo}))
        sideRows_[row] = s;
}

void TFurnForm::deleteSide()
{
    const int row = sides_->currentRow();
    if (row < 0 || row >= int(sideRows_.size()))
        return;
    if (!messages_.askYesNo(QStringLiteral("Удалить сторону %1 ?").arg(sideRows_[row].SideNo)))
        return;
    // Taken before the change so that the same type can be selected again after the whole list has
    // been reloaded.
    const int furnNo = currentType();
    if (attempt([&] { catalogue::deleteSide(engine_, furnNo, sideRows_[row].SideNo); },
                {FurndetTableNo, FurnStmtTableNo, FurnTypeTableNo}))
        fillTypes(furnNo); // the handle side may have moved with the sides
}

// --- Specification

void TFurnForm::fillSpecRow(QTableWidget* grid, int row, const FurnSpcRow& e)
{
    // fillMain() and fillChildren() call this in a loop with filling_ already set. Restoring the
    // earlier value, rather than clearing the flag, keeps the handlers quiet for the rest of their
    // loop.
    const bool was = filling_;
    filling_ = true;
    // A stored row keeps its cells (one of them may be the cell being edited).
    if (!grid->item(row, cArtikl)) {
        // These are only placeholders: the lines below overwrite their keys, texts and check
        // state, both for new cells and for cells reused from another row.
        grid->setItem(row, cArtikl, choiceCell(QString(), QString()));
        grid->setItem(row, cName, textCell(QString(), false));
        grid->setItem(row, cQty, textCell(QString()));
        grid->setItem(row, cColor, choiceCell(-1, QString()));
        grid->setItem(row, cSpecial, checkCell(false));
        grid->setItem(row, cMinRuch, textCell(QString()));
        grid->setItem(row, cMaxRuch, textCell(QString()));
    }
    grid->item(row, cArtikl)->setData(KeyRole, e.Artikl);
    grid->item(row, cArtikl)->setText(e.Artikl);
    grid->item(row, cName)->setText(articleName(engine_, e.Artikl));
    grid->item(row, cQty)->setText(numberText(e.Qty));
    // The key holds the colour number and the text only its name. storeSpecRow() reads the key, so
    // the two must be set together.
    grid->item(row, cColor)->setData(KeyRole, e.Color);
    grid->item(row, cColor)->setText(colourName(engine_, e.Color));
    // The check box is derived from the heights and not stored by itself. Heights of 900 and 1100
    // show a checked box and both numbers; 0 and 0 show an unchecked box and two empty cells.
    grid->item(row, cSpecial)->setCheckState(specialHandleHeight(e) ? Qt::Checked : Qt::Unchecked);
    grid->item(row, cMinRuch)->setText(ruchText(e, e.MinRuch));
    grid->item(row, cMaxRuch)->setText(ruchText(e, e.MaxRuch));
    filling_ = was;
}

void TFurnForm::fillMain(int select)
{
    const bool was = filling_;
    filling_ = true;
    mainRows_ = currentType() != 0 ? mainRows(engine_, currentType()) : std::vector<FurnSpcRow>{};
    main_->setRowCount(int(mainRows_.size()));
    int current = mainRows_.empty() ? -1 : 0;
    for (int r = 0; r < int(mainRows_.size()); ++r) {
        fillSpecRow(main_, r, mainRows_[r]);
        if (mainRows_[r].SpecNo == select)
            current = r;
    }
    main_->setCurrentCell(current, cArtikl);
    filling_ = was;
    // The selection was made with the handlers suppressed, so the grids that depend on it are
    // filled here. This has to follow the assignment of mainRows_, from which currentSpec() takes
    // its number.
    fillConditions();
    fillChildren();
}

void TFurnForm::fillChildren()
{
    const bool was = filling_;
    filling_ = true;
    childRows_ = currentSpec() != 0 ? childRows(engine_, currentSpec()) : std::vector<FurnSpcRow>{};
    children_->setRowCount(int(childRows_.size()));
    for (int r = 0; r < int(childRows_.size()); ++r)
        fillSpecRow(children_, r, childRows_[r]);
    filling_ = was;
}

void TFurnForm::newMainRow()
{
    if (currentType() == 0) {
        messages_.error(QStringLiteral("Не задан тип фурнитуры"));
        return;
    }
    const FurnSpcRow e = catalogue::newMainRow(currentType());
    // The row is appended to the vector before it becomes current, because currentSpec() looks it
    // up there. It reaches the database only when storeSpecRow() handles its first edit.
    mainRows_.push_back(e);
    const int r = main_->rowCount();
    main_->setRowCount(r + 1);
    fillSpecRow(main_, r, e);
    // Suppresses the row change handler, as the two calls below do its work. The new row has no
    // number yet, so both grids become empty.
    filling_ = true;
    main_->setCurrentCell(r, cArtikl);
    filling_ = false;
    fillConditions();
    fillChildren();
}

void TFurnForm::newChildRow()
{
    if (currentSpec() == 0) {
        messages_.error(QStringLiteral("Не задан элемент спецификации"));
        return;
    }
    // The test above also guards this index: currentSpec() is nonzero only when the current row
    // lies within mainRows_.
    const FurnSpcRow e = catalogue::newChildRow(mainRows_[main_->currentRow()]);
    childRows_.push_back(e);
    const int r = children_->rowCount();
    children_->setRowCount(r + 1);
    fillSpecRow(children_, r, e);
    children_->setCurrentCell(r, cArtikl);
}

void TFurnForm::storeSpecRow(QTableWidget* grid, std::vector<FurnSpcRow>& rows, int row)
{
    FurnSpcRow e = rows.at(row);
    const QVariant key = cellKey(grid, row, cArtikl);
    // The key set by the article list takes precedence. The visible text is used only when the
    // cell has no key or an empty one.
    e.Artikl = key.isValid() && !key.toString().isEmpty() ? key.toString() : cellText(grid, row, cArtikl);
    e.Qty = cellNumber(grid, row, cQty, e.Qty);
    e.Color = cellKey(grid, row, cColor).isValid() ? cellKey(grid, row, cColor).toInt() : e.Color;
    // Unchecking "не стандартной" sets both heights to 0; a height typed in makes it special.
    const bool special = cellChecked(grid, row, cSpecial);
    // True only on the change from special to standard. With cached heights 900 and 1100 and the
    // box cleared, both become 0. With cached heights 0 and 0 and 950 typed into the first cell,
    // the box is still clear but this is false, so the 950 is read and kept.
    const bool unchecked = specialHandleHeight(rows[row]) && !special;
    e.MinRuch = unchecked ? 0 : int(cellNumber(grid, row, cMinRuch));
    e.MaxRuch = unchecked ? 0 : int(cellNumber(grid, row, cMaxRuch));
    const bool isMain = grid == main_;
    if (!attempt([&] { e = isMain ? storeMainRow(engine_, e) : storeChildRow(engine_, e); }, {FurnSpcTableNo}))
        return; // the row stays as typed
    // The returned row replaces the cached one before the cells are rewritten, so a number given
    // on storing is in place when the dependent grids are refilled below.
    rows[row] = e;
    fillSpecRow(grid, row, e);
    if (special && !specialHandleHeight(e)) {
        // Checked, heights still to come.
        filling_ = true;
        // fillSpecRow() has just cleared the box because both heights are still 0. Ticking it
        // again keeps the user's choice visible, and the flag prevents this from starting another
        // save.
        grid->item(row, cSpecial)->setCheckState(Qt::Checked);
        filling_ = false;
    }
    // A main row saved for the first time can now have a number under which conditions and
    // children are read. Child rows have nothing below them.
    if (isMain) {
        fillConditions();
        fillChildren();
    }
}

void TFurnForm::deleteMainRow()
{
    const int row = main_->currentRow();
    if (row < 0 || row >= int(mainRows_.size()))
        return;
    // A row without a number exists only in the grid, so it goes without a question when
    // fillMain() reads the list again.
    if (mainRows_[row].SpecNo != 0) {
        if (!messages_.askYesNo(QStringLiteral("Удалить строку спецификации ?")))
            return;
        if (!attempt([&] { catalogue::deleteMainRow(engine_, mainRows_[row].SpecNo); },
                     {FurnSpcTableNo, FurnStmtTableNo}))
            return;
    }
    fillMain(0);
}

void TFurnForm::deleteChildRow()
{
    const int row = children_->currentRow();
    if (row < 0 || row >= int(childRows_.size()))
        return;
    // Only a stored child row has a positive number. It is deleted by the pair of SpecNo and
    // ChldNo, whereas an unstored one disappears with the refill.
    if (childRows_[row].ChldNo > 0) {
        if (!messages_.askYesNo(QStringLiteral("Удалить комплектующую ?")))
            return;
        if (!attempt([&] { catalogue::deleteChildRow(engine_, childRows_[row].SpecNo, childRows_[row].ChldNo); },
                     {FurnSpcTableNo}))
            return;
    }
    fillChildren();
}

// --- Conditions

void TFurnForm::fillConditions()
{
    const bool was = filling_;
    filling_ = true;
    conditionRows_ = currentSpec() != 0 ? conditions(engine_, currentSpec()) : std::vector<FurnStmtRow>{};
    conditions_->setRowCount(int(conditionRows_.size()));
    for (int r = 0; r < int(conditionRows_.size()); ++r) {
        const FurnStmtRow& c = conditionRows_[r];
        // Unlike in fillSides(), the column is used directly as the index. This requires kSideNo
        // to be 0 and the columns up to kMaxRadius to follow in the order of these seven values.
        const int values[] = {c.SideNo, c.MinLength, c.MaxLength, c.MinAlp, c.MaxAlp, c.MinRadius, c.MaxRadius};
        for (int col = kSideNo; col <= kMaxRadius; ++col)
            conditions_->setItem(r, col, intCell(values[col]));
    }
    filling_ = was;
}

void TFurnForm::newCondition()
{
    // The single pass below counts upwards and so needs conditionRows_ in ascending order of side.
    // With conditions for sides 1, 2 and 4, the number goes from 1 to 2 to 3, does not match 4,
    // and remains 3.
    FurnStmtRow c = catalogue::newCondition(currentSpec());
    // Side 1, or the first side without a condition: one condition per side.
    for (const FurnStmtRow& other : conditionRows_)
        if (other.SideNo == c.SideNo)
            ++c.SideNo;
    if (attempt([&] { storeCondition(engine_, c, 0); }, {FurnStmtTableNo}))
        fillConditions();
}

void TFurnForm::storeConditionRow(int row)
{
    FurnStmtRow c = conditionRows_.at(row);
    int* values[] = {&c.SideNo, &c.MinLength, &c.MaxLength, &c.MinAlp, &c.MaxAlp, &c.MinRadius, &c.MaxRadius};
    for (int col = kSideNo; col <= kMaxRadius; ++col)
        *values[col] = int(cellNumber(conditions_, row, col, *values[col]));
    // The side number is editable here, so the number from before the edit is passed along to
    // identify the stored condition. newCondition() passes 0 because there is none yet.
    if (attempt([&] { storeCondition(engine_, c, conditionRows_[row].SideNo); }, {FurnStmtTableNo}))
        conditionRows_[row] = c;
}

void TFurnForm::deleteCondition()
{
    const int row = conditions_->currentRow();
    if (row < 0 || row >= int(conditionRows_.size()))
        return;
    // Conditions are deleted without a question, unlike types, sides and specification rows.
    if (attempt([&] { catalogue::deleteCondition(engine_, currentSpec(), conditionRows_[row].SideNo); },
                {FurnStmtTableNo}))
        fillConditions();
}

// --- Copy

void TFurnForm::copyFrom(int fromFurnNo)
{
    const int furnNo = currentType();
    // The source comes first and the target second. All four tables are noted, since the copy
    // covers the type together with its sides, specification and conditions.
    if (attempt([&] { copyFurnType(engine_, fromFurnNo, furnNo); },
                {FurnTypeTableNo, FurndetTableNo, FurnSpcTableNo, FurnStmtTableNo})) {
        // Every grid is read again before the message appears, so the user already sees the copied
        // data behind it, with the target type still selected.
        fillTypes(furnNo);
        messages_.inform(QStringLiteral("Даные скопированы"));
    }
}

void TFurnForm::closeEvent(QCloseEvent* event)
{
    // Marking is put off until the window closes, so a series of edits is announced together at
    // the end rather than after each saved cell.
    for (int table : changed_)
        db::markTableChanged(engine_, table);
    event->accept();
}

} // namespace velaris::catalogue::ui
