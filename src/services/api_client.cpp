#include "services/api_client.h"

#include <QHash>

namespace {
const QHash<QString, QString> &serverKeyNames()
{
    static const QHash<QString, QString> names{
        {"clientid", "clientId"},
        {"clientname", "clientName"},
        {"supplierid", "supplierId"},
        {"suppliername", "supplierName"},
        {"invoicenumber", "invoiceNumber"},
        {"returnnumber", "returnNumber"},
        {"originalinvoiceid", "originalInvoiceId"},
        {"originalinvoicenumber", "originalInvoiceNumber"},
        {"percentagediscount", "percentageDiscount"},
        {"valuediscount", "cashDiscount"},
        {"nettotal", "netTotal"},
        {"currencyname", "currencyName"},
        {"currencyrate", "multiplyBy"},
        {"currencynettotal", "currencyNetTotal"},
        {"iscash", "isCash"},
        {"paymentsource", "paymentSource"},
        {"buyername", "buyerName"},
        {"buyerphone", "buyerPhone"},
        {"bookid", "bookId"},
        {"bookname", "bookName"},
        {"categoryid", "categoryId"},
        {"categoryname", "categoryName"},
        {"authorname", "authorName"},
        {"publicationyear", "publicationYear"},
        {"depositnumber", "depositNumber"},
        {"publisherid", "publisherId"},
        {"publishername", "publisherName"},
        {"coverpath", "coverPath"},
        {"sellingprice", "sellingPrice"},
        {"invoiceid", "invoiceId"},
        {"invoicedate", "invoiceDate"},
        {"invoicetotal", "invoiceTotal"},
        {"returnid", "returnId"},
        {"currencyprice", "currencyPrice"},
        {"currencytotal", "currencyTotal"},
    };
    return names;
}
} // namespace

QJsonObject ApiClient::normalizeKeys(const QJsonObject &source)
{
    // QJsonObject keeps keys sorted, so the server's key order is already gone here. When
    // both spellings arrive, the lower-case one sorts after the camelCase one and wins.
    QJsonObject result;
    for (auto it = source.begin(); it != source.end(); ++it) {
        const QString key = serverKeyNames().value(it.key(), it.key());
        result.insert(key, it.value());
    }
    return result;
}
