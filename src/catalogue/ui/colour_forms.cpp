/*
 * Three windows that edit colours, colour groups with their members, and the articles that may
 * replace another article. Each shows what it last read; a button's slot takes the current
 * selection, runs a catalogue function inside write and then loads the display again. In the grids
 * a row number is also the index into the vector the rows came from, so grid and vector must be
 * refilled together. The colour and group grids are filled with their signals blocked, and the
 * fields that depend on the selection are then updated by a direct call.
 */
#include "catalogue/ui/colour_forms.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/ui/prf_form.h"
#include "catalogue/ui/variant_form.h"
#include "platform/messages.h"

namespace velaris::catalogue {

namespace {

QTableWidget* captionedGrid(const QStringList& captions, QWidget* parent)
{
    std::vector<GridColumn> columns;
    for (const QString& c : captions)
        columns.push_back({c, {}});
    return makeRowGrid(columns, parent);
}

void fillCombo(QComboBox* combo, const Choices& choices)
{
    // Clearing and adding the first item both change the current index; blocked, they do not set
    // off slots while the list is half filled. A caller that needs the dependent fields refreshed
    // must do it itself, as TArtChnForm does with showMain.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& [caption, value] : choices)
        combo->addItem(caption, value);
}

} // namespace

TColorForm::TColorForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : CatalogueWindow(engine, messages, {ColorsTableNo}, parent)
{
    setWindowTitle(QStringLiteral("Цвета"));
    // The dialog is reached through this member, so chooseColour depends on a callable that
    // returns a colour and not on QColorDialog itself.
    askColour = [this](QColor c) { return QColorDialog::getColor(c, this); };
    grid_ = captionedGrid({QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Цвет")}, this);
    name_ = new QLineEdit;
    auto* buttons = new QHBoxLayout;
    QPushButton* add = addButton(buttons, QStringLiteral("Новый"));
    QPushButton* store = addButton(buttons, QStringLiteral("Сохранить"));
    QPushButton* colour = addButton(buttons, QStringLiteral("Цвет"));
    QPushButton* remove = addButton(buttons, QStringLiteral("Удалить"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TColorForm::addColour);
    connect(store, &QPushButton::clicked, this, &TColorForm::storeCurrent);
    connect(colour, &QPushButton::clicked, this, &TColorForm::chooseColour);
    connect(remove, &QPushButton::clicked, this, &TColorForm::deleteCurrent);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // Column 2 is the swatch; a double click on the number or name does not open the colour
        // dialog.
        if (column == 2)
            chooseColour();
    });
    // Selecting another row overwrites the name field, so a typed name that was not stored is
    // dropped.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        if (Colour* c = current())
            name_->setText(c->Name);
    });
    reload();
    resize(460, 480);
}

// Points into colours_, so the result is valid just until reload replaces the vector; the slots
// that change a colour work on a copy. Null when no row is selected or the row lies outside the
// vector.
Colour* TColorForm::current()
{
    const int row = grid_->currentRow();
    return row >= 0 && row < int(colours_.size()) ? &colours_[size_t(row)] : nullptr;
}

void TColorForm::reload(int select)
{
    read([&] { colours_ = colours(engine_); });
    {
        // Blocks the grid's own signals, so currentCellChanged does not run while rows are being
        // replaced. The selection made in the loop is silent too, which is why the name field is
        // set by hand after the block.
        const QSignalBlocker block(grid_);
        grid_->setRowCount(int(colours_.size()));
        for (int r = 0; r < int(colours_.size()); ++r) {
            const Colour& c = colours_[size_t(r)];
            grid_->setItem(r, 0, new QTableWidgetItem(QString::number(c.ColorNo)));
            grid_->setItem(r, 1, new QTableWidgetItem(c.Name));
            auto* swatch = new QTableWidgetItem;
            swatch->setBackground(storedColour(c.Color));
            grid_->setItem(r, 2, swatch);
            // If no row has this number, the grid's current cell is left as it is.
            if (c.ColorNo == select)
                grid_->setCurrentCell(r, 1);
        }
    }
    if (Colour* c = current())
        name_->setText(c->Name);
}

void TColorForm::addColour()
{
    int no = 0;
    // The namespace is needed because the member function of the same name hides the free one. The
    // number stays 0 if the write does not get as far as assigning it.
    write([&] { no = catalogue::addColour(engine_, QStringLiteral("Новый цвет")); });
    reload(no);
}

void TColorForm::storeCurrent()
{
    Colour* c = current();
    if (!c)
        return;
    // The change goes into a copy, so the row in colours_ still matches the database if the write
    // fails.
    Colour changed = *c;
    changed.Name = name_->text().trimmed();
    write([&] { storeColour(engine_, changed); });
    reload(changed.ColorNo);
}

void TColorForm::chooseColour()
{
    Colour* c = current();
    if (!c)
        return;
    const QColor chosen = askColour(storedColour(c->Color));
    // A cancelled dialog returns an invalid colour, and nothing is written.
    if (!chosen.isValid())
        return;
    Colour changed = *c;
    changed.Color = storedValue(chosen);
    write([&] { storeColour(engine_, changed); });
    reload(changed.ColorNo);
}

void TColorForm::deleteCurrent()
{
    Colour* c = current();
    // The built-in colours ("Нет") are never deleted.
    if (!c || c->ColorNo <= 0 || !messages_.askYesNo(QStringLiteral("Удалить цвет ") + c->Name + u'?'))
        return;
    const int no = c->ColorNo;
    write([&] { deleteColour(engine_, no); });
    reload();
}

TChnClrForm::TChnClrForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : CatalogueWindow(engine, messages, {GrpClrTableNo, GrpChangTableNo}, parent)
{
    setWindowTitle(QStringLiteral("Цветовые группы элементов"));
    groups_ = captionedGrid({QStringLiteral("№"), QStringLiteral("Группа")}, this);
    members_ = captionedGrid({QStringLiteral("Цвет"), QStringLiteral("Артикул")}, this);
    name_ = new QLineEdit;
    article_ = new QComboBox;
    colour_ = new QComboBox;
    read([&] {
        fillCombo(article_, articleChoices(engine_));
        // The first entry carries an invalid value instead of a number. addMember turns that into
        // an empty optional, while a real colour, 0 included, is passed as its number.
        Choices colours{{QStringLiteral("цвет артикула"), QVariant()}};
        for (const auto& c : colourChoices(engine_))
            colours.push_back(c);
        fillCombo(colour_, colours);
    });
    auto* groupButtons = new QHBoxLayout;
    QPushButton* addGroupButton = addButton(groupButtons, QStringLiteral("Новая группа"));
    QPushButton* renameButton = addButton(groupButtons, QStringLiteral("Переименовать"));
    QPushButton* deleteGroupButton = addButton(groupButtons, QStringLiteral("Удалить группу"));
    auto* memberButtons = new QHBoxLayout;
    memberButtons->addWidget(article_);
    memberButtons->addWidget(colour_);
    QPushButton* addMemberButton = addButton(memberButtons, QStringLiteral("Добавить"));
    QPushButton* removeMemberButton = addButton(memberButtons, QStringLiteral("Удалить"));
    auto* left = new QVBoxLayout;
    left->addWidget(groups_);
    auto* nameRow = new QFormLayout;
    nameRow->addRow(QStringLiteral("Название"), name_);
    left->addLayout(nameRow);
    left->addLayout(groupButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(members_);
    right->addLayout(memberButtons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    connect(addGroupButton, &QPushButton::clicked, this, &TChnClrForm::addGroup);
    connect(renameButton, &QPushButton::clicked, this, &TChnClrForm::renameGroup);
    connect(deleteGroupButton, &QPushButton::clicked, this, &TChnClrForm::deleteGroup);
    connect(addMemberButton, &QPushButton::clicked, this, &TChnClrForm::addMember);
    connect(removeMemberButton, &QPushButton::clicked, this, &TChnClrForm::removeMember);
    connect(groups_, &QTableWidget::currentCellChanged, this, &TChnClrForm::showMembers);
    reload();
    resize(900, 520);
}

// Returns 0 when no group is selected, and the slots take 0 as a reason to do nothing.
int TChnClrForm::currentGroup() const
{
    const int row = groups_->currentRow();
    return row >= 0 && row < int(groupRows_.size()) ? groupRows_[size_t(row)].GrpNo : 0;
}

void TChnClrForm::reload(int select)
{
    read([&] { groupRows_ = colourGroups(engine_); });
    {
        const QSignalBlocker block(groups_);
        groups_->setRowCount(int(groupRows_.size()));
        for (int r = 0; r < int(groupRows_.size()); ++r) {
            groups_->setItem(r, 0, new QTableWidgetItem(QString::number(groupRows_[size_t(r)].GrpNo)));
            groups_->setItem(r, 1, new QTableWidgetItem(groupRows_[size_t(r)].Name));
            // With select 0 the first group becomes current, so the member list has something to
            // show after opening the window or deleting a group. Otherwise the group with that
            // number is chosen again.
            if (groupRows_[size_t(r)].GrpNo == select || (select == 0 && r == 0))
                groups_->setCurrentCell(r, 1);
        }
    }
    // The selection above was made with signals blocked, so the members and the name field are
    // refreshed here, once.
    showMembers();
}

void TChnClrForm::showMembers()
{
    const int group = currentGroup();
    // Cleared before the group is checked, so with no group selected the member grid ends up empty
    // and not with the previous group's rows.
    memberRows_.clear();
    QString name;
    for (const ColourGroup& g : groupRows_)
        if (g.GrpNo == group)
            name = g.Name;
    name_->setText(name);
    if (group != 0)
        read([&] { memberRows_ = groupMembers(engine_, group); });
    members_->setRowCount(int(memberRows_.size()));
    for (int r = 0; r < int(memberRows_.size()); ++r) {
        const GroupMember& m = memberRows_[size_t(r)];
        QString colour = QString::number(m.ColorNo);
        // Takes the colour's caption from the combo box, which avoids a query per row; a number
        // not found there is shown as digits. The validity test skips the first entry, whose empty
        // value would convert to 0 and pass for colour 0.
        for (int i = 0; i < colour_->count(); ++i)
            if (colour_->itemData(i).isValid() && colour_->itemData(i).toInt() == m.ColorNo)
                colour = colour_->itemText(i);
        members_->setItem(r, 0, new QTableWidgetItem(colour));
        members_->setItem(r, 1, new QTableWidgetItem(m.Artikl));
    }
}

void TChnClrForm::addGroup()
{
    int no = 0;
    // Reloads just after a successful write, because reload puts the selected group's name into
    // the field and would wipe out what the user typed. renameGroup follows the same rule.
    if (write([&] { no = addColourGroup(engine_, name_->text()); }))
        reload(no);
}

void TChnClrForm::renameGroup()
{
    const int group = currentGroup();
    if (group != 0 && write([&] { renameColourGroup(engine_, group, name_->text()); }))
        reload(group);
}

void TChnClrForm::deleteGroup()
{
    const int group = currentGroup();
    // The question is not asked when no group is selected.
    if (group == 0 || !messages_.askYesNo(QStringLiteral("Удалить группу вместе с её артикулами?")))
        return;
    write([&] { deleteColourGroup(engine_, group); });
    reload();
}

void TChnClrForm::addMember()
{
    const int group = currentGroup();
    if (group == 0)
        return;
    const QVariant colour = colour_->currentData();
    write([&] {
        // An empty optional stands for the entry "цвет артикула", which leaves the colour to
        // addGroupMember.
        addGroupMember(engine_, group, article_->currentData().toString(),
                       colour.isValid() ? std::optional<int>(colour.toInt()) : std::nullopt);
    });
    reload(group);
}

void TChnClrForm::removeMember()
{
    const int group = currentGroup();
    const int row = members_->currentRow();
    if (group == 0 || row < 0 || row >= int(memberRows_.size()))
        return;
    // A member is removed by group and colour number, not by article. The number comes from
    // memberRows_, since the grid cell may show a caption instead.
    const int colour = memberRows_[size_t(row)].ColorNo;
    write([&] { removeGroupMember(engine_, group, colour); });
    reload(group);
}

// The window may close when no article is reported as being in several groups; otherwise the
// reported lines are shown and it stays open.
bool TChnClrForm::mayClose()
{
    QStringList refusals;
    read([&] { refusals = articlesInSeveralGroups(engine_); });
    inform(refusals);
    return refusals.isEmpty();
}

TArtChnForm::TArtChnForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : CatalogueWindow(engine, messages, {ArtChnTableNo}, parent)
{
    setWindowTitle(QStringLiteral("Взаимозаменяемые комплектующие"));
    main_ = new QComboBox;
    candidate_ = new QComboBox;
    list_ = new QListWidget;
    read([&] { fillCombo(main_, articleChoices(engine_)); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Основной артикул"), main_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(candidate_, 1);
    QPushButton* add = addButton(buttons, QStringLiteral("Добавить"));
    QPushButton* remove = addButton(buttons, QStringLiteral("Удалить"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Может быть заменен на:")));
    layout->addWidget(list_);
    layout->addLayout(buttons);
    connect(main_, &QComboBox::currentIndexChanged, this, &TArtChnForm::showMain);
    connect(add, &QPushButton::clicked, this, &TArtChnForm::addPair);
    connect(remove, &QPushButton::clicked, this, &TArtChnForm::removePair);
    // fillCombo blocked the signals and the slot was connected later, so the first article's lists
    // have to be loaded explicitly.
    showMain();
    resize(520, 460);
}

void TArtChnForm::showMain()
{
    const QString artikl = main_->currentData().toString();
    // Both lists are emptied first, so without a main article neither keeps entries of the one
    // before. The candidates are read again on each call, because adding or removing a pair can
    // change which articles are still on offer.
    list_->clear();
    candidate_->clear();
    if (artikl.isEmpty())
        return;
    read([&] {
        list_->addItems(replacements(engine_, artikl));
        candidate_->addItems(replacementCandidates(engine_, artikl));
    });
}

void TArtChnForm::addPair()
{
    const QString artikl = main_->currentData().toString();
    const QString replacement = candidate_->currentText();
    write([&] { addReplacement(engine_, artikl, replacement); });
    showMain();
}

void TArtChnForm::removePair()
{
    if (!list_->currentItem())
        return;
    const QString artikl = main_->currentData().toString();
    // The text is copied before the write, as showMain clears the list and deletes its items.
    const QString replacement = list_->currentItem()->text();
    write([&] { removeReplacement(engine_, artikl, replacement); });
    showMain();
}

} // namespace velaris::catalogue
