#pragma once
// The blocks the commercial documents share, declared, read and written once: the money and
// currency block and the payment of a header, and the book line. A record derives from the
// blocks it has and reads and writes them through DocumentFields; a field common to every
// kind goes into its block here, its key into DocumentKeys.
#include "models/document_keys.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

// A header's amounts in pounds, then the currency the document is shown in.
struct DocumentAmounts
{
    double total = 0;
    double cashDiscount = 0;
    double percentageDiscount = 0;
    double netTotal = 0;
    std::optional<QString> currencyName;
    std::optional<double> multiplyBy;
    std::optional<double> divideBy;
    std::optional<double> currencyNetTotal;

    bool operator==(const DocumentAmounts &) const = default;
};

// How a document is settled: cash (through the bank or the treasury) or on account.
struct DocumentPayment
{
    bool isCash = false;
    QString paymentSource; // "bank" or "treasury"

    bool operator==(const DocumentPayment &) const = default;
};

// A line's book and amounts in pounds.
struct BookLine
{
    QString id;
    QString bookId;
    QString bookName;
    int quantity = 0;
    double price = 0;
    double total = 0;

    bool operator==(const BookLine &) const = default;
};

// A document's line with its amounts in the document's currency.
struct DocumentLine : BookLine
{
    std::optional<double> currencyPrice;
    std::optional<double> currencyTotal;

    bool operator==(const DocumentLine &) const = default;
};

// The line of the sales side, which keeps the book's cost when the line was made.
struct SalesLine : DocumentLine
{
    std::optional<double> cost;

    bool operator==(const SalesLine &) const = default;
};

namespace DocumentFields {

using DocumentKeys::Spelling;

// What a kind reads for absent currency keys.
struct AmountsDefaults
{
    bool factorsOne = false; // multiplyBy and divideBy read 1 (else none)
    bool currencyNetZero = false; // currencyNetTotal reads 0 (else none)
};

void readAmounts(const JsonRead::Record &record, DocumentAmounts &amounts, Spelling spelling,
                 AmountsDefaults defaults = {});
void writeAmounts(JsonWrite::Object &map, const DocumentAmounts &amounts);

// paymentSource defaults to "bank"; isCash is a record flag (only the number 1 is true) and
// goes out as 1 or 0.
void readPayment(const JsonRead::Record &record, DocumentPayment &payment, Spelling spelling);
void writePayment(JsonWrite::Object &map, const DocumentPayment &payment);

// idRequired: a line without "id" fails.
void readLine(const JsonRead::Record &record, DocumentLine &line, Spelling spelling, bool idRequired);
// The line with its parent's id under parentKey.
JsonWrite::Object writeLine(const DocumentLine &line, const DocumentKeys::Key &parentKey, const QString &parentId);

// costFallback: also take the cost from its older spelling (DocumentKeys::oldCost).
void readSalesLine(const JsonRead::Record &record, SalesLine &line, bool costFallback);
JsonWrite::Object writeSalesLine(const SalesLine &line, const DocumentKeys::Key &parentKey, const QString &parentId);

} // namespace DocumentFields
