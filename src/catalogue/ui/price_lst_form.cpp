/*
 * Maintains price groups in an upper grid with an editor and assigns articles to them in a lower
 * grid. reload reads the groups into groupRows_, rebuilds the group combo and then calls
 * reloadArticles, which looks up group names in groupRows_; the groups must therefore be loaded
 * first. Storing and deleting a group go through the full reload, while assigning one refreshes
 * only the articles. The group number has no field of its own and travels inside the editor's
 * record, where 0 means that there is no stored group to delete.
 */
#include "catalogue/ui/price_lst_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/article_service.h"
#include "catalogue/table_rows.h"
#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::catalogue {

namespace {

const std::vector<GridColumn>& groupColumns()
{
    static const std::vector<GridColumn> columns{column("№", "GroupNo"),
                                                 column("Наименование", "GroupName"),
                                                 column("Поставщик", "Supplier"),
                                                 numberColumn("Коэф. 1", "GroupRat1", 3),
                                                 numberColumn("Коэф. 2", "GroupRat2", 3),
                                                 column("Запас", "Zapas")};
    return columns;
}

const std::vector<GridColumn>& articleColumns()
{
    static const std::vector<GridColumn> columns{column("Артикул", "Artikl"), column("Название", "Name"),
                                                 column("Прайс-группа", "GroupName")};
    return columns;
}

// Builds the row used by both the grid and the editor: the grid shows the supplier's name from
// Supplier, the editor works with the number in GroupPost.
QVariantMap groupRow(const PriceGroup& g, const Choices& suppliers)
{
    QString supplier;
    // The test for 0 keeps the "нет" entry of the list out of the grid, so a group without a
    // supplier has an empty cell there.
    for (const auto& [name, no] : suppliers)
        if (no.toInt() == g.GroupPost && g.GroupPost != 0)
            supplier = name;
    return {{"GroupNo", g.GroupNo},     {"GroupName", g.GroupName}, {"GroupPost", g.GroupPost}, {"Supplier", supplier},
            {"GroupRat1", g.GroupRat1}, {"GroupRat2", g.GroupRat2}, {"Zapas", g.Zapas}};
}

} // namespace

TPriceLstForm::TPriceLstForm(db::Engine& engine, Messages& messages, int department, QWidget* parent)
    : CatalogueWindow(engine, messages, {GroupPrTableNo, TypeProfTableNo}, parent)
{
    setWindowTitle(QStringLiteral("Прайс-группы"));
    // The suppliers are read once, for the given department, and stay the same while the window
    // lives.
    Choices suppliers{{QStringLiteral("нет"), 0}};
    read([&] {
        QSqlQuery q = engine_.query(
            QStringLiteral("SELECT ClNum, ClName FROM Clients WHERE (ClDep=:Dep)AND(ClTyp=1) ORDER BY ClName"),
            {{"Dep", department}});
        while (q.next())
            suppliers.push_back({db::Engine::readString(q.value(1)), q.value(0).toInt()});
    });
    groupGrid_ = makeRowGrid(groupColumns(), this);
    editor_ = new RecordEditor({{"GroupName", "Наименование"},
                                {"GroupPost", "Поставщик", Field::Choice, suppliers},
                                {"GroupRat1", "Коэф. 1", Field::Number},
                                {"GroupRat2", "Коэф. 2", Field::Number},
                                {"Zapas", "Запас", Field::Integer}});
    auto* groupButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Новая"));
    auto* store = new QPushButton(QStringLiteral("Сохранить"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"));
    for (QPushButton* b : {add, store, remove})
        groupButtons->addWidget(b);
    auto* side = new QVBoxLayout;
    side->addWidget(editor_);
    side->addLayout(groupButtons);
    side->addStretch();
    auto* upper = new QHBoxLayout;
    upper->addWidget(groupGrid_, 3);
    upper->addLayout(side, 2);

    articleGrid_ = makeRowGrid(articleColumns(), this);
    articleGroup_ = new QComboBox;
    auto* assign = new QPushButton(QStringLiteral("Назначить группу"));
    auto* lowerButtons = new QHBoxLayout;
    lowerButtons->addWidget(new QLabel(QStringLiteral("Прайс-группа артикула")));
    lowerButtons->addWidget(articleGroup_, 1);
    lowerButtons->addWidget(assign);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addWidget(articleGrid_, 1);
    layout->addLayout(lowerButtons);

    connect(add, &QPushButton::clicked, this, &TPriceLstForm::newGroup);
    connect(store, &QPushButton::clicked, this, &TPriceLstForm::storeGroup);
    connect(remove, &QPushButton::clicked, this, &TPriceLstForm::deleteGroup);
    connect(assign, &QPushButton::clicked, this, &TPriceLstForm::assignGroup);
    // Rows outside groupRows_ are ignored, among them the -1 reported when the grid has no current
    // cell.
    connect(groupGrid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < int(groupRows_.size()))
            editor_->setRecord(groupRows_[size_t(row)]);
    });
    // Must follow the creation of the editor, both grids and the group combo, since reload uses
    // them all.
    reload();
    resize(900, 700);
}

// Reads the groups again and selects the one numbered `select`, or the first if it is not there.
// With groups 2, 5 and 9 in that order, 5 selects row 1 and 7 selects row 0.
void TPriceLstForm::reload(int select)
{
    Choices suppliers;
    // The supplier names are taken back from the editor's combo, which saves a query; GroupPost
    // must therefore keep an editor that is a QComboBox.
    auto* supplierCombo = qobject_cast<QComboBox*>(editor_->editor("GroupPost"));
    for (int i = 0; i < supplierCombo->count(); ++i)
        suppliers.push_back({supplierCombo->itemText(i), supplierCombo->itemData(i)});
    std::vector<PriceGroup> groups;
    read([&] { groups = priceGroups(engine_); });
    groupRows_.clear();
    const QSignalBlocker block(articleGroup_);
    // Rebuilding the list also returns the chosen group to "нет".
    articleGroup_->clear();
    articleGroup_->addItem(QStringLiteral("нет"), 0);
    int row = groups.empty() ? -1 : 0;
    for (const PriceGroup& g : groups) {
        // The size before push_back is the index this group is about to get.
        if (g.GroupNo == select)
            row = int(groupRows_.size());
        groupRows_.push_back(groupRow(g, suppliers));
        articleGroup_->addItem(g.GroupName, g.GroupNo);
    }
    // groupRows_ must be complete by now, because a change of the current cell makes the handler
    // read from it.
    fillRowGrid(groupGrid_, groupColumns(), groupRows_);
    groupGrid_->setCurrentCell(row, 0);
    // The editor is filled directly as well, since setCurrentCell emits no signal when the cell
    // was already current.
    if (row < 0)
        newGroup();
    else
        editor_->setRecord(groupRows_[size_t(row)]);
    reloadArticles();
}

// Lists the articles with no filter on Hiden, so those marked as deleted appear too. An article
// whose group number matches no loaded group gets no group name from this lookup.
void TPriceLstForm::reloadArticles()
{
    read([&] {
        articleRows_ = readRows(engine_, "TypeProf", QStringLiteral("SELECT * FROM TypeProf ORDER BY Artikl"));
    });
    for (QVariantMap& a : articleRows_)
        for (const QVariantMap& g : groupRows_)
            if (g.value("GroupNo").toInt() == a.value("GroupNo").toInt())
                a["GroupName"] = g.value("GroupName");
    fillRowGrid(articleGrid_, articleColumns(), articleRows_);
}

// Only replaces the record in the editor; nothing is written until storeGroup runs.
void TPriceLstForm::newGroup()
{
    PriceGroup fresh;
    editor_->setRecord(groupRow(fresh, {}));
}

bool TPriceLstForm::storeGroup()
{
    const QVariantMap r = editor_->record();
    // The values are given by position, so their order must follow the members of PriceGroup.
    PriceGroup g{r.value("GroupNo").toInt(),      r.value("GroupName").toString(), r.value("GroupPost").toInt(),
                 r.value("GroupRat1").toDouble(), r.value("GroupRat2").toDouble(), r.value("Zapas").toInt()};
    // On failure the editor keeps what was typed, because reload is skipped.
    if (!write([&] { storePriceGroup(engine_, g); }))
        return false;
    reload(g.GroupNo);
    return true;
}

void TPriceLstForm::deleteGroup()
{
    const int no = editor_->record().value("GroupNo").toInt();
    // The zero test comes first, so a group that was never stored is dropped without a question.
    if (no == 0 || !messages_.askYesNo(QStringLiteral("Удалить прайс-группу? Цены ее артикулов останутся.")))
        return;
    write([&] { deletePriceGroup(engine_, no); });
    reload();
}

void TPriceLstForm::assignGroup()
{
    const int row = articleGrid_->currentRow();
    if (row < 0 || row >= int(articleRows_.size()))
        return;
    const QString artikl = articleRows_[size_t(row)].value("Artikl").toString();
    // The "нет" entry gives 0, which takes the article out of its group.
    const int group = articleGroup_->currentData().toInt();
    write([&] { setArticleGroup(engine_, artikl, group); });
    // A full reload would reset the chosen group and the group editor; this way the same group can
    // be given to several articles in turn.
    reloadArticles();
    // The row number still fits, because the articles are ordered by code and a new group does not
    // move them.
    articleGrid_->setCurrentCell(row, 0);
}

} // namespace velaris::catalogue
