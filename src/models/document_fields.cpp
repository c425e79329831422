/*
 * Reads and writes the blocks that commercial documents are assembled from: header, amounts,
 * payment, buyer and lines. The Kind passed in selects the keys, accepted spellings and defaults,
 * so one set of functions serves invoices, quotations, returns and packing lists. Larger functions
 * build on smaller ones: a return is a header plus amounts and payment, a sales line is a book
 * line plus its cost. Readers fill a record owned by the caller, and writers build or extend a map
 * in the order of their inserts.
 */
#include "models/document_fields.h"

#include "models/json_read.h"
#include "models/json_write.h"

namespace DocumentFields {

namespace K = DocumentKeys;

void readHeader(const JsonRead::Record &record, DocumentHeader &h, const Kind &kind)
{
    using namespace JsonRead;
    const Spelling s = kind.spelling;
    // The id is looked up under its one name whatever the spelling, unlike the number and the
    // party. Without idRequired a missing id reads as an empty text.
    h.id = kind.idRequired ? requiredText(record, K::id.name) : text(record, K::id.name);
    h.number = integer(record, K::keys(kind.number, s));
    // Dates and parties repeat from document to document: one text each.
    h.date = sharedText(record, K::date.name);
    // A packing list has no party id key, so its partyId is left as the caller passed it.
    if (kind.partyId) h.partyId = optionalSharedText(record, K::keys(*kind.partyId, s));
    h.partyName = optionalSharedText(record, K::keys(kind.partyName, s));
}

// The two entry lists let a kind place its own keys in the middle of the header without a writer
// of its own; writeReturn uses the first for the original invoice.
JsonWrite::Object writeHeader(const DocumentHeader &h, const Kind &kind, Entries afterNumber, Entries afterDate)
{
    JsonWrite::Object map{{K::name(K::id), h.id}, {K::name(kind.number), h.number}};
    for (const auto &[key, value] : afterNumber)
        map.insert(key, value);
    map.insert(K::name(K::date), h.date);
    for (const auto &[key, value] : afterDate)
        map.insert(key, value);
    // This tests whether the kind has the key, not whether the document has a value, so a document
    // without a party id still passes its empty optional to the map.
    if (kind.partyId) map.insert(K::name(*kind.partyId), h.partyId);
    map.insert(K::name(kind.partyName), h.partyName);
    return map;
}

// The record is passed whole to each block's reader, which binds to its own base: header, amounts
// or payment. The two invoice fields belong to no shared block and are read here.
void readReturn(const JsonRead::Record &record, ReturnRecord &r, const Kind &kind)
{
    readHeader(record, r, kind);
    r.originalInvoiceId = JsonRead::optionalText(record, K::keys(K::originalInvoiceId, kind.spelling));
    r.originalInvoiceNumber = JsonRead::optionalInteger(record, K::keys(K::originalInvoiceNumber, kind.spelling));
    readAmounts(record, r, kind.spelling, kind.amounts);
    readPayment(record, r, kind.spelling);
}

JsonWrite::Object writeReturn(const ReturnRecord &r, const Kind &kind)
{
    // The original invoice's id and number go in as afterNumber entries, which puts them between
    // the return's number and its date. Amounts and payment follow the party's name.
    JsonWrite::Object map = writeHeader(r, kind,
                                        {{K::name(K::originalInvoiceId), r.originalInvoiceId},
                                         {K::name(K::originalInvoiceNumber), r.originalInvoiceNumber}});
    writeAmounts(map, r);
    writePayment(map, r);
    return map;
}

// With a currency its four fields are copied as they stand, even where they are none, and
// noCurrency is not consulted. Without one, a sales invoice's defaults give factors of 1 and a
// currency net of 0, a quotation's give factors of 1 and no currency net, and a return's leave all
// three none.
DocumentAmounts amountsOf(const AmountsFigures &figures, const std::optional<DocumentCurrency> &currency,
                          AmountsDefaults noCurrency)
{
    DocumentAmounts a;
    a.total = figures.total;
    a.cashDiscount = figures.cashDiscount;
    a.percentageDiscount = figures.percentageDiscount;
    a.netTotal = figures.net;
    if (currency) {
        a.currencyName = currency->name;
        a.multiplyBy = currency->multiplyBy;
        a.divideBy = currency->divideBy;
        a.currencyNetTotal = currency->netTotal;
    } else {
        if (noCurrency.factorsOne) a.multiplyBy = a.divideBy = 1;
        if (noCurrency.currencyNetZero) a.currencyNetTotal = 0;
    }
    return a;
}

// Applies the same AmountsDefaults to absent keys that amountsOf applies to a new document without
// a currency. Keep the two in step, or a document just built would differ from the same one read
// back.
void readAmounts(const JsonRead::Record &record, DocumentAmounts &a, Spelling s, AmountsDefaults defaults)
{
    using namespace JsonRead;
    a.total = real(record, K::keys(K::total, s));
    a.cashDiscount = real(record, K::keys(K::cashDiscount, s));
    a.percentageDiscount = real(record, K::keys(K::percentageDiscount, s));
    a.netTotal = real(record, K::keys(K::netTotal, s));
    a.currencyName = optionalSharedText(record, K::keys(K::currencyName, s));
    // The fallback of 1 leaves an amount unchanged when it is multiplied or divided by it. Kinds
    // without this default keep none, so a missing factor stays visible as missing.
    if (defaults.factorsOne) {
        a.multiplyBy = real(record, K::keys(K::multiplyBy, s), 1);
        a.divideBy = real(record, K::keys(K::divideBy, s), 1);
    } else {
        a.multiplyBy = optionalReal(record, K::keys(K::multiplyBy, s));
        a.divideBy = optionalReal(record, K::keys(K::divideBy, s));
    }
    // Decided apart from the factors: a quotation has factorsOne but not currencyNetZero, so its
    // missing currency net stays none while its factors read 1.
    a.currencyNetTotal = defaults.currencyNetZero ? real(record, K::keys(K::currencyNetTotal, s), 0)
                                                  : optionalReal(record, K::keys(K::currencyNetTotal, s));
}

// Extends the caller's map, so these keys land after whatever it already holds. The optional
// fields are inserted without a test, so a document without a currency has the same keys as one
// with it.
void writeAmounts(JsonWrite::Object &map, const DocumentAmounts &a)
{
    map.insert(K::name(K::total), a.total);
    map.insert(K::name(K::cashDiscount), a.cashDiscount);
    map.insert(K::name(K::percentageDiscount), a.percentageDiscount);
    map.insert(K::name(K::netTotal), a.netTotal);
    map.insert(K::name(K::currencyName), a.currencyName);
    map.insert(K::name(K::multiplyBy), a.multiplyBy);
    map.insert(K::name(K::divideBy), a.divideBy);
    map.insert(K::name(K::currencyNetTotal), a.currencyNetTotal);
}

void readPayment(const JsonRead::Record &record, DocumentPayment &payment, Spelling s)
{
    payment.isCash = JsonRead::flag(record, K::keys(K::isCash, s));
    // A record without a source reads as "bank", whereas a DocumentPayment that was merely
    // constructed holds an empty text.
    payment.paymentSource = JsonRead::sharedText(record, K::keys(K::paymentSource, s), QStringLiteral("bank"));
}

void writePayment(JsonWrite::Object &map, const DocumentPayment &payment)
{
    map.insert(K::name(K::isCash), JsonWrite::flag(payment.isCash));
    map.insert(K::name(K::paymentSource), payment.paymentSource);
}

void readBuyer(const JsonRead::Record &record, DocumentBuyer &buyer, Spelling s)
{
    // Read as optionals, so a missing buyer stays distinct from one stored with an empty name.
    buyer.buyerName = JsonRead::optionalText(record, K::keys(K::buyerName, s));
    buyer.buyerPhone = JsonRead::optionalText(record, K::keys(K::buyerPhone, s));
}

void writeBuyer(JsonWrite::Object &map, const DocumentBuyer &buyer)
{
    map.insert(K::name(K::buyerName), buyer.buyerName);
    map.insert(K::name(K::buyerPhone), buyer.buyerPhone);
}

void readLine(const JsonRead::Record &record, DocumentLine &line, Spelling s, bool idRequired)
{
    using namespace JsonRead;
    // Both branches accept the spellings of s; they differ in whether a missing id throws or reads
    // as empty.
    line.id = idRequired ? requiredText(record, K::keys(K::id, s)) : text(record, K::keys(K::id, s));
    // A book's id and name recur across many lines, so they are read as shared texts like the
    // dates and parties of the headers.
    line.bookId = sharedText(record, K::keys(K::bookId, s));
    line.bookName = sharedText(record, K::keys(K::bookName, s));
    line.quantity = integer(record, K::keys(K::quantity, s));
    line.price = real(record, K::keys(K::price, s));
    line.total = real(record, K::keys(K::total, s));
    // The currency amounts are optional where the pound amounts are plain numbers, so a line
    // without a currency is not mistaken for one priced at 0.
    line.currencyPrice = optionalReal(record, K::keys(K::currencyPrice, s));
    line.currencyTotal = optionalReal(record, K::keys(K::currencyTotal, s));
}

// A line does not hold its parent's id and readLine does not read it, so the caller supplies both
// the id and the key it goes under.
JsonWrite::Object writeLine(const DocumentLine &line, const DocumentKeys::Key &parentKey, const QString &parentId)
{
    JsonWrite::Object map;
    map.insert(K::name(K::id), line.id);
    map.insert(K::name(parentKey), parentId);
    map.insert(K::name(K::bookId), line.bookId);
    map.insert(K::name(K::bookName), line.bookName);
    map.insert(K::name(K::quantity), line.quantity);
    map.insert(K::name(K::price), line.price);
    map.insert(K::name(K::total), line.total);
    map.insert(K::name(K::currencyPrice), line.currencyPrice);
    map.insert(K::name(K::currencyTotal), line.currencyTotal);
    return map;
}

void readSalesLine(const JsonRead::Record &record, SalesLine &line, Spelling s, bool costFallback)
{
    // Sales lines are read with idRequired false, so one without an id gets an empty id instead of
    // failing.
    readLine(record, line, s, false);
    // The cost is looked up by name alone, whatever the spelling s. With costFallback the older
    // name is listed second, after the current one.
    line.cost = costFallback ? JsonRead::optionalReal(record, {K::cost.name, K::oldCost.name})
                             : JsonRead::optionalReal(record, K::cost.name);
}

JsonWrite::Object writeSalesLine(const SalesLine &line, const DocumentKeys::Key &parentKey, const QString &parentId)
{
    JsonWrite::Object map = writeLine(line, parentKey, parentId);
    // Written under the current key, so a cost that was read from the older name goes out under
    // the new one.
    map.insert(K::name(K::cost), line.cost);
    return map;
}

} // namespace DocumentFields
