#pragma once
// The purchase return against one purchase invoice, and its lines (which carry no cost).
// The REST client normalises the server's keys before these readers see them.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingPurchaseReturnItem
{
    QString id;
    QString bookId;
    QString bookName;
    int quantity = 0;
    double price = 0;
    double total = 0;
    std::optional<double> currencyPrice;
    std::optional<double> currencyTotal;
    // The id of the invoice line the books go back from (none on older returns).
    std::optional<QString> originalItemId;

    // "id" is required.
    static PublishingPurchaseReturnItem fromMap(const QJsonObject &map);
    static PublishingPurchaseReturnItem fromRecord(const JsonRead::Record &record);
    // The line carries its return's id under "returnId".
    QJsonObject toMap(const QString &returnId) const;

    bool operator==(const PublishingPurchaseReturnItem &) const = default;
};

// Built with designated initialisers, every field named.
struct PublishingPurchaseReturn
{
    QString id;
    int returnNumber = 0;
    std::optional<QString> originalInvoiceId;
    std::optional<int> originalInvoiceNumber;
    QString date;
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    double total = 0;
    double cashDiscount = 0;
    double percentageDiscount = 0;
    double netTotal = 0;
    std::optional<QString> currencyName;
    std::optional<double> multiplyBy;
    std::optional<double> divideBy;
    std::optional<double> currencyNetTotal;
    QList<PublishingPurchaseReturnItem> items;
    bool isCash = false; // refunded in cash rather than credited to the supplier's account
    QString paymentSource; // "bank" or "treasury"

    // As PublishingPurchaseInvoice::fromMap, with the original invoice's id and number.
    static PublishingPurchaseReturn fromMap(const QJsonObject &map, QList<PublishingPurchaseReturnItem> items);
    static PublishingPurchaseReturn fromRecord(const JsonRead::Record &record, QList<PublishingPurchaseReturnItem> items);
    // The header without its lines.
    QJsonObject toMap() const;

    bool operator==(const PublishingPurchaseReturn &) const = default;
};
