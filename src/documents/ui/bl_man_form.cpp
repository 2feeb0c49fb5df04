/*
 * Edits the letterhead catalogue in a grid, with a details box and a picture preview for the
 * current row. rows_ and the grid rows run in parallel by index. A user edit goes from the widgets
 * through storeRow into rows_ and the database, and fillRow then writes the stored form back to
 * the grid. filling_ marks changes made by the code itself, so that they are not taken for edits
 * and stored again. There is no save button: edits are stored as they are made, and closing the
 * window only reports that something changed.
 */
#include "documents/ui/bl_man_form.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "db/deletes.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

namespace {

QString number(double value) { return QLocale(QLocale::Russian).toString(value, 'f', 2); }
// Reads the Russian form first, so "21,5" gives 21.5. A point is not a decimal sign there, so
// "21.5" fails and goes to the second attempt, which also gives 21.5. Text that neither attempt
// can read becomes 0.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = QLocale(QLocale::Russian).toDouble(text.trimmed(), &ok);
    return ok ? v : QString(text).replace(u',', u'.').toDouble();
}

} // namespace

TBlManForm::TBlManForm(db::Engine& engine, Messages& messages, int department, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages), department_(department)
{
    setWindowTitle(QStringLiteral("Бланки"));
    grid_ = new QTableWidget(0, 6);
    grid_->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Ширина, см"),
                                      QStringLiteral("Высота, см"), QStringLiteral("Отдел №"), QStringLiteral("Отд.")});
    grid_->horizontalHeader()->setSectionResizeMode(cName, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_ = new QPlainTextEdit;
    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumHeight(120);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    picture_->setFrameShape(QFrame::StyledPanel);
    auto* add = new QPushButton(QStringLiteral("Добавить"));
    auto* load = new QPushButton(QStringLiteral("Загрузить картинку"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(load);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Реквизиты предприятия")));
    layout->addWidget(details_);
    layout->addWidget(picture_, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { addLetterhead(); });
    connect(load, &QPushButton::clicked, this, [this] {
        const QString file = choosePicture();
        if (!file.isEmpty())
            loadPicture(file);
    });
    // setItem emits cellChanged too, so without the flag filling a row would store it halfway,
    // while later cells may still be missing.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (!filling_)
            storeRow(row);
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    // Stores on each change of the text, so typing writes the row again and again. storeRow does
    // not set details_ back, which leaves the cursor where the user has it.
    connect(details_, &QPlainTextEdit::textChanged, this, [this] {
        const int row = grid_->currentRow();
        if (!filling_ && row >= 0 && row < int(rows_.size()))
            storeRow(row);
    });
    choosePicture = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Загрузить картинку"), {},
            QStringLiteral("Все (*.png *.jpg *.jpeg *.svg *.bmp);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
                           "SVG (*.svg);;Точечные (*.bmp)"));
    };
    resize(760, 560);
    refresh();
}

void TBlManForm::refresh()
{
    // rows_ is replaced before the grid is resized, because resizing can move the current cell and
    // so call showCurrent, which indexes rows_.
    rows_ = letterheads(engine_);
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r)
        fillRow(r);
    if (!rows_.empty())
        grid_->setCurrentCell(0, cName);
    // Needed besides setCurrentCell, which emits nothing when the first cell is already current
    // and is not reached when the catalogue is empty.
    showCurrent();
}

void TBlManForm::fillRow(int row)
{
    // The old value is restored rather than set to false, so a call made while filling is already
    // under way does not lift the caller's guard.
    const bool was = filling_;
    filling_ = true;
    const Letterhead& l = rows_[row];
    // The number is read-only, and is left blank while it is 0.
    auto* no = new QTableWidgetItem(l.BlankNo ? QString::number(l.BlankNo) : QString());
    no->setFlags(no->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(row, cNo, no);
    grid_->setItem(row, cName, new QTableWidgetItem(l.BlankName));
    grid_->setItem(row, cWidth, new QTableWidgetItem(number(l.BlankWidth)));
    grid_->setItem(row, cHeight, new QTableWidgetItem(number(l.BlankHeight)));
    grid_->setItem(row, cDefDep, new QTableWidgetItem(QString::number(l.DefDep)));
    grid_->setItem(row, cOtherDep, new QTableWidgetItem(otherDepText(l.OtherDep)));
    filling_ = was;
}

// The order matters. storeRow reads the grid cells, so fillRow must have created them. The new row
// becomes current only afterwards: were it current earlier, storeRow could take the details box,
// still showing another letterhead, as its Details.
void TBlManForm::addLetterhead()
{
    rows_.push_back(newLetterhead(department_));
    grid_->setRowCount(int(rows_.size()));
    fillRow(int(rows_.size()) - 1);
    storeRow(int(rows_.size()) - 1);
    grid_->setCurrentCell(int(rows_.size()) - 1, cName);
}

void TBlManForm::storeRow(int row)
{
    Letterhead& l = rows_[row];
    l.BlankName = grid_->item(row, cName)->text().trimmed().left(20);
    l.BlankWidth = numberOf(grid_->item(row, cWidth)->text());
    l.BlankHeight = numberOf(grid_->item(row, cHeight)->text());
    l.DefDep = grid_->item(row, cDefDep)->text().toInt();
    l.OtherDep = otherDepFromText(grid_->item(row, cOtherDep)->text());
    // The details box belongs to the current row alone; a different row being stored keeps the
    // Details it has in rows_.
    if (row == grid_->currentRow())
        l.Details = details_->toPlainText();
    try {
        storeLetterhead(engine_, l);
        changed_ = true;
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
    // Shows the values as they were understood: a width typed as "21.5" comes back as "21,50", and
    // a name longer than 20 characters comes back cut. After an error the typed values stay in
    // rows_ and in the grid.
    fillRow(row);
}

void TBlManForm::loadPicture(const QString& file)
{
    const int row = grid_->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    try {
        loadLetterheadPicture(engine_, rows_[row].BlankNo, file);
        changed_ = true;
    } catch (const UserError& e) {
        messages_.error(e.text());
    }
    // The preview is read from the database again, so after a failed load it shows what is really
    // stored.
    showCurrent();
}

void TBlManForm::showCurrent()
{
    const int row = grid_->currentRow();
    const bool was = filling_;
    // Setting or clearing the details text emits textChanged, which would otherwise store the row
    // just for being selected.
    filling_ = true;
    if (row < 0 || row >= int(rows_.size())) {
        details_->clear();
        picture_->clear();
        filling_ = was;
        return;
    }
    const Letterhead& l = rows_[row];
    details_->setPlainText(l.Details);
    QImage image = QImage::fromData(letterheadPicture(engine_, l.BlankNo));
    // The picture is stretched to the letterhead's size in centimetres, even if that distorts it,
    // to show it as it will be proportioned. At 96 dpi one centimetre is about 37.8 pixels, so 10
    // by 5 cm becomes 377 by 188. Without a positive size the picture keeps its own pixels.
    if (!image.isNull() && l.BlankWidth > 0 && l.BlankHeight > 0) {
        const double pxPerCm = logicalDpiX() / 2.54;
        image = image.scaled(QSize(int(l.BlankWidth * pxPerCm), int(l.BlankHeight * pxPerCm)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    // Shown whole within the window; the stored picture keeps its own size.
    const QSize room(std::max(200, width() - 40), 200);
    // Only shrinks, and keeps the proportions: 800 by 400 becomes 400 by 200 when the room is 720
    // by 200.
    if (!image.isNull() && (image.width() > room.width() || image.height() > room.height()))
        image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        picture_->setText(QStringLiteral("Нет картинки"));
    else
        picture_->setPixmap(QPixmap::fromImage(image));
    filling_ = was;
}

void TBlManForm::closeEvent(QCloseEvent* event)
{
    // changed_ is set by a successful store or picture load and is not reset, so one mark at
    // closing covers all edits of the window.
    if (changed_)
        db::markTableChanged(engine_, 1); // Blankfr, for the exchange
    event->accept();
}

} // namespace velaris::documents
