/*
 * Checks against a database how document templates are opened, saved, copied, numbered, hidden and
 * deleted, and how letterhead pictures are stored. Templates are rows of Docs identified by DocNo
 * together with DepNo; Def is 1 for a standard template and 0 for an entry's own copy. An edit
 * calls openTemplate and then saveTemplate with the same TemplateTarget, because opening decides
 * whether the save updates a row or adds a copy. Most tests read the tables directly afterwards,
 * so they check the stored rows and not just return values.
 */
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>

#include "db/settings.h"
#include "documents/demo_documents.h"
#include "documents/document_generator.h"
#include "documents/document_rows.h"
#include "documents/letterheads.h"
#include "documents/pdf_text.h"
#include "documents/report_output.h"
#include "documents/template_catalogue.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris::documents;
using namespace velaris::documents::test;
using velaris::UserError;

namespace {

class TemplateCatalogueTest : public velaris::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        seedFirm(engine());
    }
    // Returns whatever number the query selects; below it also reads a DocNo, not just row counts.
    int count(const QString& sql) { return engine().scalar(sql).toInt(); }
    QString text(int docNo, int depNo) { return templateText(engine(), docNo, depNo); }
    // Null until the template has been saved over, which lets a test tell an updated row from an
    // untouched one.
    QVariant dateUpd(int docNo, int depNo)
    {
        return engine().scalar("SELECT DateUpd FROM Docs WHERE DocNo=:D AND DepNo=:P", {{"D", docNo}, {"P", depNo}});
    }
};

} // namespace

VELARIS_DB_TEST_P(TemplateCatalogueTest, StandardTemplateEditedFromInvoiceBecomesOwnCopy)
{
    const DocumentInstance entry = attach(engine(), 3, dtInvoice, "<p>Стандарт %Клиент:_название%</p>", 5);
    // After the type come the department the editor works in, then the template's number and its
    // department.
    TemplateTarget target{EditorOwner::Invoice, dtInvoice, 1, 3, 1, entry};
    EXPECT_EQ(openTemplate(engine(), target), "<p>Стандарт %Клиент:_название%</p>");
    EXPECT_EQ(target.docNo, 0); // the standard one is not edited in place

    saveTemplate(engine(), target, "<p>Своя %Клиент:_название% %Скидка_клиента%</p>", "Счет Иванову");
    // With docNo 0 the save inserts a new row and writes its number back into the target: 3 is
    // taken, so the copy becomes 4.
    EXPECT_EQ(target.docNo, 4);
    EXPECT_EQ(text(3, 1), "<p>Стандарт %Клиент:_название%</p>");
    const auto copy = findTemplate(engine(), 4, 1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Def, 0);
    EXPECT_EQ(copy->Name, "Счет Иванову");
    EXPECT_EQ(copy->DocTyp, dtInvoice);
    EXPECT_TRUE(dateUpd(4, 1).isValid() && !dateUpd(4, 1).isNull());
    // The entry now refers to the copy, while the standard template above kept its text.
    EXPECT_EQ(count("SELECT DocNo FROM InvDocs WHERE Typ=1 AND InvNo=5 AND DepNo=1 AND DNo=1"), 4);
    // the copy's free name became a parameter of the entry
    EXPECT_EQ(count("SELECT COUNT(*) FROM InvParam WHERE InvNo=5 AND ParItm='Скидка клиента'"), 1);

    // Reopened, the own copy is edited in place.
    TemplateTarget again{EditorOwner::Invoice, dtInvoice, 1, 4, 1, entry};
    openTemplate(engine(), again);
    EXPECT_EQ(again.docNo, 4);
    saveTemplate(engine(), again, "<p>Своя 2</p>");
    EXPECT_EQ(text(4, 1), "<p>Своя 2</p>");
    // The standard template and one copy: the second save updated row 4 and added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Docs"), 2);
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, SaveWritesOnlyTheTemplateItLoaded)
{
    // Both rows have DocNo 1 and differ by department, so a save that selected by DocNo alone
    // would overwrite the two of them.
    engine().insertRow("Docs", {{"DocNo", 1},
                                {"DepNo", 1},
                                {"DocTyp", 1},
                                {"Name", "A"},
                                {"DocText", QByteArray("a")},
                                {"Def", 1},
                                {"Hiden", 0}});
    engine().insertRow("Docs", {{"DocNo", 1},
                                {"DepNo", 2},
                                {"DocTyp", 1},
                                {"Name", "B"},
                                {"DocText", QByteArray("b")},
                                {"Def", 1},
                                {"Hiden", 0}});
    // Opened from the catalogue in department 1, on department 2's template number 1.
    TemplateTarget target{EditorOwner::Catalogue, 1, 1, 1, 2, {}};
    EXPECT_EQ(openTemplate(engine(), target), "b");
    // From the catalogue a standard template is edited in place, so its number stays, unlike when
    // it is opened from an invoice.
    EXPECT_EQ(target.docNo, 1);
    saveTemplate(engine(), target, "b2");
    EXPECT_EQ(text(1, 2), "b2");
    EXPECT_EQ(text(1, 1), "a");
    EXPECT_FALSE(dateUpd(1, 2).isNull());
    EXPECT_TRUE(dateUpd(1, 1).isNull());

    // A template deleted meanwhile is not written nor recreated.
    engine().exec("DELETE FROM Docs WHERE DepNo=2");
    // A try block in place of EXPECT_THROW, because the message is checked too.
    try {
        saveTemplate(engine(), target, "lost");
        FAIL() << "saved into a missing template";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Не могу сохранить документ!");
    }
    // What remains is department 1's template; an insert in place of the failed update would make
    // it 2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Docs"), 1);
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, CatalogueNumbersPerDepartmentAndHides)
{
    engine().insertRow("Docs",
                       {{"DocNo", 7}, {"DepNo", 2}, {"DocTyp", 1}, {"Name", "Чужой"}, {"Def", 1}, {"Hiden", 0}});
    // A DocNo of 0 marks a new template; storing it fills in the number and the department.
    TemplateRecord first{0, 0, dtInvoice, "Счет", 1, false};
    storeStandardTemplate(engine(), first, 1);
    TemplateRecord second{0, 0, dtProducts, "Спецификация", 1, false};
    storeStandardTemplate(engine(), second, 1);
    TemplateRecord other{0, 0, dtInvoice, "Счет 2", 1, false};
    storeStandardTemplate(engine(), other, 2);
    EXPECT_EQ(std::make_pair(first.DocNo, first.DepNo), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(second.DocNo, second.DepNo), std::make_pair(2, 1));
    // Numbers run separately in each department: department 1 starts at 1, while department 2
    // already holds 7 and continues with 8.
    EXPECT_EQ(std::make_pair(other.DocNo, other.DepNo), std::make_pair(8, 2));

    second.Hiden = true;
    second.Name = "Спецификация цеха";
    // The record now has its number, so the same call updates the row instead of adding one.
    storeStandardTemplate(engine(), second, 1);
    EXPECT_FALSE(dateUpd(2, 1).isNull());
    const auto rows = standardTemplates(engine());
    // One inserted directly and three stored; the hidden one still belongs to the catalogue.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Name, "Спецификация цеха");
    EXPECT_TRUE(rows[1].Hiden);
    // Hidden standard templates are no longer offered for attachment.
    EXPECT_EQ(offeredTemplates(engine(), dtProducts, 1).size(), 0u);
    // "Счет 2" belongs to department 2 and is not offered in department 1.
    EXPECT_EQ(offeredTemplates(engine(), dtInvoice, 1).size(), 1u);
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, OwnTemplateIsDeletedOnlyWhenNoEntryRefersToIt)
{
    attach(engine(), 1, dtInvoice, "<p>стандарт</p>", 5);
    engine().insertRow("Docs", {{"DocNo", 2},
                                {"DepNo", 1},
                                {"DocTyp", 1},
                                {"Name", "Своя"},
                                {"DocText", QByteArray("<p>своя</p>")},
                                {"Def", 0},
                                {"Hiden", 0}});
    // Two entries of the same order, told apart by the last number.
    const DocumentInstance a{dtInvoice, 5, 1, 1}, b{dtInvoice, 5, 1, 2};
    assignTemplate(engine(), a, 2, 1);
    assignTemplate(engine(), b, 2, 1);
    assignTemplate(engine(), a, 1, 1);
    EXPECT_TRUE(findTemplate(engine(), 2, 1)) << "deleted while entry b still uses it";
    // This takes away the last reference to template 2, and the own template (Def 0) is deleted
    // along with it.
    assignTemplate(engine(), b, 1, 1);
    EXPECT_FALSE(findTemplate(engine(), 2, 1));
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, MacroPickerItemsAndInsertedText)
{
    const auto menu = macroMenu(engine());
    // ASSERT, because menu[11] is read further down.
    ASSERT_EQ(menu.size(), 12u);
    EXPECT_EQ(menu.front().caption, "Общие");
    bool sketches = false;
    // Searches all groups, so the test does not fix which one holds the item.
    for (const auto& c : menu)
        sketches = sketches || c.items.contains("Счет: эскизы");
    EXPECT_TRUE(sketches);
    EXPECT_EQ(macroInsertText("Счет: эскизы"), "%Счет:_эскизы%");
    // A parameter macro is listed once per element type, with the type's name.
    const QStringList& grouped = menu[11].items;
    EXPECT_TRUE(grouped.contains("Спец.: тип Стеклопакеты")) << grouped.join('|').toStdString();
    // The bare name without a type must not be listed, since its macro would have an empty
    // parameter and match nothing.
    EXPECT_FALSE(grouped.contains("Спец.: тип "));
    EXPECT_EQ(macroInsertText("Спец.: тип Стеклопакеты"), "%Спец.:_тип_Стеклопакеты%");
    // Closes the circle: the text inserted by the picker is parsed back into the same entry and
    // parameter.
    const TableMacro parsed = findTableMacro("Спец.:_тип_Стеклопакеты");
    EXPECT_EQ(parsed.entry, mSpecByType);
    EXPECT_EQ(parsed.parameter, "Стеклопакеты");
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, SavedTemplatePrintsTheSameAfterReload)
{
    QFile file(demoDocumentsDirectory() + "/invoice.html");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString original = QString::fromUtf8(file.readAll());
    const DocumentInstance entry = attach(engine(), 1, dtInvoice, original, 5);
    QTemporaryDir dir;
    // Goes the whole way from stored template to PDF text, with a new form for each call so
    // nothing carries over from the first print. simplified() collapses runs of whitespace, so
    // column spacing does not count.
    auto printed = [&](const QString& name) {
        TUniRepForm form(engine());
        velaris::RecordingMessages messages;
        DocumentObject o;
        o.type = dtInvoice;
        o.Department = 1;
        o.InvNum = 5;
        EXPECT_TRUE(form.prepare(entry, o, messages));
        EXPECT_TRUE(form.report().run());
        writePdf(form.report().pages(), dir.filePath(name));
        return velaris::test::pdfText(dir.filePath(name)).simplified();
    };
    const QString before = printed("before.pdf");
    // Without this check two empty results, for example when pdftotext is missing, would pass as
    // equal.
    ASSERT_FALSE(before.isEmpty());

    // What the editor does: load into a rich-text document, save its HTML back.
    TemplateTarget target{EditorOwner::Catalogue, dtInvoice, 1, 1, 1, {}};
    QTextDocument doc;
    doc.setHtml(openTemplate(engine(), target));
    // toHtml() writes its own markup, so the stored HTML differs from the original; that is why
    // plain text and printed output are compared instead.
    saveTemplate(engine(), target, doc.toHtml());
    QTextDocument reloaded;
    reloaded.setHtml(templateText(engine(), 1, 1));
    EXPECT_EQ(reloaded.toPlainText(), doc.toPlainText());
    EXPECT_EQ(printed("after.pdf"), before);
}

VELARIS_DB_TEST_P(TemplateCatalogueTest, LetterheadNumberingAndPictures)
{
    // Clears the rows already there so that numbering starts at 1.
    engine().exec("DELETE FROM Blankfr");
    // The argument becomes DefDep; BlankNo is assigned when the letterhead is stored.
    Letterhead a = newLetterhead(2);
    a.BlankName = "Основной";
    storeLetterhead(engine(), a);
    Letterhead b = newLetterhead(1);
    storeLetterhead(engine(), b);
    EXPECT_EQ(a.BlankNo, 1);
    EXPECT_EQ(b.BlankNo, 2);
    const auto rows = letterheads(engine());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DefDep, 2);
    EXPECT_EQ(rows[0].OtherDep, 1);
    EXPECT_EQ(otherDepFromText("-"), 0);
    EXPECT_EQ(otherDepFromText("да"), 1);

    QTemporaryDir dir;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath("logo.png")));
    ASSERT_TRUE(image.save(dir.filePath("logo.bmp")));
    QFile svg(dir.filePath("logo.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='30' height='10'><rect width='30' height='10' "
              "fill='red'/></svg>");
    svg.close();
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins like a PNG but has no image behind it, so judging by the extension or the first bytes
    // would not be enough to refuse it.
    broken.write("\x89PNG not really");
    broken.close();
    // One pixel over the limit of 10 000 per side; a height of 1 keeps the file small.
    ASSERT_TRUE(QImage(10001, 1, QImage::Format_Mono).save(dir.filePath("wide.png")));

    // Comes out as 1 for a BMP and as 2 for both SVG and PNG.
    auto pictTyp = [&] { return engine().scalar("SELECT PictTyp FROM Blankfr WHERE BlankNo=1").toInt(); };
    loadLetterheadPicture(engine(), 1, dir.filePath("logo.bmp"));
    EXPECT_EQ(pictTyp(), 1);
    loadLetterheadPicture(engine(), 1, dir.filePath("logo.svg"));
    EXPECT_EQ(pictTyp(), 2);
    loadLetterheadPicture(engine(), 1, dir.filePath("logo.png"));
    EXPECT_EQ(pictTyp(), 2);
    const QByteArray stored = letterheadPicture(engine(), 1);
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(40, 20));

    const struct {
        const char* file;
        const char* message;
    } refused[] = {
        {"broken.png", "Файл картинки испорчен: broken.png"},
        {"missing.bmp", "Файл картинки испорчен: missing.bmp"},
        {"wide.png", "Картинка больше 10 000 точек по стороне: wide.png"},
    };
    for (const auto& r : refused) {
        // ADD_FAILURE records the fault and goes on, so one wrongly accepted file does not hide
        // the results of the others.
        try {
            loadLetterheadPicture(engine(), 1, dir.filePath(r.file));
            ADD_FAILURE() << r.file << " accepted";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(r.message));
        }
        // A refused file must leave the picture loaded before it, and its type, as they were.
        EXPECT_EQ(letterheadPicture(engine(), 1), stored) << r.file;
        EXPECT_EQ(pictTyp(), 2);
    }
}

INSTANTIATE_DB_SUITE(TemplateCatalogueTest);
