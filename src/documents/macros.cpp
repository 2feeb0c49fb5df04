/*
 * Holds the table of built-in macros and translates between their names and the text written in
 * templates. An index into Entries identifies a macro throughout: findValueMacro searches the rows
 * below FirstTableMacro, findTableMacro the rest. In a template the name stands between percent
 * signs with underscores for spaces; macroText writes that form and macroContentName turns the
 * underscores back. isParameterName asks the opposite question: which names are left over for a
 * template's free parameters.
 */
#include "documents/macros.h"

namespace velaris::documents {

namespace {

// A row's position is the macro's index, so inserting or moving rows changes what the index
// constants point at. The number is a position in Categories, or -1 for a row without a category.
// The flag marks a name that is only a prefix, with a parameter following it. A row too many fails
// to compile; a missing one does not.
constexpr MacroEntry Entries[MacroCount] = {
    {u"Текущая дата", 0, false},
    {u"Номер счета", 1, false},
    {u"Номер отдела", 1, false},
    {u"Дата счета", 1, false},
    {u"Валюта счета (кор.)", 1, false},
    {u"Валюта счета (полн.)", 1, false},
    {u"Сумма счета (цифр.)", 1, false},
    {u"Сумма счета (пропис.)", 1, false},
    {u"Курс", 1, false},
    {u"Счет Действ. (дней)", 1, false},
    {u"Общая скидка (абс.)", 1, false},
    {u"Общая скидка (проц.)", 1, false},
    {u"Скидка на изделия", 1, false},
    {u"Скидка на аксессуары", 1, false},
    {u"Сумма за изделия", 1, false},
    {u"Сумма за аксессуары", 1, false},
    {u"Сумма за работы", 1, false},
    {u"Номер договора", 1, false},
    {u"Клиент: название", 2, false},
    {u"Клиент: адрес", 2, false},
    {u"Клиент: индекс", 2, false},
    {u"Клиент: имя", 2, false},
    {u"Клиент: город", 2, false},
    {u"Клиент: телефон", 2, false},
    {u"Клиент: факс", 2, false},
    {u"Клиент: Р/счет", 2, false},
    {u"Клиент: банк", 2, false},
    {u"Клиент: код банка", 2, false},
    {u"Счет: примечания", 1, false},
    {u"Дата изготовления", 1, false},
    {u"Дата заказа", 6, false},
    {u"Статистика: принятые заказы", 7, false},
    {u"Статистика: изделий в заказах", 7, false},
    {u"Статистика: оплаченных заказов", 7, false},
    {u"Статистика: не оплаченных заказов", 7, false},
    {u"Статистика: выполненных заказов", 7, false},
    {u"Статистика: не выполненных заказов", 7, false},
    {u"Статистика: сумма заказов", 7, false},
    {u"Статистика: себестоимость компл-х на складе", 7, false},
    {u"Статистика: себестоимость израсх.компл-х", 7, false},
    {u"Номер типовой схемы", 9, false},
    {u"Скл.накладная №", 10, false},
    {u"Скл.накладная: тип", 10, false},
    {u"Скл.накладная: дата", 10, false},
    {u"Скл.накладная: примечания", 10, false},
    {u"Скл.накладная: склад №", 10, false},
    {u"Площадь изделий", 1, false},
    {u"Площадь изделия", 5, false},
    {u"Примечание к изделию", 5, false},
    {u"Примечание к тип.схеме", 9, false},
    {u"Клиент: прим.", 2, false},
    {u"Статистика: начало периода", 7, false},
    {u"Статистика: конец периода", 7, false},
    {u"Прих. касс. ордер: дата", 3, false},
    {u"Прих. касс. ордер: №", 3, false},
    {u"Номер страницы", 0, false},
    {u"Стр.№ и Счет №", 0, false},
    {u"Стр.№ и Изделие №", 0, false},
    {u"Новая страница", 0, false},
    {u"Счет: бланк", 4, false},
    {u"Счет: реквизиты", 4, false},
    {u"Счет: эскизы", 4, false},
    {u"Счет: шапка спецификации", -1, false},
    {u"Счет: спецификация комплектующих", 4, false},
    {u"Счет: аксессуары", 4, false},
    {u"Счет: работы", 4, false},
    {u"Счет: скидки", 4, false},
    {u"Счет: Итого", 4, false},
    {u"Спец.: непрямоугольные заполнения", 5, false},
    {u"Спец.: шапка спецификации", -1, false},
    {u"Спец.: заполнения", 5, false},
    {u"Спец.: профили", 5, false},
    {u"Спец.: арматура", 5, false},
    {u"Спец.: фурнитура", 5, false},
    {u"Спец.: аксессуары", 5, false},
    {u"Спец.: прочее", 5, false},
    {u"Спец.: дополнительно", 5, false},
    {u"Прих. касс. ордер", 3, false},
    {u"Таблица изделий", 4, false},
    {u"Таблица работ", 4, false},
    {u"Заказ: спецификация", 6, false},
    {u"Расход материала", 7, false},
    {u"Спец: эскизы(№ створок)", 8, false},
    {u"Спец: шапка(№ створок)", -1, false},
    {u"Спец: профили(№ створок)", 8, false},
    {u"Спец: запонения(№ створок)", 8, false},
    {u"Спец: аксесс.(№ створок)", 8, false},
    {u"Спец: размер по фальцу.(№ створок)", 8, false},
    {u"График типовой схемы", 9, false},
    {u"Эскизы", 0, false},
    {u"Спецификация скл. накладной", 10, false},
    {u"Спец.: профили (углы)", 5, false},
    {u"Спец: эскизы(крупн.)", 8, false},
    {u"Спец: шапка(№ створок)1", -1, false},
    {u"Спец: профили(№ створок)1", -1, false},
    {u"Спец: запонения(№ створок)1", -1, false},
    {u"Спец: аксесс.(№ створок)1", -1, false},
    {u"Спец: размер по фальцу.(№ створок)1", -1, false},
    {u"Спец: профили(№ створок,углы)", 8, false},
    {u"Список накладных", 7, false},
    {u"Спец.: прям.стеклопакеты", 5, false},
    {u"Спец.: непрям.стеклопакеты", 5, false},
    {u"Спец: профили(№ створок х)", 8, false},
    {u"Спец: запонения(№ створок х)", 8, false},
    {u"Спец: аксесс.(№ створок х)", 8, false},
    {u"Спец: профили(№ створок,углы х)", 8, false},
    {u"Таблица типовой схемы", 9, false},
    {u"Большие эскизы", 0, false},
    {u"Состояние склада", 7, false},
    {u"Спец.: тип ", 11, true},
    {u"Спец.(сум.): тип ", 11, true},
    {u"Спец.(без разм.): тип ", 11, true},
    {u"Эскизы с табл.", 4, false},
};

// Indexed by the number in Entries, so the order is fixed by that table: "Счет: бланк" has 4 and
// falls under "Таблица счета".
const char16_t* const Categories[] = {
    u"Общие",
    u"Счет",
    u"Клиент",
    u"Приходно-кассовый орд.",
    u"Таблица счета",
    u"Спецификация изделий",
    u"Заказ на поставку",
    u"Статистика",
    u"Рабочая накладная",
    u"График цен",
    u"Складские накладные",
    u"Спец-ия изделий с группировкой",
};

} // namespace

// The index is not checked here or in macroName, so a -1 from findValueMacro has to be caught
// before either is called.
const MacroEntry& macroEntry(int index) { return Entries[index]; }

QString macroName(int index) { return QString::fromUtf16(Entries[index].name); }

// Spaces in the parameter become underscores as well: the entry "Спец.: тип " with parameter "Б 2"
// gives "%Спец.:_тип_Б_2%".
QString macroText(int index, const QString& parameter)
{
    QString text = macroName(index) + parameter;
    return u'%' + text.replace(u' ', u'_') + u'%';
}

QString macroCategoryName(int category)
{
    // Rows with category -1 end up here and get an empty name.
    if (category < 0 || category >= int(std::size(Categories)))
        return {};
    return QString::fromUtf16(Categories[category]);
}

QString macroContentName(const QString& content)
{
    QString name = content;
    return name.replace(u'_', u' ');
}

// Compares in the spaced form and ignores case, so "номер_счета" and "Номер счета" both give 1.
// Blanks at either end are not trimmed and prevent a match.
int findValueMacro(const QString& content)
{
    const QString name = macroContentName(content);
    for (int i = 0; i < FirstTableMacro; ++i)
        if (name.compare(macroName(i), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TableMacro findTableMacro(const QString& content)
{
    for (int i = FirstTableMacro; i < MacroCount; ++i) {
        QString written = macroName(i);
        written.replace(u' ', u'_');
        // A parameter macro needs at least one character after its prefix: "Спец.:_тип_Б_2" gives
        // the parameter "Б 2", while "Спец.:_тип_" alone is refused. Other names must match whole,
        // which keeps those ending in ")" apart from their twins ending in ")1". Unlike in
        // findValueMacro, case counts and a name written with spaces does not match.
        if (Entries[i].hasParameter ? content.startsWith(written) && content.size() > written.size()
                                    : content == written)
            return {i, Entries[i].hasParameter ? macroContentName(content.mid(written.size())) : QString()};
    }
    return {};
}

// Expects the spaced form that macroContentName gives. An empty name would pass as a parameter, so
// templateParameterNames drops empty content beforehand.
bool isParameterName(const QString& name)
{
    for (int i = 0; i < MacroCount; ++i) {
        // Names in this range count as free parameters although they are in the table, so
        // templateParameterNames lists them when a template uses them.
        if (i >= mPeriodStart && i <= mReceiptNo)
            continue;
        // Here the bare prefix, with no parameter after it, is already enough to make a name
        // built-in.
        if (Entries[i].hasParameter ? name.startsWith(macroName(i), Qt::CaseInsensitive)
                                    : name.compare(macroName(i), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

} // namespace velaris::documents
