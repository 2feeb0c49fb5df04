/*
 * Checks how amounts are spelled out in Russian, how macro names are looked up, and how macros in
 * a rich-text template are replaced or cut out. replaceMacros hands its callback the text between
 * two percent signs; the callback resolves it with findValueMacro and either returns the value or
 * nullopt to leave the text as it stands. Table macros take the other route: splitAtTableMacros
 * turns the document into an ordered list of text and table pieces. The tests share no state.
 */
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "documents/amount_words.h"
#include "documents/macro_scan.h"
#include "documents/macros.h"

using namespace velaris::documents;

TEST(AmountInWords, TableOfCases)
{
    // The three forms go with counts such as 1, 2 and 5. The last number picks the gender of the
    // final numeral: 1 gives "Один", 2 gives "одна", 3 gives "Одно".
    const CurrencyWords rouble{"рубль", "рубля", "рублей", 1};
    const CurrencyWords hryvnia{"гривна", "гривны", "гривен", 2};
    const CurrencyWords euro{"евро", "евро", "евро", 3};
    struct Case {
        double amount;
        const CurrencyWords& currency;
        const char* words;
    };
    // 11, 16 and 111 take the "рублей" form although 21 takes "рубль". Thousands are feminine
    // whatever the currency, hence "Одна тысяча" with roubles. 5.996 rounds to 6.00 before it is
    // split, so the carry reaches the whole part and never shows as 100/100. Hundredths are not
    // padded: 0.05 gives 5/100.
    const Case cases[] = {
        {0, rouble, "Ноль рублей 0/100"},
        {1, rouble, "Один рубль 0/100"},
        {2, rouble, "Два рубля 0/100"},
        {5, rouble, "Пять рублей 0/100"},
        {11, rouble, "Одиннадцать рублей 0/100"},
        {16, rouble, "Шестнадцать рублей 0/100"},
        {21, rouble, "Двадцать один рубль 0/100"},
        {111, rouble, "Сто одиннадцать рублей 0/100"},
        {2001, hryvnia, "Две тысячи одна гривна 0/100"},
        {1000000, rouble, "Один миллион рублей 0/100"},
        {1e9, rouble, "Один миллиард рублей 0/100"},
        {22000000, rouble, "Двадцать два миллиона рублей 0/100"},
        {1011000, rouble, "Один миллион одиннадцать тысяч рублей 0/100"},
        {5.996, rouble, "Шесть рублей 0/100"},
        {0.05, rouble, "Ноль рублей 5/100"},
        {1234.5, rouble, "Одна тысяча двести тридцать четыре рубля 50/100"},
        {5000012, hryvnia, "Пять миллионов двенадцать гривен 0/100"},
        {1, euro, "Одно евро 0/100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amountInWords(c.amount, 2, c.currency), QString::fromUtf8(c.words)) << c.amount;
    // Without decimals the amount is rounded to whole units before it is written.
    EXPECT_EQ(amountInWords(4.6, 0, rouble), "Пять рублей 0/100");
}

TEST(MacroTable, EntriesCategoriesAndTheirTexts)
{
    EXPECT_EQ(macroName(0), "Текущая дата");
    EXPECT_EQ(macroName(mSketchesWithTable), "Эскизы с табл.");
    // macroText writes the spaces of a name as underscores and wraps the result in percent signs;
    // a parameter is appended to the name.
    EXPECT_EQ(macroText(mInvoiceSketches), "%Счет:_эскизы%");
    EXPECT_EQ(macroText(mSpecByType, "Стекло"), "%Спец.:_тип_Стекло%");
    EXPECT_EQ(macroEntry(mInvoiceSpecHeader).category, -1);
    EXPECT_EQ(macroCategoryName(macroEntry(mSheetSketches).category), "Рабочая накладная");
    // The entries that take a parameter form one unbroken run of the enumeration, so a new entry
    // must go inside or outside that run to match its hasParameter.
    for (int i = 0; i < MacroCount; ++i)
        EXPECT_EQ(macroEntry(i).hasParameter, i >= mSpecByType && i <= mSpecByTypeNoSizes) << i;

    // Value macros match without regard to case, table macros only exactly.
    EXPECT_EQ(findValueMacro("номер_СЧЕТА"), mInvoiceNo);
    // Each lookup knows its own kind of macro: a table macro is a miss (-1) for findValueMacro.
    EXPECT_EQ(findValueMacro("Счет:_эскизы"), -1);
    EXPECT_EQ(findTableMacro("Счет:_эскизы").entry, mInvoiceSketches);
    EXPECT_FALSE(findTableMacro("счет:_эскизы").valid());
    EXPECT_FALSE(findTableMacro("Счет: эскизы").valid());
    // The text after the fixed part of the name is the parameter, with its underscores turned back
    // into spaces. An empty parameter, as in the last check, is no match.
    const TableMacro typed = findTableMacro("Спец.(сум.):_тип_Стеклопакет_двойной");
    EXPECT_EQ(typed.entry, mSpecByTypeSummed);
    EXPECT_EQ(typed.parameter, "Стеклопакет двойной");
    EXPECT_FALSE(findTableMacro("Спец.:_тип_").valid());
}

TEST(MacroScan, ValuesReplaceSplitMacrosAsPlainTextAndKeepTheFormatting)
{
    QTextDocument doc;
    // The first macro is spread over three differently formatted fragments, "%Номер_", "сче" and
    // "та%", so a search fragment by fragment would miss it. The percent signs after 5 and 100
    // open no macro.
    doc.setHtml("<p>Счет № <i>%Номер_<b>сче</b>та%</i> от <u>%дата_счета%</u>: %Клиент:_название% "
                "скидка 5% на %Номер_счета% и 100%</p>");
    const int replaced = replaceMacros(doc, [](const QString& content) -> std::optional<QString> {
        switch (findValueMacro(content)) {
        case mInvoiceNo:
            return QString("17");
        case mInvoiceDate:
            return QString("21.12.2026");
        case mClientName:
            // The value contains both markup and a macro. Both must come out literally, which is
            // why the count below is 4 and not 5.
            return QString("<b>ООО «Рога»</b> %Номер_счета%");
        default:
            return std::nullopt;
        }
    });
    EXPECT_EQ(replaced, 4);
    EXPECT_EQ(doc.toPlainText(), "Счет № 17 от 21.12.2026: <b>ООО «Рога»</b> %Номер_счета% скидка 5% на 17 и 100%");
    // The value took the formatting of its macro.
    QTextCursor at(&doc);
    // charFormat() describes the character before the cursor, so the position has to lie past the
    // first character of the value; at the index itself it would report the preceding space.
    at.setPosition(doc.toPlainText().indexOf("21.12") + 2);
    EXPECT_TRUE(at.charFormat().fontUnderline());
    at.setPosition(doc.toPlainText().indexOf("17") + 1);
    EXPECT_TRUE(at.charFormat().fontItalic());
}

TEST(MacroScan, TableMacrosCutTheTextInTemplateOrder)
{
    QTextDocument doc;
    // Two table macros stand side by side here, and no empty text piece may appear between them.
    doc.setHtml("<p>Начало</p><p>%Счет:_эскизы%</p><p>Между</p><p>%Спец.:_профили%%Счет:_Итого%</p>"
                "<p>%счет:_бланк% Конец</p>");
    const auto pieces = splitAtTableMacros(doc);
    // ASSERT ends the test here, because the indexes below would read past the end of a shorter
    // list.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[0].text->toPlainText().trimmed(), "Начало");
    EXPECT_EQ(pieces[1].table.entry, mInvoiceSketches);
    EXPECT_EQ(pieces[2].text->toPlainText().trimmed(), "Между");
    EXPECT_EQ(pieces[3].table.entry, mSpecProfiles);
    EXPECT_EQ(pieces[4].table.entry, mInvoiceTotal);
    EXPECT_EQ(pieces[5].text->toPlainText().trimmed(), "%счет:_бланк% Конец"); // wrong case: plain text
}

TEST(MacroScan, ParameterNamesLeaveOutTheMacroEntries)
{
    // Names known to the value or table lookups are left out, "%Организация%" is listed once
    // though it occurs twice, and the order is that of first appearance. Text with a space after
    // the percent sign and an empty "%%" give no name.
    const QString text = "%Текущая_дата% %Прих._касс._ордер:_№% %Организация%\n"
                         "%Спец.:_тип_Стекло% %Организация% % с пробелом% %%\n"
                         "скидка 5% на %Менеджер% %статистика:_начало_периода% %номер_страницы%";
    EXPECT_EQ(templateParameterNames(text),
              (QStringList{"Прих. касс. ордер: №", "Организация", "Менеджер", "статистика: начало периода"}));
}
