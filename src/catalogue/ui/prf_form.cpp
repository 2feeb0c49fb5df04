/*
 * Edits articles through a grid and a form that share rows_, the rows last read from TypeProf.
 * reload reads the rows, fills the grid and calls showRow, which puts one row into the form and
 * keeps its code in oldArtikl_. That code tells a stored article from a new one: when it is empty,
 * storing asks no rename question and deletion does nothing. A successful store, a confirmed
 * deletion, a recalculation and an import end in reload, so the form returns to stored data. The
 * choice lists must be filled before the first reload, because the grid takes its type names from
 * them.
 */
#include "catalogue/ui/prf_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/article_service.h"
#include "catalogue/colour_service.h"
#include "catalogue/price_list.h"
#include "catalogue/price_service.h"
#include "catalogue/table_rows.h"
#include "catalogue/ui/oth_form.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::catalogue {

namespace {

const QString usedRenameQuestion = QStringLiteral(
    "Это артикул этого комплектующего используется в настройках и/или изделиях. Изменение артикула может сделать "
    "нечитаемыми заказы, принятые второстепенными отделами! Вы действительно хотите изменить артикул?!");

// Choice fields without a list here get theirs from fillChoices under the same column names, so a
// renamed column must change in both places. Color has no field: it travels inside the record and
// changes through the colour button or a new ClrNo.
std::vector<Field> articleFields()
{
    Choices names;
    for (const char* n : {"Мантажный крепеж", "Профиль рамы", "Профиль створки", "Профиль стойки", "Стекло",
                          "Стеклопакет", "Фурнитура", "Штапик"})
        names.push_back({QString::fromUtf8(n), QString::fromUtf8(n)});
    return {
        {"Artikl", "Артикул", Field::Text},
        {"ElementType", "Тип", Field::Choice},
        {"Name", "Название", Field::EditableText, names},
        {"Unit", "Единица измерения", Field::Choice},
        {"Width", "Ширина профиля", Field::Number},
        {"SizeB", "От размерной до базовой линии", Field::Number},
        {"SizeF", "Размер для фурнитуры", Field::Number},
        {"Thickness", "Толщина", Field::Integer},
        {"Density", "Плотность в кг/ед. измер.", Field::Number},
        {"Length1", "Длина", Field::Integer},
        {"ClrNo", "Варианты цвета", Field::Choice},
        {"DealPrice", "Закупочная цена", Field::Number},
        {"Ratio", "Коэффициент", Field::Number},
        {"Price", "Розничная цена", Field::Number},
        {"Pr1", "Нач. цена", Field::Number},
        {"RatA", "Коэфф.", Field::Number},
        {"GroupNo", "Прайс-группа", Field::Choice},
        {"Zapas", "Требуемый запас", Field::Integer},
        {"Pack1", "Упаковка 1", Field::Integer},
        {"Pack2", "Упаковка 2", Field::Integer},
        {"TypPr", "Обработка", Field::Choice, {{"нет", 0}, {"Распил профиля", 1}, {"Резка стекла", 2}}},
        {"CustTyp", "Тип для распечатки", Field::Choice},
        {"Optim", "Раскрой", Field::Check},
        {"Hiden", "Удален", Field::Check},
    };
}

// TypeName is filled in by reload, which adds it to the rows before they reach the grid.
const std::vector<GridColumn>& gridColumns()
{
    static const std::vector<GridColumn> columns{
        column("Артикул", "Artikl"),       column("Название", "Name"),
        column("Тип", "TypeName"),         numberColumn("Закупочная", "DealPrice", 2),
        numberColumn("Коэф.", "Ratio", 3), numberColumn("Розничная", "Price", 2),
    };
    return columns;
}

} // namespace

// Takes red from the lowest byte, then green, then blue, and ignores higher bits. For example
// 0xFF8040 gives red 0x40 = 64, green 0x80 = 128 and blue 0xFF = 255.
QColor storedColour(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// The inverse of storedColour for opaque colours: 64, 128, 255 gives 64 + 32768 + 16711680 =
// 16744512, which is 0xFF8040. Alpha is dropped.
int storedValue(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QPixmap colourGlyph(const QColor& colour)
{
    QPixmap glyph(55, 17);
    // A new QPixmap holds undefined pixels, so it is cleared before the swatch and the triangle
    // are drawn.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(Qt::black);
    p.setBrush(colour);
    p.drawRect(1, 1, 40, 14);
    p.setBrush(Qt::black);
    const QPointF triangle[] = {{45, 6}, {53, 6}, {49, 11}};
    p.drawPolygon(triangle, 3);
    return glyph;
}

TPrfForm::TPrfForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : CatalogueWindow(engine, messages, {TypeProfTableNo}, parent)
{
    setWindowTitle(QStringLiteral("Комплектующие"));
    askColour = [this](QColor c) { return QColorDialog::getColor(c, this); };
    askPriceList = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Прайс-лист"), {},
                                            QStringLiteral("Прайс-лист (*.csv *.txt)"));
    };
    askCustomType = [this](int current) {
        TOthForm types(engine_, messages_, TOthForm::Mode::CustomTypes, current, this);
        // Leaving the window without accepting keeps the type the article already had.
        return types.exec() == QDialog::Accepted ? types.chosenType() : current;
    };

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Артикул"));
    auto* findButton = new QPushButton(QStringLiteral("Поиск"));
    showHidden_ = new QCheckBox(QStringLiteral("Показывать удаленные"));
    auto* recalc = new QPushButton(QStringLiteral("Пересчитать цены"));
    auto* import = new QPushButton(QStringLiteral("Прайс-лист..."));
    auto* top = new QHBoxLayout;
    top->addWidget(search_);
    top->addWidget(findButton);
    top->addWidget(showHidden_);
    top->addStretch();
    top->addWidget(recalc);
    top->addWidget(import);

    grid_ = makeRowGrid(gridColumns(), this);
    editor_ = new RecordEditor(articleFields());
    colourButton_ = new QPushButton(QStringLiteral("Цвет"));
    // The same size as the pixmap from colourGlyph, so the icon is not scaled down; change both
    // together.
    colourButton_->setIconSize(QSize(55, 17));
    auto* types = new QPushButton(QStringLiteral("Типы"));
    auto* side = new QVBoxLayout;
    side->addWidget(editor_);
    auto* extra = new QHBoxLayout;
    extra->addWidget(colourButton_);
    extra->addWidget(types);
    side->addLayout(extra);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = new QPushButton(QStringLiteral("Новый"));
    QPushButton* copy = new QPushButton(QStringLiteral("Копировать"));
    QPushButton* store = new QPushButton(QStringLiteral("Сохранить"));
    QPushButton* remove = new QPushButton(QStringLiteral("Удалить"));
    for (QPushButton* b : {add, copy, store, remove})
        buttons->addWidget(b);
    side->addLayout(buttons);
    side->addStretch();
    auto* sideWidget = new QWidget;
    sideWidget->setLayout(side);

    auto* splitter = new QSplitter;
    splitter->addWidget(grid_);
    splitter->addWidget(sideWidget);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter);

    connect(findButton, &QPushButton::clicked, this, &TPrfForm::find);
    connect(search_, &QLineEdit::returnPressed, this, &TPrfForm::find);
    connect(showHidden_, &QCheckBox::toggled, this, [this] { reload(oldArtikl_); });
    connect(recalc, &QPushButton::clicked, this, &TPrfForm::recalculate);
    connect(import, &QPushButton::clicked, this, &TPrfForm::importPriceList);
    connect(colourButton_, &QPushButton::clicked, this, &TPrfForm::chooseColour);
    connect(types, &QPushButton::clicked, this, &TPrfForm::chooseCustomType);
    connect(add, &QPushButton::clicked, this, &TPrfForm::newArticle);
    connect(copy, &QPushButton::clicked, this, &TPrfForm::copyArticle);
    connect(store, &QPushButton::clicked, this, &TPrfForm::storeCurrent);
    connect(remove, &QPushButton::clicked, this, &TPrfForm::deleteCurrent);
    // Selecting a row replaces the record in the form with that row, including edits not yet
    // stored.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    connect(editor_, &RecordEditor::edited, this, [this](const QString& column) {
        if (column != QStringLiteral("ClrNo"))
            return;
        // A colour number brings its display colour.
        QVariantMap row = editor_->record();
        // If no colour has the chosen number, Color keeps its previous value.
        read([&] {
            for (const Colour& c : colours(engine_))
                if (c.ColorNo == row.value("ClrNo").toInt())
                    row["Color"] = c.Color;
        });
        // The whole record is set again because Color has no field that could be changed by
        // itself.
        editor_->setRecord(row);
        showColour();
    });
    // The order matters: reload looks up type names in the ElementType combo, which is empty until
    // fillChoices has run.
    fillChoices();
    reload();
    resize(1100, 680);
}

void TPrfForm::fillChoices()
{
    read([&] {
        // Only the price group and the print type can be absent, so only these two lists start
        // with an entry for 0.
        Choices types, units, colourChoices, groups{{QStringLiteral("нет"), 0}}, printTypes{{QStringLiteral("нет"), 0}};
        for (const ElementType& t : elementTypes(engine_, false))
            types.push_back({t.TypeName, t.TypeNum});
        QSqlQuery q = engine_.query(QStringLiteral("SELECT Unit, NameUnit FROM Unit ORDER BY Unit"));
        while (q.next())
            units.push_back({db::Engine::readString(q.value(1)), q.value(0).toInt()});
        for (const Colour& c : colours(engine_))
            colourChoices.push_back({c.Name, c.ColorNo});
        for (const PriceGroup& g : priceGroups(engine_))
            groups.push_back({g.GroupName, g.GroupNo});
        for (const ElementType& t : elementTypes(engine_, true))
            printTypes.push_back({t.TypeName, t.TypeNum});
        // The lists go to the editor only after all the queries, so an exception from one of them
        // leaves every combo as it was.
        editor_->setChoices("ElementType", types);
        editor_->setChoices("Unit", units);
        editor_->setChoices("ClrNo", colourChoices);
        editor_->setChoices("GroupNo", groups);
        editor_->setChoices("CustTyp", printTypes);
    });
}

// Reads the articles again and makes the one with code `select` current. If that code is not
// listed, for instance because the article is now hidden, the first row is taken; with no rows at
// all the form turns to a new article.
void TPrfForm::reload(const QString& select)
{
    read([&] {
        rows_ =
            readRows(engine_, "TypeProf",
                     showHidden_->isChecked() ? QStringLiteral("SELECT * FROM TypeProf ORDER BY Artikl")
                                              : QStringLiteral("SELECT * FROM TypeProf WHERE Hiden=0 ORDER BY Artikl"));
    });
    // The grid names each article's element type.
    if (auto* types = qobject_cast<QComboBox*>(editor_->editor("ElementType")))
        for (QVariantMap& r : rows_) {
            // A type number that the combo does not know is shown as the number itself.
            const int index = types->findData(r.value("ElementType"));
            r["TypeName"] = index >= 0 ? types->itemText(index) : r.value("ElementType").toString();
        }
    fillRowGrid(grid_, gridColumns(), rows_);
    int row = rows_.empty() ? -1 : 0;
    for (int r = 0; r < int(rows_.size()); ++r)
        if (rows_[size_t(r)].value("Artikl").toString() == select)
            row = r;
    {
        // The signal is blocked so that the form is not filled twice. showRow is then called
        // directly, because setCurrentCell emits nothing when the cell is already current,
        // although the row's data may have changed.
        const QSignalBlocker block(grid_);
        grid_->setCurrentCell(row, 0);
    }
    showRow(row);
}

void TPrfForm::showRow(int row)
{
    // Also covers -1, which the grid reports when it has no current cell.
    if (row < 0 || row >= int(rows_.size())) {
        newArticle();
        return;
    }
    editor_->setRecord(rows_[size_t(row)]);
    oldArtikl_ = rows_[size_t(row)].value("Artikl").toString();
    showColour();
}

void TPrfForm::showColour()
{
    // Color is read from the form's record, not from rows_, so a colour that was picked but not
    // yet stored shows at once. A null Color shows as white.
    const QVariant c = editor_->record().value("Color");
    colourButton_->setIcon(colourGlyph(storedColour(c.isNull() ? WhiteRgb : c.toInt())));
}

void TPrfForm::newArticle()
{
    // The namespace is needed: the method's own name hides the function that supplies the default
    // values.
    editor_->setRecord(catalogue::newArticle());
    oldArtikl_.clear();
    showColour();
}

// Loads the stored article whose code stands in the form, so unstored edits to other fields are
// not copied. Clearing oldArtikl_ makes the next store treat the record as a new article. When the
// code is not found, the form stays as it is.
void TPrfForm::copyArticle()
{
    QVariantMap source;
    read([&] { source = readArticle(engine_, editor_->value("Artikl").toString()); });
    if (source.isEmpty())
        return;
    editor_->setRecord(source);
    oldArtikl_.clear();
    showColour();
}

// Answers true only when the article was written. oldArtikl_ goes along with the record, so a
// changed code reaches storeArticle as a rename: with oldArtikl_ "A1" and "A2" in the form, the
// question is asked first and then both codes are passed.
bool TPrfForm::storeCurrent()
{
    QVariantMap article = editor_->record();
    const QString artikl = article.value("Artikl").toString();
    if (!oldArtikl_.isEmpty() && artikl != oldArtikl_) {
        // Starts as true so that a read that fails before it answers leads to the stronger
        // warning.
        bool used = true;
        read([&] { used = isArticleUsed(engine_, oldArtikl_); });
        if (!messages_.askYesNo(used ? usedRenameQuestion
                                     : QStringLiteral("Изменить артикул ") + oldArtikl_ + QStringLiteral(" на ") +
                                           artikl + u'?')) {
            // Refusing the rename puts back only the code; the other edits stay in the form.
            editor_->setValue("Artikl", oldArtikl_);
            return false;
        }
    }
    // After a failed write the form and oldArtikl_ are unchanged, so the user can correct the
    // record and store it again.
    if (!write([&] { storeArticle(engine_, article, oldArtikl_); }))
        return false;
    reload(artikl);
    return true;
}

// Works on the stored code in oldArtikl_, not on the text in the form, so a half-typed new code
// cannot select another article.
void TPrfForm::deleteCurrent()
{
    if (oldArtikl_.isEmpty())
        return;
    // Deletion is refused unless the check has really answered that the article is not used.
    bool used = true;
    read([&] { used = isArticleUsed(engine_, oldArtikl_); });
    if (used) {
        messages_.error(QStringLiteral(
            "Данный артикул был использован в других таблицах и/или изделиях. Его удаление и изменение невозможно!"));
        return;
    }
    if (!messages_.askYesNo(QStringLiteral("Удалить артикул ") + oldArtikl_ + u'?'))
        return;
    write([&] { deleteArticle(engine_, oldArtikl_); });
    reload();
}

// Scans rows_, which the query has ordered by code, and falls back to the last row when no code is
// large enough. With A10, A20 and B05, "A15" finds A20 and "C" finds B05. Only listed rows are
// searched, so hidden articles are found only while they are shown.
void TPrfForm::find()
{
    const QString text = search_->text().trimmed();
    if (text.isEmpty())
        return;
    // The nearest code at or after the text, as a key search finds it.
    for (int r = 0; r < int(rows_.size()); ++r)
        if (rows_[size_t(r)].value("Artikl").toString() >= text || r + 1 == int(rows_.size())) {
            // Moving the current cell also fills the form, through currentCellChanged.
            grid_->setCurrentCell(r, 0);
            return;
        }
}

void TPrfForm::recalculate()
{
    write([&] { recalculatePrices(engine_); });
    // Brings the new prices into rows_ and the form; edits that were not stored are replaced.
    reload(oldArtikl_);
}

// Changes only the record in the form; the colour reaches the table when the article is stored.
void TPrfForm::chooseColour()
{
    QVariantMap row = editor_->record();
    const QColor chosen = askColour(storedColour(row.value("Color").isNull() ? WhiteRgb : row.value("Color").toInt()));
    // QColorDialog returns an invalid colour when it is cancelled.
    if (!chosen.isValid())
        return;
    row["Color"] = storedValue(chosen);
    editor_->setRecord(row);
    showColour();
}

void TPrfForm::chooseCustomType()
{
    const int chosen = askCustomType(editor_->value("CustTyp").toInt());
    // The types window stores its changes at once, so the lists are read again even if it was
    // cancelled. This must come before setValue, since a type just added is not in the old list.
    fillChoices();
    editor_->setValue("CustTyp", chosen);
}

void TPrfForm::importPriceList()
{
    const QString path = askPriceList();
    if (path.isEmpty())
        return;
    write([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Не могу открыть файл ") + path);
        // The plan is worked out first and shown to the user, and applyPriceList runs only after
        // consent. A plan without changes is just reported, with no question.
        const PriceListPlan plan = planPriceList(engine_, parsePriceList(file.readAll()));
        if (plan.changes.empty()) {
            messages_.inform(plan.describe().join(u'\n'));
            return;
        }
        if (messages_.askYesNo(plan.describe().join(u'\n') + QStringLiteral("\n\nПрименить прайс-лист?")))
            applyPriceList(engine_, plan);
    });
    // Also runs after a refusal or an error, and then simply shows the stored articles again.
    reload(oldArtikl_);
}

} // namespace velaris::catalogue
