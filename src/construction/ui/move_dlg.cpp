/*
 * Lets the shift of a move be typed as a distance or as the new gap to an edge of the product. The
 * constructor fills all fields of a direction from the same request, accept() turns the one still
 * filled back into dx and dy, and the caller reads Result. Every way out other than a valid OK
 * leaves a zero shift there.
 */
#include "construction/ui/move_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "construction/ui/buttons.h"
#include "construction/geometry.h"
#include "construction/ui/ru_number.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

QLineEdit* edit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Typing into one field of a direction empties the other two.
void exclusive(QObject* owner, std::initializer_list<QLineEdit*> fields)
{
    // The handlers outlive this call and the array behind the initializer list does not, so each
    // keeps its own copy.
    const std::vector<QLineEdit*> all(fields);
    for (QLineEdit* f : all)
        QObject::connect(f, &QLineEdit::textEdited, owner, [f, all] {
            for (QLineEdit* other : all)
                if (other != f)
                    other->clear();
        });
}

} // namespace

TMoveDlg::TMoveDlg(const TMoveRequest& r, Messages& messages, QWidget* parent)
    : QDialog(parent), request_(r), messages_(messages)
{
    setWindowTitle(QStringLiteral("Перемещаем элементы и соединения"));
    XEdit = edit("XEdit");
    YEdit = edit("YEdit");
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");

    auto* shift = new QGroupBox(QStringLiteral("Перемещаем на величину"));
    auto* sg = new QGridLayout(shift);
    sg->addWidget(new QLabel(QStringLiteral("По горизонтали")), 0, 0);
    sg->addWidget(XEdit, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("мм")), 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("По вертикали")), 1, 0);
    sg->addWidget(YEdit, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("мм")), 1, 2);

    EdgeGroup = new QGroupBox(QStringLiteral("Смещаем от края"));
    auto* eg = new QGridLayout(EdgeGroup);
    eg->addWidget(new QLabel(QStringLiteral("левого")), 0, 0);
    eg->addWidget(Edit1, 0, 1);
    eg->addWidget(new QLabel(QStringLiteral("правого")), 0, 2);
    eg->addWidget(Edit2, 0, 3);
    eg->addWidget(new QLabel(QStringLiteral("нижнего")), 1, 0);
    eg->addWidget(Edit3, 1, 1);
    eg->addWidget(new QLabel(QStringLiteral("верхнего")), 1, 2);
    eg->addWidget(Edit4, 1, 3);

    auto* buttons = okCancel();
    connect(buttons, &QDialogButtonBox::accepted, this, &TMoveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TMoveDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shift);
    layout->addWidget(EdgeGroup);
    layout->addWidget(buttons);

    XEdit->setText(FormatMm(r.Dx));
    YEdit->setText(FormatMm(r.Dy));
    // The edge fields show the position after the shift. With Width 1500, Left 300 and Dx 50 the
    // left gap is 350 and the right one 1500 - 300 - 50 = 1150.
    Edit1->setText(FormatMm(r.Left + r.Dx));
    Edit2->setText(FormatMm(r.Width - r.Left - r.Dx));
    Edit3->setText(FormatMm(r.Bottom + r.Dy));
    Edit4->setText(FormatMm(r.Height - r.Bottom - r.Dy));
    Edit1->setEnabled(r.CommonX);
    Edit2->setEnabled(r.CommonX);
    Edit3->setEnabled(r.CommonY);
    Edit4->setEnabled(r.CommonY);
    // Enabling the group does not revive a field disabled on its own above, so one direction can
    // stay closed while the other is open.
    EdgeGroup->setEnabled(r.CommonX || r.CommonY);
    // Filling the fields by setText emits no textEdited, so the starting values of all three stay
    // until the user types.
    exclusive(this, {XEdit, Edit1, Edit2});
    exclusive(this, {YEdit, Edit3, Edit4});
}

void TMoveDlg::accept()
{
    bool bad = false;
    // Disabled and blank fields count as not given. An unreadable number also yields nothing but
    // sets bad, which survives even if a later field of the chain can be read.
    auto value = [&bad](QLineEdit* e) -> std::optional<double> {
        if (!e->isEnabled() || e->text().trimmed().isEmpty())
            return std::nullopt;
        const std::optional<double> v = ParseRuNumber(e->text());
        bad = bad || !v;
        return v;
    };
    double dx = 0, dy = 0;
    // The direct shift wins, so an untouched dialog returns the proposed one. Otherwise the edge
    // formulas are undone: a right gap of 1150 gives 1500 - 1150 - 300 = 50. With all three empty
    // the shift is 0.
    if (auto x = value(XEdit))
        dx = *x;
    else if (auto l = value(Edit1))
        dx = *l - request_.Left;
    else if (auto r = value(Edit2))
        dx = request_.Width - *r - request_.Left;
    if (auto y = value(YEdit))
        dy = *y;
    else if (auto b = value(Edit3))
        dy = *b - request_.Bottom;
    else if (auto t = value(Edit4))
        dy = request_.Height - *t - request_.Bottom;
    if (bad) {
        Result = {};
        messages_.error(QStringLiteral("Проверьте правильность ввода чисел"));
        QDialog::reject();
        return;
    }
    Result = {dx, dy};
    QDialog::accept();
}

void TMoveDlg::reject()
{
    Result = {};
    QDialog::reject();
}

} // namespace velaris::ui
