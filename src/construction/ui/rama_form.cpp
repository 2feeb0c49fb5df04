/*
 * Asks for the size of a new frame and gives it back in W and H. OkButton is enabled while both
 * fields hold text, and the event filter lets Enter lead from one field to the other. The accept
 * method then parses, rounds and checks the values, and writes W and H only when all checks pass.
 * MinSize has to be set by the caller before the user confirms.
 */
#include "construction/ui/rama_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "construction/ui/ru_number.h"
#include "platform/messages.h"
#include "platform/rounding.h"

namespace velaris::ui {

TRamaForm::TRamaForm(Messages& messages, QWidget* parent) : QDialog(parent), messages_(messages)
{
    setWindowTitle(QStringLiteral("Параметры новой рамы"));
    WEdit = new QLineEdit(this);
    WEdit->setObjectName(QStringLiteral("WEdit"));
    HEdit = new QLineEdit(this);
    HEdit->setObjectName(QStringLiteral("HEdit"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Ширина"), WEdit);
    form->addRow(QStringLiteral("Высота"), HEdit);
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRamaForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRamaForm::reject);
    OkButton->setEnabled(false);
    // Enter must not close the dialog while a size is missing.
    OkButton->setAutoDefault(false);
    // This tests only for presence of text; a lone space or letters enable the button too and are
    // refused in accept.
    const auto update = [this] { OkButton->setEnabled(!WEdit->text().isEmpty() && !HEdit->text().isEmpty()); };
    connect(WEdit, &QLineEdit::textChanged, this, update);
    connect(HEdit, &QLineEdit::textChanged, this, update);
    WEdit->installEventFilter(this);
    HEdit->installEventFilter(this);
}

// Handles Enter in either field. With a width typed and no height, Enter moves to the height; with
// both filled it accepts. The key is consumed in each case, so QDialog never applies its own
// default-button handling to it.
bool TRamaForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QLineEdit* other = watched == WEdit ? HEdit : WEdit;
            if (other->text().isEmpty()) {
                other->setFocus();
                return true;
            }
            // The check above covers the other field only; the button's state covers the field
            // being typed in.
            if (OkButton->isEnabled())
                accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TRamaForm::accept()
{
    const std::optional<double> w = ParseRuNumber(WEdit->text());
    const std::optional<double> h = ParseRuNumber(HEdit->text());
    if (!w || !h) {
        messages_.error(QStringLiteral("Проверьте правильность ввода ширины и высоты"));
        return;
    }
    // A refused size keeps the dialog open with what was typed.
    const double w1 = RoundTo(*w, 1), h1 = RoundTo(*h, 1);
    // The check uses the rounded values, so 0,04 becomes 0 and is refused here.
    if (!(w1 > 0) || !(h1 > 0)) {
        messages_.error(QStringLiteral("Ширина и высота рамы должны быть больше нуля"));
        return;
    }
    // The limit itself is refused: with MinSize 140, an entry of 140,04 rounds to 140 and fails,
    // while 140,1 passes.
    if (w1 <= MinSize || h1 <= MinSize) {
        messages_.error(
            QStringLiteral("Ширина и высота рамы должны быть больше %1 мм: иначе её профили заходят друг на друга")
                .arg(ShortNumber(MinSize)));
        return;
    }
    W = w1;
    H = h1;
    QDialog::accept();
}

// Escape also arrives here; clearing both sizes removes those of an earlier OK.
void TRamaForm::reject()
{
    W = 0;
    H = 0;
    QDialog::reject();
}

} // namespace velaris::ui
