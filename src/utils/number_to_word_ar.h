#pragma once
// Amounts of money spelled in Arabic words, for the amount-in-words line of invoices and
// receipts ("فقط خمسة جنيه مصري لا غير").
#include <QString>

class NumberToArabicWords
{
public:
    NumberToArabicWords() = delete;

    // The whole phrase for an amount. Egyptian pounds spell their piasters; any other
    // currency is spelled as a whole number of its units.
    static QString convert(double amount, const QString &currencyName = QStringLiteral("جنيه مصري"));
    // The words of a whole number; the empty text for 0. Parts are joined with " و ".
    static QString convertGroup(qint64 value);
};
