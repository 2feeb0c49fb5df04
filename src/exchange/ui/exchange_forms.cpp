// The exchange windows, thin over the exchange core.
#include "exchange/ui/exchange_forms.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/main_data.h"
#include "exchange/exchange_run.h"
#include "exchange/mail_exchange.h"
#include "exchange/send_log.h"
#include "platform/messages.h"

namespace velaris::exchange {

namespace {

// Shows the pair settings in an editable grid and starts the disk and mail exchanges from two
// small dialogs. Each dialog passes what was typed to the exchange functions inside db::guarded,
// whose result tells whether the call went through. The pair window loads the stored rows, lets
// the user edit them in the grid alone, and writes the whole grid back when saved. The two
// exchange windows stay open after a run and show its report in the status label and in a message.
const QStringList PairColumns{QStringLiteral("От отдела"),  QStringLiteral("К отделу"), QStringLiteral("Сист.инф-я"),
                              QStringLiteral("Счета"),      QStringLiteral("Склад"),    QStringLiteral("Скл.накл."),
                              QStringLiteral("Выпол.счета")};

// The caller hands the new item to the grid with setItem(), and the grid then owns it.
QTableWidgetItem* item(const QString& text) { return new QTableWidgetItem(text); }

QString cellText(QTableWidget* grid, int row, int column)
{
    // A cell that was given no item yields a null pointer, which is read here as empty text.
    const QTableWidgetItem* i = grid->item(row, column);
    return i ? i->text().trimmed() : QString();
}

} // namespace

TDepChngForm::TDepChngForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setObjectName(QStringLiteral("DepChngForm"));
    setWindowTitle(QStringLiteral("Конфигурация обмена между отделами"));
    grid_ = new QTableWidget(0, PairColumns.size(), this);
    grid_->setObjectName(QStringLiteral("DepChngGrid"));
    grid_->setHorizontalHeaderLabels(PairColumns);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Закрыть"));
    connect(add, &QPushButton::clicked, this, &TDepChngForm::AddRow);
    connect(remove, &QPushButton::clicked, this, &TDepChngForm::DeleteRow);
    // This reaches the override below, which stores the grid before it closes the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &TDepChngForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDepChngForm::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(row);
    resize(640, 320);
    // A failed read is reported here and the window still opens, with whatever the grid holds.
    db::guarded(data_.messages(), [&] { load(); });
}

void TDepChngForm::load()
{
    // The rows are read before the grid is touched, so a failing query leaves the shown contents
    // in place.
    const std::vector<PairRow> rows = readPairs(data_.engine());
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PairRow& p = rows[r];
        grid_->setItem(r, 0, item(QString::number(p.fromDep)));
        grid_->setItem(r, 1, item(QString::number(p.toDep)));
        // The order here must follow the column captions: flag f is shown in column 2 + f, so
        // finInvOut, the fifth, lands in column 6. Store() reads the cells back in the same order.
        const bool flags[] = {p.flags.sysOut, p.flags.invOut, p.flags.whsOut, p.flags.whSpOut, p.flags.finInvOut};
        for (int f = 0; f < 5; ++f)
            grid_->setItem(r, 2 + f, item(flagText(flags[f])));
    }
}

void TDepChngForm::AddRow()
{
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    // The two department cells start empty and the five flags as "Нет". Left empty, the
    // departments read as 0 and storePairs() refuses the row.
    for (int c = 0; c < PairColumns.size(); ++c)
        grid_->setItem(r, c, item(c < 2 ? QString() : flagText(0)));
    grid_->setCurrentCell(r, 0);
}

void TDepChngForm::DeleteRow()
{
    // currentRow() is -1 when no cell is current. The row leaves the grid only; the database
    // changes when the grid is stored.
    if (grid_->currentRow() >= 0)
        grid_->removeRow(grid_->currentRow());
}

bool TDepChngForm::Store()
{
    std::vector<PairRow> rows;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        PairRow p;
        // toInt() gives 0 for text that is not a number, and storePairs() rejects that with its
        // message, so no separate check is made here.
        p.fromDep = cellText(grid_, r, 0).toInt();
        p.toDep = cellText(grid_, r, 1).toInt();
        int f[5];
        for (int i = 0; i < 5; ++i)
            f[i] = flagValue(cellText(grid_, r, 2 + i));
        p.flags = {f[0] > 0, f[1] > 0, f[2] > 0, f[3] > 0, f[4] > 0};
        rows.push_back(p);
    }
    // storePairs() replaces the whole table, so the complete grid has to be passed, not just the
    // edited rows.
    const bool stored = db::guarded(data_.messages(), [&] { storePairs(data_.engine(), rows); });
    // Reloading shows the rows as stored: sorted by department, with a typed "нет" turned into
    // "Нет".
    if (stored)
        load();
    return stored;
}

void TDepChngForm::accept()
{
    // When storing is refused the window stays open and the typed rows are kept for correction.
    if (Store())
        QDialog::accept();
}

TExchangeForm::TExchangeForm(db::TMainData& data, QWidget* parent, bool silent) : QDialog(parent), data_(data)
{
    setObjectName(QStringLiteral("ExchangeForm"));
    setWindowTitle(QStringLiteral("Обмен данными"));
    department_ = new QLineEdit(this);
    // The validator limits what can be typed, but the field may still be empty when the button is
    // pressed; Exchange() then passes 0.
    department_->setValidator(new QIntValidator(1, 32767, department_));
    path_ = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), this);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Путь к дискете"), path_->text());
        // A cancelled directory dialog returns an empty string, and the path entered before is
        // kept.
        if (!dir.isEmpty())
            path_->setText(dir);
    });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browse);
    all_ = new QCheckBox(QStringLiteral("Включить в обмен все,"), this);
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(all_);
    allRow->addWidget(new QLabel(QStringLiteral(" что было передано ранее"), this));
    allRow->addStretch();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ExchangeStatus"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* run = buttons->addButton(QStringLiteral("Обмен"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    run->setDefault(true);
    // The button is connected to the run and not to accept(), so the window stays open and the
    // result can be read in it.
    connect(run, &QPushButton::clicked, this, [this] { Exchange(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Отдел, с которым обмениваемся информацией"), department_);
    form->addRow(QStringLiteral("Путь к дискете"), pathRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(allRow);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(680, 190);
    if (!silent)
        data_.messages().inform(QStringLiteral("Перед обменом информации вам необходимо закрыть все документы,\n"
                                               "а всем остальным выключить программу"));
}

bool TExchangeForm::Exchange()
{
    // Declared outside the guarded call because it is used afterwards. It is assigned when the run
    // returns; after a failure it still holds its default values.
    ExchangeReport report;
    const bool ok = db::guarded(data_.messages(), [&] {
        Installation inst = installationOf(data_);
        inst.status = [this](const QString& text) {
            status_->setText(text);
            // The run occupies the thread that draws the window, so setText() alone would show
            // nothing until the end. repaint() draws the label at once.
            status_->repaint();
        };
        report = runDiskExchange(inst, department_->text().toInt(), path_->text(), all_->isChecked());
    });
    // Shows the department the run reports, which replaces the number typed.
    if (report.department > 0)
        department_->setText(QString::number(report.department));
    // Reloaded after a failed run too, and in a guard of its own, so an error here does not change
    // the result kept in `ok`.
    db::guarded(data_.messages(), [&] { data_.loadRunTimeValues(); });
    if (ok) {
        const QString text = describeReport(report).join(QLatin1Char('\n'));
        status_->setText(text);
        data_.messages().inform(text);
    } else {
        // Removes the last progress text, which would otherwise look as if the run were still
        // going on.
        status_->clear();
    }
    return ok;
}

TMailExchangeForm::TMailExchangeForm(db::TMainData& data, QWidget* parent) : QDialog(parent), data_(data)
{
    setObjectName(QStringLiteral("MailExchangeForm"));
    setWindowTitle(QStringLiteral("Обмен между отделами"));
    department_ = new QLineEdit(this);
    department_->setValidator(new QIntValidator(1, 32767, department_));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("MailStatus"));
    // The report is joined from several lines and can be wider than this narrow window.
    status_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* run = buttons->addButton(QStringLiteral("Обмен"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    run->setDefault(true);
    connect(run, &QPushButton::clicked, this, [this] { Exchange(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Номер отдела для обмена"), department_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(420, 160);
}

bool TMailExchangeForm::Exchange()
{
    MailReport report;
    // Two kinds of failure are kept apart: a run that ended in an error gives no report, while a
    // finished run may still report problems through ok().
    const bool started =
        db::guarded(data_.messages(), [&] { report = runMailExchange(data_, department_->text().toInt()); });
    if (!started)
        return false;
    const QString text = describeMailReport(report).join(QLatin1Char('\n'));
    status_->setText(text);
    // The last message gets a window of its own unless the report text already contains it, so the
    // user does not read it twice.
    if (!report.lastMessage.isEmpty() && !text.contains(report.lastMessage))
        data_.messages().inform(report.lastMessage);
    (report.ok() ? data_.messages().inform(text) : data_.messages().error(text));
    return report.ok();
}

} // namespace velaris::exchange
