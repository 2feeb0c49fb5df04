/*
 * Lists the standard schemes in a grid and keeps a sketch and the command buttons in step with the
 * selected row. A refresh reads the schemes into one vector whose order matches the grid rows, so
 * the current row is also the index of the scheme that the commands work on. Each selection change
 * reloads the picture from the database and switches the buttons. The editor, the price table
 * window and the print dialog are reached through replaceable callbacks, and only the last two get
 * a default here.
 */
#include "schemes/ui/schemes_form.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include "construction/product_pictures.h"
#include "db/guarded.h"
#include "platform/messages.h"
#include "schemes/ui/price_table_form.h"

namespace velaris::schemes::ui {

SchemeSketch::SchemeSketch(QWidget* parent) : QWidget(parent) { setMinimumSize(SchemePictureSize); }

// An empty array is valid and clears the sketch, since painting then stops after the white
// background.
void SchemeSketch::setPicture(const QByteArray& picture)
{
    picture_ = picture;
    update();
}

void SchemeSketch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (picture_.isEmpty())
        return;
    // Fitted with the stored picture's proportions, centred.
    QSizeF size = QSizeF(SchemePictureSize).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    // Half of the space left over goes to each side: a picture fitted to 300 wide in a widget 400
    // wide starts at x = 50.
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    DrawStoredPicture(p, target, picture_);
}

TSchTypForm::TSchTypForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages)
{
    setWindowTitle(QStringLiteral("Типовые схемы"));
    grid_ = new QTableWidget(0, 3);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Отдел"), QStringLiteral("Номер"), QStringLiteral("Примечание")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 50);
    grid_->setColumnWidth(1, 60);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { currentChanged(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { editScheme(); });

    sketch_ = new SchemeSketch;
    edit_ = new QPushButton(QStringLiteral("Редактировать схему"));
    delete_ = new QPushButton(QStringLiteral("Удалить"));
    price_ = new QPushButton(QStringLiteral("Расчет графиков"));
    print_ = new QPushButton(QStringLiteral("Печать"));
    connect(print_, &QPushButton::clicked, this, [this] { print(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editScheme(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteScheme(); });
    connect(price_, &QPushButton::clicked, this, [this] { priceTables(); });

    openPriceTable = [this](int department, int ordNo) {
        TGrTypForm form(engine_, messages_, {0, department, ordNo}, this);
        // The worker count follows the machine but stays between 1 and 4, so 16 cores still give 4
        // threads.
        form.threads = std::clamp(QThread::idealThreadCount(), 1, 4);
        form.exec();
    };

    openPrint = [this](const documents::PrintContext& context) {
        documents::TPrintChDlg dialog(engine_, messages_, context, this);
        dialog.exec();
    };

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit_);
    buttons->addWidget(delete_);
    buttons->addWidget(price_);
    buttons->addWidget(print_);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(sketch_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(grid_, 1);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(820, 380);
    // This comes last because filling the grid runs currentChanged(), which uses the buttons and
    // the sketch created above.
    refresh();
}

void TSchTypForm::refresh()
{
    // If the query throws, the assignment is never reached and the grid is rebuilt from the
    // previous list.
    db::guarded(messages_, [&] { schemes_ = ListSchemes(engine_); });
    grid_->setRowCount(int(schemes_.size()));
    for (int r = 0; r < int(schemes_.size()); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(QString::number(schemes_[r].Department)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::number(schemes_[r].OrdNo)));
        grid_->setItem(r, 2, new QTableWidgetItem(schemes_[r].Note));
    }
    if (!schemes_.empty() && grid_->currentRow() < 0)
        select(0);
    // Called directly as well as through the selection signal, because new contents under an
    // unchanged selection emit no signal and would leave the old sketch and button states.
    currentChanged();
}

// The pointer leads into schemes_, so it must not be used after a refresh() has replaced the
// vector. The upper bound guards against a grid row that has no entry in the list.
const StandardScheme* TSchTypForm::current() const
{
    const int row = grid_->currentRow();
    return row >= 0 && row < int(schemes_.size()) ? &schemes_[row] : nullptr;
}

void TSchTypForm::select(int row) { grid_->selectRow(row); }

void TSchTypForm::currentChanged()
{
    const StandardScheme* s = current();
    edit_->setEnabled(s != nullptr);
    delete_->setEnabled(s != nullptr);
    price_->setEnabled(s != nullptr && s->OrdNo > 0);
    // Stays empty when nothing is selected or the read fails, so the sketch of the previous scheme
    // never remains beside another row.
    QByteArray picture;
    if (s)
        db::guarded(messages_, [&] { picture = SchemePicture(engine_, s->Department, s->OrdNo); });
    sketch_->setPicture(picture);
}

// Also runs on a double click, where no disabled button protects it, so it checks both the
// selection and the callback, which has no default.
void TSchTypForm::editScheme()
{
    if (const StandardScheme* s = current(); s && openEditor)
        openEditor(s->Department, s->OrdNo);
}

bool TSchTypForm::deleteScheme()
{
    const StandardScheme* s = current();
    if (!s || !messages_.askYesNo(QStringLiteral("Удалить запись?")))
        return false;
    // The row and the scheme are copied before the refresh replaces the list. The selection then
    // stays at the same position or moves to the new last row: deleting row 4 of 5 leaves rows 0
    // to 3, and row 3 is selected.
    const int row = grid_->currentRow();
    const StandardScheme gone = *s;
    const bool done = db::guarded(messages_, [&] { DeleteScheme(engine_, gone.Department, gone.OrdNo); });
    refresh();
    select(std::min(row, grid_->rowCount() - 1));
    return done;
}

void TSchTypForm::priceTables()
{
    const StandardScheme* s = current();
    // The same condition that enables the button is repeated here for direct calls.
    if (!s || s->OrdNo <= 0 || !openPriceTable)
        return;
    // The list keeps its place across the computation.
    const int row = grid_->currentRow();
    openPriceTable(s->Department, s->OrdNo);
    select(row);
}

// Works without a selection too; the context then keeps its default department.
void TSchTypForm::print()
{
    documents::PrintContext context;
    context.firstType = documents::dtScheme;
    if (const StandardScheme* s = current())
        context.department = s->Department;
    if (openPrint)
        openPrint(context);
}

} // namespace velaris::schemes::ui
