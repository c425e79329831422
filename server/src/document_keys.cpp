/*
 * Builds, once at program start, the flat lists of accepted key spellings for each document kind's
 * header and line, and checks the kinds of the values found under those keys. Small groups of keys
 * are expanded into spellings, then joined into one list per kind. The two checks work from tables
 * of their own, shared by all kinds, and don't consult the lists. A key added to a list therefore
 * gets no value check until it also has a row in checkHeader or checkLine.
 */
#include "document_keys.h"

#include <initializer_list>

namespace pubserver::document_keys {

namespace {
// Flattens keys into spellings, in order: {isCash, paymentSource} gives isCash, iscash,
// paymentSource, paymentsource. Key::end stops at the first null slot, so a key with one spelling
// adds one entry and no null pointer reaches a string_view. The views point at string literals,
// which outlive the lists.
KeyList spellingsOf(std::initializer_list<Key> keys)
{
    KeyList list;
    for (const Key &key : keys)
        list.insert(list.end(), key.begin(), key.end());
    return list;
}

// Concatenates in order and drops no duplicates, so a key belongs in one part only.
KeyList joined(std::initializer_list<KeyList> parts)
{
    KeyList list;
    for (const KeyList &part : parts)
        list.insert(list.end(), part.begin(), part.end());
    return list;
}

// These groups must stay above the lists joined from them: objects in one source file are
// initialised from top to bottom, and a list placed earlier would copy a group not yet
// constructed. The Key constants are constexpr and so are ready before either.
const KeyList kMoneyKeys = spellingsOf(
    {total, cashDiscount, percentageDiscount, netTotal, currencyName, multiplyBy, divideBy, currencyNetTotal});
const KeyList kPaymentKeys = spellingsOf({isCash, paymentSource});
const KeyList kClientKeys = spellingsOf({clientId, clientName});
const KeyList kSupplierKeys = spellingsOf({supplierId, supplierName});
const KeyList kSourceKeys = spellingsOf({originalInvoiceId, originalInvoiceNumber});
// Without oldCost, which the sales invoice and return lines add for themselves; a quotation line
// takes "cost" but not "cost_".
const KeyList kSaleLineKeys =
    spellingsOf({id, bookId, bookName, quantity, price, total, currencyPrice, currencyTotal, cost});

// What a key's values must be; `others`: only its spellings after the first are checked
// (the first has a rule of its own).
struct Checked
{
    Key key;
    FieldKind kind;
    // Shared by all spellings of the key, so a refusal reads the same whichever one was sent.
    const char *label;
    bool others = false;
};

// Passes each spelling to checkFields by itself, so when a record holds two spellings of a key,
// both values are checked and not just the one a reader would pick. The result of checkFields
// isn't used: a refusal has to leave here as an exception.
void check(const Json &record, std::initializer_list<Checked> keys)
{
    for (const Checked &c : keys) {
        bool first = true;
        for (const char *spelling : c.key) {
            // For invoiceNumber, marked `others`, "invoiceNumber" is skipped and "invoicenumber"
            // is still checked as an Integer.
            if (!(first && c.others)) checkFields(record, {{spelling, c.kind, c.label}});
            first = false;
        }
    }
}
} // namespace

// The header's extern declarations give these const lists external linkage; without that include
// they would be private to this file. Static initialisers in other source files can't rely on them
// being filled yet.
const KeyList kSalesInvoiceHeader =
    joined({spellingsOf({id, date, invoiceNumber, buyerName, buyerPhone}), kClientKeys, kMoneyKeys, kPaymentKeys});
// No payment keys: isCash and paymentSource are not part of a quotation.
const KeyList kQuotationHeader =
    joined({spellingsOf({id, date, quotationNumber, isConverted}), kClientKeys, kMoneyKeys});
const KeyList kSalesReturnHeader =
    joined({spellingsOf({id, date, returnNumber}), kSourceKeys, kClientKeys, kMoneyKeys, kPaymentKeys});
const KeyList kPurchaseInvoiceHeader =
    joined({spellingsOf({id, date, invoiceNumber}), kSupplierKeys, kMoneyKeys, kPaymentKeys});
const KeyList kPurchaseReturnHeader =
    joined({spellingsOf({id, date, returnNumber}), kSourceKeys, kSupplierKeys, kMoneyKeys, kPaymentKeys});
// Names the client without clientId, so kClientKeys doesn't fit here.
const KeyList kPackingHeader =
    spellingsOf({id, date, packingNumber, invoiceType, invoiceId, invoiceNumber, clientName, config});

const KeyList kSalesInvoiceLine = joined({kSaleLineKeys, spellingsOf({invoiceId, oldCost})});
const KeyList kQuotationLine = joined({kSaleLineKeys, spellingsOf({quotationId})});
const KeyList kSalesReturnLine = joined({kSaleLineKeys, spellingsOf({returnId, oldCost, originalItemId})});
const KeyList kPurchaseInvoiceLine = spellingsOf(
    {id, invoiceId, bookId, categoryId, categoryName, bookName, authorName, quantity, price, total, publicationYear,
     depositNumber, isbn, publisherId, publisherName, coverPath, sellingPrice, currencyPrice, currencyTotal});
// Unlike the purchase invoice's line, carries no book details or selling price, but names the
// invoice line it returns through originalItemId.
const KeyList kPurchaseReturnLine =
    spellingsOf({id, returnId, bookId, bookName, quantity, price, total, currencyPrice, currencyTotal, originalItemId});
const KeyList kPackingLine = spellingsOf({id, packingListId, bookId, bookName, authorName, quantity, parcelNumber});

// One table serves all six kinds and isn't told which it has, so a row applies to any header
// holding that key.
void checkHeader(const Json &header)
{
    check(header, {{id, FieldKind::Text, "المعرف"},
                   {date, FieldKind::Text, "التاريخ"},
                   {clientId, FieldKind::Text, "العميل"},
                   {clientName, FieldKind::Text, "اسم العميل"},
                   {supplierId, FieldKind::Text, "المورد"},
                   {supplierName, FieldKind::Text, "اسم المورد"},
                   {currencyName, FieldKind::Text, "العملة"},
                   {paymentSource, FieldKind::Text, "مصدر الدفع"},
                   {buyerName, FieldKind::Text, "اسم المشتري"},
                   {buyerPhone, FieldKind::Text, "هاتف المشتري"},
                   {originalInvoiceId, FieldKind::Text, "الفاتورة الأصلية"},
                   {originalInvoiceNumber, FieldKind::Integer, "رقم الفاتورة الأصلية"},
                   {invoiceType, FieldKind::Text, "نوع الفاتورة"},
                   {invoiceId, FieldKind::Text, "الفاتورة"},
                   {invoiceNumber, FieldKind::Integer, "رقم الفاتورة", true},
                   {config, FieldKind::Text, "الإعدادات"},
                   {isConverted, FieldKind::Integer, "حالة التحويل"},
                   {total, FieldKind::Amount, "الإجمالي"},
                   {cashDiscount, FieldKind::Amount, "الخصم النقدي"},
                   {percentageDiscount, FieldKind::Amount, "نسبة الخصم"},
                   {netTotal, FieldKind::Amount, "الصافي"},
                   {multiplyBy, FieldKind::Amount, "معامل الضرب"},
                   {divideBy, FieldKind::Amount, "معامل القسمة"},
                   {currencyNetTotal, FieldKind::Amount, "الصافي بالعملة"}});
}

void checkLine(const Json &line)
{
    check(line, {{id, FieldKind::Text, "معرف البند"},
                 {bookId, FieldKind::Text, "الكتاب"},
                 {bookName, FieldKind::Text, "اسم الكتاب"},
                 {authorName, FieldKind::Text, "اسم المؤلف"},
                 {categoryId, FieldKind::Text, "التصنيف"},
                 {categoryName, FieldKind::Text, "اسم التصنيف"},
                 {depositNumber, FieldKind::Text, "رقم الإيداع"},
                 {isbn, FieldKind::Text, "الترقيم الدولي"},
                 {publisherId, FieldKind::Text, "الناشر"},
                 {publisherName, FieldKind::Text, "اسم الناشر"},
                 {coverPath, FieldKind::Text, "صورة الغلاف"},
                 {parcelNumber, FieldKind::Text, "رقم الطرد"},
                 {price, FieldKind::Amount, "السعر"},
                 {total, FieldKind::Amount, "الإجمالي"},
                 {currencyPrice, FieldKind::Amount, "السعر بالعملة"},
                 {currencyTotal, FieldKind::Amount, "الإجمالي بالعملة"},
                 {cost, FieldKind::Amount, "التكلفة"},
                 {oldCost, FieldKind::Amount, "التكلفة"},
                 {sellingPrice, FieldKind::Amount, "سعر البيع"},
                 {originalItemId, FieldKind::Text, "بند الفاتورة الأصلية"}});
}

} // namespace pubserver::document_keys
