/*
 * Adapts the generic variant form to connections between two articles. connectionLayout()
 * describes pages, fields and grid columns as data, and most overrides just pass the base form's
 * requests on to the connection service. The joint kind is the exception: it is not a field of the
 * edited row but an extra combo box, whose entries follow from the class of the article pair. It
 * is rebuilt when a main connection is shown or one of its articles changes, and read back when
 * the main connection is written.
 */
#include "catalogue/ui/con_man_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/article_service.h"
#include "db/engine.h"

namespace velaris::catalogue {

namespace {

// The captions serve as lookup keys too: mainShown() and updateJointKinds() select a combo entry
// by its text, so no two kinds may share a caption. A value outside the enumeration gives an empty
// string.
QString kindCaption(JointKind kind)
{
    switch (kind) {
    case JointKind::Overlap:
        return QStringLiteral("Нахлест");
    case JointKind::Mitre:
        return QStringLiteral("На ус");
    case JointKind::Rebate:
        return QStringLiteral("Встык");
    case JointKind::TJoint:
        return QStringLiteral("Т-образное");
    }
    return {};
}

VariantLayout connectionLayout()
{
    // Leading columns common to the main and dependent grids. Each grid gets its own copy, to
    // which its particular columns are appended.
    const std::vector<GridColumn> pair{column("№", "ConNo"), column("Артикул 1", "Artikl1"),
                                       column("Артикул 2", "Artikl2")};
    VariantLayout l;
    l.title = QStringLiteral("Соединения");
    l.mainPage = QStringLiteral("Соединения");
    l.dependentPage = QStringLiteral("Зависимые соединения");
    l.componentsCaption = QStringLiteral("Комплектующие соединения");
    l.tableNos = {ConnectTableNo, ConspecTableNo};
    l.key = QStringLiteral("ConNo");
    l.articleColumns = {QStringLiteral("Artikl1"), QStringLiteral("Artikl2")};
    l.usedText = QStringLiteral("Это соединение использовалось в изделиях");
    // The first string of each entry is the column name by which the hooks below address the
    // editor, such as "Artikl1" or "OutSide", so renaming one here means changing it there as
    // well.
    l.mainFields = {{"Artikl1", "Артикул 1", Field::Choice},
                    {"Artikl2", "Артикул 2", Field::Choice},
                    {"Name", "Название"},
                    {"Size1", "Размер", Field::Number},
                    {"MinAlpha", "Мин. угол", Field::Integer},
                    {"MaxAlpha", "Макс. угол", Field::Integer},
                    {"RatA", "Коэфф. A", Field::Number},
                    {"RatB", "Коэфф. B", Field::Number},
                    {"OutSide", "Соединение снаружи", Field::Check},
                    {"Edino", "Одно целое", Field::Check},
                    {"Hiden", "Удалено", Field::Check}};
    l.componentFields = {{"Artikl", "Артикул", Field::Choice},         {"Qty", "Кол-во", Field::Number},
                         {"Size1", "Размер", Field::Number},           {"Ratio", "Коэф.", Field::Number},
                         {"MinSize", "Мин. размер", Field::Integer},   {"MaxSize", "Макс. размер", Field::Integer},
                         {"MinRadius", "Мин. радиус", Field::Integer}, {"MaxRadius", "Макс. радиус", Field::Integer},
                         {"MinAlpha", "Мин. угол", Field::Integer},    {"MaxAlpha", "Макс. угол", Field::Integer},
                         {"RatA", "Коэфф. A", Field::Number},          {"RatB", "Коэфф. B", Field::Number},
                         {"Svarka", "Зависит от угла", Field::Check},  {"ClrDpn", "От цвета", Field::Check}};
    // A dependent connection is described by far fewer fields than a main one. The choices for its
    // two articles are not fixed but are set by restrictDependents() from the main connection.
    l.dependentFields = {{"Artikl1", "Артикул 1", Field::Choice},
                         {"Artikl2", "Артикул 2", Field::Choice},
                         {"ColorGrp", "Цвет", Field::Choice},
                         {"Hiden", "Удалено", Field::Check}};
    l.mainColumns = pair;
    l.mainColumns.push_back(column("Название", "Name"));
    l.mainColumns.push_back(numberColumn("Размер", "Size1", 1));
    l.componentColumns = {
        column("Артикул", "Artikl"),       numberColumn("Кол-во", "Qty", 2), numberColumn("Размер", "Size1", 1),
        numberColumn("Коэф.", "Ratio", 2), column("Мин. размер", "MinSize"), column("Макс. размер", "MaxSize"),
        column("Мин. угол", "MinAlpha"),   column("Макс. угол", "MaxAlpha"), column("От цвета", "ClrDpn")};
    l.dependentColumns = pair;
    l.dependentColumns.push_back(column("Цвет", "ColorGrp"));
    return l;
}

} // namespace

TConManForm::TConManForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : VariantForm(engine, messages, connectionLayout(), parent)
{
    jointKind_ = new QComboBox;
    classLabel_ = new QLabel;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Вид соединения")));
    row->addWidget(jointKind_);
    row->addWidget(classLabel_);
    mainExtras()->addLayout(row);
    // The numbers are element types, the same kind of value that elementTypeOf() supplies in
    // restrictDependents(). The list is read once and given to both article fields.
    read([&] {
        const Choices profiles = articleChoices(engine_, {1, 2, 3, 4, 10, 13});
        mainEditor()->setChoices("Artikl1", profiles);
        mainEditor()->setChoices("Artikl2", profiles);
    });
    // Comes last because the hooks use jointKind_ and classLabel_, which exist only from here on.
    // The base constructor could not do this work itself: virtual calls made during it do not
    // reach the overrides of this class.
    start();
}

std::vector<Row> TConManForm::readMains(bool withHidden) { return mainConnections(engine_, withHidden); }
std::vector<Row> TConManForm::readDependents(int mainNo) { return dependentConnections(engine_, mainNo); }
std::vector<Row> TConManForm::readComponents(int no) { return connectionComponents(engine_, no); }
Row TConManForm::blankMain() { return newConnection(); }
Row TConManForm::blankComponent() { return newConnectionComponent(); }

int TConManForm::writeMain(const Row& row)
{
    // The combo is empty when the article pair has no class, and currentData() is then invalid.
    // Overlap is passed to the service in that case.
    const QVariant kind = jointKind_->currentData();
    return storeConnection(engine_, row, kind.isValid() ? JointKind(kind.toInt()) : JointKind::Overlap).no;
}

Stored TConManForm::writeDependent(int mainNo, const Row& row)
{
    return storeDependentConnection(engine_, mainNo, row);
}

bool TConManForm::used(int no) { return isConnectionUsed(engine_, no); }
void TConManForm::removeRow(int no) { deleteConnection(engine_, no); }

QStringList TConManForm::writeComponent(int no, const Row& row, const Row& old)
{
    return storeConnectionComponent(engine_, no, row, old);
}

QStringList TConManForm::eraseComponent(const Row& row) { return deleteConnectionComponent(engine_, row); }
QStringList TConManForm::regenerateAll() { return regenerateAllConnections(engine_); }

QString TConManForm::headerText(const Row& main)
{
    return QStringLiteral("Главное соединение: артикул1 - ") + main.value("Artikl1").toString() +
           QStringLiteral(" артикул2 - ") + main.value("Artikl2").toString();
}

void TConManForm::restrictDependents(const Row& main)
{
    // Each side of a dependent connection may be chosen only among articles of the same element
    // type as that side of the main one. If the main Artikl1 has type 2, for example, the first
    // list is built from {2} alone.
    dependentEditor()->setChoices("Artikl1",
                                  articleChoices(engine_, {elementTypeOf(engine_, main.value("Artikl1").toString())}));
    dependentEditor()->setChoices("Artikl2",
                                  articleChoices(engine_, {elementTypeOf(engine_, main.value("Artikl2").toString())}));
}

void TConManForm::mainShown(const Row& main)
{
    // The list has to be rebuilt before the stored kind is selected, since setCurrentText() on a
    // combo that is not editable has no effect when the text is missing from the list.
    updateJointKinds();
    read([&] {
        if (const auto cls = classOf(engine_, main))
            jointKind_->setCurrentText(kindCaption(jointKindOf(main, *cls)));
    });
}

void TConManForm::mainEdited(const QString& column)
{
    // The prefix covers both "Artikl1" and "Artikl2". Edits of other columns leave the offered
    // kinds as they are.
    if (column.startsWith(QStringLiteral("Artikl")))
        updateJointKinds();
}

void TConManForm::dependentEdited(const QString& column)
{
    // The colour of a new variant follows its first article.
    if (column != QStringLiteral("Artikl1") || !dependentEditor()->value("ColorGrp").isNull())
        return;
    // Reached only while the colour is still null, so a colour already chosen is not overwritten
    // when the first article changes later.
    read([&] {
        dependentEditor()->setValue("ColorGrp",
                                    engine_.scalar(QStringLiteral("SELECT ClrNo FROM TypeProf WHERE Artikl=:A"),
                                                   {{"A", dependentEditor()->value("Artikl1")}}));
    });
}

void TConManForm::updateJointKinds()
{
    // Declared outside the lambda so that it stays empty if the read assigns nothing. That case is
    // then handled like a pair without a class.
    std::optional<int> cls;
    read([&] { cls = classOf(engine_, mainEditor()->record()); });
    // Remembers the caption because clear() loses the selection. If "На ус" was selected and the
    // new class offers it too, it is selected again below; if not, the first kind added stays
    // current.
    const QString current = jointKind_->currentText();
    jointKind_->clear();
    // Without a class the list stays empty, which writeMain() recognises by the invalid item data.
    if (!cls) {
        classLabel_->setText(QStringLiteral("Такого соединения быть не может"));
        return;
    }
    classLabel_->setText(QStringLiteral("Класс %1").arg(*cls));
    // The enumeration value travels as item data, and writeMain() converts it back to a JointKind.
    for (JointKind kind : jointKinds(*cls))
        jointKind_->addItem(kindCaption(kind), int(kind));
    jointKind_->setCurrentText(current);
    mainEditor()->editor("OutSide")->setEnabled(outsideEditable(*cls));
}

} // namespace velaris::catalogue
