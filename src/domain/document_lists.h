#pragma once
// The rules of the document lists (sales and purchase invoices, returns, quotations, packing
// lists, the walk-in register): which documents a filter keeps, the entries of the filter
// boxes, and the texts of the list cells.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace DocumentLists {

// The first entry of every choice box: no condition.
QString allText();
// The currency of documents without a currency name.
QString poundName();
// The party of documents without a party name.
QString cashParty();

// The party name, or "نقدي" when the document has none (an empty name counts as none).
QString partyText(const std::optional<QString> &name);

// What the filter compares of one document, read once when the list arrives so that a
// filter change compares days and names instead of reading every date text again.
struct Keys
{
    QDate day; // invalid when the date text cannot be read
    QString currency; // the currency name, "ج.م" for none
    QString party; // as partyText gives it
};
Keys keysOf(const QString &dateText, const std::optional<QString> &currencyName,
            const std::optional<QString> &partyName);

// What a document list filters by. The dates count only once both are chosen; the currency
// is "الكل" for every currency; the party is none for every party.
struct Filter
{
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    QString currency = allText();
    std::optional<QString> party{};

    // True while something would narrow the list (the clear button shows then).
    bool isActive() const;
    // Both days of the range included; a date text whose day cannot be read always passes.
    bool passesDate(const QString &dateText) const;
    bool passesCurrency(const std::optional<QString> &currencyName) const;
    bool passesParty(const std::optional<QString> &partyName) const;
    bool passes(const QString &dateText, const std::optional<QString> &currencyName,
                const std::optional<QString> &partyName) const
    {
        return passesDate(dateText) && passesCurrency(currencyName) && passesParty(partyName);
    }
    // The same rules over a document's keys.
    bool passes(const Keys &keys) const;

    bool operator==(const Filter &) const = default;
};

// The party box's entries after "الكل": each party text once, in order of first appearance.
QStringList partyOptions(const QList<std::optional<QString>> &partyNames);
// The currency box's entries: "الكل", "ج.م", then the documents' currency names, then those
// of the account movements, each once in order of first appearance.
QStringList currencyOptions(const QList<std::optional<QString>> &documentCurrencies,
                            const QList<std::optional<QString>> &movementCurrencies);

// The payment mark under a document number.
enum class BadgeColour { Blue, Green, Orange };
struct Badge
{
    QString text;
    BadgeColour colour;
};
Badge paymentBadge(bool isCash, const QString &paymentSource);

// The shortest decimal text that reads back as the value, with a point and a zero on whole
// amounts: 1500 -> "1500.0", 12.25 -> "12.25".
QString plainAmount(double value);
// Rounded to whole pounds, halves away from zero.
QString wholeAmount(double value);

// The net cell of an invoice row: the pounds in the plain form, and for an invoice in a
// foreign currency (sales invoices only) a second line with the currency amount.
QString invoiceNet(double netTotal);
std::optional<QString> invoiceCurrencyLine(const std::optional<QString> &currencyName,
                                           const std::optional<double> &currencyNetTotal);
// The net cell of a return row: whole pounds, or the currency amount in whole units with the
// currency name (0 when the return carries no currency amount).
QString returnNet(double netTotal, const std::optional<QString> &currencyName,
                  const std::optional<double> &currencyNetTotal);
// "#" and the original invoice number, "#-" without one.
QString originalNumber(const std::optional<int> &number);

// ---- the walk-in register ----
// Keeps exactly the chosen days (each bound works alone), and rows whose day cannot be read.
struct RegisterFilter
{
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    QString search{}; // held trimmed

    bool isActive() const { return from || to || !search.isEmpty(); }
    bool passes(const QString &invoiceNumber, const QString &invoiceDate, const QString &buyerName,
                const QString &buyerPhone) const;
};

// ---- packing lists ----
// A typed quantity of a packing line: a whole number from 1 to the source line's quantity;
// none for anything else, so that the previous quantity stays.
std::optional<int> packingQuantity(const QString &typed, int sourceQuantity);

// The book a packing line stands for: the first of the catalogue with the line's book id,
// else the first whose name equals the line's book name exactly; -1 for none.
template <typename Book>
int matchedBook(const QList<Book> &catalogue, const QString &bookId, const QString &bookName)
{
    for (int i = 0; i < catalogue.size(); ++i)
        if (catalogue.at(i).id == bookId) return i;
    for (int i = 0; i < catalogue.size(); ++i)
        if (catalogue.at(i).bookName == bookName) return i;
    return -1;
}

} // namespace DocumentLists
