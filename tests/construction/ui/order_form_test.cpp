// The editor window driven like a user: a new product drawn, divided, given sashes
// with fittings and calculated; dragging, undo, Del, the close query, one window per
// product and the invoice lock.
#include "construction/ui/order_form.h"

#include <gtest/gtest.h>

#include "calc/product_calculation.h"
#include "construction/persistence.h"
#include "construction/ui/editor_fixture.h"
#include "db/engine.h"

#include <QPointer>

using namespace velaris;
using namespace velaris::test;

namespace {

// Drives the editor window by mouse, key and command with scripted dialog answers, then checks the
// model, the undo list, the messages and the database rows. twoSashWindow draws a product and
// calculateAsInvoice1 stores it; the tests of comparison, reopening, locking and silent pricing
// build on that stored product. Answers have to be queued before the command that opens their
// dialog. After a window closes, its deferred delete is delivered by hand, so that window list and
// lock can be checked at once. Element pointers are looked up again after a command that may
// rebuild the model.
class OrderFormTest : public EditorTest {
protected:
    // The demo window of two sashes, tilt-and-turn on both, drawn in the window.
    ui::TOrderForm* twoSashWindow()
    {
        ui::TOrderForm* f = newProduct();
        if (f == nullptr)
            return nullptr;
        // The split at 650 halves the 1300 wide frame, so the two fills have their centres at 325
        // and 975, where the sashes are placed next.
        divideAt(f, 650, 700);
        sashWithFitting(f, 325, 700, QStringLiteral("Поворотно-откидная"));
        sashWithFitting(f, 975, 700, QStringLiteral("Поворотно-откидная"));
        return f;
    }

    // Stores the product as product 1 of invoice 1 through the store dialog.
    bool calculateAsInvoice1(ui::TOrderForm* f)
    {
        // Both answers are queued up front, because Calculate opens the store dialog and then the
        // calculation dialog within one call.
        script.on(QStringLiteral("Сохранение изделия"), [](QDialog& d) {
            typeInto(d, "InvEdit", QStringLiteral("1"));
            typeInto(d, "OrdEdit", QStringLiteral("1"));
            return clickButton(d, "YesButton");
        });
        script.on(QStringLiteral("Расчет изделий"), [](QDialog& d) {
            clickButton(d, "RunButton");
            d.accept();
            return d.result();
        });
        f->runCommand(EditorCommand::Calculate);
        // The number shows that the product got the typed place, and the cleared flag that it was
        // stored.
        return f->OrdNo == 1 && !f->Modified();
    }

    struct Row {
        QString Artikl;
        double Qty, Len, Width, Alp1, Alp2;
        // The comparison is exact for the doubles too, with no tolerance between a stored and a
        // computed line.
        bool operator==(const Row&) const = default;
    };
    // Lets the test framework print the differing rows as text when two lists do not match.
    friend std::ostream& operator<<(std::ostream& os, const Row& r)
    {
        return os << r.Artikl.toStdString() << " " << r.Qty << " " << r.Len << " " << r.Width << " " << r.Alp1 << " "
                  << r.Alp2;
    }
    static bool before(const Row& a, const Row& b)
    {
        // All six fields take part, so rows that differ anywhere have a fixed order and two equal
        // sets of lines sort into the same sequence.
        return std::tie(a.Artikl, a.Qty, a.Len, a.Width, a.Alp1, a.Alp2) <
               std::tie(b.Artikl, b.Qty, b.Len, b.Width, b.Alp1, b.Alp2);
    }
};

TEST_P(OrderFormTest, NewProductDrawnAndCalculatedStoresWhatTheCommandLineCalculates)
{
    ui::TOrderForm* f = twoSashWindow();
    ASSERT_NE(f, nullptr);
    // Only the first two captions are compared, as dividing and the fittings have added theirs
    // since.
    EXPECT_EQ(script.seen.mid(0, 2), (QStringList{QStringLiteral("Выбор"), QStringLiteral("Параметры новой рамы")}));
    EXPECT_EQ(f->Model().SysNo, 1);
    EXPECT_EQ(count(f, etFrame), 4);
    EXPECT_EQ(count(f, etImpost), 1);
    // Two sashes of four bars each.
    EXPECT_EQ(count(f, etSash), 8);
    int fitted = 0;
    for (const TConstruction& c : f->Model().Constructions)
        fitted += c.FurnNo == 2;
    EXPECT_GE(fitted, 2);
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Новое ОКНО"));

    ASSERT_TRUE(calculateAsInvoice1(f)) << messages.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Изделие №1 по счету №1 отдел №1"));
    EXPECT_GT(f->Price, 0);

    // These rows are read before the second calculation below, which stores as well, so they are
    // what the window wrote.
    std::vector<Row> stored;
    QSqlQuery q = engine().query(QStringLiteral("SELECT Artikl, Qty, Len, Width, Alp1, Alp2 FROM OrdSpec "
                                                "WHERE InvNo=1 AND DepNo=1 AND OrdNo=1 AND Dop=0"));
    while (q.next())
        stored.push_back({db::Engine::readString(q.value(0)), q.value(1).toDouble(), q.value(2).toDouble(),
                          q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble()});
    ASSERT_FALSE(stored.empty());

    // What velaris-cli calc computes and stores for the stored product.
    catalogue::DbCatalogue catalogue(engine());
    HeadlessDialogs headless;
    TIzdData izd(&catalogue, &headless);
    RecordingMessages quiet;
    // The product is loaded from the database into a separate model, so the comparison also covers
    // what storing kept of the drawing.
    LoadProduct(engine(), TProductKey{1, 1, 1}, izd, &quiet, true);
    calc::CalcReporter reporter;
    TProductKey key{1, 1, 1};
    // The last flag is false here; the silent editor's test passes true for a run that does not
    // save.
    const calc::ProductCalcResult r = calc::CalculateProduct(engine(), izd, key, {true, false, false}, reporter);
    ASSERT_TRUE(r.ok) << r.failText.toStdString();
    std::vector<Row> cli;
    for (const calc::TSpecLine& l : r.lines)
        cli.push_back({l.Artikl, l.Qty, l.Len, l.Width, l.Alp1, l.Alp2});
    // The query names no order, so both lists are sorted before they are compared.
    std::sort(stored.begin(), stored.end(), before);
    std::sort(cli.begin(), cli.end(), before);
    EXPECT_EQ(stored, cli);
    EXPECT_DOUBLE_EQ(f->Price, r.PriceTotal);
}

TEST_P(OrderFormTest, DraggingAnImpostProposesWholeTensAndMovesItUndoRestores)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    divideAt(f, 650, 700);
    TElement* impost = nullptr;
    for (TElement& e : f->Model().Elements)
        if (e.ElementType == etImpost)
            impost = &e;
    ASSERT_NE(impost, nullptr);
    ASSERT_DOUBLE_EQ(impost->P1.X, 650);
    const double scale = f->Drawing().View.Scale;
    const QPoint from = at(f, 650, 700);
    // The scale turns model units into pixels, and device y grows downwards, so the minus moves
    // the pointer up by about 4 units and right by about 37.
    const QPoint to = from + QPoint(int(std::lround(37 * scale)), -int(std::lround(4 * scale)));

    QString proposedX, proposedY;
    script.on(QStringLiteral("Перемещаем элементы и соединения"), [&](QDialog& d) {
        proposedX = d.findChild<QLineEdit*>(QStringLiteral("XEdit"))->text();
        proposedY = d.findChild<QLineEdit*>(QStringLiteral("YEdit"))->text();
        return acceptDialog(d);
    });
    // The events are sent one by one instead of through drag(), because the drag mode and the
    // status text are read between move and release.
    send(f->Canvas(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(f->Canvas(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f->DragMode, 2);
    // The shift of about 37 and 4 is rounded to whole tens, giving 40 and 0, which the dialog then
    // proposes.
    EXPECT_EQ(f->StatusText(), QStringLiteral("dx=40 dy=0"));
    send(f->Canvas(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f->DragMode, 0);
    EXPECT_EQ(proposedX, QStringLiteral("40"));
    EXPECT_EQ(proposedY, QStringLiteral("0"));
    // The move may have rebuilt the elements, so the old pointer is dropped and the mullion looked
    // up again.
    impost = nullptr;
    for (TElement& e : f->Model().Elements)
        if (e.ElementType == etImpost)
            impost = &e;
    ASSERT_NE(impost, nullptr);
    // 650 plus the accepted 40.
    EXPECT_DOUBLE_EQ(impost->P1.X, 690);
    EXPECT_TRUE(f->canUndo());

    f->runCommand(EditorCommand::Undo);
    for (TElement& e : f->Model().Elements) {
        if (e.ElementType == etImpost) {
            EXPECT_DOUBLE_EQ(e.P1.X, 650);
        }
    }

    // A drag of less than five pixels moves nothing and asks nothing.
    paint(f);
    // Every dialog adds its caption to the list, so an unchanged length proves that none was
    // opened.
    const int asked = script.seen.size();
    drag(f, at(f, 650, 700), at(f, 650, 700) + QPoint(3, 0));
    EXPECT_EQ(script.seen.size(), asked);
}

TEST_P(OrderFormTest, ClickSelectsAndDelRemovesTheImpost)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    divideAt(f, 650, 700);
    ASSERT_EQ(count(f, etImpost), 1);
    clickAt(f, 650, 700);
    ASSERT_EQ(f->Editor().Selection().size(), 1u);
    EXPECT_EQ(f->Editor().Selection().front()->ElementType, etImpost);
    // A second click on it unselects it; Shift adds to the selection.
    clickAt(f, 650, 700);
    EXPECT_TRUE(f->Editor().Selection().empty());
    clickAt(f, 650, 700);
    // This hits the left fill, which joins the selected mullion; the next Shift click takes out
    // the fill alone.
    clickAt(f, 325, 700, Qt::ShiftModifier);
    EXPECT_EQ(f->Editor().Selection().size(), 2u);
    clickAt(f, 325, 700, Qt::ShiftModifier);
    EXPECT_EQ(f->Editor().Selection().size(), 1u);

    // Only the mullion is selected at this point, so the key removes it and the two fills it
    // separated become one.
    QTest::keyClick(f->Canvas(), Qt::Key_Delete);
    EXPECT_EQ(count(f, etImpost), 0);
    EXPECT_EQ(count(f, etFill), 1);
    f->runCommand(EditorCommand::Undo);
    EXPECT_EQ(count(f, etImpost), 1);
}

TEST_P(OrderFormTest, CloseQueryAfterAChange)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Modified());
    QMdiSubWindow* sub = area.subWindowList().front();

    // A handler serves one dialog, so each attempt to close needs its own answer under the same
    // caption.
    script.on(QStringLiteral("Подтверждение"), [](QDialog& d) { return clickButton(d, "CancelButton"); });
    // close() returns false when the window refuses the close event; the window and its model have
    // to be intact afterwards.
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(count(f, etFrame), 4);

    script.on(QStringLiteral("Подтверждение"), [](QDialog& d) { return clickButton(d, "DiscardButton"); });
    EXPECT_TRUE(sub->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // Two attempts, two questions: neither close asked twice.
    EXPECT_EQ(script.seen.count(QStringLiteral("Подтверждение")), 2);
}

TEST_P(OrderFormTest, CancellingTheNewFrameClosesTheWindow)
{
    script.on(QStringLiteral("Выбор"), acceptDialog);
    // Only the system chooser has an answer. The frame dialog that follows is rejected by the
    // script, and no editor comes back.
    EXPECT_EQ(ui::TOrderForm::OpenEditor(&area, data, 0, 0, 1, 0, false, QString()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_P(OrderFormTest, AFrameNarrowerThanItsProfilesIsRefusedAndTheDialogStaysOpen)
{
    script.on(QStringLiteral("Выбор"), acceptDialog);
    QStringList refusals;
    // One handler plays the whole exchange, because a refused OK leaves the same dialog open for a
    // second try.
    script.on(QStringLiteral("Параметры новой рамы"), [this, &refusals](QDialog& d) {
        typeInto(d, "WEdit", QStringLiteral("50"));
        typeInto(d, "HEdit", QStringLiteral("1000"));
        clickButton(d, "OkButton");
        // Copied between the two clicks, so the list holds what the refused attempt alone
        // reported.
        refusals = messages.shown;
        // The result still reads Rejected, so the first OK did not accept the dialog.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("WEdit"))->text(), QStringLiteral("50"));
        // Only the width is typed again; the height of 1000 has to have stayed in its field.
        typeInto(d, "WEdit", QStringLiteral("600"));
        return clickButton(d, "OkButton");
    });
    ui::TOrderForm* f = ui::TOrderForm::OpenEditor(&area, data, 0, 0, 1, 0, false, QString());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.front().contains(QStringLiteral("больше")));
    EXPECT_EQ(f->Model().ProductWidth, 600);
    EXPECT_EQ(f->Model().ProductHeight, 1000);
}

TEST_P(OrderFormTest, ASystemWithoutAFrameArticleOpensNoWindow)
{
    // Removed before the editor opens, so the chosen system no longer has this frame article when
    // the new frame is drawn.
    engine().exec(QStringLiteral("DELETE FROM SysProf WHERE Artikl='KV70-R'"));
    answerNewProduct();
    EXPECT_EQ(ui::TOrderForm::OpenEditor(&area, data, 0, 0, 1, 0, false, QString()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The user is told once, not once for each step that fails.
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_P(OrderFormTest, OneWindowPerProductAndTheLockGoesWithIt)
{
    ui::TOrderForm* f = twoSashWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(calculateAsInvoice1(f));
    // calculateAsInvoice1 has just confirmed that nothing is unsaved, so this close asks no
    // question.
    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(area.subWindowList().isEmpty());
    // Counts the lock rows of invoice 1 in department 1: none while no window is open, one while
    // the product is being edited.
    const QString locks = QStringLiteral("SELECT COUNT(*) FROM TblUss WHERE InvNo=1 AND DepNo=1 AND Typ=1");
    EXPECT_EQ(engine().scalar(locks).toInt(), 0);

    ui::TOrderForm* first = ui::TOrderForm::OpenEditor(&area, data, 1, 1, 1, 1, false, QString());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Изделие №1 по счету №1 отдел №1"));
    EXPECT_FALSE(first->Modified());
    EXPECT_EQ(count(first, etSash), 8);
    EXPECT_EQ(engine().scalar(locks).toInt(), 1);
    ui::TOrderForm* second = ui::TOrderForm::OpenEditor(&area, data, 1, 1, 1, 1, false, QString());
    // Asking for a product that is already open gives back its existing window and brings it to
    // the front.
    EXPECT_EQ(second, first);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.activeSubWindow()->widget(), first);

    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(engine().scalar(locks).toInt(), 0);
}

TEST_P(OrderFormTest, ALockThisWindowDidNotTakeStaysAndALockOfAnotherRefuses)
{
    ui::TOrderForm* f = twoSashWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(calculateAsInvoice1(f));
    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString locks = QStringLiteral("SELECT COUNT(*) FROM TblUss WHERE InvNo=1 AND DepNo=1 AND Typ=1");

    // The same employee's lock left by another program: usable, and left in place.
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (1, 1, 1, :Name)"),
                  {{QStringLiteral("Name"), data.employee}});
    // The row carries the name of the employee who opens the product, so it does not stand in the
    // way.
    ASSERT_NE(ui::TOrderForm::OpenEditor(&area, data, 1, 1, 1, 1, false, QString()), nullptr);
    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing releases only a lock that the window itself took; this one was there before it.
    EXPECT_EQ(engine().scalar(locks).toInt(), 1);

    // Another employee's lock refuses the window and is not released by it.
    engine().exec(QStringLiteral("UPDATE TblUss SET EmployName='Петров' WHERE InvNo=1"));
    EXPECT_EQ(ui::TOrderForm::OpenEditor(&area, data, 1, 1, 1, 1, false, QString()), nullptr);
    // No deferred deletes were delivered before this check, so the refused call left no window
    // behind, not even one waiting for deletion.
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Этот счет редактирует Петров!")));
    EXPECT_EQ(engine().scalar(locks).toInt(), 1);
}

TEST_P(OrderFormTest, CancelledFittingsLeaveTheFillWithItsArticleAndGlazingBars)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    clickAt(f, 650, 700);
    script.on(QStringLiteral("Свойства раскладки"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("ArtCombo"))->setCurrentIndex(0);
        typeInto(d, "WQEdit", QStringLiteral("2"));
        typeInto(d, "HQEdit", QStringLiteral("3"));
        return acceptDialog(d);
    });
    f->runCommand(EditorCommand::GlazingBars);
    ASSERT_EQ(f->Model().GlazingBars.size(), 1u);
    const TElement* fill = f->Model().GlazingBars.front().Fill;
    ASSERT_NE(fill, nullptr);
    // The name is copied because the fill element may be replaced while the fittings command runs.
    const QString article = fill->Artikl;
    const bool couldUndo = f->canUndo();

    paint(f);
    // Without this the click would unselect the fill that is still selected from before.
    f->Editor().ClearSelection();
    clickAt(f, 650, 700);
    f->runCommand(EditorCommand::Fittings); // no handler: the dialog is cancelled
    EXPECT_TRUE(script.seen.contains(QStringLiteral("Фурнитура")));
    // No sash bar stays behind, and the bars below have to point to a live fill with the same
    // article and the same counts of 2 and 3.
    EXPECT_EQ(count(f, etSash), 0);
    ASSERT_EQ(count(f, etFill), 1);
    ASSERT_EQ(f->Model().GlazingBars.size(), 1u);
    const TGlazingBar& bars = f->Model().GlazingBars.front();
    ASSERT_NE(bars.Fill, nullptr);
    EXPECT_EQ(bars.Fill->ElementType, etFill);
    EXPECT_EQ(bars.Fill->Artikl, article);
    EXPECT_EQ(bars.X2, 2);
    EXPECT_EQ(bars.Y2, 3);
    EXPECT_EQ(f->canUndo(), couldUndo);
    // canUndo was already true before, so the name of the next step is what proves that the
    // cancelled command added none.
    EXPECT_EQ(f->Editor().Undo.NextName(), QStringLiteral("изм.расладки"));
}

TEST_P(OrderFormTest, WhileACalculationRunsTheWindowNeitherClosesNorChanges)
{
    ui::TOrderForm* f = twoSashWindow();
    ASSERT_NE(f, nullptr);
    QMdiSubWindow* sub = area.subWindowList().front();
    // Becomes null when the form is destroyed, so it can be tested safely after a close that may
    // have deleted it.
    QPointer<ui::TOrderForm> alive(f);
    script.on(QStringLiteral("Сохранение изделия"), acceptDialog);
    script.on(QStringLiteral("Расчет изделий"), [&](QDialog& d) {
        // What the user does while the run lets the window repaint.
        QMetaObject::invokeMethod(
            f, [f] { f->runCommand(EditorCommand::DeleteElement); }, Qt::QueuedConnection);
        // Queued calls wait until events are processed, which happens during the run. A direct
        // call would act before the calculation had started.
        QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
        // Gives the queued delete command something to remove, so an unchanged element count means
        // that it was held back.
        f->Model().Elements.front().Selected = true;
        clickButton(d, "RunButton");
        EXPECT_TRUE(alive) << "the window closed while its calculation ran";
        d.accept();
        return d.result();
    });
    const int elements = int(f->Model().Elements.size());
    f->runCommand(EditorCommand::Calculate);
    ASSERT_TRUE(alive);
    EXPECT_EQ(int(f->Model().Elements.size()), elements);
    EXPECT_FALSE(f->Modified());
    // The invoice has exactly one row for the product, so the run was completed and stored once.
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE InvNum=1 AND OrdNo=1")).toInt(), 1);
    // The close asked for during the run comes once it has unwound.
    QCoreApplication::processEvents();
    // The postponed close was handled by processEvents; the form itself is destroyed only when its
    // deferred delete is delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_P(OrderFormTest, AReadOnlyProductIsNotCalculatedAndClosesWithoutAsking)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    // A new product counts as modified, so without this flag the close below would ask for
    // confirmation.
    f->ReadOnly = true;
    f->runCommand(EditorCommand::Calculate);
    EXPECT_FALSE(script.seen.contains(QStringLiteral("Сохранение изделия")));
    EXPECT_TRUE(area.subWindowList().front()->close());
    EXPECT_FALSE(script.seen.contains(QStringLiteral("Подтверждение")));
}

TEST_P(OrderFormTest, RubberBandSelectsWhatLiesInside)
{
    ui::TOrderForm* f = newProduct();
    ASSERT_NE(f, nullptr);
    divideAt(f, 650, 700);
    // Dividing may leave something selected, which would mix with what the band picks up.
    f->Editor().ClearSelection();
    // From outside the product over its left half: the left frame bar and the left fill.
    drag(f, at(f, -80, 1480), at(f, 640, -80));
    std::vector<int> kinds;
    for (const TElement* e : f->Editor().Selection())
        kinds.push_back(e->ElementType);
    // Sorting makes the result independent of the selection order. The band reaches from x = -80
    // to 640, so the mullion at 650 and the top and bottom bars, which run on to 1300, are not
    // wholly inside.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{etFill, etFrame}));
}

TEST_P(OrderFormTest, ASilentEditorPricesAStoredProductWithoutDialogsOrStoring)
{
    ui::TOrderForm* f = twoSashWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(calculateAsInvoice1(f));
    const double stored = f->Price;
    area.subWindowList().front()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Emptied so that the count at the end shows whether the silent calculation wrote any lines.
    engine().exec(QStringLiteral("DELETE FROM OrdSpec"));
    const int asked = script.seen.size();

    // A silent editor does not become a sub window of the area, so the test owns it and has to
    // destroy it.
    std::unique_ptr<ui::TOrderForm> silent(ui::TOrderForm::OpenEditor(&area, data, 1, 1, 1, 1, true, QString()));
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(count(silent.get(), etSash), 8);
    EXPECT_TRUE(silent->Calculate());
    EXPECT_FALSE(silent->CalcFailed);
    // The price a no-save run computes for the same product.
    catalogue::DbCatalogue catalogue(engine());
    HeadlessDialogs headless;
    TIzdData izd(&catalogue, &headless);
    RecordingMessages quiet;
    LoadProduct(engine(), TProductKey{1, 1, 1}, izd, &quiet, true);
    calc::CalcReporter reporter;
    TProductKey key{1, 1, 1};
    // The last flag asks for a run without saving, the same kind of calculation as the silent
    // editor's.
    const calc::ProductCalcResult r = calc::CalculateProduct(engine(), izd, key, {true, false, true}, reporter);
    EXPECT_DOUBLE_EQ(silent->Price, r.PriceTotal);
    // The price stored earlier need only agree within one percent, while the no-save run above has
    // to match exactly.
    EXPECT_NEAR(silent->Price, stored, 0.01 * stored);
    EXPECT_EQ(script.seen.size(), asked);
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM OrdSpec")).toInt(), 0);

    // Open contours make the calculation fail. A silent editor reports this through the return
    // value and CalcFailed, and the message count has to stay as it was.
    silent->Model().ContoursClosed = false;
    const int shown = messages.shown.size();
    EXPECT_FALSE(silent->Calculate());
    EXPECT_TRUE(silent->CalcFailed);
    EXPECT_EQ(messages.shown.size(), shown);
}

INSTANTIATE_DB_SUITE(OrderFormTest);

} // namespace
