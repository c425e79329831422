#pragma once
// The blocks the commercial documents share, declared, read and written once: the header
// (id, number, date, party), the money and currency block, the payment and the walk-in buyer
// of a header, and the book line. A record derives from the blocks it has and reads and writes them through
// DocumentFields; a field common to every kind goes into its block here, its key into
// DocumentKeys, and where the kinds spell it differently, into DocumentFields::Kind.
#include "models/document_keys.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

namespace JsonRead {
class Record;
}

// What every document kind's header holds. The party is the client of the sales side and the
// supplier of the purchase side; a packing list names its client only.
struct DocumentHeader
{
    QString id;
    int number = 0;
    QString date; // as stored: "yyyy-MM-dd", or with the time "yyyy-MM-dd HH:mm"
    std::optional<QString> partyId;
    std::optional<QString> partyName;

    bool operator==(const DocumentHeader &) const = default;
};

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

// A walk-in sale's buyer, which only the sales invoice keeps.
struct DocumentBuyer
{
    std::optional<QString> buyerName;
    std::optional<QString> buyerPhone;

    bool operator==(const DocumentBuyer &) const = default;
};

// The header of a return against one invoice: the invoice's id and number (none on older
// returns), its amounts and its payment (cash: refunded rather than credited).
struct ReturnRecord : DocumentHeader, DocumentAmounts, DocumentPayment
{
    std::optional<QString> originalInvoiceId;
    std::optional<int> originalInvoiceNumber;

    bool operator==(const ReturnRecord &) const = default;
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

// What a kind reads for absent currency keys, and what a new document of the kind holds
// without a currency.
struct AmountsDefaults
{
    bool factorsOne = false; // multiplyBy and divideBy read 1 (else none)
    bool currencyNetZero = false; // currencyNetTotal reads 0 (else none)
};

// What sets one kind's header apart: the keys of its number and party, the spellings its
// reader takes, whether a header without "id" fails, and its amounts' defaults.
struct Kind
{
    const DocumentKeys::Key &number;
    const DocumentKeys::Key *partyId; // none: the kind keeps no party id
    const DocumentKeys::Key &partyName;
    Spelling spelling;
    bool idRequired = false;
    AmountsDefaults amounts = {};
};

// Every sales-side reader takes both spellings of each key, whichever way the answer came (the
// sales invoice and return mostly through the key renaming, quotations and packing lists as
// the server stored them); the purchase side reads the renamed answer, "id" required.
inline const Kind salesInvoice{DocumentKeys::invoiceNumber,
                               &DocumentKeys::clientId,
                               DocumentKeys::clientName,
                               Spelling::AsSent,
                               false,
                               {.factorsOne = true, .currencyNetZero = true}};
inline const Kind quotation{DocumentKeys::quotationNumber,
                            &DocumentKeys::clientId,
                            DocumentKeys::clientName,
                            Spelling::AsSent,
                            false,
                            {.factorsOne = true}};
inline const Kind salesReturn{DocumentKeys::returnNumber, &DocumentKeys::clientId, DocumentKeys::clientName,
                              Spelling::AsSent};
inline const Kind purchaseInvoice{DocumentKeys::invoiceNumber, &DocumentKeys::supplierId, DocumentKeys::supplierName,
                                  Spelling::Renamed, true};
inline const Kind purchaseReturn{DocumentKeys::returnNumber, &DocumentKeys::supplierId, DocumentKeys::supplierName,
                                 Spelling::Renamed, true};
inline const Kind packingList{DocumentKeys::packingNumber, nullptr, DocumentKeys::clientName, Spelling::AsSent};

using Entries = std::initializer_list<std::pair<QString, JsonWrite::Value>>;

void readHeader(const JsonRead::Record &record, DocumentHeader &header, const Kind &kind);
// The header's keys in the kind's order: id, number, `afterNumber`, date, `afterDate`, then
// the party's id (where the kind keeps one) and name.
JsonWrite::Object writeHeader(const DocumentHeader &header, const Kind &kind, Entries afterNumber = {},
                              Entries afterDate = {});

// A return's header with its amounts and payment.
void readReturn(const JsonRead::Record &record, ReturnRecord &r, const Kind &kind);
JsonWrite::Object writeReturn(const ReturnRecord &r, const Kind &kind);

// The amounts a new document's builder worked out, in pounds. The discounts are kept as the
// kind keeps them: a sales invoice the rounded ones its net was worked out from, the other
// kinds the typed ones (a return its share of the invoice's cash discount).
struct AmountsFigures
{
    double total = 0;
    double net = 0;
    double cashDiscount = 0;
    double percentageDiscount = 0;
};
// A new document's currency block, as its builder has it.
struct DocumentCurrency
{
    std::optional<QString> name;
    std::optional<double> multiplyBy;
    std::optional<double> divideBy;
    std::optional<double> netTotal;
};
// The amounts block of a new document of any kind; without a currency its name is none and
// the factors and currency net are what `noCurrency` gives.
DocumentAmounts amountsOf(const AmountsFigures &figures, const std::optional<DocumentCurrency> &currency,
                          AmountsDefaults noCurrency);

void readAmounts(const JsonRead::Record &record, DocumentAmounts &amounts, Spelling spelling,
                 AmountsDefaults defaults = {});
void writeAmounts(JsonWrite::Object &map, const DocumentAmounts &amounts);

// paymentSource defaults to "bank"; isCash is a record flag (only the number 1 is true) and
// goes out as 1 or 0.
void readPayment(const JsonRead::Record &record, DocumentPayment &payment, Spelling spelling);
void writePayment(JsonWrite::Object &map, const DocumentPayment &payment);

void readBuyer(const JsonRead::Record &record, DocumentBuyer &buyer, Spelling spelling);
// Both keys always go out, null for none.
void writeBuyer(JsonWrite::Object &map, const DocumentBuyer &buyer);

// idRequired: a line without "id" fails.
void readLine(const JsonRead::Record &record, DocumentLine &line, Spelling spelling, bool idRequired);
// The line with its parent's id under parentKey.
JsonWrite::Object writeLine(const DocumentLine &line, const DocumentKeys::Key &parentKey, const QString &parentId);

// costFallback: also take the cost from its older spelling (DocumentKeys::oldCost).
void readSalesLine(const JsonRead::Record &record, SalesLine &line, Spelling spelling, bool costFallback);
JsonWrite::Object writeSalesLine(const SalesLine &line, const DocumentKeys::Key &parentKey, const QString &parentId);

} // namespace DocumentFields
