/*
 * Edits the shared properties of the selected construction elements and hands back only what the
 * user settled. The constructor loads the fields, leaving blank or grey what differs between
 * elements, and connects the handlers afterwards. Radius and arc height are two views of one arc:
 * edits to the points, radius or flags run recalcHeight, and a finished edit of the height runs
 * recalcRadius. The height itself is not part of the result; it reaches the caller through the
 * radius and the "more than 180°" flag. accept gathers the fields into Entry, which the caller
 * reads after the dialog closes.
 */
#include "construction/ui/el_prop_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "construction/ui/buttons.h"
#include "platform/help.h"
#include "construction/element.h"
#include "construction/ui/arc_height.h"
#include "construction/ui/ru_number.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// With common false the box starts grey and on is ignored, so on = true still shows grey. With
// common true it is an ordinary two-state box.
QCheckBox* threeState(QWidget* parent, const QString& text, const char* name, bool common, bool on)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Grey only shows that the elements differ; once chosen, a value stays chosen.
    b->setTristate(!common);
    // Set before the connection below, so the handler sees later changes only.
    b->setCheckState(!common ? Qt::PartiallyChecked : on ? Qt::Checked : Qt::Unchecked);
    QObject::connect(b, &QCheckBox::stateChanged, b, [b](int state) {
        if (state != Qt::PartiallyChecked)
            b->setTristate(false);
    });
    return b;
}

} // namespace

// The source argument is moved into source_ here, so the body must read source_; the argument's
// lists and functions are no longer usable.
TElPropDlg::TElPropDlg(const TElementProperties& v, TElPropSource source, Messages& messages, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), messages_(messages), fills_(v.HasFill)
{
    setWindowTitle(QStringLiteral("Свойства элемента"));
    ArtiklBox = new QComboBox(this);
    ArtiklBox->setObjectName(QStringLiteral("ArtiklBox"));
    TypBox = new QComboBox(this);
    TypBox->setObjectName(QStringLiteral("TypBox"));
    X1Edit = edit(this, "X1Edit");
    Y1Edit = edit(this, "Y1Edit");
    X2Edit = edit(this, "X2Edit");
    Y2Edit = edit(this, "Y2Edit");
    REdit = edit(this, "REdit");
    ArcEdit = edit(this, "ArcEdit");
    More180Box = threeState(this, QStringLiteral("Дуга более 180°"), "More180Box", v.CommonArcFlags, v.More180);
    ClockWBox = threeState(this, QStringLiteral("По часовой стрелке"), "ClockWBox", v.CommonArcFlags, v.ArcClockw);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    ShtulpBtn = new QPushButton(QStringLiteral("Перевернуть штульп"), this);
    ShtulpBtn->setObjectName(QStringLiteral("ShtulpBtn"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Артикул")), 0, 0);
    grid->addWidget(ArtiklBox, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Тип эл-та")), 1, 0);
    grid->addWidget(TypBox, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(X1,Y1)")), 2, 0);
    grid->addWidget(X1Edit, 2, 1);
    grid->addWidget(Y1Edit, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("мм")), 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("(X2,Y2)")), 3, 0);
    grid->addWidget(X2Edit, 3, 1);
    grid->addWidget(Y2Edit, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("мм")), 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Радиус")), 4, 0);
    grid->addWidget(REdit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Высота дуги")), 4, 2);
    grid->addWidget(ArcEdit, 4, 3);
    grid->addWidget(More180Box, 5, 0, 1, 2);
    grid->addWidget(ClockWBox, 5, 2, 1, 2);
    grid->addWidget(NoteLabel, 6, 0, 1, 4);
    grid->addWidget(ShtulpBtn, 7, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    addCancel(buttons);
    HelpButton = buttons->addButton(QStringLiteral("&Помощь"), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { openHelpContents(); });
    grid->addWidget(buttons, 8, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &TElPropDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TElPropDlg::reject);

    // Kinds come first because findData below searches them; a kind that is not listed gives -1,
    // which leaves the box without a selection.
    for (const auto& [num, name] : source_.Kinds)
        TypBox->addItem(name, num);
    TypBox->setCurrentIndex(v.CommonType ? TypBox->findData(v.ElementType) : -1);
    fillArticles(v.ElementType, v.CommonArtikl ? v.Artikl : QString());
    if (!v.CommonArtikl)
        ArtiklBox->setCurrentIndex(-1);

    // Disabling the fields matters beyond looks: accept skips disabled edits, so a fill returns no
    // coordinates or radius.
    if (v.HasFill) {
        for (QLineEdit* e : {X1Edit, Y1Edit, X2Edit, Y2Edit, REdit, ArcEdit}) {
            e->clear();
            e->setEnabled(false);
        }
        More180Box->hide();
        ClockWBox->hide();
        QLocale ru(QLocale::Russian);
        NoteLabel->setText(QStringLiteral("Площадь заполнения ") + ru.toString(v.FillArea, 'f', 2) +
                           QStringLiteral(" кв.м."));
    } else {
        if (v.CommonP1X)
            X1Edit->setText(ShortNumber(v.P1.X));
        if (v.CommonP1Y)
            Y1Edit->setText(ShortNumber(v.P1.Y));
        if (v.CommonP2X)
            X2Edit->setText(ShortNumber(v.P2.X));
        if (v.CommonP2Y)
            Y2Edit->setText(ShortNumber(v.P2.Y));
        if (v.CommonR)
            REdit->setText(ShortNumber(v.R));
        // setText does not emit textEdited, and the handlers are not connected yet, so the height
        // has to be computed explicitly.
        recalcHeight();
    }
    // The arc flags are left out: a mullion whose flags differ can still be flipped.
    const bool allCommon =
        v.CommonArtikl && v.CommonType && v.CommonP1X && v.CommonP1Y && v.CommonP2X && v.CommonP2Y && v.CommonR;
    ShtulpBtn->setVisible(v.ElementType == etMullion && v.CommonType && allCommon && !v.HasFill);
    // Flipping swaps the two end points in the fields only; nothing reaches the caller until
    // accept. From (0,0)-(0,1400) the fields become (0,1400)-(0,0), and the chord length stays
    // 1400.
    connect(ShtulpBtn, &QPushButton::clicked, this, [this] {
        const QString x = X1Edit->text(), y = Y1Edit->text();
        X1Edit->setText(X2Edit->text());
        Y1Edit->setText(Y2Edit->text());
        X2Edit->setText(x);
        Y2Edit->setText(y);
        recalcHeight();
    });

    // textEdited fires for typing and not for setText, so recalcRadius can write REdit without
    // starting this handler. ArcEdit is left out because it is the output here.
    for (QLineEdit* e : {X1Edit, Y1Edit, X2Edit, Y2Edit, REdit})
        connect(e, &QLineEdit::textEdited, this, [this] { recalcHeight(); });
    for (QCheckBox* b : {More180Box, ClockWBox})
        connect(b, &QCheckBox::stateChanged, this, [this] { recalcHeight(); });
    // editingFinished also fires when the field merely loses focus. setText clears the modified
    // flag, so a height written by recalcHeight is not turned back into a radius, which would
    // replace the exact radius with one derived from a rounded height.
    connect(ArcEdit, &QLineEdit::editingFinished, this, [this] {
        if (ArcEdit->isModified())
            recalcRadius();
        ArcEdit->setModified(false);
    });
    // activated reports the user's choice only, so the index set while loading does not replace
    // the elements' own article.
    connect(TypBox, &QComboBox::activated, this, [this](int index) {
        const int kind = TypBox->itemData(index).toInt();
        QString article = source_.DefaultArticle ? source_.DefaultArticle(kind) : QString();
        const QStringList list = source_.Articles ? source_.Articles(kind) : QStringList();
        // The catalogue's default wins, then the first listed article; with neither, the article
        // box ends up without a selection.
        if (article.isEmpty() && !list.isEmpty())
            article = list.front();
        fillArticles(kind, article);
    });
}

// Rebuilds the article list for a kind and selects current. An article the list lacks is put in
// front: with A, B listed and C current, the box shows C, A, B with C selected. An empty current
// selects nothing.
void TElPropDlg::fillArticles(int kind, const QString& current)
{
    QStringList list = source_.Articles ? source_.Articles(kind) : QStringList();
    if (!current.isEmpty() && !list.contains(current))
        list.prepend(current);
    ArtiklBox->clear();
    ArtiklBox->addItems(list);
    ArtiklBox->setCurrentIndex(current.isEmpty() ? -1 : ArtiklBox->findText(current));
}

// Distance between the end points as typed: (0,0) and (300,400) give 500. If one coordinate is
// blank or unreadable, ok becomes false and the returned 0 must not be used as a length.
double TElPropDlg::chord(bool* ok) const
{
    const auto x1 = ParseRuNumber(X1Edit->text()), y1 = ParseRuNumber(Y1Edit->text());
    const auto x2 = ParseRuNumber(X2Edit->text()), y2 = ParseRuNumber(Y2Edit->text());
    *ok = x1 && y1 && x2 && y2;
    return *ok ? std::hypot(*x2 - *x1, *y2 - *y1) : 0;
}

// Runs on every keystroke, so half-typed input is normal: it blanks the height without a message.
void TElPropDlg::recalcHeight()
{
    if (fills_)
        return;
    bool ok = false;
    const double c = chord(&ok);
    const std::optional<double> r = ParseRuNumber(REdit->text());
    // A grey flag means the elements have different arcs, so there is no single height to show.
    if (!ok || !r || More180Box->checkState() == Qt::PartiallyChecked ||
        ClockWBox->checkState() == Qt::PartiallyChecked) {
        ArcEdit->clear();
        return;
    }
    const std::optional<double> a = ArcHeight(*r, c, More180Box->checkState() == Qt::Checked);
    // Rounded to four decimals: 12.34567 becomes 12.3457. A radius and chord that yield no height
    // leave the field blank.
    ArcEdit->setText(a ? ShortNumber(std::round(*a * 10000) / 10000) : QString());
}

// The reverse of recalcHeight: derives the radius, and for a positive height the size of the arc,
// from the typed height. Unreadable input leaves the radius as it was.
void TElPropDlg::recalcRadius()
{
    bool ok = false;
    const double c = chord(&ok);
    const std::optional<double> a = ParseRuNumber(ArcEdit->text());
    if (!ok || !a)
        return;
    const TArcFromHeight r = RadiusFromHeight(*a, c);
    REdit->setText(ShortNumber(std::round(r.R * 10000) / 10000));
    if (*a > 0) {
        // Without the blocker, stateChanged would run recalcHeight and overwrite the height just
        // typed with one computed back from the rounded radius.
        const QSignalBlocker block(More180Box);
        More180Box->setCheckState(r.More180 ? Qt::Checked : Qt::Unchecked);
    }
}

// Unlike the fittings form, a conversion error closes this dialog as rejected, with Entry empty.
void TElPropDlg::accept()
{
    TElementPropertiesEntry e;
    bool bad = false;
    // A blank or disabled field stays unset, which is how "the elements differ" travels to the
    // caller. Text that does not parse sets bad, and later good fields do not clear it.
    auto read = [&bad](QLineEdit* edit, std::optional<double>& out) {
        if (!edit->isEnabled() || edit->text().trimmed().isEmpty())
            return;
        out = ParseRuNumber(edit->text());
        bad = bad || !out;
    };
    read(X1Edit, e.P1X);
    read(Y1Edit, e.P1Y);
    read(X2Edit, e.P2X);
    read(Y2Edit, e.P2Y);
    read(REdit, e.R);
    if (bad) {
        messages_.error(QStringLiteral("Проверьте правильность ввода"));
        Entry.reset();
        QDialog::reject();
        return;
    }
    if (!ArtiklBox->currentText().isEmpty() && ArtiklBox->currentIndex() >= 0)
        e.Artikl = ArtiklBox->currentText();
    if (TypBox->currentIndex() >= 0)
        e.ElementType = TypBox->currentData().toInt();
    // A flag still grey stays unset, so it is not mistaken for a chosen "no".
    if (!fills_) {
        if (More180Box->checkState() != Qt::PartiallyChecked)
            e.More180 = More180Box->checkState() == Qt::Checked;
        if (ClockWBox->checkState() != Qt::PartiallyChecked)
            e.ArcClockw = ClockWBox->checkState() == Qt::Checked;
    }
    Entry = e;
    QDialog::accept();
}

} // namespace velaris::ui
