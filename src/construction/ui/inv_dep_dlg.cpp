/*
 * Asks where a product is to be stored, and what to do with a changed product on closing. Each
 * dialog leaves its answer in public fields, which the caller reads after the dialog has closed.
 * TInvDepDlg has three accepting ways out, told apart by DepNo and NoSave: a checked key, a new
 * invoice (DepNo 0), or a calculation without saving.
 */
#include "construction/ui/inv_dep_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "construction/persistence.h"
#include "construction/ui/ru_number.h"
#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::ui {

TInvDepDlg::TInvDepDlg(db::Engine& engine, Messages& messages, int department, QWidget* parent)
    : QDialog(parent), DepNo(department), engine_(engine), messages_(messages)
{
    setWindowTitle(QStringLiteral("Сохранение изделия"));
    InvEdit = new QLineEdit(QStringLiteral("1"));
    InvEdit->setObjectName(QStringLiteral("InvEdit"));
    DepEdit = new QLineEdit(QString::number(department));
    DepEdit->setObjectName(QStringLiteral("DepEdit"));
    DepEdit->setReadOnly(true);
    OrdEdit = new QLineEdit(QStringLiteral("1"));
    OrdEdit->setObjectName(QStringLiteral("OrdEdit"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Номер счета"), InvEdit);
    form->addRow(QStringLiteral("Номер отдела"), DepEdit);
    form->addRow(QStringLiteral("Номер изделия"), OrdEdit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* yes = buttons->addButton(QStringLiteral("&Да"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("YesButton"));
    QPushButton* fresh = buttons->addButton(QStringLiteral("Новый счет"), QDialogButtonBox::ActionRole);
    fresh->setObjectName(QStringLiteral("NewInvoiceButton"));
    QPushButton* none = buttons->addButton(QStringLiteral("Не сохранять"), QDialogButtonBox::ActionRole);
    none->setObjectName(QStringLiteral("NoSaveButton"));
    buttons->addButton(QStringLiteral("&Отмена"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TInvDepDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TInvDepDlg::reject);
    // A button with the action role makes the box emit neither accepted nor rejected, so these two
    // need their own connections.
    connect(fresh, &QPushButton::clicked, this, &TInvDepDlg::newInvoice);
    connect(none, &QPushButton::clicked, this, &TInvDepDlg::noSave);
}

// The public numbers are set only after every check has passed. A failed check returns early and
// leaves the dialog open for another try.
void TInvDepDlg::accept()
{
    const std::optional<int> inv = ParseRuInt(InvEdit->text());
    const std::optional<int> ord = ParseRuInt(OrdEdit->text());
    // Invoice 0 holds the standard schemes; they are stored by their own command.
    if (!inv || !ord || *inv < 1 || *ord < 1 || DepNo < 1) {
        messages_.error(QStringLiteral("Значения должны быть больше нуля"));
        return;
    }
    // Asked last, so the engine sees only a key whose three numbers are at least 1.
    if (!StoreTargetAllowed(engine_, messages_, TProductKey{*inv, DepNo, *ord}))
        return;
    InvNo = *inv;
    OrdNo = *ord;
    NoSave = false;
    QDialog::accept();
}

// InvNo keeps its value. DepNo 0 is what marks this answer, and TOrderForm::Calculate lets it
// through its range check for that reason.
void TInvDepDlg::newInvoice()
{
    DepNo = 0;
    OrdNo = 0;
    NoSave = false;
    QDialog::accept();
}

// DepNo must be 0 along with InvNo: invoice 0 with a positive department and product number would
// be taken by TOrderForm::Calculate for a standard scheme and stored.
void TInvDepDlg::noSave()
{
    InvNo = 0;
    DepNo = 0;
    NoSave = true;
    QDialog::accept();
}

TSaveOrdForm::TSaveOrdForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Подтверждение"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Вы изменили изделие !")));
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("Пересчитать и сохранить"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveButton"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QPushButton* discard =
        buttons->addButton(QStringLiteral("Не сохранять изменения"), QDialogButtonBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("DiscardButton"));
    layout->addWidget(buttons);
    // Chosen is set before the dialog closes. Closing it by Esc or the window frame passes none of
    // these handlers and leaves the initial Cancel.
    connect(save, &QPushButton::clicked, this, [this] {
        Chosen = Recalculate;
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        Chosen = Cancel;
        QDialog::reject();
    });
    connect(discard, &QPushButton::clicked, this, [this] {
        Chosen = Discard;
        QDialog::accept();
    });
}

} // namespace velaris::ui
