/*
 * Lets the user move products between the free and the picked list, then plans their cutting and
 * writes the machine task. The tables hold no state of their own: each move goes to the database
 * through TaskPicking, and refresh reads both lists anew. The keys stored in the table cells are
 * what the actions work on, so a task covers exactly the products on display. Writing and showing
 * a plan both calculate it afresh, and a UserError raised there ends in a message with the window
 * still open.
 */
#include "production/ui/zadat_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "platform/user_error.h"
#include "production/cutting_job.h"
#include "production/ui/cutting_plan_form.h"

namespace velaris::production {

namespace {

// Selection works by whole rows, which chosen relies on when it asks for the selected rows.
QTableWidget* productList()
{
    auto* list = new QTableWidget(0, 3);
    list->setHorizontalHeaderLabels({QStringLiteral("Счет"), QStringLiteral("Отдел"), QStringLiteral("Изд.")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

void fill(QTableWidget* list, const std::vector<TProductKey>& keys)
{
    list->setRowCount(int(keys.size()));
    for (int r = 0; r < int(keys.size()); ++r) {
        const int values[] = {keys[r].InvNo, keys[r].DepNo, keys[r].OrdNo};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(QString::number(values[c]));
            // The number is stored beside its text so that shown can rebuild the key without
            // parsing what is displayed. All three cells must be set, since shown reads them
            // without a null check.
            item->setData(Qt::UserRole, values[c]);
            list->setItem(r, c, item);
        }
    }
}

// Holds the hourglass while the task is written.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs one restore; the destructor provides
    // it on an exception too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The plan of the products, with a progress bar over the articles.
CuttingPlan planWithProgress(db::Engine& engine, const std::vector<TProductKey>& products, QWidget* parent)
{
    // The maximum of 1 is provisional: the number of articles is known only once the planner
    // reports it.
    QProgressDialog progress(QStringLiteral("Рассчитывается раскрой"), QString(), 0, 1, parent);
    // The callback below processes events during the calculation; once the dialog is shown, this
    // keeps clicks from reaching the form behind it.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    return planProducts(engine, products, readCuttingSettings(engine), [&](int done, int total) {
        // The maximum is set before the value, because a value beyond the current maximum would
        // not be accepted.
        progress.setMaximum(total);
        progress.setValue(done);
        // The planning runs in the interface thread, so without this the dialog would not be
        // repainted between articles.
        QCoreApplication::processEvents();
    });
}

} // namespace

TZadatForm::TZadatForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages), picking_(engine), left_(productList()),
      right_(productList()), showAll_(new QCheckBox(QStringLiteral("Показывать все изделия"))),
      planOrder_(new QCheckBox(QStringLiteral("Детали в порядке плана раскроя")))
{
    setWindowTitle(QStringLiteral("Формирование задания для станка"));
    askFileName = [this] {
        QFileDialog dialog(this, QStringLiteral("Укажите файл для вывода"), QStringLiteral("Zadat.txt"),
                           QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "task" becomes "task.txt".
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(QStringLiteral("Zadat.txt"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // The plan window is created without a parent, so it has to delete itself when closed. A
    // replacement for this function takes over that ownership.
    openWindow = [](QWidget* w) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    };

    auto* moves = new QVBoxLayout;
    // The helper captures locals by reference and is used only within the constructor; the action
    // itself is moved into the connection and so outlives it.
    auto button = [&](const QString& text, const QString& tip, std::function<void()> action) {
        auto* b = new QPushButton(text);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, std::move(action));
        moves->addWidget(b);
        return b;
    };
    moves->addStretch();
    button(QStringLiteral(">"), QStringLiteral("Выбранные изделия — в задание"), [this] { moveRight(false); });
    button(QStringLiteral(">>"), QStringLiteral("Все изделия — в задание"), [this] { moveRight(true); });
    button(QStringLiteral("<"), QStringLiteral("Выбранные изделия — из задания"), [this] { moveLeft(false); });
    button(QStringLiteral("<<"), QStringLiteral("Все изделия — из задания"), [this] { moveLeft(true); });
    moves->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Изделия")), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("В задании")), 0, 2);
    lists->addWidget(left_, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(right_, 1, 2);
    lists->addWidget(showAll_, 2, 0);

    auto* write = new QPushButton(QStringLiteral("Сформировать задание"));
    auto* plan = new QPushButton(QStringLiteral("План раскроя"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(planOrder_);
    bottom->addStretch();
    bottom->addWidget(plan);
    bottom->addWidget(write);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(bottom);
    connect(showAll_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(write, &QPushButton::clicked, this, [this] { writeTask(); });
    connect(plan, &QPushButton::clicked, this, [this] { showPlan(); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    resize(620, 440);
    // The first fill; it needs the tables and the check box, whose state decides what the left
    // list holds.
    refresh();
}

// Reading both lists again also brings in what other workstations have picked or released since
// the last time.
void TZadatForm::refresh()
{
    fill(left_, picking_.available(showAll_->isChecked()));
    fill(right_, picking_.picked());
}

std::vector<TProductKey> TZadatForm::shown(QTableWidget* list) const
{
    std::vector<TProductKey> keys;
    for (int r = 0; r < list->rowCount(); ++r)
        keys.push_back({list->item(r, 0)->data(Qt::UserRole).toInt(), list->item(r, 1)->data(Qt::UserRole).toInt(),
                        list->item(r, 2)->data(Qt::UserRole).toInt()});
    return keys;
}

// With `all` the selection is ignored and every displayed row is returned.
std::vector<TProductKey> TZadatForm::chosen(QTableWidget* list, bool all) const
{
    const std::vector<TProductKey> keys = shown(list);
    if (all)
        return keys;
    std::vector<TProductKey> picked;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // The row number serves as an index into keys, which holds because shown walks the table from
    // row 0 without skipping.
    for (const QModelIndex& i : rows)
        picked.push_back(keys[size_t(i.row())]);
    // None selected: the current one.
    if (picked.empty() && list->currentRow() >= 0 && list->currentRow() < int(keys.size()))
        picked.push_back(keys[size_t(list->currentRow())]);
    return picked;
}

void TZadatForm::moveRight(bool all)
{
    // pick passes over products that are already picked, so the lists are read back afterwards
    // instead of shifting rows by hand.
    picking_.pick(chosen(left_, all));
    refresh();
}

void TZadatForm::moveLeft(bool all)
{
    picking_.release(chosen(right_, all));
    refresh();
}

void TZadatForm::writeTask()
{
    // Taken from the table, not from the database: a product picked elsewhere since the last
    // refresh stays out of this task.
    const std::vector<TProductKey> products = shown(right_);
    if (products.empty())
        return;
    // Asked before any calculation, so cancelling costs nothing and the dialog appears without the
    // hourglass.
    const QString fileName = askFileName();
    if (fileName.isEmpty())
        return;
    try {
        {
            // The inner block ends the hourglass before the message appears. On an exception it is
            // likewise gone before the handler shows the error.
            WaitCursor wait;
            // The workshop cuts by the plan: its offcuts leave the stock, its remainders enter it.
            const CuttingPlan plan = planWithProgress(engine_, products, this);
            // Must come before writeMachineTask, which sets the products to 5, while this query
            // finds only those at 4.
            std::vector<ZadatPiece> pieces = readZadatPieces(engine_, products);
            // Only the sequence follows the check box; the plan is applied to the stock either
            // way.
            if (planOrder_->isChecked())
                pieces = inPlanOrder(pieces, plan);
            writeMachineTask(engine_, products, fileName, pieces, &plan);
        }
        messages_.inform(QStringLiteral("Задание в формате ZADAT сформировано"));
        close();
    } catch (const UserError& e) {
        messages_.error(e.text());
        // The window stays open after a failure, so the lists are brought back in line with the
        // marks in the database.
        refresh();
    }
}

void TZadatForm::showPlan()
{
    const std::vector<TProductKey> products = shown(right_);
    if (products.empty())
        return;
    try {
        // Declared outside the block so that the plan survives it, while the hourglass ends before
        // the new window opens.
        CuttingPlan plan;
        {
            WaitCursor wait;
            plan = planWithProgress(engine_, products, this);
        }
        openWindow(new CuttingPlanForm(std::move(plan), messages_));
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
}

} // namespace velaris::production
