#pragma once
// The keys of the six document kinds' headers and lines, each written once with its
// spellings: the client's own first (its records write only that one), then the lower-case
// one its readers take where the first is absent or null, then another its key renaming
// turns into the first. Both of these reach the client's readers (when two spellings
// arrive, the renaming may let either win), and earlier callers and stored records hold
// them: they are kept and checked as the first is. The server's own rules read the first.
#include "http_support.h"
#include "json.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace pubserver::document_keys {

struct Key
{
    std::array<const char *, 3> spellings{};
    constexpr const char *name() const { return spellings[0]; }
    constexpr auto begin() const { return spellings.begin(); }
    constexpr auto end() const { return std::find(spellings.begin(), spellings.end(), nullptr); }
};

// ---- headers
inline constexpr Key id{{"id"}};
inline constexpr Key date{{"date"}};
inline constexpr Key invoiceNumber{{"invoiceNumber", "invoicenumber"}};
inline constexpr Key quotationNumber{{"quotationNumber", "quotationnumber"}};
inline constexpr Key returnNumber{{"returnNumber", "returnnumber"}};
inline constexpr Key packingNumber{{"packingNumber", "packingnumber"}};
inline constexpr Key clientId{{"clientId", "clientid"}};
inline constexpr Key clientName{{"clientName", "clientname"}};
inline constexpr Key supplierId{{"supplierId", "supplierid"}};
inline constexpr Key supplierName{{"supplierName", "suppliername"}};
inline constexpr Key originalInvoiceId{{"originalInvoiceId", "originalinvoiceid"}};
inline constexpr Key originalInvoiceNumber{{"originalInvoiceNumber", "originalinvoicenumber"}};
// The money and currency block.
inline constexpr Key total{{"total"}};
inline constexpr Key cashDiscount{{"cashDiscount", "cashdiscount", "valuediscount"}};
inline constexpr Key percentageDiscount{{"percentageDiscount", "percentagediscount"}};
inline constexpr Key netTotal{{"netTotal", "nettotal"}};
inline constexpr Key currencyName{{"currencyName", "currencyname"}};
inline constexpr Key multiplyBy{{"multiplyBy", "multiplyby", "currencyrate"}};
inline constexpr Key divideBy{{"divideBy", "divideby"}};
inline constexpr Key currencyNetTotal{{"currencyNetTotal", "currencynettotal"}};
// Payment.
inline constexpr Key isCash{{"isCash", "iscash"}};
inline constexpr Key paymentSource{{"paymentSource", "paymentsource"}};
// Kind by kind.
inline constexpr Key buyerName{{"buyerName", "buyername"}};
inline constexpr Key buyerPhone{{"buyerPhone", "buyerphone"}};
inline constexpr Key isConverted{{"isConverted", "isconverted"}};
inline constexpr Key invoiceType{{"invoiceType", "invoicetype"}};
inline constexpr Key invoiceId{{"invoiceId", "invoiceid"}}; // also a line's parent
inline constexpr Key config{{"config"}};

// ---- lines
inline constexpr Key quotationId{{"quotationId"}};
inline constexpr Key returnId{{"returnId", "returnid"}};
inline constexpr Key packingListId{{"packingListId"}};
inline constexpr Key bookId{{"bookId", "bookid"}};
inline constexpr Key bookName{{"bookName", "bookname"}};
inline constexpr Key quantity{{"quantity"}};
inline constexpr Key price{{"price"}};
inline constexpr Key currencyPrice{{"currencyPrice", "currencyprice"}};
inline constexpr Key currencyTotal{{"currencyTotal", "currencytotal"}};
inline constexpr Key cost{{"cost"}};
inline constexpr Key oldCost{{"cost_"}}; // read on sales invoice and return lines without "cost"
inline constexpr Key originalItemId{{"originalItemId", "originalitemid"}};
inline constexpr Key categoryId{{"categoryId", "categoryid"}};
inline constexpr Key categoryName{{"categoryName", "categoryname"}};
inline constexpr Key authorName{{"authorName", "authorname"}};
inline constexpr Key publicationYear{{"publicationYear", "publicationyear"}};
inline constexpr Key depositNumber{{"depositNumber", "depositnumber"}};
inline constexpr Key isbn{{"isbn"}};
inline constexpr Key publisherId{{"publisherId", "publisherid"}};
inline constexpr Key publisherName{{"publisherName", "publishername"}};
inline constexpr Key coverPath{{"coverPath", "coverpath"}};
inline constexpr Key sellingPrice{{"sellingPrice", "sellingprice"}};
inline constexpr Key parcelNumber{{"parcelNumber", "parcelnumber"}};

// Every spelling of the keys a kind's header or line has, and nothing else: keys of no
// record would be stored and answered to every reader for ever.
using KeyList = std::vector<std::string_view>;
extern const KeyList kSalesInvoiceHeader;
extern const KeyList kQuotationHeader;
extern const KeyList kSalesReturnHeader;
extern const KeyList kPurchaseInvoiceHeader;
extern const KeyList kPurchaseReturnHeader;
extern const KeyList kPackingHeader;
extern const KeyList kSalesInvoiceLine;
extern const KeyList kQuotationLine;
extern const KeyList kSalesReturnLine;
extern const KeyList kPurchaseInvoiceLine;
extern const KeyList kPurchaseReturnLine;
extern const KeyList kPackingLine;

// The kinds of the values the client reads from the headers and lines of the six kinds, in
// every spelling: 400 ("<label> غير صالح") for a value of another kind (checkFields).
// Document numbers and line quantities have rules of their own.
void checkHeader(const Json &header);
void checkLine(const Json &line);

} // namespace pubserver::document_keys
