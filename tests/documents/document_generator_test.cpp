/*
 * Prints documents from seeded database rows and compares the text read back from the PDF. A
 * typical test attaches a template full of macros to a document instance, stores parameter values
 * if the template needs them, describes the subject in a DocumentObject and passes both to
 * printed(). The parameters live in the database, so they have to be set after the template is
 * attached and before printing. Refusals don't throw: they give an empty text and leave their
 * message in the fixture's recorder, which collects over the whole test. The last two tests look
 * at the parameter rows and at the shipped demo templates.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "documents/demo_documents.h"
#include "documents/document_generator.h"
#include "documents/document_instances.h"
#include "documents/document_rows.h"
#include "documents/pdf_text.h"
#include "documents/report_output.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

using namespace velaris::documents;
using namespace velaris::documents::test;
using velaris::RecordingMessages;

namespace {

class DocumentGeneratorTest : public velaris::test::DbTest {
protected:
    // The schema has to exist before the firm's rows go in, and neither step may run when the base
    // set-up has skipped or failed.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        seedFirm(engine());
    }

    // Generates the instance's document and returns the text of its PDF, "" when nothing printed.
    QString printed(const DocumentInstance& instance, const DocumentObject& object, int* pages = nullptr)
    {
        // Follows the whole path: prepare fills the form from template and rows, run lays out the
        // pages, writePdf stores them and the text is read back.
        TUniRepForm form(engine());
        // The reason for a refusal is in messages. The page count is left as the caller set it.
        if (!form.prepare(instance, object, messages))
            return {};
        // An ASSERT can't stand here, since it returns without a value and this function returns a
        // QString.
        EXPECT_TRUE(form.report().run());
        // One file name for all calls: each call reads its text before the next overwrites the
        // file.
        const QString pdf = dir.filePath("doc.pdf");
        writePdf(form.report().pages(), pdf);
        if (pages)
            *pages = velaris::test::pdfPageCount(pdf);
        return velaris::test::pdfText(pdf).simplified();
    }

    RecordingMessages messages;
    QTemporaryDir dir;
};

// Department 1 is the one all rows of seedFirm belong to.
DocumentObject object(int type)
{
    DocumentObject o;
    o.type = type;
    o.Department = 1;
    return o;
}
DocumentObject invoiceObject()
{
    DocumentObject o = object(dtInvoice);
    o.InvNum = 5;
    return o;
}
// A key lists invoice, department and product number, so {5, 1, 1} is the first product of the
// seeded invoice and {0, 1, 4} the one stored under invoice 0.
DocumentObject productsObject(std::vector<ProductKey> products)
{
    DocumentObject o = object(dtProducts);
    o.products = std::move(products);
    return o;
}

} // namespace

VELARIS_DB_TEST_P(DocumentGeneratorTest, InvoicePrintsTextAndTablesInTemplateOrder)
{
    const auto doc =
        attach(engine(), 1, dtInvoice,
               "<p>Счет для %Клиент:_название% № %номер_счета% от %Дата_счета%, договор %Номер_договора%</p>"
               "%Счет:_реквизиты%<p>ПЕРЕД ИЗДЕЛИЯМИ</p>%Таблица_изделий%<p>ПЕРЕД РАБОТАМИ</p>%Таблица_работ%"
               "<p>%Спец.:_профили%ПОСЛЕ</p>%Счет:_Итого%<p>Сумма: %Сумма_счета_(пропис.)%. %Номер_страницы%</p>",
               5);
    int pages = 0;
    const QString text = printed(doc, invoiceObject(), &pages);
    EXPECT_EQ(pages, 1);
    // Figures follow from the rows: products 2 x 400 + 217.25 = 1017.25, the invoice amount is
    // 1234.50, and the 20% tax contained in it is 1234.50 x 20 / 120 = 205.75.
    const QStringList order{"Счет для ООО «Светлый дом» № 5 от 14.12.2026, договор Д-17",
                            "СЧЕТ № 5/1",
                            "Плательщик:",
                            "ПЕРЕД ИЗДЕЛИЯМИ",
                            "Изделие № 1",
                            "Итого:",
                            "1 017,25",
                            "ПЕРЕД РАБОТАМИ",
                            "Монтаж",
                            "ПОСЛЕ",
                            "Стоимость: 1 234,50 $",
                            "В том числе НДС (20%): 205,75",
                            "Счет действителен 10 дней",
                            "Сумма: Одна тысяча двести тридцать четыре Доллара США 50/100",
                            "Стр. 1"};
    // Each search starts after the previous match, so a part that prints too early isn't found.
    // After a miss the position stays put and the remaining parts are still checked from there.
    qsizetype from = 0;
    for (const QString& part : order) {
        const qsizetype at = text.indexOf(part, from);
        EXPECT_GE(at, 0) << part.toStdString() << "\n" << text.toStdString();
        if (at >= 0)
            from = at + part.size();
    }
    // The products' specification belongs to product documents: nothing here.
    EXPECT_FALSE(text.contains("KV70-R"));
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, ProductsPrintTheirSpecificationAndProductionSheet)
{
    // Underscores in a macro stand for spaces. A print type name comes straight from the template
    // text, so the last one carries a quote and SQL to show that it is handled as a mere name; the
    // table check at the end belongs to it.
    const auto doc = attach(engine(), 2, dtProducts,
                            "<p>Спецификация, площадь %Площадь_изделия% м², %Примечание_к_изделию%</p>%Спец.:_профили%"
                            "<p>Стекла:</p>%Спец.:_заполнения%%Спец.:_тип_Стеклопакеты%"
                            "<p>Цех:</p>%Спец:_профили(№_створок,углы)%%Спец.:_тип_x');_DROP_TABLE_Docs;--%"
                            "<p>%Стр.№_и_Изделие_№%</p>");
    const QString text = printed(doc, productsObject({{5, 1, 1}}));
    // Lengths are stored in metres and printed in millimetres: 1.3 becomes 1300, and the fill of
    // 1.162 by 0.435 becomes "1162 x 435". The frame part is called vertical because its line in
    // Ords runs from (0, 0) to (0, 1300).
    for (const char* part : {"Спецификация, площадь 1,82 м², Кухня", "KV70-R", "Рама 70 мм", "1300", "Стекла:",
                             "1162 x 435", "Цех:", "Рама верт.", "45° / 45°", "1170", "ST-R", "Стр. 1 Изделие №5/1/1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_EQ(text.count("SP-4-16-4"), 2); // the fills and the print type "Стеклопакеты"
    EXPECT_TRUE(engine().tableExists("Docs"));
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, OrderStatisticsSchemeAndNotePrintFromTheirRows)
{
    const auto order = attach(engine(), 3, dtWarehouseOrder, "<p>Заказ от %Дата_заказа%</p>%Заказ:_спецификация%", 3);
    DocumentObject orderObject = object(dtWarehouseOrder);
    orderObject.WhOrdNo = 3;
    EXPECT_TRUE(printed(order, orderObject)
                    .contains("Заказ от 15.12.2026 Артикул Наименование Количество Ед. изм. KV70-R Рама 70 мм 120 м."));

    const auto stats =
        attach(engine(), 4, dtStatistics,
               "<p>С %Статистика:_начало_периода% по %Статистика:_конец_периода%: принято "
               "%Статистика:_принятые_заказы%, изделий %Статистика:_изделий_в_заказах%, не оплачено "
               "%Статистика:_не_оплаченных_заказов%</p>%Расход_материала%%Список_накладных%%Состояние_склада%");
    // No period is set yet, so nothing prints and the message explains why. The same instance
    // prints below once both dates are stored.
    EXPECT_EQ(printed(stats, object(dtStatistics)), "");
    EXPECT_EQ(messages.shown.value(0), "Интервал для статистики не задан!");
    setParameter(engine(), stats, "Статистика: начало периода", "01.12.2026");
    setParameter(engine(), stats, "Статистика: конец периода", "31.12.2026");
    const QString statText = printed(stats, object(dtStatistics));
    // Three products are the quantities 2 + 1 of invoice 5; the row under invoice 0 isn't counted,
    // or it would be 4.
    for (const char* part : {"С 01.12.2026 по 31.12.2026: принято 1, изделий 3, не оплачено 1", "Израсходовано",
                             "KV70-S", "Расходная №41", "Проведена", "Выдача в цех", "230"})
        EXPECT_TRUE(statText.contains(QString::fromUtf8(part))) << part << "\n" << statText.toStdString();

    const auto scheme = attach(engine(), 5, dtScheme,
                               "<p>Схема %Номер_типовой_схемы%: %Примечание_к_тип.схеме%</p>%Таблица_типовой_схемы%");
    DocumentObject schemeObject = object(dtScheme);
    schemeObject.schemeNo = 4;
    const QString schemeText = printed(scheme, schemeObject);
    // The price table reads row by row, height first: 1000 with 120 and 180 for widths 600 and
    // 900, then 1400 with 168 and 252.
    EXPECT_TRUE(
        schemeText.contains("Схема 4: Окно одностворчатое Выс. \\ Шир. 600 900 1000 120,00 180,00 1400 168,00 252,00"))
        << schemeText.toStdString();

    const auto note = attach(engine(), 6, dtWarehouseNote,
                             "<p>%Скл.накладная:_тип% накладная № %Скл.накладная_№% от %Скл.накладная:_дата%, склад "
                             "%Скл.накладная:_склад_№%</p>%Спецификация_скл._накладной%");
    DocumentObject noteObject = object(dtWarehouseNote);
    noteObject.MoveNo = 9;
    // The heading shows NaklNo 41, while the object selects the note by MoveNo 9.
    EXPECT_TRUE(
        printed(note, noteObject)
            .contains("Расходная накладная № 41 от 16.12.2026, склад 1 Артикул Наименование Ед. изм. Приход Расход "
                      "KV70-S Створка 70 мм м. 0 18"));
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, CashReceiptTakesItsNumberAndDateFromTheParameters)
{
    const auto doc =
        attach(engine(), 7, dtInvoice,
               "<p>%Прих._касс._ордер:_№%%Прих._касс._ордер:_дата%%Организация%</p>%Прих._касс._ордер%", 5);
    // Attaching a template already creates its parameter rows. Of the four macros here the last
    // one prints the receipt itself and needs no value from the user, which leaves three.
    EXPECT_EQ(instanceParameters(engine(), doc).size(), 3);
    setParameter(engine(), doc, "Прих. касс. ордер: №", "118");
    setParameter(engine(), doc, "Прих. касс. ордер: дата", "03.02.2027");
    setParameter(engine(), doc, "Организация", "ООО «Окна Твери»");
    const QString text = printed(doc, invoiceObject());
    for (const char* part :
         {"ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР № 118", "КВИТАНЦИЯ", "«03» февраля 2027 г.", "Принято от: ООО «Светлый дом»",
          "Счет № 5/1 от 14.12.2026, Договор № Д-17", "1 234 руб. 50 коп.", "Форма № КО-1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // The parameter macros themselves are gone from the text.
    EXPECT_FALSE(text.contains("ООО «Окна Твери»ПРИХОДНЫЙ")) << text.toStdString();
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, MissingTemplateAndMacrosWithoutData)
{
    // No template has been attached in this test, so the instance leads to no document.
    EXPECT_EQ(printed({dtInvoice, 5, 1, 9}, invoiceObject()), "");
    EXPECT_EQ(messages.shown.value(0), "Документ не найден");

    // A product document of products from two invoices opens no invoice: its macros stay.
    const auto doc = attach(engine(), 8, dtProducts, "<p>Клиент %Клиент:_название%, изделий: %Площадь_изделия%</p>");
    // A macro whose data isn't open stays in the text as written instead of turning blank. The
    // area begins with the first product's 1,82 and is not the sum 2,82.
    EXPECT_TRUE(
        printed(doc, productsObject({{5, 1, 1}, {0, 1, 4}})).contains("Клиент %Клиент:_название%, изделий: 1,82"));
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, ParameterRowsFollowTheTemplate)
{
    attach(engine(), 10, dtProducts, "<p>%Менеджер% %Телефон% %Номер_счета%</p>", 0, 0); // private template
    const DocumentInstance instance{dtProducts, 0, 1, 1};
    // Set before the switch of template, to see whether a typed value survives it.
    setParameter(engine(), instance, "Менеджер", "Сидоров");
    const QDateTime before =
        velaris::db::fromSqlTimestamp(engine().scalar("SELECT DateUpd FROM InvDocs WHERE Typ=2 AND DNo=1"));
    EXPECT_TRUE(before.isValid());

    engine().insertRow("Docs", {{"DocNo", 11},
                                {"DepNo", 1},
                                {"DocTyp", 2},
                                {"Name", "Общий"},
                                {"DocText", QByteArray("<p>%Менеджер% %Склад%</p>")},
                                {"Def", 1},
                                {"Hiden", 0}});
    // The instance moves from its private template to a shared one. "Менеджер" occurs in both and
    // keeps its value, "Телефон" goes, and "Склад" is new and starts empty.
    assignTemplate(engine(), instance, 11, 1);
    EXPECT_EQ(instanceParameters(engine(), instance), (Parameters{{"Менеджер", "Сидоров"}, {"Склад", ""}}));
    EXPECT_FALSE(engine().scalar("SELECT DocNo FROM Docs WHERE DocNo=10").isValid()); // the private one is gone

    const DocumentInstance second = addDepartmentInstance(engine(), dtProducts, 1, 11, 1);
    // Number 1 is taken by the instance above, so the added one gets the next number.
    EXPECT_EQ(second.DNo, 2);
    EXPECT_EQ(departmentInstances(engine(), dtProducts, 1).size(), 2u);
    // Tab and line break become spaces, and the text is cut to 20 characters: 6 + 1 + 1 + 1 + 11.
    EXPECT_EQ(parameterListText("Строка\tс\nуправляющими знаками"), "Строка с управляющим");
}

VELARIS_DB_TEST_P(DocumentGeneratorTest, EveryDemoTemplatePrintsWithoutLeftoverMacros)
{
    ASSERT_EQ(loadDemoTemplates(engine(), 1), int(demoTemplates().size()));
    // A second load finds the templates in place and adds none, so repeating it makes no
    // duplicates.
    EXPECT_EQ(loadDemoTemplates(engine(), 1), 0); // once
    // Indexed by document type. A demo template of another type needs its entry filled here with
    // an object that has rows behind it.
    DocumentObject forType[7];
    forType[dtInvoice] = invoiceObject();
    forType[dtProducts] = productsObject({{5, 1, 1}, {5, 1, 2}});
    forType[dtWarehouseOrder] = object(dtWarehouseOrder);
    forType[dtWarehouseOrder].WhOrdNo = 3;
    forType[dtStatistics] = object(dtStatistics);
    forType[dtWarehouseNote] = object(dtWarehouseNote);
    forType[dtWarehouseNote].MoveNo = 9;
    const QRegularExpression leftover("%[^\\s%]+%");
    for (const DemoTemplate& t : demoTemplates()) {
        const QString html = QString::fromUtf8(
            engine()
                .scalar("SELECT DocText FROM Docs WHERE Name=:Name", {{"Name", QString::fromUtf8(t.name)}})
                .toByteArray());
        QTextDocument plain;
        // Parameter names are collected from the plain text, so formatting tags in the HTML don't
        // get mixed into them.
        plain.setHtml(html);
        Parameters params;
        // Names beginning with "Статистика" hold the period and must parse as dates; start and end
        // get the same day. Any text will do for the others.
        for (const QString& name : templateParameterNames(plain.toPlainText()))
            params.append({name, name.startsWith("Статистика") ? "01.12.2026" : "Значение"});
        TUniRepForm form(engine());
        // This form of prepare takes the HTML and values directly, so no instance or parameter
        // rows are needed in the database.
        ASSERT_TRUE(form.prepare(html, params, forType[t.type], messages)) << t.name;
        ASSERT_TRUE(form.report().run());
        const QString pdf = dir.filePath("demo.pdf");
        writePdf(form.report().pages(), pdf);
        const QString text = velaris::test::pdfText(pdf);
        EXPECT_FALSE(text.contains(leftover)) << t.name << "\n" << text.toStdString();
        // An empty page would also pass the check for leftover macros, hence the minimum length.
        EXPECT_GT(text.simplified().size(), 100) << t.name;
    }
}

INSTANTIATE_DB_SUITE(DocumentGeneratorTest);
