#pragma once
// The JSON keys of the commercial documents (sales and purchase invoices, quotations, both
// returns, packing lists) and of their lines, each spelled once. A key has the spelling the
// program writes and reads first; the server's all-lower-case spelling, which a reader also
// takes when the first is absent or null; and the spelling the REST client renames to it
// before the readers see an answer (ServerKeys::normalizeKeys), when there is one. Readers,
// writers and the renaming take their texts from here: a new key is one line below plus one
// in all().
#include "models/json_read.h"

#include <QHash>
#include <QList>
#include <QString>
#include <string_view>

namespace DocumentKeys {

struct Key
{
    const char *name; // written, and read first
    const char *lower = nullptr; // the server's lower-case spelling, where it differs
    const char *renamedFrom = nullptr; // the server spelling the client renames to name

    // Whether the key renaming turns the lower-case spelling into name.
    constexpr bool lowerIsRenamed() const
    {
        return lower && renamedFrom && std::string_view(lower) == std::string_view(renamedFrom);
    }
};

// Which spellings a reader takes: the answer as the server sent it (both), or the answer
// after the key renaming (the lower-case one only where the renaming leaves it alone, so
// that such an answer loses nothing).
enum class Spelling { AsSent, Renamed };

inline JsonRead::Keys keys(const Key &key, Spelling spelling)
{
    if (!key.lower || (spelling == Spelling::Renamed && key.lowerIsRenamed())) return JsonRead::Keys(key.name);
    return JsonRead::Keys{key.name, key.lower};
}

inline QLatin1StringView name(const Key &key)
{
    return QLatin1StringView(key.name);
}

// ---- document headers ----
inline constexpr Key id{"id"};
inline constexpr Key date{"date"};
inline constexpr Key items{"items"};
inline constexpr Key invoiceNumber{"invoiceNumber", "invoicenumber", "invoicenumber"};
inline constexpr Key quotationNumber{"quotationNumber", "quotationnumber"};
inline constexpr Key returnNumber{"returnNumber", "returnnumber", "returnnumber"};
inline constexpr Key packingNumber{"packingNumber", "packingnumber"};
inline constexpr Key clientId{"clientId", "clientid", "clientid"};
inline constexpr Key clientName{"clientName", "clientname", "clientname"};
inline constexpr Key supplierId{"supplierId", "supplierid", "supplierid"};
inline constexpr Key supplierName{"supplierName", "suppliername", "suppliername"};
inline constexpr Key originalInvoiceId{"originalInvoiceId", "originalinvoiceid", "originalinvoiceid"};
inline constexpr Key originalInvoiceNumber{"originalInvoiceNumber", "originalinvoicenumber", "originalinvoicenumber"};
// The money and currency block.
inline constexpr Key total{"total"};
inline constexpr Key cashDiscount{"cashDiscount", "cashdiscount", "valuediscount"};
inline constexpr Key percentageDiscount{"percentageDiscount", "percentagediscount", "percentagediscount"};
inline constexpr Key netTotal{"netTotal", "nettotal", "nettotal"};
inline constexpr Key currencyName{"currencyName", "currencyname", "currencyname"};
inline constexpr Key multiplyBy{"multiplyBy", "multiplyby", "currencyrate"};
inline constexpr Key divideBy{"divideBy", "divideby"};
inline constexpr Key currencyNetTotal{"currencyNetTotal", "currencynettotal", "currencynettotal"};
// Payment.
inline constexpr Key isCash{"isCash", "iscash", "iscash"};
inline constexpr Key paymentSource{"paymentSource", "paymentsource", "paymentsource"};
// Kind by kind.
inline constexpr Key buyerName{"buyerName", "buyername", "buyername"};
inline constexpr Key buyerPhone{"buyerPhone", "buyerphone", "buyerphone"};
inline constexpr Key isConverted{"isConverted", "isconverted"};
inline constexpr Key invoiceType{"invoiceType", "invoicetype"};
inline constexpr Key invoiceId{"invoiceId", "invoiceid", "invoiceid"}; // also a line's parent
inline constexpr Key config{"config"};
// Rows of the public sales register.
inline constexpr Key invoiceDate{"invoiceDate", "invoicedate", "invoicedate"};
inline constexpr Key invoiceTotal{"invoiceTotal", "invoicetotal", "invoicetotal"};

// ---- lines ----
inline constexpr Key quotationId{"quotationId"};
inline constexpr Key returnId{"returnId", "returnid", "returnid"};
inline constexpr Key packingListId{"packingListId"};
inline constexpr Key bookId{"bookId", "bookid", "bookid"};
inline constexpr Key bookName{"bookName", "bookname", "bookname"};
inline constexpr Key quantity{"quantity"};
inline constexpr Key price{"price"};
inline constexpr Key currencyPrice{"currencyPrice", "currencyprice", "currencyprice"};
inline constexpr Key currencyTotal{"currencyTotal", "currencytotal", "currencytotal"};
inline constexpr Key cost{"cost"};
inline constexpr Key oldCost{"cost_"}; // read on sales invoice and return lines without "cost"
inline constexpr Key originalItemId{"originalItemId", "originalitemid"};
inline constexpr Key categoryId{"categoryId", "categoryid", "categoryid"};
inline constexpr Key categoryName{"categoryName", "categoryname", "categoryname"};
inline constexpr Key authorName{"authorName", "authorname", "authorname"};
inline constexpr Key publicationYear{"publicationYear", "publicationyear", "publicationyear"};
inline constexpr Key depositNumber{"depositNumber", "depositnumber", "depositnumber"};
inline constexpr Key isbn{"isbn"};
inline constexpr Key publisherId{"publisherId", "publisherid", "publisherid"};
inline constexpr Key publisherName{"publisherName", "publishername", "publishername"};
inline constexpr Key coverPath{"coverPath", "coverpath", "coverpath"};
inline constexpr Key sellingPrice{"sellingPrice", "sellingprice", "sellingprice"};
inline constexpr Key parcelNumber{"parcelNumber", "parcelnumber"};

// Every key above, once.
const QList<Key> &all();
// The key spelled `name` by the program, or none.
const Key *find(QStringView name);
// The client's key renaming: server spelling -> the program's.
const QHash<QString, QString> &renamings();

} // namespace DocumentKeys
