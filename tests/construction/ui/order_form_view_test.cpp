// The editor window's captions, view controls (zoom, size lines, sash motion), the
// status of open contours, the double click, the hidden editor and standard schemes
// saved from the window.
#include "construction/ui/order_form.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "construction/ui/editor_fixture.h"
#include "construction/ui/prof_sys_dlg.h"
#include "db/engine.h"
#include "platform/registry.h"

using namespace velaris;
using namespace velaris::test;

namespace {

using OrderFormViewTest = EditorTest;

// Writes the key fields straight into the open window and calls SetCaption, so the caption is
// tested without storing a product for each key.
TEST_P(OrderFormViewTest, CaptionFollowsTheKeyAndTheContract)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    // The internal and the printed invoice number differ on purpose: for 12 and 1012 the caption
    // must show 1012, so a caption built from InvNo would fail. A zero InvNo with a nonzero OrdNo
    // makes a standard scheme, and with both zero it is a new product.
    const struct {
        int inv, invN, dep, ord;
        const char* cont;
        const char* caption;
    } cases[] = {
        {0, 0, 1, 0, "", "Новое ОКНО"},
        {12, 1012, 1, 3, "", "Изделие №3 по счету №1012 отдел №1"},
        {0, 0, 2, 5, "", "Типовая схема №5 отдел №2"},
        {12, 1012, 1, 3, "К-7", "Контракт К-7 Изделие №3 по счету №1012 отдел №1"},
    };
    for (const auto& c : cases) {
        f->InvNo = c.inv;
        f->InvN = c.invN;
        f->DepNo = c.dep;
        f->OrdNo = c.ord;
        f->ContNo = QString::fromUtf8(c.cont);
        f->SetCaption();
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
    }
    // The last row leaves the key of item 3, so the key of a new product is put back before the
    // test ends.
    f->InvNo = 0;
    f->OrdNo = 0;
}

TEST_P(OrderFormViewTest, ZoomSizeLinesAndSashMotionTellTheMainWindow)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    int told = 0;
    f->setCommandsListener([&told] { ++told; });
    // The starting size counts as 100 percent: 200 must double the width, and going back to 100
    // must give exactly this size again, with no rounding left over.
    const QSize before = f->Canvas()->size();
    f->setZoom(200);
    EXPECT_EQ(f->zoom(), 200);
    EXPECT_EQ(f->Canvas()->width(), 2 * before.width());
    f->setZoom(100);
    EXPECT_EQ(f->Canvas()->size(), before);

    EXPECT_TRUE(f->dimensionLines());
    f->setDimensionLines(false);
    EXPECT_FALSE(f->dimensionLines());

    // Motion needs a sash, so the frame is divided at x = 650 and the right half gets a sash with
    // a fitting.
    divideAt(f, 650, 700);
    sashWithFitting(f, 975, 700, QStringLiteral("Поворотно-откидная"));
    f->setSashMotion(true);
    EXPECT_TRUE(f->sashMotion());
    QTest::qWait(250); // two or three frames of the 100 ms timer
    paint(f);
    // Editing waits while the sashes move? No: the motion only draws; switching it off
    // puts the sashes back.
    f->setSashMotion(false);
    EXPECT_FALSE(f->sashMotion());
    // Two zoom changes, one change of the size lines and two of the motion make five notices. It
    // is a lower bound because the edits in between may notify too.
    EXPECT_GE(told, 5);
}

// The closed flag is set by hand instead of drawing a broken contour. The status is read after
// activated(true), so that call is repeated once the flag changes.
TEST_P(OrderFormViewTest, AnOpenContourIsTheStatusAndBlocksTheCalculation)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    f->activated(true);
    EXPECT_TRUE(f->StatusText().isEmpty());
    f->Model().ContoursClosed = false;
    f->activated(true);
    EXPECT_EQ(f->StatusText(), QStringLiteral("Есть незамкнутые контуры"));
    f->runCommand(EditorCommand::Calculate);
    EXPECT_TRUE(f->CalcFailed);
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Есть незамкнутые контуры")));
    // The calculation has to stop before it reaches the save dialog, not merely report the open
    // contour.
    EXPECT_FALSE(script.seen.contains(QStringLiteral("Сохранение изделия")));
}

TEST_P(OrderFormViewTest, DoubleClickOpensTheElementPropertiesOfTheSelection)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    divideAt(f, 650, 700);
    paint(f);
    // The first click makes the selection that the double click then works on. Without it the
    // properties dialog would have no divider to show.
    clickAt(f, 650, 700);
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    QString shownX;
    script.on(QStringLiteral("Свойства элемента"), [&shownX](QDialog& d) {
        // Read before anything is typed, so it holds the value the dialog opened with. The handler
        // runs inside the send of the double click below, while shownX is still alive.
        shownX = d.findChild<QLineEdit*>(QStringLiteral("X1Edit"))->text();
        // Both ends get the same X, which keeps the divider vertical. The decimal comma must be
        // understood: 600,5 becomes 600.5 in the model.
        typeInto(d, "X1Edit", QStringLiteral("600,5"));
        typeInto(d, "X2Edit", QStringLiteral("600,5"));
        return clickButton(d, "OkButton");
    });
    const QPoint p = at(f, 650, 700);
    send(f->Canvas(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    send(f->Canvas(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(shownX, QStringLiteral("650"));
    EXPECT_TRUE(f->Editor().Selection().empty()) << "the release of the double click selects nothing";
    for (const TElement& e : f->Model().Elements)
        if (e.ElementType == etImpost) {
            EXPECT_DOUBLE_EQ(e.P1.X, 600.5);
        }
    // The undo name is compared letter for letter, so the text here must match the editor's
    // spelling exactly.
    EXPECT_EQ(f->Editor().Undo.NextName(), QStringLiteral("изм.элеметов"));
}

// The hidden editor is owned by the unique_ptr and not by an MDI area. The profile system is set
// by hand before NewFrame, and the empty script.seen at the end proves that no dialog asked for
// it.
TEST_P(OrderFormViewTest, HiddenEditorDrawsWithoutAWindow)
{
    std::unique_ptr<ui::TOrderForm> hidden = ui::TOrderForm::CreateHidden(data);
    EXPECT_TRUE(hidden->Silent);
    EXPECT_FALSE(hidden->isVisible());
    hidden->Model().SysNo = 1;
    ASSERT_TRUE(hidden->Editor().NewFrame(1000, 1200));
    QImage sketch(400, 300, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill the count of non-white pixels
    // would mean nothing.
    sketch.fill(Qt::white);
    hidden->Drawing().DrawProduct(sketch, 400, 300);
    int drawn = 0;
    for (int y = 0; y < sketch.height(); ++y)
        for (int x = 0; x < sketch.width(); ++x)
            drawn += sketch.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 1000) << "the frame is drawn";
    EXPECT_TRUE(script.seen.isEmpty());
}

TEST_P(OrderFormViewTest, AStandardSchemeIsWrittenBackUnderItsNumber)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    // Runs the query anew at each call, so the same lambda gives the count before and after
    // saving.
    const auto schemes = [this] {
        return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND Department=1")).toInt();
    };
    const int before = schemes();
    // The scheme is expected to take the next free number: if the highest is 4, the message must
    // name 5.
    const int number =
        engine().scalar(QStringLiteral("SELECT Max(OrdNo) FROM InvSpec WHERE InvNum=0 AND Department=1")).toInt() + 1;
    const auto run = [](QDialog& d) { return clickButton(d, "RunButton"); };
    script.on(QStringLiteral("Расчет изделий"), run);
    f->runCommand(EditorCommand::AddTypicalScheme);
    EXPECT_EQ(schemes(), before + 1);
    EXPECT_EQ(messages.shown.filter(QStringLiteral("Типовая схема №%1 отдел №1 сохранена").arg(number)).size(), 1)
        << messages.shown.join('\n').toStdString();
    EXPECT_EQ(f->OrdNo, 0) << "the editor keeps its own key";
    EXPECT_TRUE(f->Modified()) << "a new product is not stored by saving it as a scheme";
    // Saving as a scheme leaves the product modified, so the flag is cleared by hand before the
    // window is closed.
    f->Editor().Modified = false;
    area.subWindowList().front()->close();
    // No event loop runs here, so deferred deletions are delivered explicitly and the old editor
    // is gone before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ui::TOrderForm* s = ui::TOrderForm::OpenEditor(&area, data, 0, 0, 1, number, false, QString());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(),
              QStringLiteral("Типовая схема №") + QString::number(number) + QStringLiteral(" отдел №1"));
    EXPECT_EQ(count(s, etFrame), 4);
    paint(s);
    divideAt(s, 650, 700);
    ASSERT_TRUE(s->Modified());
    script.on(QStringLiteral("Расчет изделий"), run);
    // Calculating the reopened scheme must store it under the same number: Modified clears while
    // the number of schemes stays at before + 1.
    s->runCommand(EditorCommand::Calculate);
    EXPECT_FALSE(s->Modified());
    EXPECT_EQ(schemes(), before + 1);
    // One row per element and glazing bar. If the old rows were kept beside the new ones, this
    // count would be too high.
    EXPECT_EQ(engine()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Ords WHERE InvNo=0 AND DepNo=1 AND OrdNo=:OrdNo"),
                          {{QStringLiteral("OrdNo"), number}})
                  .toInt(),
              int(s->Model().Elements.size() + s->Model().GlazingBars.size()));
}

TEST_P(OrderFormViewTest, ANewProductStartsFromAStandardSchemeAtItsOwnSize)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    // The divider marks the scheme, so finding one impost in the new product later shows that its
    // contents were copied.
    divideAt(f, 650, 700);
    script.on(QStringLiteral("Расчет изделий"), [](QDialog& d) { return clickButton(d, "RunButton"); });
    f->runCommand(EditorCommand::AddTypicalScheme);
    f->Editor().Modified = false;
    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    script.on(QStringLiteral("Выбор"), [](QDialog& d) {
        auto& dlg = static_cast<ui::TProfSysDlg&>(d);
        dlg.Pages->setCurrentIndex(1);
        // Takes the last row as the scheme saved above, so the test relies on the list order.
        dlg.Schemes->setCurrentRow(dlg.Schemes->count() - 1);
        // The scheme's own size is proposed.
        EXPECT_EQ(dlg.WEdit->text(), QStringLiteral("1300"));
        EXPECT_EQ(dlg.HEdit->text(), QStringLiteral("1400"));
        EXPECT_FALSE(dlg.Schemes->currentItem()->toolTip().isEmpty());
        typeInto(d, "WEdit", QStringLiteral("1000"));
        typeInto(d, "HEdit", QStringLiteral("1200"));
        return acceptDialog(d);
    });
    ui::TOrderForm* s = ui::TOrderForm::OpenEditor(&area, data, 0, 0, 1, 0, false, QString());
    ASSERT_NE(s, nullptr);
    // The single showing comes from newProduct at the start; the second opening must not add
    // another.
    EXPECT_EQ(script.seen.count(QStringLiteral("Параметры новой рамы")), 1) << "the scheme needs no new frame";
    EXPECT_EQ(s->Model().SysNo, 1);
    EXPECT_EQ(count(s, etImpost), 1);
    EXPECT_DOUBLE_EQ(s->Model().ProductWidth, 1000);
    EXPECT_DOUBLE_EQ(s->Model().ProductHeight, 1200);
    EXPECT_TRUE(s->Modified());
    EXPECT_EQ(s->OrdNo, 0) << "a product made from a scheme is a new product";
}

TEST_P(OrderFormViewTest, SystemChooserRemembersTheSystemAndRefusesGroups)
{
    // No1 50 is a top-level group and 51 names it as parent through SysNo, which gives the tree a
    // system inside a group.
    engine().exec(QStringLiteral(
        "INSERT INTO SysProf (No1, SysNo, Artikl, Prof, Dflt, FurnNo) VALUES (50, 0, 'Группа', 0, 0, 0)"));
    engine().exec(QStringLiteral(
        "INSERT INTO SysProf (No1, SysNo, Artikl, Prof, Dflt, FurnNo) VALUES (51, 50, 'Система Б', 0, 0, 0)"));
    Registry& registry = data.registry();
    // Must be written before the dialog is built, since the current item is checked right after
    // construction.
    registry.writeText(Hive::Machine, QString::fromLatin1(reg::DefSysNo), QStringLiteral("51"));
    ui::TProfSysDlg dlg(engine(), registry, messages);
    ASSERT_NE(dlg.Tree->currentItem(), nullptr);
    EXPECT_EQ(dlg.Tree->currentItem()->text(0), QStringLiteral("Система Б"));
    EXPECT_TRUE(dlg.OkButton->isEnabled());
    dlg.Tree->setCurrentItem(dlg.Tree->currentItem()->parent());
    EXPECT_FALSE(dlg.OkButton->isEnabled());
    const QList<QTreeWidgetItem*> demo = dlg.Tree->findItems(QStringLiteral("Кварта 70"), Qt::MatchRecursive);
    ASSERT_EQ(demo.size(), 1);
    dlg.Tree->setCurrentItem(demo.front());
    dlg.accept();
    EXPECT_EQ(dlg.SysNo, 1);
    EXPECT_EQ(registry.readText(Hive::Machine, QString::fromLatin1(reg::DefSysNo)), QStringLiteral("1"));

    // The scheme is added after the first dialog, so a second one is built to list it.
    engine().exec(
        QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, SysNo, Qty) VALUES (0, 1, 99, 1, 1)"));
    ui::TProfSysDlg schemes(engine(), registry, messages);
    schemes.Pages->setCurrentIndex(1);
    ASSERT_GT(schemes.Schemes->count(), 0);
    schemes.Schemes->setCurrentRow(schemes.Schemes->count() - 1);
    typeInto(schemes, "WEdit", QStringLiteral("0"));
    // A zero width is refused: accept() returns with the dialog still unaccepted, and the same
    // dialog can be corrected and accepted again.
    schemes.accept();
    EXPECT_NE(schemes.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Задайте ширину и высоту"));
    typeInto(schemes, "WEdit", QStringLiteral("1500,26"));
    schemes.accept();
    EXPECT_EQ(schemes.result(), QDialog::Accepted);
    EXPECT_TRUE(schemes.SchemeChosen);
    EXPECT_EQ(schemes.SchemeOrdNo, 99);
    // Sizes are rounded to a tenth, so 1500,26 becomes 1500.3. The height was not typed and keeps
    // the value the dialog proposed.
    EXPECT_DOUBLE_EQ(schemes.SchemeW, 1500.3);
    EXPECT_DOUBLE_EQ(schemes.SchemeH, 1000);
}

INSTANTIATE_DB_SUITE(OrderFormViewTest);

} // namespace
