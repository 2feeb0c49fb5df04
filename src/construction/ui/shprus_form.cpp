/*
 * Collects the settings of a glazing bar layout into Entry, which the caller reads after the
 * dialog is accepted. Each direction takes either a cell count or a step, and typing one clears
 * the other. On OK, accept turns the fields into a candidate entry and lets GlazingBarEntryError
 * judge it before storing it. The remove button skips those checks and returns an entry that
 * carries only the Remove action.
 */
#include "construction/ui/shprus_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "construction/editing.h"
#include "construction/ui/buttons.h"
#include "construction/model.h"
#include "construction/ui/ru_number.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

// Builds a titled box of radio buttons and hands its button group back through the reference; the
// box owns that group. Each flag doubles as the button's id, so checkedId later returns the
// alignment flag directly.
QGroupBox* alignGroup(const QString& title, const char* name, QButtonGroup*& group,
                      std::initializer_list<std::pair<const char*, int>> items)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (auto [text, flag] : items) {
        auto* b = new QRadioButton(QString::fromUtf8(text));
        layout->addWidget(b);
        group->addButton(b, flag);
    }
    // The second button is the default, so callers have to pass at least two items with the
    // centred one second.
    group->buttons().at(1)->setChecked(true);
    return box;
}

QLineEdit* edit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TShprusForm::TShprusForm(std::vector<TBarArticle> articles, Messages& messages, QWidget* parent)
    : QDialog(parent), articles_(std::move(articles)), messages_(messages)
{
    setWindowTitle(QStringLiteral("Свойства раскладки"));
    ArtCombo = new QComboBox;
    ArtCombo->setObjectName(QStringLiteral("ArtCombo"));
    for (const TBarArticle& a : articles_)
        ArtCombo->addItem(a.Artikl);
    // No article is preselected; if none is picked, accept leaves the article, width and colour of
    // the entry at their defaults.
    ArtCombo->setCurrentIndex(-1);
    WQEdit = edit("WQEdit");
    WstEdit = edit("WstEdit");
    HQEdit = edit("HQEdit");
    HStEdit = edit("HStEdit");
    HAlignGroup = alignGroup(QStringLiteral("по горизонтали"), "HAlignGroup", HAlign,
                             {{"Влево", baLeft}, {"По центру", baHCentre}, {"Вправо", baRight}});
    VAlignGroup = alignGroup(QStringLiteral("по вертикали"), "VAlignGroup", VAlign,
                             {{"Вверх", baTop}, {"По центру", baVCentre}, {"Вниз", baBottom}});

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Артикул")), 0, 0);
    grid->addWidget(ArtCombo, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Кол-во ячеек")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Шаг")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("По ширине")), 2, 0);
    grid->addWidget(WQEdit, 2, 1);
    grid->addWidget(WstEdit, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("По высоте")), 3, 0);
    grid->addWidget(HQEdit, 3, 1);
    grid->addWidget(HStEdit, 3, 2);
    auto* align = new QGroupBox(QStringLiteral("Выравнивание"));
    auto* alignLayout = new QGridLayout(align);
    alignLayout->addWidget(HAlignGroup, 0, 0);
    alignLayout->addWidget(VAlignGroup, 0, 1);
    grid->addWidget(align, 4, 0, 1, 3);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    addCancel(buttons);
    QPushButton* remove = buttons->addButton(QStringLiteral("Удалить"), QDialogButtonBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("RemoveButton"));
    grid->addWidget(buttons, 5, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &TShprusForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TShprusForm::reject);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Resetting first keeps values of an earlier entry out of the removal. The base class
        // accept is called directly because half-typed numbers must not block a removal.
        Entry = {};
        Entry.action = TGlazingBarEntry::Remove;
        QDialog::accept();
    });

    // A direction is laid out by a cell count or by a step, never both; a count
    // spaces the bars evenly, so only a step can be aligned.
    auto byCount = [](QLineEdit* count, QLineEdit* step, QGroupBox* group, QButtonGroup* buttons) {
        // The textEdited signal fires for the user's typing but not for clear(), so the two
        // handlers do not set each other off.
        QObject::connect(count, &QLineEdit::textEdited, group, [=] {
            step->clear();
            // A disabled group still reports its checked button to accept, so the centre is
            // selected before the group is locked. Otherwise an alignment chosen earlier for a
            // step would go along with the count.
            buttons->buttons().at(1)->setChecked(true);
            group->setEnabled(false);
        });
        QObject::connect(step, &QLineEdit::textEdited, group, [=] {
            count->clear();
            group->setEnabled(true);
        });
    };
    byCount(WQEdit, WstEdit, HAlignGroup, HAlign);
    byCount(HQEdit, HStEdit, VAlignGroup, VAlign);
}

void TShprusForm::accept()
{
    bool bad = false;
    // A blank field yields -1 to mark it as not given. Text that is no number also yields -1 but
    // sets bad, so all four fields are read first and one message covers them. With a width count
    // of 3 and the rest blank, the entry holds CountW 3 and -1 in StepW, CountH and StepH.
    auto value = [&bad](QLineEdit* e) {
        if (e->text().trimmed().isEmpty())
            return -1.0;
        const std::optional<double> v = ParseRuNumber(e->text());
        bad = bad || !v;
        return v.value_or(-1.0);
    };
    TGlazingBarEntry e;
    e.action = TGlazingBarEntry::Apply;
    e.CountW = value(WQEdit);
    e.StepW = value(WstEdit);
    e.CountH = value(HQEdit);
    e.StepH = value(HStEdit);
    if (bad) {
        messages_.error(QStringLiteral("Проверьте правильность ввода числовых полей"));
        return;
    }
    const int index = ArtCombo->currentIndex();
    // The combo box was filled from articles_ in the same order, so its index selects the matching
    // article; -1 means none was picked.
    if (index >= 0 && index < static_cast<int>(articles_.size())) {
        e.Artikl = articles_[std::size_t(index)].Artikl;
        e.BarWidth = articles_[std::size_t(index)].Width;
        e.Color = articles_[std::size_t(index)].Color;
    }
    // Adds one horizontal and one vertical flag into a single value. Both groups have a button
    // checked from construction on, and an exclusive group cannot be emptied by clicking, so
    // checkedId does not return -1 here.
    e.Align = HAlign->checkedId() + VAlign->checkedId();
    // Refused here, the dialog stays open with what was typed.
    if (const QString refusal = GlazingBarEntryError(e, AllHaveLayout); !refusal.isEmpty()) {
        messages_.error(refusal);
        return;
    }
    // Entry is replaced only after both checks, so a refused attempt leaves it as it was.
    Entry = e;
    QDialog::accept();
}

} // namespace velaris::ui
