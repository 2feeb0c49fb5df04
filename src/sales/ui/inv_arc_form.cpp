/*
 * Runs a modal window with two invoice lists, one read from the working database and one from an
 * archive engine opened on a directory the user picks. Run opens the archive and hands its
 * ownership to the form, which marks rows by the bounds typed in the side panel and passes the
 * chosen keys to the sales service that moves them. grids_ and rows_ share the tab number as index
 * and keep the same row order, so a grid row leads straight to the invoice behind it. After a move
 * both lists are read again. Closing the window offers to pack the archive before its engine is
 * released.
 */
#include "sales/ui/inv_arc_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <functional>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/guarded.h"
#include "db/bootstrap_tables.h"
#include "db/engine.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::ui {

namespace {

// The values are tab positions and also indexes into grids_ and rows_, so they must follow the
// order in which the constructor adds the tabs.
enum Tab { Active = 0, Archived = 1 };

// An empty edit is no bound; anything else must be a whole number.
std::optional<int> bound(const QLineEdit* edit, const char* error)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt rejects anything but a whole number that fits an int, so "12a" and "1.5" end in the
    // error, while "-3" passes as a bound.
    if (!ok)
        throw UserError(QString::fromUtf8(error));
    return value;
}

// A masked date: the empty mask is no bound.
QDate dayBound(const QLineEdit* edit)
{
    const QString text = edit->text();
    // An untouched masked edit still returns its separators, "..", so a test for empty text would
    // not recognise it; a blank date is one without a digit.
    if (!text.contains(QRegularExpression(QStringLiteral("\\d"))))
        return {};
    const QDate day = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // A half-typed date such as 12.03. or an impossible one such as 31.02.2024 parses to an
    // invalid QDate and is refused rather than taken as no bound.
    if (!day.isValid())
        throw UserError(QStringLiteral("Вы неправильно ввели интервал дат"));
    return day;
}

// The half-checked state gives no value, meaning that the mark sets no condition; checked gives
// true and unchecked false.
std::optional<bool> triState(const QCheckBox* box)
{
    if (box->checkState() == Qt::PartiallyChecked)
        return std::nullopt;
    return box->checkState() == Qt::Checked;
}

QLineEdit* dateEdit()
{
    auto* edit = new QLineEdit;
    // A 0 in the mask permits a digit without requiring it, so the field can be left blank or half
    // filled; dayBound tells these cases apart.
    edit->setInputMask(QStringLiteral("00.00.0000;_"));
    return edit;
}

QString yesNo(bool on) { return on ? QStringLiteral("Да") : QStringLiteral("Нет"); }

// Holds the wait cursor for the lifetime of the object. Qt stacks override cursors, so each set
// needs its own restore, and the destructor supplies it even when an exception leaves the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

namespace {

// The status texts of opening and packing the archive, shown as they come.
class StatusLine : public db::BootstrapProgress {
public:
    explicit StatusLine(std::function<void(const QString&)> show) : show_(std::move(show)) {}
    void status(const QString& text) override
    {
        if (show_)
            show_(text);
        // The caller is still busy, so the new text gets painted only if events are processed
        // here. User input stays queued, which keeps a click from starting another action in the
        // middle of the work.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    std::function<void(const QString&)> show_;
};

} // namespace

void TInvArcForm::Run(QWidget* parent, db::TMainData& data)
{
    // A directory of its own: not the backup's, which holds a whole working database.
    const QString dir = QFileDialog::getExistingDirectory(parent, QStringLiteral("Архив счетов"), QDir::homePath());
    if (dir.isEmpty())
        return;
    std::unique_ptr<db::Engine> archive;
    // With no parent, or a top window that is not a QMainWindow, main is null and the status texts
    // are dropped.
    auto* main = qobject_cast<QMainWindow*>(parent ? parent->window() : nullptr);
    StatusLine status([main](const QString& text) {
        if (main)
            main->statusBar()->showMessage(text);
    });
    // The wait cursor lives inside the lambda, so an exception removes it before reaching guarded.
    // A false result ends the run before any form is built.
    if (!db::guarded(data.messages(), [&] {
            WaitCursor wait;
            archive = sales::openInvoiceArchive(dir, data.messages(), &status);
        }))
        return;
    TInvArcForm form(data, std::move(archive), parent);
    form.exec();
}

// The archive must be an open engine, because the constructor ends with Refresh, which
// dereferences it. rows_ gets its two entries up front, since fill assigns to them by tab number.
TInvArcForm::TInvArcForm(db::TMainData& data, std::unique_ptr<db::Engine> archive, QWidget* parent)
    : QDialog(parent), data_(data), archive_(std::move(archive)), rows_(2)
{
    setObjectName(QStringLiteral("TInvArcForm"));
    setWindowTitle(QStringLiteral("Архив счетов"));
    // Read once when the window opens; move passes this number with the user's department on
    // transfers into the archive.
    newest_ = sales::newestInvoice(data_.engine(), data_.department);

    tabs_ = new QTabWidget;
    for (const QString& title : {QStringLiteral("Активные счета"), QStringLiteral("Счета в архиве")}) {
        auto* grid = new QTableWidget(0, 5);
        grid->setHorizontalHeaderLabels({QStringLiteral("Счет №"), QStringLiteral("Дата"), QStringLiteral("Клиент"),
                                         QStringLiteral("Оплачен"), QStringLiteral("Отменен")});
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // In this mode a plain click toggles a row, so rows picked by hand and rows marked by
        // Select add up.
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grids_.push_back(grid);
        tabs_->addTab(grid, title);
    }

    numberFrom_ = new QLineEdit;
    numberTo_ = new QLineEdit;
    depFrom_ = new QLineEdit;
    depTo_ = new QLineEdit;
    dateFrom_ = dateEdit();
    dateTo_ = dateEdit();
    paid_ = new QCheckBox(QStringLiteral("Оплаченые"));
    cancelled_ = new QCheckBox(QStringLiteral("Отмененные"));
    for (QCheckBox* box : {paid_, cancelled_}) {
        box->setTristate(true);
        // Starting half-checked means that neither mark narrows the selection until the user sets
        // it.
        box->setCheckState(Qt::PartiallyChecked);
    }
    const auto pair = [](QLineEdit* from, QLineEdit* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("по")));
        row->addWidget(to);
        return row;
    };
    auto* side = new QFormLayout;
    side->addRow(new QLabel(QStringLiteral("Выделить счета")));
    side->addRow(QStringLiteral("Номер от"), pair(numberFrom_, numberTo_));
    side->addRow(QStringLiteral("Отдел от"), pair(depFrom_, depTo_));
    side->addRow(QStringLiteral("Дата от"), pair(dateFrom_, dateTo_));
    side->addRow(paid_);
    side->addRow(cancelled_);
    const auto button = [this](QBoxLayout* row, const QString& text, void (TInvArcForm::*action)()) {
        auto* b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        row->addWidget(b);
    };
    auto* selection = new QHBoxLayout;
    button(selection, QStringLiteral("Выделить"), &TInvArcForm::Select);
    button(selection, QStringLiteral("Отменить выделение"), &TInvArcForm::ClearSelection);
    auto* panel = new QVBoxLayout;
    panel->addLayout(side);
    panel->addLayout(selection);
    panel->addStretch();

    auto* moves = new QHBoxLayout;
    button(moves, QStringLiteral("Перенести в архив"), &TInvArcForm::MoveToArchive);
    button(moves, QStringLiteral("Достать из архива"), &TInvArcForm::RestoreFromArchive);
    moves->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    moves->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(tabs_, 1);
    top->addLayout(panel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(moves);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);
    resize(950, 500);
    Refresh();
}

// Defined here because the header itself only forward-declares db::Engine, and unique_ptr needs
// the complete type to delete it.
TInvArcForm::~TInvArcForm() = default;

void TInvArcForm::fill(int tab, std::vector<sales::InvoiceListRow> rows)
{
    QTableWidget* grid = grids_[size_t(tab)];
    // Rows that survive setRowCount keep their selection, so without this the old marks would pass
    // to whichever invoices land in those rows.
    grid->clearSelection();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& v = rows[size_t(r)];
        const QString texts[] = {v.shownNumber() + QLatin1Char('/') + QString::number(v.Department),
                                 v.InvDate.isValid() ? v.InvDate.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                                 v.clientName, yesNo(v.Paid != 0), yesNo(v.InvState != 0)};
        for (int c = 0; c < 5; ++c)
            grid->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    grid->resizeColumnsToContents();
    // Moved only after the loop, because v refers into rows while the cells are written.
    rows_[size_t(tab)] = std::move(rows);
}

void TInvArcForm::Refresh()
{
    // Both reads share one guard: if reading the active invoices throws, the archive list is left
    // as it was.
    db::guarded(data_.messages(), [this] {
        fill(Active, sales::allInvoices(data_.engine(), data_.engine()));
        fill(Archived, sales::allInvoices(*archive_, data_.engine()));
    });
}

void TInvArcForm::Select()
{
    const int tab = tabs_->currentIndex();
    sales::ArchiveSelection bounds;
    // The six bounds are parsed before the selection is touched, so a mistyped value leaves the
    // marked rows unchanged.
    if (!db::guarded(data_.messages(), [&] {
            bounds.numberFrom = bound(numberFrom_, "Вы неправильно ввели номера счетов");
            bounds.numberTo = bound(numberTo_, "Вы неправильно ввели номера счетов");
            bounds.departmentFrom = bound(depFrom_, "Вы неправильно ввели номера отделов");
            bounds.departmentTo = bound(depTo_, "Вы неправильно ввели номера отделов");
            bounds.dateFrom = dayBound(dateFrom_);
            bounds.dateTo = dayBound(dateTo_);
        }))
        return;
    bounds.paid = triState(paid_);
    bounds.cancelled = triState(cancelled_);

    QTableWidget* grid = grids_[size_t(tab)];
    // A single clicked row is replaced by the matching ones; a larger selection grows.
    if (grid->selectionModel()->selectedRows().size() == 1)
        grid->clearSelection();
    const int remembered = grid->currentRow();
    int first = -1;
    const auto& rows = rows_[size_t(tab)];
    for (int r = 0; r < int(rows.size()); ++r)
        if (bounds.matches(rows[size_t(r)])) {
            // The Select flag adds to the existing marks and never toggles, so a matching row that
            // is already marked stays marked.
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (first < 0)
                first = r;
        }
    // With matches at rows 4 and 9 the grid scrolls to 4. Without a match it scrolls to the
    // current row, and with no current row (-1) it stays put.
    const int shown = first >= 0 ? first : remembered;
    if (shown >= 0)
        grid->scrollTo(grid->model()->index(shown, 0));
}

void TInvArcForm::ClearSelection() { grids_[size_t(tabs_->currentIndex())]->clearSelection(); }

std::vector<sales::InvoiceKey> TInvArcForm::chosen(int tab) const
{
    QTableWidget* grid = grids_[size_t(tab)];
    const auto& rows = rows_[size_t(tab)];
    std::vector<sales::InvoiceKey> keys;
    QModelIndexList selected = grid->selectionModel()->selectedRows();
    // With nothing marked, the current row stands in for the selection; with no current row
    // either, the result is empty.
    if (selected.isEmpty() && grid->currentRow() >= 0)
        selected << grid->model()->index(grid->currentRow(), 0);
    // The selection model follows the order of selecting, not of rows; sorting the indexes yields
    // the keys from top to bottom.
    std::sort(selected.begin(), selected.end());
    for (const QModelIndex& i : selected)
        if (i.row() < int(rows.size()))
            keys.emplace_back(rows[size_t(i.row())].InvNum, rows[size_t(i.row())].Department);
    return keys;
}

void TInvArcForm::move(int tab)
{
    const auto keys = chosen(tab);
    {
        // The block restores the normal cursor before Refresh runs.
        WaitCursor wait;
        db::guarded(data_.messages(), [&] {
            // The second and third arguments are the source and the target engine. Only the way
            // into the archive passes the newest invoice; a restore passes nullopt.
            if (tab == Active)
                sales::moveInvoices(data_.engine(), data_.engine(), *archive_, keys,
                                    sales::InvoiceKey{newest_, data_.department}, data_.messages());
            else
                sales::moveInvoices(data_.engine(), *archive_, data_.engine(), keys, std::nullopt, data_.messages());
        });
    }
    Refresh();
}

void TInvArcForm::MoveToArchive() { move(Active); }
void TInvArcForm::RestoreFromArchive() { move(Archived); }

// QDialog brings accept, reject, Esc and the window's close button here, so the packing question
// comes up whichever way the window is closed.
void TInvArcForm::done(int result)
{
    if (archive_ &&
        data_.messages().askYesNo(QStringLiteral("Упаковать таблицы архива?"), QStringLiteral("Упаковка таблиц"))) {
        WaitCursor wait;
        StatusLine status([this](const QString& text) { status_->setText(text); });
        // The result is ignored on purpose of closing: a failed packing does not keep the window
        // open.
        db::guarded(data_.messages(), [&] { sales::packInvoiceArchive(*archive_, data_.messages(), &status); });
    }
    // Released before the base class ends exec. From here on Archive, Refresh and the moves must
    // not be called, as they dereference archive_.
    archive_.reset();
    QDialog::done(result);
}

} // namespace velaris::ui
