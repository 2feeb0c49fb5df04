// The editor window's commands that ask in a dialog: the connection of a joint, the
// insert of a profile, the split of a profile and the removal of glazing bars.
#include <QComboBox>
#include <QSet>
#include <QTreeWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "construction/ui/editor_fixture.h"
#include "construction/ui/prof_sys_dlg.h"
#include "db/engine.h"

using namespace velaris;
using namespace velaris::test;

namespace {

using OrderFormDialogsTest = EditorTest;

// Runs editor commands that ask in a dialog and reads the outcome back from the model and the undo
// list. A test opens a new 1300 × 1400 product, queues a handler under the dialog's caption and
// only then runs the command, because the dialog is answered inside runCommand. Selections are
// made by clicks at model points, with x growing to the right and y upwards. Rows a test adds to
// the catalogue go in before the editor opens.
TEST_P(OrderFormDialogsTest, TheConnectionOfASelectedJointIsChosenFromItsList)
{
    // A second connection for the same pair of articles as the demo's number 1. Its angle range of
    // 0 to 360 covers the right-angled corner, so the list has two entries to choose from.
    engine().exec(QStringLiteral("INSERT INTO Connect (ConNo, Artikl1, Artikl2, MinAlpha, MaxAlpha, OutSide, Size1, "
                                 "Edino, Name, Hiden, Biss, Prior) VALUES (11, 'KV70-R', 'KV70-R', 0, 360, 0, 0, 0, "
                                 "'Угол на уголках', 0, 0, 1)"));
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    clickAt(f, 10, 1390); // near the upper left corner
    TJoint* corner = nullptr;
    // The click returns nothing, so the joint it hit is found by its Selected flag.
    for (TJoint& j : f->Model().Joints)
        if (j.Selected)
            corner = &j;
    ASSERT_NE(corner, nullptr);
    // Starting from connection 1 makes the 11 found later a result of the choice.
    ASSERT_EQ(corner->ConNo, 1);

    QStringList names;
    script.on(QStringLiteral("Соединение"), [&names](QDialog& d) {
        auto* box = d.findChild<QComboBox*>(QStringLiteral("ConBox"));
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        // findText gives -1 for a missing name, which would leave the box without a choice.
        box->setCurrentIndex(box->findText(QStringLiteral("Угол на уголках")));
        return acceptDialog(d);
    });
    f->runCommand(EditorCommand::JointProperties);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Угол рамы"), QStringLiteral("Угол на уголках")}));
    // Counting over all joints also shows that the other corners kept their connection.
    int chosen = 0;
    for (const TJoint& j : f->Model().Joints)
        chosen += j.ConNo == 11;
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(f->Editor().Undo.NextName(), QStringLiteral("изм. соединений"));
}

TEST_P(OrderFormDialogsTest, AnInsertChosenByHandIsFixed)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    clickAt(f, 30, 700); // the left frame bar
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    TElement* bar = f->Editor().Selection().front();
    ASSERT_EQ(bar->ElementType, etFrame);
    QStringList rows;
    // The handler notes every row before choosing, so the test can also check that nothing else
    // was offered for this bar.
    script.on(QStringLiteral("Арматура, вставки"), [&rows](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("Grid"));
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text();
        grid->selectRow(0);
        return acceptDialog(d);
    });
    f->runCommand(EditorCommand::Reinforcement);
    EXPECT_EQ(rows, QStringList{QStringLiteral("Рама арм.")});
    const TElemInsert* insert = nullptr;
    // Inserts point to their element, so the one belonging to the clicked bar is found by
    // comparing pointers.
    for (const TElemInsert& i : f->Model().Inserts)
        if (i.Elem == bar)
            insert = &i;
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->VklNo, 1);
    EXPECT_TRUE(insert->Fixed);
    EXPECT_TRUE(f->Modified());
}

TEST_P(OrderFormDialogsTest, AProfileIsSplitAtTheTypedPoint)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    clickAt(f, 650, 1380); // the top frame bar
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    // The point (400, 1400) lies on the outer line of the top bar, which is cut into 0 to 400 and
    // 400 to 1300. Four frame bars become five.
    script.on(QStringLiteral("Деление элемента"), [](QDialog& d) {
        typeInto(d, "XEdit", QStringLiteral("400"));
        typeInto(d, "YEdit", QStringLiteral("1400"));
        return clickButton(d, "SplitButton");
    });
    f->runCommand(EditorCommand::SplitProfile);
    EXPECT_EQ(count(f, etFrame), 5);
    bool endsAt400 = false;
    // Either end may be the one at 400, so the check does not depend on the direction in which a
    // bar runs.
    for (const TElement& e : f->Model().Elements)
        endsAt400 = endsAt400 || (e.ElementType == etFrame && (e.P1.X == 400 || e.P2.X == 400) && e.P1.Y == 1400);
    EXPECT_TRUE(endsAt400);
}

TEST_P(OrderFormDialogsTest, GlazingBarsAreRemovedFromTheSelectedFill)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    clickAt(f, 650, 700);
    script.on(QStringLiteral("Свойства раскладки"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("ArtCombo"))->setCurrentIndex(0);
        typeInto(d, "WstEdit", QStringLiteral("300"));
        typeInto(d, "HQEdit", QStringLiteral("2"));
        return acceptDialog(d);
    });
    f->runCommand(EditorCommand::GlazingBars);
    ASSERT_EQ(f->Model().GlazingBars.size(), 1u);
    EXPECT_EQ(f->Model().GlazingBars.front().Artikl, QStringLiteral("RS-18"));
    // The value typed into WstEdit arrives in X1 and the one from HQEdit in Y2.
    EXPECT_EQ(f->Model().GlazingBars.front().X1, 300);
    EXPECT_EQ(f->Model().GlazingBars.front().Y2, 2);

    // A click on an already selected fill would unselect it, so the selection is emptied before
    // the same point is clicked again.
    f->Editor().ClearSelection();
    clickAt(f, 650, 700);
    script.on(QStringLiteral("Свойства раскладки"), [](QDialog& d) { return clickButton(d, "RemoveButton"); });
    f->runCommand(EditorCommand::GlazingBars);
    EXPECT_TRUE(f->Model().GlazingBars.empty());
    // Removal is a single undo step: one undo brings the bars back.
    f->runCommand(EditorCommand::Undo);
    EXPECT_EQ(f->Model().GlazingBars.size(), 1u);
}

TEST_P(OrderFormDialogsTest, AnotherProfileSystemBringsItsDefaultArticles)
{
    // A second system whose frame is the laminated one; its mullion and sash as before.
    engine().exec(
        QStringLiteral("INSERT INTO SysProf (No1, SysNo, Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, ArtPetl) "
                       "VALUES (50, 0, 'Кварта 70 Дуб', 0, 0, 0, 16777215, '', '')"));
    int no1 = 51;
    // The articles get numbers 51, 52 and 53 and name row 50 as their system, while row 50 itself
    // has 0 there.
    for (const char* article : {"KV70-R-OAK", "KV70-I", "KV70-S"})
        engine().exec(QStringLiteral("INSERT INTO SysProf (No1, SysNo, Artikl, Prof, Dflt, FurnNo, Color, ArtRuch, "
                                     "ArtPetl) VALUES (:No1, 50, :Artikl, 1, 1, 0, 16777215, '', '')"),
                      {{QStringLiteral("No1"), no1++}, {QStringLiteral("Artikl"), QString::fromLatin1(article)}});
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    divideAt(f, 650, 700);
    ASSERT_EQ(f->Model().SysNo, 1);
    // A set folds equal articles together, so comparing it with one name proves that every bar of
    // the kind carries that article.
    auto articles = [f](int kind) {
        QSet<QString> out;
        for (const TElement& e : f->Model().Elements)
            if (e.ElementType == kind)
                out << e.Artikl;
        return out;
    };

    // newProduct has already used up its own answer for this caption, so this one meets the
    // command's chooser.
    script.on(QStringLiteral("Выбор"), [](QDialog& d) {
        auto& dlg = static_cast<ui::TProfSysDlg&>(d);
        // The search is recursive because the system may sit below the top level of the tree.
        const QList<QTreeWidgetItem*> oak = dlg.Tree->findItems(QStringLiteral("Кварта 70 Дуб"), Qt::MatchRecursive);
        EXPECT_EQ(oak.size(), 1);
        if (!oak.isEmpty())
            dlg.Tree->setCurrentItem(oak.front());
        return clickButton(d, "OkButton");
    });
    f->runCommand(EditorCommand::ProfileSystem);
    EXPECT_EQ(f->Model().SysNo, 50);
    EXPECT_EQ(articles(etFrame), QSet<QString>{QStringLiteral("KV70-R-OAK")});
    // The mullion article belongs to both systems and has to survive the change.
    EXPECT_EQ(articles(etImpost), QSet<QString>{QStringLiteral("KV70-I")});
    EXPECT_TRUE(f->Modified());

    // Cancelled, nothing changes; undo brings the first system back.
    f->runCommand(EditorCommand::ProfileSystem);
    // No answer is left for the chooser, so the script rejects it.
    EXPECT_EQ(f->Model().SysNo, 50);
    // One undo reaches system 1 again, so the cancelled chooser added no step of its own.
    f->runCommand(EditorCommand::Undo);
    EXPECT_EQ(f->Model().SysNo, 1);
    EXPECT_EQ(articles(etFrame), QSet<QString>{QStringLiteral("KV70-R")});
}

INSTANTIATE_DB_SUITE(OrderFormDialogsTest);

} // namespace
