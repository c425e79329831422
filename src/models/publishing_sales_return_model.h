#pragma once
// The sales return against one sales invoice, and its lines. Like the sales invoice, the
// REST client normalises the keys first and the reader accepts lower-case spellings too.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingReturnItem
{
    QString id;
    QString bookId;
    QString bookName;
    int quantity = 0;
    double price = 0;
    double total = 0;
    std::optional<double> currencyPrice;
    std::optional<double> currencyTotal;
    std::optional<double> cost;
    // The id of the invoice line the books come back from (none on older returns).
    std::optional<QString> originalItemId;

    // No key is required; the cost is read from "cost", else "cost_".
    static PublishingReturnItem fromMap(const QJsonObject &map);
    static PublishingReturnItem fromRecord(const JsonRead::Record &record);
    // The line carries its return's id under "returnId".
    QJsonObject toMap(const QString &returnId) const;

    bool operator==(const PublishingReturnItem &) const = default;
};

// Built with designated initialisers, every field named.
struct PublishingSalesReturn
{
    QString id;
    int returnNumber = 0;
    std::optional<QString> originalInvoiceId;
    std::optional<int> originalInvoiceNumber;
    QString date;
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    double total = 0;
    double cashDiscount = 0;
    double percentageDiscount = 0;
    double netTotal = 0;
    std::optional<QString> currencyName;
    std::optional<double> multiplyBy;
    std::optional<double> divideBy;
    std::optional<double> currencyNetTotal;
    QList<PublishingReturnItem> items;
    bool isCash = false; // refunded in cash rather than credited to the client's account
    QString paymentSource; // "bank" or "treasury"

    // The lines are read first by the caller. No key is required; the currency fields are
    // none when absent; paymentSource defaults to "bank".
    static PublishingSalesReturn fromMap(const QJsonObject &map, QList<PublishingReturnItem> items);
    static PublishingSalesReturn fromRecord(const JsonRead::Record &record, QList<PublishingReturnItem> items);
    // The header without its lines.
    QJsonObject toMap() const;

    bool operator==(const PublishingSalesReturn &) const = default;
};
