// An amount of money written in Russian words, as invoices and cash receipt orders
// print it: "Одна тысяча двести рублей 50/100".
#pragma once

#include <QString>

namespace velaris::documents {

// The currency's word forms (`Curency`): for 1 (`CurName`), 2 to 4 (`CurRp`), 5 and
// more (`CurMnRp`); its gender `CurRod` (1 masculine, 2 feminine, other neuter).
struct CurrencyWords {
    QString one, few, many;
    int gender = 1;
};

// The whole units in words, the currency form and the hundredths as "N/100". The
// amount is rounded to the currency's precision (at most hundredths) first, so
// 5,996 is six whole units and 0/100.
QString amountInWords(double amount, int precision, const CurrencyWords& currency);

// The word form for a count: `one` for …1 (not …11), `few` for …2 to …4 (not …12 to
// …14), `many` otherwise.
const QString& pluralForm(long long n, const QString& one, const QString& few, const QString& many);

} // namespace velaris::documents
