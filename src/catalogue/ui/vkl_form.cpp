/*
 * Sets up the variant window for inserts: it describes the fields and grid columns and passes each
 * operation to the insert service. VariantForm decides when the overrides run, and they keep no
 * state of their own. What this class adds is control by element type: the type of the main
 * article limits the articles of its dependents and decides which stepping fields of the component
 * editor can be used.
 */
#include "catalogue/ui/vkl_form.h"

#include "catalogue/article_service.h"
#include "catalogue/insert_service.h"
#include "db/engine.h"

namespace velaris::catalogue {

namespace {

// This element type gets the stepping fields in addition to the types insertHasStepping() accepts,
// and it alone can use Off1.
constexpr int GlazingBar = 14;

// Names of component fields switched together by enableStepping(). Each must also stand in
// componentFields below, because the editor found for it is used without a null check.
const char* const stepFields[] = {"Stp",  "Alp",  "WidStp",  "SideStp",  "Cntr",  "OnlyEnd", "MinStp",
                                  "Stp1", "Alp1", "WidStp1", "SideStp1", "Cntr1", "Off1"};

VariantLayout insertLayout()
{
    VariantLayout l;
    l.title = QStringLiteral("Арматура, вставки");
    l.mainPage = QStringLiteral("Вставки");
    l.dependentPage = QStringLiteral("Зависимые вставки");
    l.componentsCaption = QStringLiteral("Комплектующие вставки");
    l.tableNos = {VkladkaTableNo, VklSpecTableNo};
    // VariantForm looks rows up by this column, so every main and dependent row read must carry
    // it.
    l.key = QStringLiteral("VklNo");
    // Only a change of this column makes storeMain() ask for confirmation.
    l.articleColumns = {QStringLiteral("Artikl")};
    l.usedText =
        QStringLiteral("Данная вставка использовалась в изделиях. Ее нельзя удалять и изменять основной артикул");
    l.mainFields = {{"Artikl", "Артикул", Field::Choice},
                    {"Name", "Название"},
                    {"Prior", "Приор.", Field::Integer},
                    {"MinRad", "Мин. радиус", Field::Integer},
                    {"MaxRad", "Макс. радиус", Field::Integer},
                    {"MaxLen", "Макс. длина", Field::Integer},
                    {"MaxS", "Макс. площадь", Field::Number},
                    {"MaxP", "Макс. вес", Field::Number},
                    {"MinAlp", "Угол к горизонтали от", Field::Integer},
                    {"MaxAlp", "Угол к горизонтали до", Field::Integer},
                    {"RatA", "Коэфф. A", Field::Number},
                    {"RatB", "Коэфф. B", Field::Number},
                    {"Krep", "Крепление импостов, рам", Field::Check},
                    {"KrepSht", "Крепление штульпа", Field::Check},
                    {"Hiden", "Вставка удалена", Field::Check}};
    l.componentFields = {{"Artikl", "Артикул", Field::Choice},
                         {"Qty", "Кол-во", Field::Number},
                         {"Size1", "Размер", Field::Number},
                         {"Ratio", "Коэф.", Field::Number},
                         {"MinLen", "Длина от", Field::Integer},
                         {"MaxLen", "Длина до", Field::Integer},
                         {"MinAlp", "Угол от", Field::Integer},
                         {"MaxAlp", "Угол до", Field::Integer},
                         {"ClrDpn", "Зависит от цвета", Field::Check},
                         {"Stp", "Шаг", Field::Number},
                         {"Alp", "Угол к гориз.", Field::Integer},
                         {"WidStp", "Отступы", Field::Number},
                         {"SideStp", "Отступы по краям", Field::Number},
                         {"MinStp", "Мин.кол-во шагов", Field::Integer},
                         {"Cntr", "Центрировать", Field::Check},
                         {"OnlyEnd", "Концевые крепления", Field::Check},
                         {"Stp1", "Шаг 2", Field::Number},
                         {"Alp1", "Угол к гориз. 2", Field::Integer},
                         {"WidStp1", "Отступы 2", Field::Number},
                         {"SideStp1", "Отступы по краям 2", Field::Number},
                         {"Cntr1", "Центрировать 2", Field::Check},
                         {"Off1", "Откл.шаги", Field::Check}};
    // A dependent is edited by article, colour and hidden flag only; the other values of a main
    // insert have no field here.
    l.dependentFields = {{"Artikl", "Артикул", Field::Choice},
                         {"ColorGrp", "Цвет", Field::Choice},
                         {"Hiden", "Вставка удалена", Field::Check}};
    // VklNo is shown in the grid but has no editor field. The form still takes it from the
    // editor's record when storing or deleting, so the record has to keep columns without a field.
    l.mainColumns = {column("№", "VklNo"), column("Артикул", "Artikl"), column("Название", "Name"),
                     column("Приор.", "Prior")};
    // Used for both component grids, the editable one and the one on the dependents page.
    l.componentColumns = {column("Артикул", "Artikl"),        numberColumn("Кол-во", "Qty", 2),
                          numberColumn("Размер", "Size1", 1), column("Длина от", "MinLen"),
                          column("Длина до", "MaxLen"),       numberColumn("Шаг", "Stp", 1),
                          column("От цвета", "ClrDpn")};
    l.dependentColumns = {column("№", "VklNo"), column("Артикул", "Artikl"), column("Цвет", "ColorGrp")};
    return l;
}

} // namespace

// The main article choices are set first, as start() already shows a record in that editor.
// start() is called here and not in the base constructor because the overrides below can be
// reached only once this class is being constructed.
TVklForm::TVklForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : VariantForm(engine, messages, insertLayout(), parent)
{
    read([&] { mainEditor()->setChoices("Artikl", articleChoices(engine_, {1, 2, 3, 4, 10, 13, 14})); });
    start();
}

// The base class calls the reading and writing overrides inside read() or write(), so they need no
// wrapping here. The two blank rows are made outside of these and take no engine.
std::vector<Row> TVklForm::readMains(bool withHidden) { return mainInserts(engine_, withHidden); }
std::vector<Row> TVklForm::readDependents(int mainNo) { return dependentInserts(engine_, mainNo); }
std::vector<Row> TVklForm::readComponents(int no) { return insertComponents(engine_, no); }
Row TVklForm::blankMain() { return newInsert(); }
Row TVklForm::blankComponent() { return newInsertComponent(); }
// Only the number is passed on, which the form uses to select the stored insert again.
int TVklForm::writeMain(const Row& row) { return storeInsert(engine_, row).no; }
Stored TVklForm::writeDependent(int mainNo, const Row& row) { return storeDependentInsert(engine_, mainNo, row); }
bool TVklForm::used(int no) { return isInsertUsed(engine_, no); }
void TVklForm::removeRow(int no) { deleteInsert(engine_, no); }

QStringList TVklForm::writeComponent(int no, const Row& row, const Row& old)
{
    return storeInsertComponent(engine_, no, row, old);
}

QStringList TVklForm::eraseComponent(const Row& row) { return deleteInsertComponent(engine_, row); }
QStringList TVklForm::regenerateAll() { return regenerateAllInserts(engine_); }

// With no main row the article is empty and just the caption text remains.
QString TVklForm::headerText(const Row& main)
{
    return QStringLiteral("Основной артикул - ") + main.value("Artikl").toString();
}

// Offers only articles of the main article's own element type: for a main article of type 1 the
// list passed is {1}, so articles of type 2 are left out. The caller already runs this inside
// read().
void TVklForm::restrictDependents(const Row& main)
{
    dependentEditor()->setChoices("Artikl",
                                  articleChoices(engine_, {elementTypeOf(engine_, main.value("Artikl").toString())}));
}

// The row can be ignored because the form fills the main editor before this call, and
// enableStepping() takes the article from there.
void TVklForm::mainShown(const Row&) { enableStepping(); }

// The element type follows from the article alone, so edits in other fields need no new lookup.
void TVklForm::mainEdited(const QString& column)
{
    if (column == QStringLiteral("Artikl"))
        enableStepping();
}

// Stepping is edited for fills, mosquito nets and glazing bars only.
void TVklForm::enableStepping()
{
    // The type is looked up from the article now in the editor, stored or not, so the fields
    // follow a new choice at once.
    int type = 0;
    read([&] { type = elementTypeOf(engine_, mainEditor()->value("Artikl").toString()); });
    const bool stepping = insertHasStepping(type) || type == GlazingBar;
    for (const char* field : stepFields)
        componentEditor()->editor(field)->setEnabled(stepping);
    // Must come after the loop, which sets Off1 along with the rest. For type 14 all the listed
    // fields end up enabled; for another type with stepping this line turns Off1 off again and
    // leaves the others on.
    componentEditor()->editor("Off1")->setEnabled(type == GlazingBar);
}

} // namespace velaris::catalogue
