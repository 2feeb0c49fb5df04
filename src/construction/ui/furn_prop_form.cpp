/*
 * Lets the user pick a fitting type, handle, hinges and handle height for one sash, or declare it
 * a fixed opening. The offered types are read once in the constructor, and grid row i stands for
 * rows_[i] from then on. Each change of row reloads the handles and hinges of that type while
 * keeping the articles already chosen. accept checks the choice against the sash and closes only
 * when all checks pass; fixedOpening skips them. Both start from the incoming values, so fields
 * they do not touch return as they came.
 */
#include "construction/ui/furn_prop_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "construction/ui/buttons.h"
#include "construction/element.h"
#include "construction/ui/ru_number.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

// Each item shows its code and name; the code is the item's data.
void fillItems(QComboBox* box, const std::vector<catalogue::FurnItemOffer>& items, const QString& shown)
{
    // An article offered by several items is listed once, under the first one's name; item() also
    // takes the first match, so the two agree.
    box->clear();
    for (const catalogue::FurnItemOffer& i : items)
        if (box->findData(i.Artikl) < 0)
            box->addItem(i.Name.isEmpty() ? i.Artikl : i.Artikl + QStringLiteral(" — ") + i.Name, i.Artikl);
    // An article missing from the list is appended under its bare code instead of being lost: with
    // A, B offered and C shown, the box holds A, B, C and selects C.
    if (!shown.isEmpty() && box->findData(shown) < 0)
        box->addItem(shown, shown);
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findData(shown));
}

// Without a selection currentData is invalid and converts to an empty string, which callers read
// as "nothing chosen".
QString articleOf(const QComboBox* box) { return box->currentData().toString(); }

} // namespace

TFurnPropForm::TFurnPropForm(const TFittingsRequest& request, double weight, int sysNo,
                             catalogue::FittingOffers& offers, Messages& messages, QWidget* parent)
    : QDialog(parent), sides_(request.Sides), shape_(ShapeOf(request.Sides)), values_(request.Values), offers_(offers),
      messages_(messages)
{
    setWindowTitle(QStringLiteral("Фурнитура"));
    resize(460, 380);
    // Not changed after this point. Sorting the grid or altering rows_ later would break the match
    // between row numbers and offers.
    rows_ = offers_.types(shape_, weight, sysNo);

    Grid = new QTableWidget(static_cast<int>(rows_.size()), 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Тип фрунитуры"), QStringLiteral("Цвет")});
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The first row is the fallback when the current fitting is not offered; -1 means there is
    // nothing to select.
    int currentRow = rows_.empty() ? -1 : 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const catalogue::FurnTypeOffer& r = rows_[std::size_t(i)];
        Grid->setItem(i, 0, new QTableWidgetItem(r.Name));
        Grid->setItem(i, 1, new QTableWidgetItem(r.ColorName));
        // Number and colour are compared together, since one fitting type can be offered in
        // several colours, each on its own row.
        if (r.FurnNo == values_.FurnNo && r.Color == values_.Color)
            currentRow = i;
    }

    auto* navigator = new QHBoxLayout;
    for (auto [text, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"|<", "First"}, {"<", "Prior"}, {">", "Next"}, {">|", "Last"}}) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(text));
        b->setObjectName(QString::fromLatin1(name));
        navigator->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, name = QString::fromLatin1(name)] {
            const int n = Grid->rowCount();
            if (n == 0)
                return;
            // With no current row this is -1, and both "Prior" and "Next" then land on row 0. At
            // either end the clamping keeps the row where it is.
            int row = Grid->currentRow();
            if (name == QStringLiteral("First"))
                row = 0;
            else if (name == QStringLiteral("Prior"))
                row = std::max(0, row - 1);
            else if (name == QStringLiteral("Next"))
                row = std::min(n - 1, row + 1);
            else
                row = n - 1;
            Grid->selectRow(row);
        });
    }
    navigator->addStretch();

    RuchCombo = new QComboBox;
    RuchCombo->setObjectName(QStringLiteral("RuchCombo"));
    PetlCombo = new QComboBox;
    PetlCombo->setObjectName(QStringLiteral("PetlCombo"));
    auto* heightBox = new QGroupBox(QStringLiteral("Высота ручки"));
    auto* heightLayout = new QHBoxLayout(heightBox);
    Standard = new QRadioButton(QStringLiteral("Стандартная"));
    Standard->setObjectName(QStringLiteral("Standard"));
    Special = new QRadioButton(QStringLiteral("Специальная"));
    Special->setObjectName(QStringLiteral("Special"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    heightLayout->addWidget(Standard);
    heightLayout->addWidget(Special);
    heightLayout->addWidget(Edit1);
    auto* group = new QButtonGroup(heightBox);
    group->addButton(Standard);
    group->addButton(Special);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    addCancel(buttons);
    QPushButton* fixed = buttons->addButton(QStringLiteral("Глухой проем"), QDialogButtonBox::ActionRole);
    fixed->setObjectName(QStringLiteral("FixedButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFurnPropForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFurnPropForm::reject);
    connect(fixed, &QPushButton::clicked, this, &TFurnPropForm::fixedOpening);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Grid, 0, 0, 1, 2);
    grid->addLayout(navigator, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Артикул ручки")), 2, 0);
    grid->addWidget(RuchCombo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Артикул петель")), 3, 0);
    grid->addWidget(PetlCombo, 3, 1);
    grid->addWidget(heightBox, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);

    // Connected before the initial selection, so selecting the row already loads its items.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    if (currentRow >= 0)
        Grid->selectRow(currentRow);
    // Covers the case where no row was selected and no signal came: the lists are then emptied. It
    // must precede the two fills below, which use handles_ and hinges_.
    rowChanged();
    // The boxes were still empty during rowChanged, so the sash's present articles are put in
    // here, even if this fitting type does not list them.
    fillItems(RuchCombo, handles_, values_.ArtRuch);
    fillItems(PetlCombo, hinges_, values_.ArtPetl);

    // A standard height leaves the field blank; the stored number is shown only for a special one.
    if (values_.FixRuch) {
        Standard->setChecked(true);
    } else {
        Special->setChecked(true);
        Edit1->setText(QString::number(values_.HRuch));
    }
    // The text decides the mode: typing "1050" switches to the special height, and erasing it
    // switches back to the standard one.
    connect(Edit1, &QLineEdit::textEdited, this,
            [this](const QString& text) { (text.isEmpty() ? Standard : Special)->setChecked(true); });
    // clicked is emitted for user clicks and not for setChecked, so the mode switch above neither
    // moves the focus nor clears the text being typed.
    connect(Special, &QRadioButton::clicked, this, [this] { Edit1->setFocus(); });
    connect(Standard, &QRadioButton::clicked, this, [this] { Edit1->clear(); });
}

// The pointer goes into rows_ and stays valid because that vector is not modified after
// construction. Null means no row is current, as with an empty offer.
const catalogue::FurnTypeOffer* TFurnPropForm::current() const
{
    const int row = Grid->currentRow();
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[std::size_t(row)] : nullptr;
}

void TFurnPropForm::rowChanged()
{
    const catalogue::FurnTypeOffer* r = current();
    handles_ = r ? offers_.items(r->FurnNo, r->Color, etHandle) : std::vector<catalogue::FurnItemOffer>{};
    hinges_ = r ? offers_.items(r->FurnNo, r->Color, etHinge) : std::vector<catalogue::FurnItemOffer>{};
    // Passing the present choice back in carries it over to the new row, whether or not the new
    // fitting type lists it.
    fillItems(RuchCombo, handles_, articleOf(RuchCombo));
    fillItems(PetlCombo, hinges_, articleOf(PetlCombo));
}

// Turns a box's choice into an offer with its SpecNo, which accept needs for the side check. The
// result is empty only when nothing is chosen, the row names no article and the type lists no
// items.
std::optional<catalogue::FurnItemOffer> TFurnPropForm::item(QComboBox* box, const QString& rowArticle, int kind) const
{
    const std::vector<catalogue::FurnItemOffer>& items = kind == etHandle ? handles_ : hinges_;
    const QString wanted = !articleOf(box).isEmpty() ? articleOf(box) : rowArticle;
    if (wanted.isEmpty())
        return items.empty() ? std::nullopt : std::optional<catalogue::FurnItemOffer>(items.front());
    for (const catalogue::FurnItemOffer& i : items)
        if (i.Artikl == wanted)
            return i;
    // An article the fitting type does not list: kept, without side rules to check.
    return catalogue::FurnItemOffer{0, wanted, {}};
}

// The checks run in the order height text, handle, hinges, height range. A failure shows its
// message and returns with the dialog open and Result untouched, so the user can correct the
// entry.
void TFurnPropForm::accept()
{
    const catalogue::FurnTypeOffer* r = current();
    TFittingsValues v = values_;
    // Nothing selected counts as no fitting: the number becomes 0 and the other values pass
    // through unchecked.
    if (r == nullptr) {
        v.FurnNo = 0;
        Result = v;
        QDialog::accept();
        return;
    }
    v.FurnNo = r->FurnNo;
    const std::optional<catalogue::FurnItemOffer> handle = item(RuchCombo, r->ArtRuch, etHandle);
    const std::optional<catalogue::FurnItemOffer> hinge = item(PetlCombo, r->ArtPetl, etHinge);
    v.ArtRuch = handle ? handle->Artikl : QString();
    v.ArtPetl = hinge ? hinge->Artikl : QString();
    v.FixRuch = Standard->isChecked();
    // A blank field yields 0 instead of the height the sash had before.
    v.HRuch = 0;
    if (!Edit1->text().trimmed().isEmpty()) {
        const std::optional<int> h = ParseRuInt(Edit1->text());
        if (!h) {
            messages_.error(QStringLiteral("Проверьте правильность ввода высоты ручки"));
            return;
        }
        v.HRuch = *h;
    }
    // SpecNo 0 marks an article the fitting type does not list; there are no rules to look up for
    // it, so it is accepted as it is.
    if (handle && handle->SpecNo != 0 && !offers_.itemFits(handle->SpecNo, shape_)) {
        messages_.error(QStringLiteral("Такую ручку нельзя установить на эту створку"));
        return;
    }
    if (hinge && hinge->SpecNo != 0 && !offers_.itemFits(hinge->SpecNo, shape_)) {
        messages_.error(QStringLiteral("Такие петли нельзя установить на эту створку"));
        return;
    }
    // The typed height is reduced by the offset at the handle side before the range check, while
    // the result keeps the typed number. With 1050 typed and an offset of 50, heightFits gets 1000
    // and HRuch stays 1050. A standard height has no range to meet.
    if (!v.FixRuch) {
        const int h0 = r->Ruchka == 0 ? 0 : HandleOffset(sides_, r->Ruchka);
        if (!offers_.heightFits(r->FurnNo, v.HRuch - h0, shape_)) {
            messages_.error(QStringLiteral("Такия высота ручки недопустима"));
            return;
        }
    }
    v.Color = r->Color;
    Result = v;
    QDialog::accept();
}

// Also clears the handle, hinges and height, and marks the height standard, so no remains of the
// former fitting go back with number 0. The colour is kept.
void TFurnPropForm::fixedOpening()
{
    TFittingsValues v = values_;
    v.FurnNo = 0;
    v.ArtRuch.clear();
    v.ArtPetl.clear();
    v.HRuch = 0;
    v.FixRuch = true;
    Result = v;
    QDialog::accept();
}

} // namespace velaris::ui
