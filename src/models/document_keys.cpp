/*
 * Builds the lookup tables over the key constants of the header: the full list, a search by the
 * program's spelling, and the map from server spelling to program spelling. The list is the single
 * source, since both the search and the map walk all(), so a key left out of it is unknown to
 * both. Each table is a function-local static, built on the first call and then handed out by
 * reference.
 */
#include "models/document_keys.h"

namespace DocumentKeys {

const QList<Key> &all()
{
    // Built on first use, so a caller that runs during static initialization still gets a filled
    // list. C++ makes that first build happen once even when several threads meet here.
    static const QList<Key> keys{id,
                                 date,
                                 items,
                                 invoiceNumber,
                                 quotationNumber,
                                 returnNumber,
                                 packingNumber,
                                 clientId,
                                 clientName,
                                 supplierId,
                                 supplierName,
                                 originalInvoiceId,
                                 originalInvoiceNumber,
                                 total,
                                 cashDiscount,
                                 percentageDiscount,
                                 netTotal,
                                 currencyName,
                                 multiplyBy,
                                 divideBy,
                                 currencyNetTotal,
                                 isCash,
                                 paymentSource,
                                 buyerName,
                                 buyerPhone,
                                 isConverted,
                                 invoiceType,
                                 invoiceId,
                                 config,
                                 invoiceDate,
                                 invoiceTotal,
                                 quotationId,
                                 returnId,
                                 packingListId,
                                 bookId,
                                 bookName,
                                 quantity,
                                 price,
                                 currencyPrice,
                                 currencyTotal,
                                 cost,
                                 oldCost,
                                 originalItemId,
                                 categoryId,
                                 categoryName,
                                 authorName,
                                 publicationYear,
                                 depositNumber,
                                 isbn,
                                 publisherId,
                                 publisherName,
                                 coverPath,
                                 sellingPrice,
                                 parcelNumber};
    return keys;
}

// Compares with name alone: "clientId" is found, while its server spelling "clientid" gives
// nullptr. The pointer leads into the static list, so the caller must not delete it.
const Key *find(QStringView name)
{
    for (const Key &key : all()) {
        if (name == QLatin1StringView(key.name)) return &key;
    }
    return nullptr;
}

const QHash<QString, QString> &renamings()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const Key &key : all()) {
            // Keys without a renamedFrom stay out of the map. cashDiscount enters as
            // "valuediscount", not as its lower spelling "cashdiscount"; lowerIsRenamed() is
            // therefore false for it, and readers go on taking that spelling after the renaming.
            if (key.renamedFrom) map.insert(QString::fromLatin1(key.renamedFrom), QString::fromLatin1(key.name));
        }
        return map;
    }();
    return names;
}

} // namespace DocumentKeys
