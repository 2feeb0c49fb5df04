/*
 * Edits one document template as rich text and stores it back through the template catalogue. The
 * constructor loads the HTML of the target template, builds the toolbars and wires them to the
 * editor, so a command changes the text and showFormat() then copies the caret's format back into
 * the buttons. The ruler reads and writes the indents of the caret's paragraph directly in the
 * same document. The document's modified flag ties loading, saving and closing together: it is
 * cleared after a load or a successful save and tested on close. Dialogs are reached through the
 * askName and chooseFile members, which a caller can replace after construction.
 */
#include "documents/ui/edt_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/document_generator.h"
#include "documents/ui/report_preview.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

// --- TDocNameForm

TDocNameForm::TDocNameForm(const QString& name, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Не типовой документ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Введите название документа")));
    name_ = new QLineEdit(name);
    name_->setMaxLength(30); // Docs.Name
    layout->addWidget(name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK closes the dialog even when the field is blank; the loop in askName tests name() and
    // shows the dialog again.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Trimmed, so a name of spaces counts as empty for the test in askName.
QString TDocNameForm::name() const { return name_->text().trimmed(); }

// --- TRuler

TRuler::TRuler(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    // Without tracking, move events arrive only while a mouse button is down, which is all that
    // dragging needs.
    setMouseTracking(false);
    // The markers show the caret's paragraph and shift with the scrolled text, so both changes
    // need a repaint.
    connect(editor_, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(editor_->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize TRuler::sizeHint() const { return {200, 22}; }

// The x of the text's left edge in ruler coordinates. Both geometries are relative to the parent,
// so the ruler and the editor must stay children of the same widget. With equal x, a frame of 1, a
// margin of 4 and a scroll of 10 the result is -5: the edge has moved out of view.
int TRuler::origin() const
{
    // The ruler sits right above the editor: the text starts after its frame and the document margin.
    return editor_->geometry().x() - geometry().x() + editor_->frameWidth() +
           int(editor_->document()->documentMargin()) - editor_->horizontalScrollBar()->value();
}

// The visible width without the document margin on both sides: a viewport of 800 with a margin of
// 4 gives 792.
int TRuler::textWidth() const { return editor_->viewport()->width() - 2 * int(editor_->document()->documentMargin()); }

// The indents are offsets from the text's edges. With an origin of 5, a left margin of 40 and a
// text indent of 20, Left is at 45 and FirstLine at 65, because the text indent counts from the
// left margin. Right counts back from the far edge: a width of 792 and a right margin of 30 give
// 767.
int TRuler::markerX(Marker marker) const
{
    const QTextBlockFormat f = editor_->textCursor().blockFormat();
    switch (marker) {
    case FirstLine:
        return origin() + int(f.leftMargin() + f.textIndent());
    case Left:
        return origin() + int(f.leftMargin());
    case Right:
        return origin() + textWidth() - int(f.rightMargin());
    case None:
        break;
    }
    return -1;
}

void TRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.fillRect(QRect(origin(), 2, textWidth(), height() - 4), palette().base());
    p.setPen(palette().text().color());
    // A tick every half centimetre of the screen, a number every centimetre.
    const double cm = logicalDpiX() / 2.54;
    // Each x is computed from i and not added up, so rounding does not accumulate. At 96 dpi a
    // centimetre is about 37.8 pixels: i = 1 gives a short tick at 18, i = 2 a long one at 37
    // labelled 1. Zero gets no label.
    for (int i = 0; origin() + i * cm / 2 < width(); ++i) {
        const int x = origin() + int(i * cm / 2);
        p.drawLine(x, height() - 4, x, height() - (i % 2 ? 7 : 10));
        if (i % 2 == 0 && i > 0)
            p.drawText(QRect(x - 10, 0, 20, 11), Qt::AlignCenter, QString::number(i / 2));
    }
    // The base lies at y and the tip 6 pixels further in. The first-line marker hangs from the top
    // and the other two stand on the bottom; mousePressEvent() relies on this split to tell
    // FirstLine from Left when they share an x.
    auto triangle = [&](int x, bool down) {
        const int y = down ? 2 : height() - 2;
        const int d = down ? 6 : -6;
        const QPoint points[] = {{x - 4, y}, {x + 4, y}, {x, y + d}};
        p.setBrush(palette().highlight());
        p.drawPolygon(points, 3);
    };
    triangle(markerX(FirstLine), true);
    triangle(markerX(Left), false);
    triangle(markerX(Right), false);
}

// The upper half of the ruler can grab FirstLine, the lower half Left, and Right can be grabbed in
// either. A marker is hit within 5 pixels, and the first match wins, so Right yields when it
// overlaps another marker. A press elsewhere leaves dragging_ at None and the moves that follow do
// nothing.
void TRuler::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool top = at.y() < height() / 2;
    dragging_ = None;
    for (Marker m : {top ? FirstLine : Left, Right})
        if (std::abs(at.x() - markerX(m)) <= 5) {
            dragging_ = m;
            break;
        }
}

void TRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ != None)
        moveMarker(event->position().toPoint().x());
}

// The final position is applied before dragging_ is cleared, since moveMarker() picks the indent
// to change by dragging_.
void TRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ != None)
        moveMarker(event->position().toPoint().x());
    dragging_ = None;
}

// Turns a ruler x into an indent of the marker being dragged and applies it at once, so the text
// reflows during the drag. The position is first limited to the text area.
void TRuler::moveMarker(int x)
{
    QTextCursor cursor = editor_->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    const int at = std::clamp(x - origin(), 0, textWidth());
    switch (dragging_) {
    case FirstLine:
        // The indent is relative to the left margin and may be negative: a marker at 15 with a
        // left margin of 40 gives -25, a hanging first line.
        f.setTextIndent(at - f.leftMargin());
        break;
    // The left margin stops at the right marker: with a width of 792 and a right margin of 92, a
    // drag to 750 gives 700.
    case Left: {
        // The first line keeps its place relative to the left indent.
        f.setLeftMargin(std::min(at, textWidth() - int(f.rightMargin())));
        break;
    }
    // Stored as a distance from the right edge: 700 of 792 gives 92. The marker cannot pass the
    // left margin.
    case Right:
        f.setRightMargin(std::max(0, textWidth() - std::max(at, int(f.leftMargin()))));
        break;
    case None:
        return;
    }
    cursor.mergeBlockFormat(f);
    editor_->setTextCursor(cursor);
    update();
}

// --- TEdtForm

TEdtForm::TEdtForm(db::Engine& engine, Messages& messages, TemplateTarget target, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages), target_(target)
{
    setWindowTitle(QStringLiteral("Текстовый редактор"));
    // Closing only hides the window, so a pointer to it stays valid until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    editor_ = new QTextEdit;
    editor_->setAcceptRichText(true);

    auto* files = new QToolBar;
    auto* format = new QToolBar;
    // The command reads chooseFile when it runs, not here, so it may be assigned further down and
    // replaced later by a caller.
    addCommand(files, QStringLiteral("&Открыть..."), [this] {
        const QString file = chooseFile(false);
        if (!file.isEmpty())
            openFile(file);
    });
    addCommand(files, QStringLiteral("&Сохранить как..."), [this] {
        const QString file = chooseFile(true);
        if (!file.isEmpty())
            saveAs(file);
    });
    // Prints the editor's text as it stands, while preview() first passes it through the report
    // form with the document's parameters.
    addCommand(files, QStringLiteral("&Печатать"), [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Документ"));
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            editor_->print(&printer);
    });
    addCommand(files, QStringLiteral("Просмотр"), [this] { preview(); });
    files->addSeparator();
    addCommand(files, QStringLiteral("Вырезать"), [this] { editor_->cut(); });
    addCommand(files, QStringLiteral("Копировать"), [this] { editor_->copy(); });
    addCommand(files, QStringLiteral("Вставить"), [this] { editor_->paste(); });
    addCommand(files, QStringLiteral("Отменить"), [this] { editor_->undo(); });
    files->addSeparator();
    macros_ = new QMenu(QStringLiteral("Макросы"), this);
    // The menu is read from the database once, when the window is built. Each action keeps its own
    // copy of the item text, because the loop variable is gone by the time it is chosen.
    for (const MacroMenuCategory& category : macroMenu(engine_)) {
        QMenu* sub = macros_->addMenu(category.caption);
        for (const QString& item : category.items)
            sub->addAction(item, this, [this, item] { insertMacro(item); });
    }
    auto* macroButton = new QToolButton;
    macroButton->setText(QStringLiteral("Макрос"));
    macroButton->setMenu(macros_);
    // A plain click opens the menu; the default mode would want the button held down.
    macroButton->setPopupMode(QToolButton::InstantPopup);
    files->addWidget(macroButton);
    addCommand(files, QStringLiteral("Таблица"), [this] { insertTable(2, 3); });

    font_ = new QFontComboBox;
    size_ = new QComboBox;
    size_->setEditable(true);
    for (int s : QFontDatabase::standardSizes())
        size_->addItem(QString::number(s));
    format->addWidget(font_);
    format->addWidget(size_);
    // Sets one property in an otherwise empty format, so a selection with mixed fonts keeps
    // everything except what was changed. The focus goes back to the editor to let typing go on.
    // The handlers capture this lambda by value because it is a local of the constructor.
    auto merge = [this](const auto& change) {
        QTextCharFormat f;
        change(f);
        editor_->mergeCurrentCharFormat(f);
        editor_->setFocus();
    };
    connect(font_, &QFontComboBox::textActivated, this,
            [merge](const QString& family) { merge([&](QTextCharFormat& f) { f.setFontFamilies({family}); }); });
    // The box is editable, so the text may not be a number: "abc" converts to 0 and is ignored.
    connect(size_, &QComboBox::textActivated, this, [merge](const QString& text) {
        const double points = text.toDouble();
        if (points > 0)
            merge([&](QTextCharFormat& f) { f.setFontPointSize(points); });
    });
    // A checkable action flips before it is triggered, so isChecked() already gives the wanted new
    // state. The same holds for italic and underline.
    addCommand(
        format, QStringLiteral("Полужирный"),
        [this, merge] {
            const bool bold = action(QStringLiteral("Полужирный"))->isChecked();
            merge([&](QTextCharFormat& f) { f.setFontWeight(bold ? QFont::Bold : QFont::Normal); });
        },
        true);
    addCommand(
        format, QStringLiteral("Курсив"),
        [this, merge] {
            const bool on = action(QStringLiteral("Курсив"))->isChecked();
            merge([&](QTextCharFormat& f) { f.setFontItalic(on); });
        },
        true);
    addCommand(
        format, QStringLiteral("Почеркнутый"),
        [this, merge] {
            const bool on = action(QStringLiteral("Почеркнутый"))->isChecked();
            merge([&](QTextCharFormat& f) { f.setFontUnderline(on); });
        },
        true);
    format->addSeparator();
    const std::pair<const char16_t*, Qt::Alignment> alignments[] = {
        {u"По левому краю", Qt::AlignLeft}, {u"По центру", Qt::AlignHCenter}, {u"По правому краю", Qt::AlignRight}};
    // The three actions are not an exclusive group. Clicking the active one would uncheck it, and
    // clicking another would leave two checked, so showFormat() sets them again from the real
    // alignment.
    for (const auto& [text, alignment] : alignments)
        addCommand(
            format, QString::fromUtf16(text),
            [this, a = alignment] {
                editor_->setAlignment(a);
                showFormat();
            },
            true);
    addCommand(
        format, QStringLiteral("Маркированный список"),
        [this] {
            QTextCursor cursor = editor_->textCursor();
            // A second click takes the caret's paragraph out of its list. The format is copied
            // before the removal, then its list link and indent are cleared, because
            // QTextList::remove() keeps the item's indentation.
            if (QTextList* list = cursor.currentList()) {
                QTextBlockFormat plain = cursor.blockFormat();
                plain.setObjectIndex(-1);
                plain.setIndent(0);
                list->remove(cursor.block());
                cursor.setBlockFormat(plain);
            } else {
                cursor.createList(QTextListFormat::ListDisc);
            }
            showFormat();
        },
        true);

    ruler_ = new TRuler(editor_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(files);
    layout->addWidget(format);
    layout->addWidget(ruler_);
    layout->addWidget(editor_, 1);
    // Connected after the commands are added, because showFormat() looks the actions up by text
    // and uses them without a null test.
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { showFormat(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { showFormat(); });

    // The same dialog object is shown again after a blank name. Cancel yields nullopt, which
    // save() takes as a refusal to store.
    askName = [this]() -> std::optional<QString> {
        TDocNameForm dialog(QString(), this);
        while (dialog.exec() == QDialog::Accepted) {
            if (!dialog.name().isEmpty())
                return dialog.name();
            messages_.warn(QStringLiteral("Не задано название"));
        }
        return std::nullopt;
    };
    // The file dialog's own overwrite question is turned off because saveAs() asks it, also for
    // names that come from a replaced chooseFile.
    chooseFile = [this](bool forSaving) {
        const QString filter = QStringLiteral("Документ HTML (*.html *.htm);;Текст OpenDocument (*.odt)");
        return forSaving ? QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как"), {}, filter, nullptr,
                                                        QFileDialog::DontConfirmOverwrite)
                         : QFileDialog::getOpenFileName(this, QStringLiteral("Открыть"), {}, filter);
    };

    editor_->setHtml(openTemplate(engine_, target_));
    // Loading is not an edit: closing the window right away must not offer to save.
    editor_->document()->setModified(false);
    showFormat();
    resize(900, 640);
}

// Runs a command with UserError turned into a message box, since an exception must not escape a
// slot into Qt's event loop. Other exception types are not caught. The action is also recorded in
// actions_, where action() finds it.
QAction* TEdtForm::addCommand(QToolBar* bar, const QString& text, std::function<void()> run, bool checkable)
{
    QAction* a = bar->addAction(text);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [this, run] {
        try {
            run();
        } catch (const UserError& e) {
            messages_.error(e.text());
        }
    });
    actions_.push_back(a);
    return a;
}

// The visible text is the key, so renaming a command means changing its lookups too, above all
// those in showFormat(), which use the result directly. The match is exact and includes an
// ampersand if the text has one.
QAction* TEdtForm::action(const QString& text) const
{
    for (QAction* a : actions_)
        if (a->text() == text)
            return a;
    return nullptr;
}

// Copies the format at the caret into the controls. setChecked() does not emit triggered, so the
// commands are not run again from here.
void TEdtForm::showFormat()
{
    const QTextCharFormat f = editor_->currentCharFormat();
    action(QStringLiteral("Полужирный"))->setChecked(f.fontWeight() >= QFont::Bold);
    action(QStringLiteral("Курсив"))->setChecked(f.fontItalic());
    action(QStringLiteral("Почеркнутый"))->setChecked(f.fontUnderline());
    const Qt::Alignment a = editor_->alignment() & Qt::AlignHorizontal_Mask;
    action(QStringLiteral("По левому краю"))->setChecked(a == Qt::AlignLeft || a == Qt::AlignLeading);
    action(QStringLiteral("По центру"))->setChecked(a == Qt::AlignHCenter);
    action(QStringLiteral("По правому краю"))->setChecked(a == Qt::AlignRight || a == Qt::AlignTrailing);
    action(QStringLiteral("Маркированный список"))->setChecked(editor_->textCursor().currentList() != nullptr);
    // Both boxes are filled by code here, so their signals are held back to keep this from looking
    // like a user's choice.
    const QSignalBlocker quietFont(font_), quietSize(size_);
    font_->setCurrentFont(f.font());
    // pointSizeF() is -1 for a font sized in pixels; the editor's own font size is shown then.
    size_->setEditText(
        QString::number(f.font().pointSizeF() > 0 ? f.font().pointSizeF() : editor_->font().pointSizeF()));
    ruler_->update();
}

void TEdtForm::setReadOnly(bool readOnly) { editor_->setReadOnly(readOnly); }

void TEdtForm::insertMacro(const QString& item) { editor_->textCursor().insertText(macroInsertText(item)); }

void TEdtForm::insertTable(int rows, int columns)
{
    QTextTableFormat f;
    f.setBorder(1);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    f.setBorderCollapse(true);
    QTextCursor cursor = editor_->textCursor();
    cursor.insertTable(rows, columns, f); // the caret goes into the first cell
    // textCursor() returns a copy, so the moved caret has to be handed back to the editor.
    editor_->setTextCursor(cursor);
}

// Replaces the text but leaves target_ alone, so a later save() writes the file's contents into
// the same template.
bool TEdtForm::openFile(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        messages_.error(QStringLiteral("Не могу открыть файл ") + file);
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (Qt::mightBeRichText(QString::fromUtf8(bytes)))
        editor_->setHtml(QString::fromUtf8(bytes));
    else
        editor_->setPlainText(QString::fromUtf8(bytes));
    // Setting new contents resets the flag, so it is raised by hand; otherwise closing would drop
    // the opened text without a question.
    editor_->document()->setModified(true);
    return true;
}

// The suffix picks the format regardless of case: "a.ODT" becomes OpenDocument and anything else,
// such as "a.txt", HTML. The modified flag stays as it was, because a file copy does not store the
// template.
bool TEdtForm::saveAs(const QString& file)
{
    if (QFileInfo::exists(file) && !messages_.askYesNo(QStringLiteral("Файл %1 существует. Перезаписать?").arg(file)))
        return false;
    const QString suffix = QFileInfo(file).suffix().toLower();
    QTextDocumentWriter writer(file, suffix == u"odt" ? QByteArray("odf") : QByteArray("html"));
    if (!writer.write(editor_->document())) {
        messages_.error(QStringLiteral("Не могу записать файл ") + file);
        return false;
    }
    return true;
}

// Previews the current text, saved or not. A zero DepNo in the instance means the target's own
// department is used. InvNo holds an invoice number or a warehouse order number depending on the
// owner, so it goes into a different field for each, and parameters are read only for the owners
// that editsForOwner() accepts.
void TEdtForm::preview()
{
    DocumentObject object;
    object.type = target_.docType;
    object.Department = target_.instance.DepNo ? target_.instance.DepNo : target_.department;
    if (target_.owner == EditorOwner::Invoice)
        object.InvNum = target_.instance.InvNo;
    if (target_.owner == EditorOwner::ComponentOrder)
        object.WhOrdNo = target_.instance.InvNo;
    Parameters parameters;
    if (editsForOwner(target_.owner))
        parameters = instanceParameters(engine_, target_.instance);
    TUniRepForm form(engine_);
    if (!form.prepare(editor_->toHtml(), parameters, object, messages_))
        return;
    form.report().ReportTitle = QStringLiteral("Документ");
    TXPreview window(form.report(), messages_, this);
    window.exec();
}

// A docNo of 0 makes this ask for a name first, and cancelling stores nothing.
bool TEdtForm::save()
{
    QString name;
    if (target_.docNo == 0) {
        const auto chosen = askName();
        if (!chosen)
            return false;
        name = *chosen;
    }
    try {
        saveTemplate(engine_, target_, editor_->toHtml(), name);
    } catch (const UserError& e) {
        messages_.error(e.text());
        return false;
    }
    // Reached only after saveTemplate() has returned normally, so a failed save leaves the text
    // marked as modified and saved() is not emitted.
    editor_->document()->setModified(false);
    emit saved();
    return true;
}

void TEdtForm::closeEvent(QCloseEvent* event)
{
    // The tests run left to right, so the question appears only for a changed text in a writable
    // editor.
    if (editor_->document()->isModified() && !editor_->isReadOnly() &&
        messages_.askYesNo(QStringLiteral("Сохранить изменения?")))
        save();
    event->accept();
}

} // namespace velaris::documents
