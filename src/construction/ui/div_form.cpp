/*
 * Two dialogs for entering coordinates as text. Each starts with the proposed values in its public
 * result and its edits, and its overridden accept() parses the edits when the user confirms. Input
 * that does not parse is reported through the caller's Messages and the dialog stays open;
 * otherwise the result is stored and the dialog closes as accepted.
 */
#include "construction/ui/div_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "construction/ui/buttons.h"
#include "construction/ui/ru_number.h"
#include "platform/messages.h"

namespace velaris::ui {

namespace {

// The object name lets code outside the dialog, such as a dialog driver, find the edit with
// findChild.
QLineEdit* edit(QWidget* parent, const char* name, double value)
{
    auto* e = new QLineEdit(ShortNumber(value), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// A and B hold the proposed ends from the start, so they are meaningful even if the dialog is
// cancelled. The Messages object is kept by reference and must outlive the dialog.
TDivForm::TDivForm(TRealPoint a, TRealPoint b, Messages& messages, QWidget* parent)
    : QDialog(parent), A(a), B(b), messages_(messages)
{
    setWindowTitle(QStringLiteral("Делим контур"));
    X1Edit = edit(this, "X1Edit", a.X);
    Y1Edit = edit(this, "Y1Edit", a.Y);
    X2Edit = edit(this, "X2Edit", b.X);
    Y2Edit = edit(this, "Y2Edit", b.Y);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("X1")), 0, 0);
    grid->addWidget(X1Edit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y1")), 0, 2);
    grid->addWidget(Y1Edit, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("X2")), 1, 0);
    grid->addWidget(X2Edit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y2")), 1, 2);
    grid->addWidget(Y2Edit, 1, 3);
    auto* buttons = okCancel(this);
    grid->addWidget(buttons, 2, 0, 1, 4);
    // Leads to the accept() below, so OK cannot close the dialog before the numbers are checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &TDivForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDivForm::reject);
}

void TDivForm::accept()
{
    const auto x1 = ParseRuNumber(X1Edit->text()), y1 = ParseRuNumber(Y1Edit->text());
    const auto x2 = ParseRuNumber(X2Edit->text()), y2 = ParseRuNumber(Y2Edit->text());
    // Tests whether a number was parsed, not its value, so a coordinate of 0 passes.
    if (!x1 || !y1 || !x2 || !y2) {
        messages_.error(QStringLiteral("Проверьте правильность ввода чисел"));
        // Returning without QDialog::accept() keeps the dialog open with the typed text in place.
        return;
    }
    // Assigned only after all four numbers parsed, so a bad entry never leaves one end changed and
    // the other old.
    A = {*x1, *y1};
    B = {*x2, *y2};
    QDialog::accept();
}

TDivElDlg::TDivElDlg(TRealPoint proposed, Messages& messages, QWidget* parent)
    : QDialog(parent), Point(proposed), messages_(messages)
{
    setWindowTitle(QStringLiteral("Деление элемента"));
    XEdit = edit(this, "XEdit", proposed.X);
    YEdit = edit(this, "YEdit", proposed.Y);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Точка деления элемента ")), 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("X")), 1, 0);
    grid->addWidget(XEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y")), 1, 2);
    grid->addWidget(YEdit, 1, 3);
    // Built by hand instead of with okCancel, because the accepting button here has its own
    // caption and object name.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* split = buttons->addButton(QStringLiteral("Разделить"), QDialogButtonBox::AcceptRole);
    split->setObjectName(QStringLiteral("SplitButton"));
    buttons->addButton(QStringLiteral("&Отмена"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 2, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDivElDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDivElDlg::reject);
}

void TDivElDlg::accept()
{
    const auto x = ParseRuNumber(XEdit->text()), y = ParseRuNumber(YEdit->text());
    if (!x || !y) {
        messages_.error(QStringLiteral("Проверьте правильность ввода"));
        return;
    }
    // Point keeps the proposal until both coordinates have parsed.
    Point = {*x, *y};
    QDialog::accept();
}

} // namespace velaris::ui
