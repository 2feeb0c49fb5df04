/*
 * Turns a number into Russian words by splitting it into groups of three digits. amountInWords()
 * rounds the amount to whole hundredths, cuts the integer part into billions, millions, thousands
 * and units, and has group() spell each part that is not zero. pluralForm() picks the ending for
 * the scale words and for the currency. Word pieces carry their own trailing space, so they are
 * joined without separators.
 */
#include "documents/amount_words.h"

#include <algorithm>
#include <cmath>

#include "platform/rounding.h"

namespace velaris::documents {

namespace {

// Indexed by the number itself up to 19, so the teens need no rule of their own. Zero is empty
// because a round group such as 300 adds nothing here.
const char16_t* const Units[] = {
    u"",
    u"один ",
    u"два ",
    u"три ",
    u"четыре ",
    u"пять ",
    u"шесть ",
    u"семь ",
    u"восемь ",
    u"девять ",
    u"десять ",
    u"одиннадцать ",
    u"двенадцать ",
    u"тринадцать ",
    u"четырнадцать ",
    u"пятнадцать ",
    u"шестнадцать ",
    u"семнадцать ",
    u"восемнадцать ",
    u"девятнадцать ",
};
const char16_t* const Tens[] = {u"",
                                u"",
                                u"двадцать ",
                                u"тридцать ",
                                u"сорок ",
                                u"пятьдесят ",
                                u"шестьдесят ",
                                u"семьдесят ",
                                u"восемьдесят ",
                                u"девяносто "};
const char16_t* const Hundreds[] = {u"",         u"сто ",      u"двести ",  u"триста ",    u"четыреста ",
                                    u"пятьсот ", u"шестьсот ", u"семьсот ", u"восемьсот ", u"девятьсот "};

enum Gender { Masculine = 1, Feminine = 2, Neuter = 3 };

// One group of three digits, 1 … 999.
QString group(int n, int gender)
{
    // For 342 this takes "триста ", then "сорок ", and leaves 2 for the gender choice below. The
    // index must stay under 10, so n may not exceed 999.
    QString words = QString::fromUtf16(Hundreds[n / 100]);
    int rest = n % 100;
    if (rest >= 20) {
        words += QString::fromUtf16(Tens[rest / 10]);
        rest %= 10;
    }
    if (rest == 1 && gender != Masculine)
        words += gender == Feminine ? u"одна " : u"одно ";
    else if (rest == 2 && gender == Feminine)
        words += u"две ";
    else
        words += QString::fromUtf16(Units[rest]);
    return words;
}

// "миллион", "миллиона", "миллионов" by the group's last digits.
QString bigWord(const QString& stem, long long n)
{
    return stem + pluralForm(n, QStringLiteral(" "), QStringLiteral("а "), QStringLiteral("ов "));
}

} // namespace

// The result refers to one of the arguments; when those are temporaries, use or copy it within the
// same expression.
const QString& pluralForm(long long n, const QString& one, const QString& few, const QString& many)
{
    const long long lastTwo = n % 100, last = n % 10;
    if ((lastTwo >= 11 && lastTwo <= 19) || last == 0 || last >= 5)
        return many;
    return last == 1 ? one : few;
}

QString amountInWords(double amount, int precision, const CurrencyWords& currency)
{
    const int decimals = std::clamp(precision, 0, 2);
    // Counting in whole hundredths lets rounding carry into the units: 0.999 at precision 2
    // becomes 100, that is one unit and 0/100.
    const long long cents = std::llround(RoundTo(std::abs(amount), decimals) * 100);
    const long long n = cents / 100;
    const int hundredths = int(cents % 100);

    QString words;
    const long long billions = n / 1000000000;
    // 1234567 splits into 1 million, 234 thousands and 567 units.
    const int millions = int(n / 1000000 % 1000), thousands = int(n / 1000 % 1000), units = int(n % 1000);
    if (billions) // beyond 999 billions the count is written in figures
        words += (billions > 999 ? QString::number(billions) + u' ' : group(int(billions), Masculine)) +
                 bigWord(QStringLiteral("миллиард"), billions);
    if (millions)
        words += group(millions, Masculine) + bigWord(QStringLiteral("миллион"), millions);
    if (thousands)
        words += group(thousands, Feminine) +
                 pluralForm(thousands, QStringLiteral("тысяча "), QStringLiteral("тысячи "), QStringLiteral("тысяч "));
    if (units)
        words += group(units, currency.gender == Masculine || currency.gender == Feminine ? currency.gender : Neuter);
    if (n == 0)
        words = QStringLiteral("ноль ");
    // An amount that rounds to zero, such as -0.001, gets no minus.
    if (amount < 0 && cents != 0)
        words = QStringLiteral("минус ") + words;

    QString text = words + pluralForm(n, currency.one, currency.few, currency.many) + u' ' +
                   QString::number(hundredths) + QStringLiteral("/100");
    // The text has a first character because zero is spelled out as a word.
    text[0] = text[0].toUpper();
    return text;
}

} // namespace velaris::documents
