// The property dialogs through their controls: numbers in the Russian locale, the
// arc arithmetic, the move and glazing-bar fields that exclude each other, the
// fitting types offered for a sash, and the store-target checks.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/demo_catalogue.h"
#include "construction/ui/arc_height.h"
#include "construction/ui/el_prop_dlg.h"
#include "construction/ui/furn_prop_form.h"
#include "construction/ui/inv_dep_dlg.h"
#include "construction/ui/move_dlg.h"
#include "construction/ui/rama_form.h"
#include "construction/ui/ru_number.h"
#include "construction/ui/shprus_form.h"
#include "db/engine.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::ui;

namespace {

// Goes through key events rather than setText, so a dialog sees the edit as the user's and its
// textEdited handlers run. An empty text leaves the field cleared.
void type(QLineEdit* e, const QString& text)
{
    // The dialogs may open with a value in the field; selecting it all lets the one Backspace
    // remove it, otherwise the new digits would join the old ones.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    // The character travels as the event's text with no key code, so a comma, a minus or a
    // Cyrillic letter gets in the same way as a digit.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST(RuNumber, ReadsTheDecimalCommaAndThePoint)
{
    // Spaces at the ends and between the thousands are dropped. An empty field, a second comma or
    // a unit after the digits gives nullopt, not a number read from the part that fits.
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"1200,5", 1200.5},    {"1200.5", 1200.5},      {" 7 ", 7.0},
        {"1 200,5", 1200.5},   {"-3,25", -3.25},        {"", std::nullopt},
        {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"12,3мм", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseRuNumber(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(ShortNumber(1200.5), QStringLiteral("1200,5"));
    // A whole number is written without a decimal part, which the dialogs' field checks below rely
    // on.
    EXPECT_EQ(ShortNumber(100), QStringLiteral("100"));
    EXPECT_EQ(ParseRuInt(QStringLiteral("12")), 12);
    // A fraction is refused, not rounded to an integer.
    EXPECT_EQ(ParseRuInt(QStringLiteral("1,5")), std::nullopt);
}

TEST(RamaForm, SizesAreTypedWithACommaAndRoundedToATenth)
{
    RecordingMessages messages;
    TRamaForm dlg(messages);
    EXPECT_FALSE(dlg.OkButton->isEnabled());
    type(dlg.WEdit, QStringLiteral("1200,5"));
    // Text in one field is not enough: OK opens only when both width and height are filled in.
    EXPECT_FALSE(dlg.OkButton->isEnabled());
    type(dlg.HEdit, QStringLiteral("1400"));
    EXPECT_TRUE(dlg.OkButton->isEnabled());
    dlg.OkButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dlg.W, 1200.5);
    EXPECT_DOUBLE_EQ(dlg.H, 1400);

    TRamaForm small(messages);
    // Both roundings are covered: 12,34 goes down to 12.3 and 800.06 goes up to 800.1. The point
    // is accepted as well as the comma.
    type(small.WEdit, QStringLiteral("12,34"));
    type(small.HEdit, QStringLiteral("800.06"));
    small.OkButton->click();
    EXPECT_DOUBLE_EQ(small.W, 12.3);
    EXPECT_DOUBLE_EQ(small.H, 800.1);
}

TEST(RamaForm, AWrongNumberKeepsTheDialogOpenAndCancelGivesNoSize)
{
    RecordingMessages messages;
    TRamaForm dlg(messages);
    // The button reacts to text being present, not to its being a number, so "12x" still lets OK
    // be pressed and the check happens on the click.
    type(dlg.WEdit, QStringLiteral("12x"));
    type(dlg.HEdit, QStringLiteral("1400"));
    dlg.OkButton->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Проверьте правильность ввода ширины и высоты")});
    dlg.reject();
    // W and H are filled only by an accepted entry, so after a cancel the caller finds zeros, even
    // though 1400 was a valid height.
    EXPECT_EQ(dlg.W, 0);
    EXPECT_EQ(dlg.H, 0);
}

TEST(RamaForm, SizesOfNoOpeningAreRefusedAndTheTypedValuesStay)
{
    // The limit itself is refused: with MinSize 124 a height of 124 fails and a width of 124,1
    // passes. "-0,04" is the case that comes to zero when rounded to a tenth.
    struct Case {
        const char* w;
        const char* h;
        bool refused;
    } cases[] = {{"0", "1400", true},  {"1200", "-5", true},  {"-0,04", "1400", true},
                 {"50", "1000", true}, {"1000", "124", true}, {"124,1", "1000", false}};
    for (const Case& c : cases) {
        RecordingMessages messages;
        TRamaForm dlg(messages);
        dlg.MinSize = 124;
        // The dialog has to be shown first, because staying visible is the sign of a refusal; a
        // dialog never shown would look closed in each case.
        dlg.show();
        type(dlg.WEdit, QString::fromUtf8(c.w));
        type(dlg.HEdit, QString::fromUtf8(c.h));
        dlg.OkButton->click();
        EXPECT_EQ(dlg.isVisible(), c.refused) << c.w << " x " << c.h;
        EXPECT_EQ(messages.shown.size(), c.refused ? 1 : 0) << c.w << " x " << c.h;
        // Checked after accepted and refused entries alike: the check must not rewrite what the
        // user typed, so a wrong size can be corrected in place.
        EXPECT_EQ(dlg.WEdit->text(), QString::fromUtf8(c.w));
        EXPECT_EQ(dlg.HEdit->text(), QString::fromUtf8(c.h));
    }
}

TEST(ArcHeight, FromRadiusAndBack)
{
    // Half the chord is 300, so the centre lies sqrt(500² - 300²) = 400 from it. The short arc
    // rises 500 - 400 = 100, the long one 500 + 400 = 900.
    EXPECT_DOUBLE_EQ(*ArcHeight(500, 600, false), 100);
    EXPECT_DOUBLE_EQ(*ArcHeight(500, 600, true), 900);
    // Radius 0 stands for a straight element, which has height 0; that differs from nullopt, where
    // no arc exists at all.
    EXPECT_DOUBLE_EQ(*ArcHeight(0, 600, false), 0);
    // A diameter of 400 cannot span a chord of 600.
    EXPECT_EQ(ArcHeight(200, 600, false), std::nullopt);
    // The inverse is (300² + h²) / 2h: for 100 it is 100000 / 200 = 500, for 900 it is 900000 /
    // 1800 = 500. The radius is the same, so only More180 tells the two arcs apart; it is set when
    // the height exceeds half the chord.
    const TArcFromHeight low = RadiusFromHeight(100, 600);
    EXPECT_DOUBLE_EQ(low.R, 500);
    EXPECT_FALSE(low.More180);
    const TArcFromHeight high = RadiusFromHeight(900, 600);
    EXPECT_DOUBLE_EQ(high.R, 500);
    EXPECT_TRUE(high.More180);
    // A zero or negative height means no arc and gives radius 0, which also keeps the division by
    // the height out of reach.
    EXPECT_EQ(RadiusFromHeight(0, 600).R, 0);
    EXPECT_EQ(RadiusFromHeight(-5, 600).R, 0);
}

// A chord of 600 with radius 500, the same figures as in the ArcHeight test, so the dialog should
// open with height 100. The tests change single fields of this copy.
TElementProperties arcValues()
{
    TElementProperties v;
    v.Artikl = QStringLiteral("KV70-R");
    v.ElementType = etFrame;
    v.P1 = {0, 0};
    v.P2 = {600, 0};
    v.R = 500;
    v.More180 = false;
    v.ArcClockw = true;
    return v;
}

// Stands in for the catalogue behind the dialog. The callbacks capture nothing, so they stay valid
// after this function returns.
TElPropSource kinds()
{
    TElPropSource s;
    s.Kinds = {{2, QStringLiteral("Рама")}, {3, QStringLiteral("Импост")}, {10, QStringLiteral("Штульп")}};
    s.Articles = [](int kind) {
        return kind == 2 ? QStringList{QStringLiteral("KV70-R"), QStringLiteral("KV70-R-OAK")}
                         : QStringList{QStringLiteral("KV70-I")};
    };
    // Only kind 3 has a default article; the test that changes the kind depends on this answer to
    // see the article box follow.
    s.DefaultArticle = [](int kind) { return kind == 3 ? QStringLiteral("KV70-I") : QString(); };
    return s;
}

TEST(ElPropDlg, HelpButtonOpensTheHelpAndKeepsTheDialogOpen)
{
    int opened = 0;
    // The opener is global to the program, not a part of the dialog, so it is set before the click
    // and has to be taken back afterwards.
    setHelpOpener([&] { ++opened; });
    RecordingMessages messages;
    TElPropDlg dlg(arcValues(), kinds(), messages);
    dlg.show();
    EXPECT_EQ(dlg.HelpButton->text(), QStringLiteral("&Помощь"));
    dlg.HelpButton->click();
    // The lambda holds a reference to the local counter; left installed, it would outlive the
    // counter and a later help request would write to a dead variable.
    setHelpOpener({});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(dlg.isVisible());
    // Entry stays empty until OK accepts the values, so help must not count as an answer.
    EXPECT_FALSE(dlg.Entry.has_value());
}

TEST(ElPropDlg, ArcHeightFollowsRadiusChordAndTheLongArcBox)
{
    RecordingMessages messages;
    TElPropDlg dlg(arcValues(), kinds(), messages);
    EXPECT_EQ(dlg.ArcEdit->text(), QStringLiteral("100"));
    // Only the arc flag changes here, radius and chord stay, so the height goes from 500 - 400 to
    // 500 + 400.
    dlg.More180Box->click();
    EXPECT_EQ(dlg.ArcEdit->text(), QStringLiteral("900"));
    dlg.More180Box->setCheckState(Qt::Unchecked);
    type(dlg.REdit, QStringLiteral("200"));
    EXPECT_TRUE(dlg.ArcEdit->text().isEmpty()) << "a chord longer than the diameter has no arc";
    type(dlg.REdit, QStringLiteral("0"));
    EXPECT_EQ(dlg.ArcEdit->text(), QStringLiteral("0"));

    // Entering the height gives the radius back.
    dlg.More180Box->setCheckState(Qt::Checked);
    // The long-arc box was ticked just before on purpose: a height of 100 is below half the chord
    // of 300, so the entry must both restore radius 500 and clear the box.
    type(dlg.ArcEdit, QStringLiteral("100"));
    // Sent by hand because typing alone does not end the edit; QLineEdit gives this signal on
    // Enter or when it loses focus.
    emit dlg.ArcEdit->editingFinished();
    EXPECT_EQ(dlg.REdit->text(), QStringLiteral("500"));
    EXPECT_EQ(dlg.More180Box->checkState(), Qt::Unchecked);

    dlg.OkButton->click();
    ASSERT_TRUE(dlg.Entry.has_value());
    EXPECT_EQ(dlg.Entry->R, 500);
    EXPECT_EQ(dlg.Entry->More180, false);
    EXPECT_EQ(dlg.Entry->Artikl, QStringLiteral("KV70-R"));
}

TEST(ElPropDlg, DifferingValuesStayEmptyAndUnchanged)
{
    TElementProperties v = arcValues();
    // A false Common flag says that the selected elements differ in that value. The dialog then
    // shows nothing for it, and an untouched field comes back as nullopt, meaning leave each
    // element as it is.
    v.CommonArtikl = false;
    v.CommonP2Y = false;
    v.CommonArcFlags = false;
    RecordingMessages messages;
    TElPropDlg dlg(v, kinds(), messages);
    EXPECT_TRUE(dlg.ArtiklBox->currentText().isEmpty());
    EXPECT_TRUE(dlg.Y2Edit->text().isEmpty());
    EXPECT_EQ(dlg.More180Box->checkState(), Qt::PartiallyChecked);
    // With the flags differing there is no telling which of 100 and 900 applies, so no height is
    // shown although radius and chord are known.
    EXPECT_TRUE(dlg.ArcEdit->text().isEmpty());
    dlg.OkButton->click();
    ASSERT_TRUE(dlg.Entry.has_value());
    EXPECT_FALSE(dlg.Entry->Artikl.has_value());
    EXPECT_FALSE(dlg.Entry->P2Y.has_value());
    EXPECT_FALSE(dlg.Entry->More180.has_value());
    // The counterpart of the empty values: a common coordinate of 0 is returned as a real 0, not
    // as nullopt.
    EXPECT_EQ(dlg.Entry->P1X, 0);
}

TEST(ElPropDlg, ConversionErrorClosesWithoutChangeAndKindBringsItsArticle)
{
    RecordingMessages messages;
    TElPropDlg dlg(arcValues(), kinds(), messages);
    const int impost = dlg.TypBox->findData(3);
    dlg.TypBox->setCurrentIndex(impost);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test sends it to set off the change of article.
    emit dlg.TypBox->activated(impost);
    EXPECT_EQ(dlg.ArtiklBox->currentText(), QStringLiteral("KV70-I"));
    // isVisibleTo asks whether the button would show if the dialog were shown, so the test need
    // not open it.
    EXPECT_FALSE(dlg.ShtulpBtn->isVisibleTo(&dlg));
    type(dlg.X1Edit, QStringLiteral("1,2,3"));
    dlg.OkButton->click();
    // Unlike the frame size form, this dialog closes on a number it cannot read: the message
    // appears, the result is Rejected and Entry stays empty.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.Entry.has_value());
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Проверьте правильность ввода")});
}

TEST(ElPropDlg, FillsShowTheirAreaAndMullionsCanBeTurned)
{
    TElementProperties fill = arcValues();
    fill.HasFill = true;
    fill.FillArea = 1234.5;
    RecordingMessages messages;
    TElPropDlg f(fill, kinds(), messages);
    // A fill has no end points of its own to edit, so the coordinates are disabled and blank even
    // though the values passed in carry P1 and P2.
    EXPECT_FALSE(f.X1Edit->isEnabled());
    EXPECT_TRUE(f.X1Edit->text().isEmpty());
    EXPECT_FALSE(f.More180Box->isVisibleTo(&f));
    EXPECT_EQ(f.NoteLabel->text(), QStringLiteral("Площадь заполнения 1\u00a0234,50 кв.м."));

    TElementProperties mullion = arcValues();
    mullion.ElementType = etMullion;
    mullion.R = 0;
    TElPropDlg m(mullion, kinds(), messages);
    ASSERT_TRUE(m.ShtulpBtn->isVisibleTo(&m));
    // Turning exchanges the two ends in the fields: the X values 0 and 600 become 600 and 0.
    m.ShtulpBtn->click();
    EXPECT_EQ(m.X1Edit->text(), QStringLiteral("600"));
    EXPECT_EQ(m.X2Edit->text(), QStringLiteral("0"));
}

TEST(MoveDlg, AnEdgeDistanceReplacesTheShift)
{
    TMoveRequest r;
    // The selection starts 650 from the left of a 1300 wide product. A shift of 40 puts it 650 +
    // 40 = 690 from the left and 1300 - 690 = 610 from the right.
    r.Dx = 40;
    r.Dy = 0;
    r.Left = 650;
    r.Bottom = 0;
    r.Width = 1300;
    r.Height = 1400;
    r.CommonX = true;
    // With no common Y the vertical distances have no single starting point, so their field is
    // disabled.
    r.CommonY = false;
    RecordingMessages messages;
    TMoveDlg dlg(r, messages);
    EXPECT_EQ(dlg.XEdit->text(), QStringLiteral("40"));
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("690"));
    EXPECT_EQ(dlg.Edit2->text(), QStringLiteral("610"));
    EXPECT_FALSE(dlg.Edit3->isEnabled());
    // The fields for one direction are alternative ways to give one shift, so typing in one blanks
    // the others and accept reads the one left: 700,5 - 650 = 50.5.
    type(dlg.Edit1, QStringLiteral("700,5"));
    EXPECT_TRUE(dlg.XEdit->text().isEmpty());
    EXPECT_TRUE(dlg.Edit2->text().isEmpty());
    dlg.accept();
    EXPECT_DOUBLE_EQ(dlg.Result.Dx, 50.5);
    EXPECT_DOUBLE_EQ(dlg.Result.Dy, 0);

    TMoveDlg right(r, messages);
    // Measured from the right edge: 1300 - 500 = 800 from the left, less the present 650, is a
    // shift of 150.
    type(right.Edit2, QStringLiteral("500"));
    right.accept();
    EXPECT_DOUBLE_EQ(right.Result.Dx, 150);

    TMoveDlg bad(r, messages);
    type(bad.XEdit, QStringLiteral("x"));
    bad.accept();
    // An unreadable shift yields 0 and not the 40 the request came with, so nothing is moved by a
    // stale value.
    EXPECT_EQ(bad.Result.Dx, 0);
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Проверьте правильность ввода чисел")));
}

TEST(ShprusForm, CountAndStepOfOneDirectionExcludeEachOther)
{
    RecordingMessages messages;
    TShprusForm dlg({{QStringLiteral("RS-18"), 16777215, 18}}, messages);
    type(dlg.WstEdit, QStringLiteral("200"));
    EXPECT_TRUE(dlg.HAlignGroup->isEnabled());
    // Left alignment is chosen first so that the return to the centre below can be seen to come
    // from typing a count.
    dlg.HAlign->button(baLeft)->setChecked(true);
    // Typing a count blanks the step of the same direction, locks its alignment and puts it back
    // to the centre, since alignment is open only with a step.
    type(dlg.WQEdit, QStringLiteral("3"));
    EXPECT_TRUE(dlg.WstEdit->text().isEmpty());
    EXPECT_FALSE(dlg.HAlignGroup->isEnabled());
    EXPECT_EQ(dlg.HAlign->checkedId(), baHCentre);
    type(dlg.HStEdit, QStringLiteral("250,5"));
    dlg.ArtCombo->setCurrentIndex(0);
    dlg.accept();
    EXPECT_EQ(dlg.Entry.action, TGlazingBarEntry::Apply);
    EXPECT_EQ(dlg.Entry.CountW, 3);
    // -1 marks a field left empty. Each direction carries either a count or a step: 3 bars across
    // the width, a step of 250.5 along the height.
    EXPECT_EQ(dlg.Entry.StepW, -1);
    EXPECT_EQ(dlg.Entry.CountH, -1);
    EXPECT_DOUBLE_EQ(dlg.Entry.StepH, 250.5);
    // The two directions are combined into one value by OR, so both centre flags are expected
    // together.
    EXPECT_EQ(dlg.Entry.Align, baHCentre | baVCentre);
    EXPECT_EQ(dlg.Entry.Artikl, QStringLiteral("RS-18"));
    EXPECT_EQ(dlg.Entry.BarWidth, 18);

    TShprusForm bad({}, messages);
    type(bad.WQEdit, QStringLiteral("two"));
    bad.accept();
    EXPECT_NE(bad.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Проверьте правильность ввода числовых полей"));
}

TEST(ShprusForm, CountsAndStepsAreCheckedWhileTheDialogIsOpen)
{
    // The count limit lies between 50, accepted, and 51, refused. Zero, a fraction, a negative
    // step and a step of 20000 are refused too. The case without a layout fails for its missing
    // height, not for its count.
    struct Case {
        const char* count;
        const char* step;
        bool allHaveLayout;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"0", "", true, "Проверьте правильность ввода числовых полей"},
        {"2,5", "", true, "Проверьте правильность ввода числовых полей"},
        {"51", "", true, "Проверьте правильность ввода числовых полей"},
        {"", "-10", true, "Проверьте правильность ввода числовых полей"},
        {"", "20000", true, "Проверьте правильность ввода числовых полей"},
        {"3", "", false, "Вы задали не все необходимые поля"}, // a new layout needs the height too
        {"50", "", true, ""},
    };
    for (const Case& c : cases) {
        RecordingMessages messages;
        TShprusForm dlg({{QStringLiteral("RS-18"), 16777215, 18}}, messages);
        dlg.AllHaveLayout = c.allHaveLayout;
        dlg.show();
        type(dlg.WQEdit, QString::fromUtf8(c.count));
        // Count and step exclude each other, so when the case has no step its field is left alone
        // and the count just typed stays in place.
        if (*c.step)
            type(dlg.WstEdit, QString::fromUtf8(c.step));
        dlg.accept();
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(dlg.isVisible(), !refusal.isEmpty()) << c.count << " / " << c.step;
        // value(0) gives an empty string when no message was shown, so one comparison serves both
        // the refused cases and the accepted one.
        EXPECT_EQ(messages.shown.value(0), refusal) << c.count << " / " << c.step;
        if (!refusal.isEmpty()) {
            EXPECT_EQ(dlg.WQEdit->text(), QString::fromUtf8(c.count)) << "the typed value stays";
        }
    }
}

// --- dialogs over the demo catalogue -----------------------------------------------

class CatalogueDialogsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it is
        // tested here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tables must exist before the demo rows are loaded into them.
        createSchema();
        catalogue::loadDemoCatalogue(engine());
    }
    // Sides alternate starting with the height: 535 by 1262 gives 1262, 535, 1262, 535, with 90
    // degree corners throughout.
    static std::vector<TSashSide> rectangle(int w, int h)
    {
        std::vector<TSashSide> s(4);
        const int lens[] = {h, w, h, w};
        for (int i = 0; i < 4; ++i) {
            s[std::size_t(i)].Len = lens[i];
            s[std::size_t(i)].Angle = 90;
        }
        return s;
    }
    // Keeps the order of the offers, so the comparisons below check the sequence as well as the
    // names.
    QStringList offered(const TFurnPropForm& f)
    {
        QStringList names;
        for (const catalogue::FurnTypeOffer& r : f.offered())
            names << r.Name;
        return names;
    }
    // Shared by the dialogs of one test and never cleared between them, which is why the checks
    // look at the last message.
    RecordingMessages messages;
};

VELARIS_DB_TEST_P(CatalogueDialogsTest, FittingTypesOfferedOnlyWhereTheirSideRulesAndWeightFit)
{
    catalogue::FittingOffers source(engine());
    TFittingsRequest r;
    r.Sides = rectangle(535, 1262);
    // The second argument is the sash weight in kilograms; 10 is light enough for all three types,
    // so only the side rules could exclude one here.
    TFurnPropForm all(r, 10, 1, source, messages);
    EXPECT_EQ(offered(all), (QStringList{QStringLiteral("Поворотная"), QStringLiteral("Поворотно-откидная"),
                                         QStringLiteral("Откидная")}));
    // A side longer than the tilt fitting allows (1600 mm).
    r.Sides = rectangle(535, 1700);
    TFurnPropForm tall(r, 10, 1, source, messages);
    EXPECT_EQ(offered(tall), (QStringList{QStringLiteral("Поворотная"), QStringLiteral("Поворотно-откидная")}));
    // Heavier than the turn fitting (80 kg) and the tilt fitting (60 kg) carry.
    TFurnPropForm heavy(r, 90, 1, source, messages);
    // The request still has the 1700 side, so the tilt fitting is out on length as well as weight;
    // the turn fitting drops out on weight alone.
    EXPECT_EQ(offered(heavy), QStringList{QStringLiteral("Поворотно-откидная")});
    // Three sides match no fitting type of four rules.
    r.Sides.pop_back();
    // The weight is back at 10, so the empty list comes from the number of sides and not from the
    // load.
    TFurnPropForm triangle(r, 10, 1, source, messages);
    EXPECT_TRUE(offered(triangle).isEmpty());
}

VELARIS_DB_TEST_P(CatalogueDialogsTest, FittingChoiceChecksHandleSidesAndHeight)
{
    catalogue::FittingOffers source(engine());
    TFittingsRequest r;
    r.Sides = rectangle(535, 1262);
    r.Values.FurnNo = 2;
    r.Values.Color = 16777215;
    TFurnPropForm f(r, 10, 1, source, messages);
    // Rows count from zero: the fitting number passed in the values selects the second offer when
    // the form opens.
    EXPECT_EQ(f.Grid->currentRow(), 1);
    // The handle and the hinges are shown by code and name; the code is what is stored.
    const QString handleName =
        engine().scalar(QStringLiteral("SELECT Name FROM TypeProf WHERE Artikl='H-01'")).toString();
    // An empty name would let the label comparison below pass on a bare code and dash.
    ASSERT_FALSE(handleName.isEmpty());
    const int handleRow = f.RuchCombo->findData(QStringLiteral("H-01"));
    ASSERT_GE(handleRow, 0);
    EXPECT_EQ(f.RuchCombo->itemText(handleRow), QStringLiteral("H-01 — ") + handleName);
    const int hingeRow = f.PetlCombo->findData(QStringLiteral("HG-TT"));
    ASSERT_GE(hingeRow, 0);
    EXPECT_TRUE(f.PetlCombo->itemText(hingeRow).startsWith(QStringLiteral("HG-TT — ")));
    // Accepted with no change by hand, so the handle, the hinges and the fixed height must come
    // from what the form selected itself.
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Result.FurnNo, 2);
    EXPECT_EQ(f.Result.ArtRuch, QStringLiteral("H-01"));
    EXPECT_EQ(f.Result.ArtPetl, QStringLiteral("HG-TT"));
    EXPECT_TRUE(f.Result.FixRuch);

    // "Специальная" with an empty height: height 0, checked against the handle heights.
    TFurnPropForm special(r, 10, 1, source, messages);
    special.Special->click();
    special.accept();
    EXPECT_EQ(special.result(), QDialog::Accepted);
    EXPECT_FALSE(special.Result.FixRuch);
    EXPECT_EQ(special.Result.HRuch, 0);

    TFurnPropForm tooHigh(r, 10, 1, source, messages);
    // Typing a height is enough to switch to the special position; the button is not clicked. 5000
    // is then far beyond the sash side of 1262.
    type(tooHigh.Edit1, QStringLiteral("5000"));
    EXPECT_TRUE(tooHigh.Special->isChecked());
    tooHigh.accept();
    EXPECT_NE(tooHigh.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Такия высота ручки недопустима"));

    // A handle whose rule names a fifth side cannot go on a four-sided sash.
    engine().exec(QStringLiteral("INSERT INTO FurnStmt (SpecNo, SideNo, MinLength, MaxLength, MinAlp, MaxAlp, "
                                 "MinRadius, MaxRadius) VALUES (201, 5, 0, 3000, 0, 360, 0, 0)"));
    TFurnPropForm handle(r, 10, 1, source, messages);
    handle.accept();
    EXPECT_NE(handle.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Такую ручку нельзя установить на эту створку"));

    TFurnPropForm fixed(r, 10, 1, source, messages);
    // The fixed sash is accepted even though the same request was just refused for its handle:
    // with no fitting there is no handle to check, and fitting, handle and hinges come back empty.
    fixed.findChild<QPushButton*>(QStringLiteral("FixedButton"))->click();
    EXPECT_EQ(fixed.result(), QDialog::Accepted);
    EXPECT_EQ(fixed.Result.FurnNo, 0);
    EXPECT_TRUE(fixed.Result.ArtRuch.isEmpty());
    EXPECT_TRUE(fixed.Result.ArtPetl.isEmpty());
    EXPECT_TRUE(fixed.Result.FixRuch);
    EXPECT_EQ(fixed.Result.HRuch, 0);
}

VELARIS_DB_TEST_P(CatalogueDialogsTest, StoreTargetNeedsAnInvoiceOfAtLeastOne)
{
    TInvDepDlg zero(engine(), messages, 1);
    type(zero.InvEdit, QStringLiteral("0"));
    zero.accept();
    EXPECT_NE(zero.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Значения должны быть больше нуля"));

    TInvDepDlg one(engine(), messages, 1);
    // Accepted untouched: the dialog opens with a usable target, invoice, department and order all
    // 1.
    one.accept();
    EXPECT_EQ(one.result(), QDialog::Accepted);
    EXPECT_EQ(one.InvNo, 1);
    EXPECT_EQ(one.DepNo, 1);
    EXPECT_EQ(one.OrdNo, 1);
    EXPECT_FALSE(one.NoSave);

    // The dialog looks the invoice up when it is accepted, so a paid one must be in the table
    // first; its number is valid, and only its state causes the refusal.
    engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, Paid, InvState) VALUES (7, 1, 1, 0)"));
    TInvDepDlg paid(engine(), messages, 1);
    type(paid.InvEdit, QStringLiteral("7"));
    paid.accept();
    EXPECT_NE(paid.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.back(), QStringLiteral("Это изделие оплачено или в производстве!"));

    TInvDepDlg none(engine(), messages, 1);
    // Declining to store also closes with Accepted, so a caller has to look at NoSave before using
    // the numbers, which are then 0.
    none.findChild<QPushButton*>(QStringLiteral("NoSaveButton"))->click();
    EXPECT_EQ(none.result(), QDialog::Accepted);
    EXPECT_TRUE(none.NoSave);
    EXPECT_EQ(none.InvNo, 0);
    EXPECT_EQ(none.DepNo, 0);
}

INSTANTIATE_DB_SUITE(CatalogueDialogsTest);

} // namespace
