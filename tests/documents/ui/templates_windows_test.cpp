/*
 * Tests the template catalogue, the template editor, the department documents window and the
 * letterheads window against a seeded database. Edits go in through grids, toolbar actions, menu
 * items and simulated mouse drags, and the results are read both from the widgets and from the
 * database, which shows what was really stored. A recurring rule is that the catalogue edits a
 * standard template in place, while an invoice or a department gets its own copy and leaves the
 * standard text alone. Prompts are answered by askName and by scripted replies in
 * RecordingMessages.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

#include "documents/demo_documents.h"
#include "documents/document_rows.h"
#include "documents/ui/bl_man_form.h"
#include "documents/ui/doc_form.h"
#include "documents/ui/doc_izd_form.h"
#include "documents/ui/edt_form.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris::documents;
using namespace velaris::documents::test;
using velaris::RecordingMessages;

namespace {

class TemplateWindowsTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base SetUp() may have skipped or failed, and returning there does not stop this
        // function, so it checks before using the engine.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        seedFirm(engine());
    }
    RecordingMessages messages;
};

// Empty when the variable is not set, in which case the caller writes no pictures.
QString screenshotDir() { return qEnvironmentVariable("VELARIS_SCREENSHOT_DIR"); }

// Selects the first occurrence of `word` in the editor.
void select(QTextEdit* editor, const QString& word)
{
    // The search starts at the beginning of the document and ignores case, which is the default of
    // find(). It returns a null cursor when the word is absent.
    QTextCursor c = editor->document()->find(word);
    // A failed ASSERT leaves only this helper. The calling test records the failure but continues
    // with the selection it had before.
    ASSERT_FALSE(c.isNull()) << word.toStdString();
    editor->setTextCursor(c);
}

// Searches the menu tree depth first and returns the first action with exactly this text, or
// nullptr when there is none.
QAction* findItem(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        // The submenu is searched before the entry's own title is compared, so an item inside wins
        // over a category with the same text.
        if (a->menu())
            if (QAction* inner = findItem(a->menu(), text))
                return inner;
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

VELARIS_DB_TEST_P(TemplateWindowsTest, CatalogueListsStandardTemplatesNumbersNewOnesAndOpensTheEditor)
{
    attach(engine(), 1, dtInvoice, "<p>Счет %Клиент:_название%</p>", 5);
    // Def 0 makes this a copy of its own, while the attached template 1 is a standard one.
    engine().insertRow("Docs", {{"DocNo", 2}, {"DepNo", 1}, {"DocTyp", 1}, {"Name", "Своя"}, {"Def", 0}, {"Hiden", 0}});
    TDocForm form(engine(), messages, 1);
    EXPECT_EQ(form.windowTitle(), "Типовые документы");
    ASSERT_EQ(form.grid()->rowCount(), 1); // the own copy is not a standard template
    EXPECT_EQ(form.grid()->item(0, TDocForm::cName)->text(), "Шаблон 1");

    form.addTemplate();
    // The new row has no name yet, so the editor is refused with a message and a null result.
    EXPECT_EQ(form.editCurrent(), nullptr);
    EXPECT_EQ(messages.shown.value(0), "Не задано название");
    form.grid()->item(1, TDocForm::cName)->setText("Новый счет");
    // Numbers 1 and 2 are taken, the second by the copy that the grid does not show, so the new
    // template gets 3. Counting grid rows would give 2 and collide with it.
    EXPECT_EQ(form.rows()[1].DocNo, 3);
    EXPECT_EQ(form.grid()->item(1, TDocForm::cNo)->text(), "3");
    form.grid()->item(1, TDocForm::cHidden)->setCheckState(Qt::Checked);
    // Read back through the engine, not the form: ticking the cell must have stored the flag
    // without a separate save.
    ASSERT_TRUE(findTemplate(engine(), 3, 1));
    EXPECT_TRUE(findTemplate(engine(), 3, 1)->Hiden);

    std::unique_ptr<TEdtForm> opened;
    // The callback receives a bare pointer and the test takes ownership of it. Being declared
    // after the form, the holder destroys the editor before the form.
    form.showEditor = [&](TEdtForm* e) { opened.reset(e); };
    form.grid()->setCurrentCell(0, TDocForm::cName);
    ASSERT_NE(form.editCurrent(), nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->editor()->toPlainText(), "Счет %Клиент:_название%");
    EXPECT_EQ(opened->target().docNo, 1); // from the catalogue the standard one is edited in place
}

VELARIS_DB_TEST_P(TemplateWindowsTest, EditorFormatsInsertsMacrosAndSetsIndentsThroughTheRuler)
{
    TEdtForm form(engine(), messages, TemplateTarget{EditorOwner::Catalogue, dtInvoice, 1, 0, 0, {}});
    form.resize(800, 500);
    // The ruler drags below need real widget geometry, so the window is shown and its exposure
    // awaited before any mouse event is sent.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTextEdit* e = form.editor();
    e->setPlainText("Уважаемый клиент\nвторая строка");

    select(e, "клиент");
    form.action("Полужирный")->trigger();
    form.action("Курсив")->trigger();
    // Selecting the word anew makes the checks read the format stored in the text, and the button
    // state that follows from the new selection.
    select(e, "клиент");
    EXPECT_EQ(e->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(e->textCursor().charFormat().fontItalic());
    EXPECT_TRUE(form.action("Полужирный")->isChecked());
    form.sizeBox()->setCurrentText("18");
    // Qt emits textActivated for a user's choice, not for setCurrentText(), so the test sends the
    // signal itself.
    emit form.sizeBox()->textActivated("18");
    select(e, "клиент");
    EXPECT_EQ(e->textCursor().charFormat().fontPointSize(), 18);
    form.action("По центру")->trigger();
    // Alignment belongs to the paragraph, so the whole first block is centred although one word is
    // selected. The mask drops any vertical flags before the comparison.
    EXPECT_EQ(e->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    select(e, "вторая");
    form.action("Маркированный список")->trigger();
    ASSERT_NE(e->textCursor().currentList(), nullptr);
    EXPECT_EQ(e->textCursor().currentList()->format().style(), QTextListFormat::ListDisc);

    // The macro picker: twelve categories; an item replaces the selection.
    int categories = 0;
    // Only entries that open a submenu count as categories; separators and plain items add 0.
    for (QAction* a : form.macroPicker()->actions())
        categories += a->menu() ? 1 : 0;
    EXPECT_EQ(categories, 12);
    select(e, "строка");
    QAction* sketches = findItem(form.macroPicker(), "Счет: эскизы");
    ASSERT_NE(sketches, nullptr);
    sketches->trigger();
    // The menu text becomes a macro name by turning spaces into underscores and adding percent
    // signs, and it replaces the selected word: "вторая строка" becomes "вторая %Счет:_эскизы%".
    EXPECT_EQ(e->document()->lastBlock().text(), "вторая %Счет:_эскизы%");
    QAction* byType = findItem(form.macroPicker(), "Спец.: тип Стеклопакеты");
    ASSERT_NE(byType, nullptr);
    // Nothing is selected now and the cursor stands behind the first macro, so the second one is
    // appended to it.
    byType->trigger();
    EXPECT_TRUE(e->toPlainText().endsWith("%Спец.:_тип_Стеклопакеты%"));

    // Indents through the ruler: drag the left marker 40 px right, then the first-line
    // marker back 20 px, then the right marker 30 px left.
    select(e, "Уважаемый");
    TRuler* ruler = form.ruler();
    // Presses on the marker's current position, moves halfway and releases at the full distance,
    // so the ruler sees a movement before the release. The position is read anew on each call
    // because an earlier drag may have shifted the marker.
    auto drag = [&](TRuler::Marker m, int dx) {
        const int x = ruler->markerX(m);
        // The first-line marker is grabbed 3 px below the ruler's top edge, the others 3 px above
        // its bottom edge. The height decides which is caught when two markers share the same x.
        const int y = m == TRuler::FirstLine ? 3 : ruler->height() - 3;
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(ruler, QPoint(x + dx / 2, y));
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(x + dx, y));
    };
    drag(TRuler::Left, 40);
    // The first-line marker has travelled with the left one, so it starts at 40. Moving it by 60
    // puts it at 100, and the indent, measured from the left margin, is 100 - 40 = 60.
    drag(TRuler::FirstLine, 60);
    // The right margin is measured inwards from the right edge, so a move of -30 gives a margin of
    // +30.
    drag(TRuler::Right, -30);
    const QTextBlockFormat f = e->document()->firstBlock().blockFormat();
    EXPECT_EQ(f.leftMargin(), 40);
    EXPECT_EQ(f.textIndent(), 60);
    EXPECT_EQ(f.rightMargin(), 30);
    EXPECT_EQ(ruler->markerX(TRuler::FirstLine) - ruler->markerX(TRuler::Left), 60);
    // Other paragraphs keep theirs.
    EXPECT_EQ(e->document()->lastBlock().blockFormat().leftMargin(), 0);

    form.insertTable(2, 3);
    // The cursor must end up inside the new table, otherwise currentTable() would be null.
    ASSERT_NE(e->textCursor().currentTable(), nullptr);
    EXPECT_EQ(e->textCursor().currentTable()->columns(), 3);
}

VELARIS_DB_TEST_P(TemplateWindowsTest, ClosingTheEditorOfAnInvoiceDocumentStoresTheOwnCopy)
{
    // The returned instance links invoice 5 to template 1. The editor needs it in order to point
    // that link at the copy later.
    const DocumentInstance entry = attach(engine(), 1, dtInvoice, "<p>Стандарт</p>", 5);
    {
        TEdtForm form(engine(), messages, TemplateTarget{EditorOwner::Invoice, dtInvoice, 1, 1, 1, entry});
        form.askName = [] { return std::optional<QString>("Счет Петрову"); };
        form.editor()->moveCursor(QTextCursor::End);
        // The cursor goes to the end first, so the addition follows the existing text.
        form.editor()->insertPlainText(" и своё");
        form.close();
    }
    EXPECT_EQ(messages.asked.value(0), "Сохранить изменения?");
    const auto copy = findTemplate(engine(), 2, 1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name, "Счет Петрову");
    QTextDocument saved;
    // The editor stores a complete HTML document, so the copy is parsed and compared as plain
    // text. The standard template was never rewritten and can be compared literally.
    saved.setHtml(templateText(engine(), 2, 1));
    EXPECT_EQ(saved.toPlainText(), "Стандарт и своё");
    EXPECT_EQ(templateText(engine(), 1, 1), "<p>Стандарт</p>");
    // The invoice's link has moved from template 1 to its own copy, number 2.
    EXPECT_EQ(engine().scalar("SELECT DocNo FROM InvDocs WHERE InvNo=5 AND DNo=1").toInt(), 2);

    // Unchanged or answered "No": nothing is stored.
    messages.script({false});
    {
        // Opens the copy, number 2, this time.
        TEdtForm form(engine(), messages, TemplateTarget{EditorOwner::Invoice, dtInvoice, 1, 2, 1, entry});
        // Nothing has been typed yet, so this close must not ask. Only the second close, after the
        // "x", uses up the scripted refusal.
        form.close();
        form.editor()->insertPlainText("x");
        form.close();
    }
    // One question from the first editor and one from this block; a question on the unchanged
    // close would make it three.
    EXPECT_EQ(messages.asked.size(), 2);
    saved.setHtml(templateText(engine(), 2, 1));
    EXPECT_EQ(saved.toPlainText(), "Стандарт и своё");
}

VELARIS_DB_TEST_P(TemplateWindowsTest, DepartmentDocumentsEditTheirOwnCopy)
{
    attach(engine(), 1, dtProducts, "<p>Цех</p>");
    TDocIzdForm form(engine(), messages, 1, 1);
    ASSERT_EQ(form.documentsGrid()->rowCount(), 1);
    form.documentsGrid()->setCurrentCell(0, 0);
    TEdtForm* editor = form.editDocument();
    ASSERT_NE(editor, nullptr);
    // Number 0 says there is no own copy yet, so saving cannot land on template 1. The save below
    // creates number 2.
    EXPECT_EQ(editor->target().docNo, 0);
    editor->askName = [] { return std::optional<QString>("Цех отдела"); };
    editor->editor()->setPlainText("Цех, своя");
    ASSERT_TRUE(editor->save());
    // The window that opened the editor shows the new name without being reopened.
    EXPECT_EQ(form.documentsGrid()->item(0, 0)->text(), "Цех отдела");
    EXPECT_EQ(templateText(engine(), 1, 1), "<p>Цех</p>");
    // A department's document is kept under invoice number 0.
    EXPECT_EQ(engine().scalar("SELECT DocNo FROM InvDocs WHERE InvNo=0 AND Typ=2 AND DNo=1").toInt(), 2);
    editor->close();
}

VELARIS_DB_TEST_P(TemplateWindowsTest, SaveAsWritesHtmlAndOpenDocumentAndAsksBeforeOverwriting)
{
    TEdtForm form(engine(), messages, TemplateTarget{EditorOwner::Catalogue, dtInvoice, 1, 0, 0, {}});
    form.editor()->setHtml("<p><b>Жирный</b> %Клиент:_название%</p>");
    QTemporaryDir dir;
    ASSERT_TRUE(form.saveAs(dir.filePath("t.html")));
    // The same call writes another format here; only the file's extension differs.
    ASSERT_TRUE(form.saveAs(dir.filePath("t.odt")));
    QFile odt(dir.filePath("t.odt"));
    ASSERT_TRUE(odt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(odt.read(2) == "PK"); // a zip package
    // Neither file existed before, so neither save had a reason to ask.
    EXPECT_TRUE(messages.asked.isEmpty());

    messages.script({false});
    // Refusing to overwrite makes saveAs() return false. The same t.html is opened further down,
    // so it must still hold the first save.
    EXPECT_FALSE(form.saveAs(dir.filePath("t.html")));
    EXPECT_EQ(messages.asked.value(0), QString("Файл %1 существует. Перезаписать?").arg(dir.filePath("t.html")));

    // The editor is emptied so that the text found afterwards can only come from the file.
    form.editor()->clear();
    ASSERT_TRUE(form.openFile(dir.filePath("t.html")));
    EXPECT_EQ(form.editor()->toPlainText(), "Жирный %Клиент:_название%");
    select(form.editor(), "Жирный");
    EXPECT_EQ(form.editor()->textCursor().charFormat().fontWeight(), QFont::Bold);
}

VELARIS_DB_TEST_P(TemplateWindowsTest, LetterheadsWindowNumbersAndRefusesABrokenPicture)
{
    // Letterheads already in the table are removed, so that the row count and the numbering below
    // start from nothing.
    engine().exec("DELETE FROM Blankfr");
    TBlManForm form(engine(), messages, 2);
    EXPECT_EQ(form.windowTitle(), "Бланки");
    form.addLetterhead();
    form.addLetterhead();
    ASSERT_EQ(form.grid()->rowCount(), 2);
    // The two values of 2 have different sources: this one is the second letterhead's number, the
    // next one the department the form was opened for.
    EXPECT_EQ(form.grid()->item(1, TBlManForm::cNo)->text(), "2");
    EXPECT_EQ(form.grid()->item(1, TBlManForm::cDefDep)->text(), "2");
    EXPECT_EQ(form.grid()->item(1, TBlManForm::cOtherDep)->text(), "+");
    form.grid()->item(1, TBlManForm::cOtherDep)->setText("-");
    // The grid shows the flag as "+" or "-", and the edited cell is stored at once as 0.
    EXPECT_EQ(letterheads(engine())[1].OtherDep, 0);

    QTemporaryDir dir;
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(dir.filePath("logo.png")));
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // Pictures go to the current row, so row 1 is selected and letterhead 2 receives them.
    form.grid()->setCurrentCell(1, TBlManForm::cName);
    form.loadPicture(dir.filePath("logo.png"));
    EXPECT_FALSE(form.picture()->pixmap().isNull());
    // The valid logo is loaded first, so that the 60 by 30 size read back below shows that the
    // failed load did not replace it.
    form.loadPicture(dir.filePath("broken.jpg"));
    // The message names the file without its directory.
    EXPECT_EQ(messages.shown.value(0), "Файл картинки испорчен: broken.jpg");
    EXPECT_EQ(QImage::fromData(letterheadPicture(engine(), 2)).size(), QSize(60, 30));
    EXPECT_TRUE(form.changed());
}

// The editor with the demo offer and the letterheads window, for the README.
VELARIS_DB_TEST_P(TemplateWindowsTest, Screenshots)
{
    if (!isLocal())
        GTEST_SKIP() << "the pictures do not depend on the driver";
    loadDemoTemplates(engine(), 1);
    TEdtForm editor(engine(), messages, TemplateTarget{EditorOwner::Catalogue, dtInvoice, 1, 1, 1, {}});
    editor.resize(980, 680);
    editor.show();
    // The window is grabbed only after it is exposed, so that it has been laid out at its final
    // size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_FALSE(editor.editor()->toPlainText().isEmpty());
    TBlManForm blanks(engine(), messages, 1);
    blanks.resize(760, 560);
    blanks.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blanks));
    const QImage editorShot = editor.grab().toImage(), blanksShot = blanks.grab().toImage();
    // grab() works in device pixels, so this size corresponds to a display scale of 1.
    EXPECT_EQ(editorShot.size(), QSize(980, 680));
    const QString dir = screenshotDir();
    if (!dir.isEmpty()) {
        EXPECT_TRUE(editorShot.save(dir + "/template_editor.png"));
        EXPECT_TRUE(blanksShot.save(dir + "/letterheads.png"));
    }
}

INSTANTIATE_DB_SUITE(TemplateWindowsTest);
