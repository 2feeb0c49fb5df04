// Pictures of the editor with the demo two-sash window, of the fittings dialog and of
// the calculation dialog, grabbed from the real widgets. With VELARIS_SCREENSHOT_DIR
// set they are written there (docs/screenshots of the README).
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "app/main_form.h"
#include "calc/ui/calc_dlg.h"
#include "construction/contours.h"
#include "construction/ui/editor_fixture.h"
#include "construction/ui/furn_prop_form.h"

using namespace velaris;
using namespace velaris::test;

namespace {

// Adds grabbing and checking of pictures to the editor fixture.
class ScreenshotsTest : public EditorTest {
protected:
    // The ASSERT here leaves only this helper; the calling test goes on to its next picture.
    void save(QWidget& w, const char* name)
    {
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Something was drawn: more than one colour.
        const QRgb first = image.pixel(0, 0);
        // Samples every seventh pixel against the top left one and stops at the first difference,
        // which is enough to tell a drawn widget from a blank one.
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name;
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        // Without the variable the pictures are still grabbed and checked, but nothing is written.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }
};

TEST_P(ScreenshotsTest, EditorFittingsAndCalculation)
{
    if (driver() != db::Driver::Local)
        GTEST_SKIP() << "the pictures do not depend on the driver";
    ASSERT_TRUE(data.loadRights());
    app::TMainForm form(data);
    form.updateCommands();
    form.resize(1000, 760);
    form.show();
    // The answers must be scripted before the action is triggered, because the dialogs open inside
    // trigger().
    answerNewProduct();
    form.findAction(QStringLiteral("Нов.изделие"))->trigger();
    ASSERT_EQ(form.mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* sub = form.mdiArea()->subWindowList().front();
    auto* f = qobject_cast<ui::TOrderForm*>(sub->widget());
    ASSERT_NE(f, nullptr);
    sub->showMaximized();
    form.updateWindowCommands();
    paint(f);
    divideAt(f, 650, 700);
    // The divider at 650 leaves two halves, and 325 and 975 are points inside the left and the
    // right one.
    sashWithFitting(f, 325, 700, QStringLiteral("Поворотно-откидная"));
    sashWithFitting(f, 975, 700, QStringLiteral("Поворотно-откидная"));
    f->Editor().ClearSelection();
    form.updateWindowCommands();
    paint(f);
    save(form, "editor.png");

    // Picks the sash with the highest construction number, so the fittings dialog gets one
    // definite sash of the two.
    int consNo = 0;
    for (const TElement& e : f->Model().Elements)
        if (e.ElementType == etSash)
            consNo = std::max(consNo, e.ConstNo);
    const auto sides = WalkSash(f->Model(), consNo, nullptr);
    ASSERT_TRUE(sides.has_value());
    TFittingsRequest request;
    request.Sides = *sides;
    // The values are filled by position, so their order must follow the field order of the
    // structure.
    for (const TConstruction& c : f->Model().Constructions)
        if (c.ConsNo == consNo)
            request.Values = {c.FurnNo, c.ArtRuch, c.ArtPetl, c.HRuch, c.FixRuch, c.HandlePoint, c.Color};
    catalogue::FittingOffers source(engine());
    ui::TFurnPropForm fittings(request, f->Model().ConstructionWeight(consNo), 1, source, messages);
    fittings.show();
    save(fittings, "fittings_dialog.png");

    calc::TCalcInput input;
    input.Key = {1, 1, 0};
    calc::TCalcDlg dlg(engine(), f->Model(), input, messages);
    // Shown with show() and not exec(), so control returns here and the test can press the button
    // itself.
    dlg.show();
    dlg.RunButton->click();
    ASSERT_FALSE(dlg.session().CalcFailed) << dlg.session().FailText.toStdString();
    save(dlg, "calc_dialog.png");
    f->Editor().Modified = false;
    // The editor is closed and its deferred deletion delivered while the main form still exists.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_DB_SUITE(ScreenshotsTest);

} // namespace
