// The catalogue windows under the offscreen platform on both drivers: the article
// window (store with defaults, rename with the usage question, deletion refused,
// search, colour, close marks the table), the connection window (store, components,
// dependent variant with the analogue message, regenerate) and the insert window;
// the README's pictures are written with VELARIS_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "catalogue/demo_catalogue.h"
#include "catalogue/article_service.h"
#include "catalogue/colour_service.h"
#include "catalogue/connection_service.h"
#include "catalogue/price_service.h"
#include "catalogue/insert_service.h"
#include "catalogue/ui/colour_forms.h"
#include "catalogue/ui/con_man_form.h"
#include "catalogue/ui/oth_form.h"
#include "catalogue/ui/price_lst_form.h"
#include "catalogue/ui/prf_form.h"
#include "catalogue/ui/vkl_form.h"
#include "catalogue/catalogue_fixture.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::catalogue;

namespace {

// Drives the catalogue windows through their own editors, grids and commands, then checks the
// database, the messages and the change marks. The helpers fill a record editor by column name, so
// a test reads as a sequence of user input followed by a store call. Questions and notices go to
// the shared RecordingMessages: a test scripts the answers before the call that asks and reads the
// texts afterwards. Colour and file dialogs are replaced through function members of the forms, so
// no dialog has to be operated by hand.
class CatalogueWindowsTest : public test::CatalogueTest {
protected:
    void save(QWidget& w, const char* name)
    {
        w.show();
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Without the variable the window is still drawn and its picture checked for being
        // non-null, but no file is written.
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }
    int rowOf(QTableWidget* grid, const QString& text)
    {
        // Compares the first column, which holds the article code, and gives -1 when no row
        // matches.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == text)
                return r;
        return -1;
    }
    // Selects by the stored value behind an entry, not by its shown text. An ASSERT in here ends
    // this helper but not the test that called it, which goes on with the old selection.
    void choose(RecordEditor* editor, const char* column, const QVariant& value)
    {
        auto* combo = qobject_cast<QComboBox*>(editor->editor(column));
        ASSERT_NE(combo, nullptr) << column;
        const int index = combo->findData(value);
        ASSERT_GE(index, 0) << column << " " << value.toString().toStdString();
        combo->setCurrentIndex(index);
    }
    void type(RecordEditor* editor, const char* column, const QString& text)
    {
        auto* line = qobject_cast<QLineEdit*>(editor->editor(column));
        ASSERT_NE(line, nullptr) << column;
        // setText() emits textChanged but not textEdited, so this reaches handlers of the first
        // signal alone.
        line->setText(text);
    }
    // Collects the notices in shown and the questions in asked. Answers given to script() are used
    // up in order by the questions that follow.
    RecordingMessages messages;
};

VELARIS_DB_TEST_P(CatalogueWindowsTest, ArticleWindowStoresRenamesAndRefuses)
{
    addArticle(QStringLiteral("USED"), 2);
    addArticle(QStringLiteral("ZETA"), 7);
    // The row makes "USED" a used article and names it in both columns, so the rename below has
    // two places to follow.
    engine().insertRow(QStringLiteral("Connect"), {{"ConNo", 1}, {"Artikl1", "USED"}, {"Artikl2", "USED"}});
    TPrfForm form(engine(), messages);
    ASSERT_EQ(form.grid()->rowCount(), 2);

    form.newArticle();
    EXPECT_EQ(form.editor()->value("Length1").toInt(), 6000);
    type(form.editor(), "Artikl", "NEW-1");
    choose(form.editor(), "ElementType", 4);
    qobject_cast<QComboBox*>(form.editor()->editor("Name"))->setCurrentText(QStringLiteral("Профиль створки"));
    type(form.editor(), "DealPrice", "12,345");
    // Refused because no unit has been chosen; the typed values stay in the editor and are stored
    // on the second attempt.
    EXPECT_FALSE(form.storeCurrent());
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Вы забыли указать единицы измерения"));
    choose(form.editor(), "Unit", 1);
    // Stands in for the colour dialog and answers with pure red.
    form.askColour = [](QColor) { return QColor(255, 0, 0); };
    form.chooseColour();
    ASSERT_TRUE(form.storeCurrent()) << messages.shown.join(u'\n').toStdString();
    QVariantMap stored = readArticle(engine(), "NEW-1");
    // The comma is read as the decimal separator, and the price is kept with two decimals: 12,345
    // becomes 12.34, not 12.35.
    EXPECT_DOUBLE_EQ(stored.value("DealPrice").toDouble(), 12.34);
    // Red lies in the lowest byte of the stored number, so QColor(255, 0, 0) becomes 255.
    EXPECT_EQ(stored.value("Color").toInt(), 255);
    EXPECT_EQ(stored.value("Unit").toInt(), 1);
    // Two articles from the set-up and the new one; the refused attempt added none.
    EXPECT_EQ(form.grid()->rowCount(), 3);

    // A second article of the same code is refused.
    form.newArticle();
    type(form.editor(), "Artikl", "NEW-1");
    choose(form.editor(), "ElementType", 4);
    qobject_cast<QComboBox*>(form.editor()->editor("Name"))->setCurrentText(QStringLiteral("Другой"));
    choose(form.editor(), "Unit", 1);
    EXPECT_FALSE(form.storeCurrent());
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Такой артикул уже существует"));

    // Renaming a used article asks the long question; No keeps the code.
    form.grid()->setCurrentCell(rowOf(form.grid(), "USED"), 0);
    type(form.editor(), "Artikl", "USED-2");
    // The answer has to be scripted before the store, because the question is asked inside it.
    messages.script({false});
    EXPECT_FALSE(form.storeCurrent());
    EXPECT_TRUE(messages.asked.last().startsWith(QStringLiteral("Это артикул этого комплектующего используется")));
    // After a "No" the editor shows the old code again, so the new one has to be typed once more
    // before the next attempt.
    EXPECT_EQ(form.editor()->value("Artikl").toString(), QStringLiteral("USED"));
    type(form.editor(), "Artikl", "USED-2");
    messages.script({true});
    EXPECT_TRUE(form.storeCurrent());
    // The condition is passed along with the table name. One match means that the connection row
    // follows the rename in both columns.
    EXPECT_EQ(count(QStringLiteral("Connect WHERE Artikl1='USED-2' AND Artikl2='USED-2'")), 1);

    // A used article is not deleted; an unused one is, after the question.
    form.deleteCurrent();
    // The renamed article is still the current one, and the connection row now refers to it by its
    // new code.
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Данный артикул был использован в других таблицах и/или "
                                                    "изделиях. Его удаление и изменение невозможно!"));
    EXPECT_EQ(count(QStringLiteral("TypeProf WHERE Artikl='USED-2'")), 1);
    // No code begins with "Y". The search settles on "ZETA", the first code that sorts after it.
    form.searchField()->setText(QStringLiteral("Y"));
    form.find();
    EXPECT_EQ(form.editor()->value("Artikl").toString(), QStringLiteral("ZETA"));
    messages.script({true});
    form.deleteCurrent();
    EXPECT_TRUE(readArticle(engine(), "ZETA").isEmpty());

    // The rename marked the tables it changed; closing marks the catalogue again.
    addSentMark(TypeProfTableNo);
    form.close();
    EXPECT_TRUE(markedChanged(TypeProfTableNo));
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, ConnectionWindowWithComponentsAndColourVariants)
{
    // Two colour groups: a sash and a frame in group 1 and the same pair in group 3. "SEAL-W"
    // exists in group 1 alone, which is what leaves the dependent variant without an analogue
    // later.
    addArticle(QStringLiteral("SASH-W"), 4, 1);
    addArticle(QStringLiteral("FRAME-W"), 2, 1);
    addArticle(QStringLiteral("SASH-G"), 4, 3);
    addArticle(QStringLiteral("FRAME-G"), 2, 3);
    addArticle(QStringLiteral("SEAL-W"), 9, 1);
    // Gives colour group 3 the name that the message about the missing analogue quotes.
    engine().insertRow(QStringLiteral("Colors"), {{"ColorNo", 3}, {"Color", 0}, {"Name", "Золотой"}});
    addSentMark(ConnectTableNo);
    TConManForm form(engine(), messages);
    EXPECT_EQ(form.mains()->rowCount(), 0);
    form.pages()->setCurrentIndex(1);
    EXPECT_EQ(form.pages()->currentIndex(), 0); // nothing to depend on yet

    // Frame first and sash second is the wrong way round: no joint kind is offered, and the store
    // is refused.
    choose(form.mainEditor(), "Artikl1", "FRAME-W");
    choose(form.mainEditor(), "Artikl2", "SASH-W");
    type(form.mainEditor(), "Name", "Створка");
    EXPECT_EQ(form.jointKind()->count(), 0);
    EXPECT_FALSE(form.storeMain());
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Такого соединения быть не может"));
    choose(form.mainEditor(), "Artikl1", "SASH-W");
    choose(form.mainEditor(), "Artikl2", "FRAME-W");
    // Swapping the two articles is enough to fill the list with the one kind that fits sash on
    // frame.
    ASSERT_EQ(form.jointKind()->count(), 1);
    EXPECT_EQ(form.jointKind()->currentText(), QStringLiteral("Нахлест"));
    ASSERT_TRUE(form.storeMain()) << messages.shown.join(u'\n').toStdString();
    EXPECT_EQ(form.mains()->rowCount(), 1);
    // A new name is stored at once; a new article only after the question.
    type(form.mainEditor(), "Name", "Створка-рама");
    ASSERT_TRUE(form.storeMain());
    EXPECT_TRUE(messages.asked.isEmpty());
    choose(form.mainEditor(), "Artikl2", "FRAME-G");
    messages.script({false});
    EXPECT_FALSE(form.storeMain());
    // The whole list is compared, so this also shows that none of the earlier stores asked
    // anything.
    EXPECT_EQ(messages.asked, QStringList{"Изменить артикул?"});
    EXPECT_EQ(readConnection(engine(), 1).value("Artikl2").toString(), QStringLiteral("FRAME-W"));
    // The refused article is put back in the editor too, so it agrees with the stored row again.
    EXPECT_EQ(form.mainEditor()->value("Artikl2").toString(), QStringLiteral("FRAME-W"));

    form.newComponent();
    choose(form.componentEditor(), "Artikl", "SEAL-W");
    // With ClrDpn ticked, storing the dependent variant below looks for a counterpart of this
    // component in the other colour group.
    qobject_cast<QCheckBox*>(form.componentEditor()->editor("ClrDpn"))->setChecked(true);
    ASSERT_TRUE(form.storeComponent()) << messages.shown.join(u'\n').toStdString();
    EXPECT_EQ(form.components()->rowCount(), 1);

    form.pages()->setCurrentIndex(1);
    // The page that refused to open at the start opens now, because there is a main connection to
    // depend on.
    ASSERT_EQ(form.pages()->currentIndex(), 1);
    EXPECT_EQ(form.header()->text(), QStringLiteral("Главное соединение: артикул1 - SASH-W артикул2 - FRAME-W"));
    choose(form.dependentEditor(), "Artikl1", "SASH-G");
    choose(form.dependentEditor(), "Artikl2", "FRAME-G");
    // The group is not typed in; it follows from the chosen articles, both of group 3.
    EXPECT_EQ(form.dependentEditor()->value("ColorGrp").toInt(), 3);
    // Emptied so that the next comparison sees just the messages of this store.
    messages.shown.clear();
    // The missing analogue is a notice and not a refusal: the store succeeds, and the variant
    // still has its one component row.
    ASSERT_TRUE(form.storeDependent());
    EXPECT_EQ(messages.shown, QStringList{"Не возможно подобрать аналог SEAL-W для цвета Золотой!"});
    EXPECT_EQ(form.dependents()->rowCount(), 1);
    EXPECT_EQ(form.dependentComponents()->rowCount(), 1);

    form.pages()->setCurrentIndex(0);
    messages.shown.clear();
    form.regenerate();
    // One variant with one component that has no analogue gives one message again.
    EXPECT_EQ(messages.shown.size(), 1);
    form.close();
    EXPECT_TRUE(markedChanged(ConnectTableNo));
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, InsertWindowRefusesDeletingAUsedInsert)
{
    addArticle(QStringLiteral("FRAME-W"), 2, 1);
    addArticle(QStringLiteral("STEEL"), 5, 1);
    TVklForm form(engine(), messages);
    // The window opens ready for a new insert, so no command is needed before filling in its
    // editor.
    choose(form.mainEditor(), "Artikl", "FRAME-W");
    type(form.mainEditor(), "Name", "Армирование");
    EXPECT_EQ(form.mainEditor()->value("MaxLen").toInt(), 10000);
    ASSERT_TRUE(form.storeMain()) << messages.shown.join(u'\n').toStdString();
    form.newComponent();
    choose(form.componentEditor(), "Artikl", "STEEL");
    ASSERT_TRUE(form.storeComponent()) << messages.shown.join(u'\n').toStdString();
    EXPECT_EQ(form.components()->rowCount(), 1);
    // Stands for a product element that uses the insert: ConNo 1 points to the one stored above,
    // the first in the table.
    engine().insertRow(QStringLiteral("OrdCons"), {{"InvNo", 1},
                                                   {"DepNo", 1},
                                                   {"OrdNo", 1},
                                                   {"Elem1", 1},
                                                   {"Elem2", 0},
                                                   {"Code", 0},
                                                   {"X1", 0},
                                                   {"Y1", 0},
                                                   {"ConNo", 1}});
    form.deleteMain();
    // The refusal needs no scripted answer, and the insert is still there afterwards.
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Данная вставка использовалась в изделиях. Ее нельзя удалять и "
                                                    "изменять основной артикул"));
    EXPECT_EQ(count(QStringLiteral("Vkladka")), 1);
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, ColourGroupsRefuseClosingWhileAnArticleIsInTwoGroups)
{
    addArticle(QStringLiteral("SEAL-W"), 9, 1);
    TChnClrForm form(engine(), messages);
    form.groupName()->setText(QStringLiteral("Уплотнитель"));
    form.addGroup();
    form.groupName()->setText(QStringLiteral("Другая"));
    form.addGroup();
    ASSERT_EQ(form.groups()->rowCount(), 2);
    // The same article is added to both groups in turn. The window accepts this for the moment and
    // checks it on closing.
    for (int row : {0, 1}) {
        form.groups()->setCurrentCell(row, 0);
        form.article()->setCurrentIndex(form.article()->findData("SEAL-W"));
        form.addMember();
    }
    // One row although two members were added: the list shows the members of the selected group.
    EXPECT_EQ(form.members()->rowCount(), 1);
    form.show();
    // close() returns false when the window refuses its close event, so it is still open for the
    // correction below.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(messages.shown.last(),
              QStringLiteral("Артикул SEAL-W используется в нескольких группах. Оставьте его только в одной группе!"));
    messages.script({true});
    // Deletes the group selected last, the second one. The article is then in a single group, and
    // closing is allowed.
    form.deleteGroup();
    EXPECT_EQ(form.groups()->rowCount(), 1);
    EXPECT_TRUE(form.close());
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, PriceGroupWindowRepricesAndDeletingKeepsPrices)
{
    addArticle(QStringLiteral("A"), 7);
    // The base price is written directly to the table, before the window reads its articles.
    engine().exec(QStringLiteral("UPDATE TypeProf SET Pr1=10"));
    TPriceLstForm form(engine(), messages, 1);
    form.newGroup();
    type(form.groupEditor(), "GroupName", "Фурнитура");
    type(form.groupEditor(), "GroupRat1", "1,5");
    type(form.groupEditor(), "GroupRat2", "2");
    type(form.groupEditor(), "Zapas", "3");
    ASSERT_TRUE(form.storeGroup()) << messages.shown.join(u'\n').toStdString();
    form.articles()->setCurrentCell(0, 0);
    // Entry 1 is the group just created, as the text in the grid confirms after the assignment.
    form.articleGroup()->setCurrentIndex(1);
    form.assignGroup();
    EXPECT_EQ(form.articles()->item(0, 2)->text(), QStringLiteral("Фурнитура"));
    // The group is stored a second time because at the first store it had no articles whose price
    // could change.
    ASSERT_TRUE(form.storeGroup());
    // The base price times both ratios: 10 × 1.5 × 2 = 30.
    EXPECT_DOUBLE_EQ(readArticle(engine(), "A").value("Price").toDouble(), 30);
    EXPECT_EQ(readArticle(engine(), "A").value("Zapas").toInt(), 3);
    messages.script({true});
    form.deleteGroup();
    EXPECT_EQ(form.groups()->rowCount(), 0);
    // Deleting the group takes the article out of it, back to GroupNo 0, but leaves the calculated
    // price as it was.
    EXPECT_DOUBLE_EQ(readArticle(engine(), "A").value("Price").toDouble(), 30);
    EXPECT_EQ(readArticle(engine(), "A").value("GroupNo").toInt(), 0);
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, ColourWindowKeepsTheBuiltInColour)
{
    TColorForm form(engine(), messages);
    const int rows = form.grid()->rowCount();
    ASSERT_GE(rows, 1);
    form.grid()->setCurrentCell(0, 0); // -1 "Нет"
    form.deleteCurrent();
    EXPECT_EQ(form.grid()->rowCount(), rows);
    // The built-in colour is turned down before any question is asked, which is why no answer is
    // scripted.
    EXPECT_TRUE(messages.asked.isEmpty());
    form.addColour();
    ASSERT_EQ(form.grid()->rowCount(), rows + 1);
    form.askColour = [](QColor) { return QColor(0, 0, 255); };
    // Acts on the colour just added, which is the last one when the list is read again.
    form.chooseColour();
    // Blue lies in the third byte: QColor(0, 0, 255) becomes 0xFF0000, the mirror image of the
    // usual RGB order.
    EXPECT_EQ(colours(engine()).back().Color, 0xFF0000);
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, ArticleWindowImportsAPriceListAfterShowingIt)
{
    addArticle(QStringLiteral("A"), 2, 1, 10, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fields are code, name and purchase price, with a decimal comma. "A" is known and has an
    // empty name field; "B" is new to the catalogue.
    file.write(QStringLiteral("A;;11,5\nB;Новое;2\n").toUtf8());
    // Closed before the import, so that the buffered text is on disk when the window opens the
    // file.
    file.close();
    TPrfForm form(engine(), messages);
    form.askPriceList = [&] { return path; };
    // The first run is answered with "No": the changes are listed in the question, but the price
    // stays 10.
    messages.script({false});
    form.importPriceList();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_TRUE(messages.asked.last().contains(QStringLiteral("Артикул A: закупочная цена 10,00 → 11,50")));
    EXPECT_DOUBLE_EQ(readArticle(engine(), "A").value("DealPrice").toDouble(), 10);
    messages.script({true});
    form.importPriceList();
    EXPECT_DOUBLE_EQ(readArticle(engine(), "A").value("DealPrice").toDouble(), 11.5);
    // After the "Yes", "B" has been added next to "A".
    EXPECT_EQ(form.grid()->rowCount(), 2);
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, ElementTypesInBothModes)
{
    TOthForm norms(engine(), messages, TOthForm::Mode::WasteNorms);
    ASSERT_GE(norms.grid()->rowCount(), 14);
    EXPECT_FALSE(norms.grid()->item(1, 1)->flags() & Qt::ItemIsEditable);
    // Setting the text of a cell stores it at once; there is no separate store call in this mode.
    norms.grid()->item(1, 2)->setText(QStringLiteral("7"));
    EXPECT_EQ(elementTypes(engine(), false).at(1).TypeOth, 7);
    norms.grid()->item(1, 2)->setText(QStringLiteral("семь"));
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Норма отходов — целое число"));
    // The text that is not a number was refused, and the earlier 7 is still stored.
    EXPECT_EQ(elementTypes(engine(), false).at(1).TypeOth, 7);

    TOthForm types(engine(), messages, TOthForm::Mode::CustomTypes);
    EXPECT_EQ(types.grid()->rowCount(), 0);
    types.addType();
    ASSERT_EQ(types.grid()->rowCount(), 1);
    types.grid()->item(0, 1)->setText(QStringLiteral("Подоконник"));
    const int typ = types.chosenType();
    EXPECT_EQ(elementTypes(engine(), true).front().TypeName, QStringLiteral("Подоконник"));
    addArticle(QStringLiteral("P"), 7);
    // No condition is needed, since "P" is the one article in the table. It makes the new type a
    // used one.
    engine().exec(QStringLiteral("UPDATE TypeProf SET CustTyp=:T"), {{"T", typ}});
    // Even with a "Yes" ready, the type in use is not deleted.
    messages.script({true});
    types.deleteCurrent();
    EXPECT_EQ(messages.shown.last(), QStringLiteral("Нельзя удалить тип, который используют некоторые комплектующие"));
    EXPECT_EQ(types.grid()->rowCount(), 1);
}

VELARIS_DB_TEST_P(CatalogueWindowsTest, Screenshots)
{
    if (!isLocal())
        GTEST_SKIP() << "pictures from the local database";
    // The demo catalogue fills the windows, so the pictures show rows instead of empty grids.
    catalogue::loadDemoCatalogue(engine());
    TPrfForm articles(engine(), messages);
    articles.grid()->setCurrentCell(3, 0);
    save(articles, "article_catalogue.png");
    TConManForm connections(engine(), messages);
    connections.mains()->setCurrentCell(2, 0);
    save(connections, "connection_catalogue.png");
}

} // namespace

INSTANTIATE_DB_SUITE(CatalogueWindowsTest);
