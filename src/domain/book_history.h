#pragma once
// The movement history of one book, rebuilt from the document lines that name it, with the
// copies per kind of document; and the searches of the book and author details screens.
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"

#include <QList>
#include <QString>

namespace BookHistory {

enum class Kind { Sale, SalesReturn, Purchase, PurchaseReturn };

struct Transaction
{
    QString date; // the document's date as stored
    QString type; // "فاتورة مبيعات", "مرتجع مبيعات", "فاتورة مشتريات", "مرتجع مشتريات"
    QString invoiceNumber; // "#12"
    QString partyName;
    qint64 quantity = 0;
    double price = 0;
    double total = 0;
    QString currency; // "ج.م" or the document's currency
    quint32 color = 0; // 0xAARRGGBB of the kind
    qint64 stockEffect = 0;
    Kind kind = Kind::Sale;

    bool operator==(const Transaction &) const = default;
};

struct Documents
{
    const QList<PublishingSalesInvoice> &sales;
    const QList<PublishingSalesReturn> &salesReturns;
    const QList<PublishingPurchaseInvoice> &purchases;
    const QList<PublishingPurchaseReturn> &purchaseReturns;
};

// Copies per kind: the sum of the lines' quantities.
struct KindTotals
{
    qint64 sold = 0;
    qint64 salesReturned = 0;
    qint64 bought = 0;
    qint64 purchaseReturned = 0;
};

struct History
{
    QList<Transaction> rows; // newest date text first
    KindTotals totals;
};

// Every line whose book identifier is exactly `bookId`.
History of(const QString &bookId, const Documents &documents);

// "+3" for a positive effect, else the number as it is ("0", "-3").
QString effectText(qint64 effect);
// Whole pounds, halves away from zero, no separator.
QString whole(double amount);

// ---- the details screens' searches ----
struct BookQuery
{
    QString name{};
    QString author{};
    QString isbn{};
    // All three empty after trimming.
    bool isEmpty() const;
};
// Books of the list, in its order, that every non-empty query matches: the lower-cased
// name and author contain the trimmed, lower-cased queries; the ISBN contains the trimmed
// ISBN query, letter case counting.
QList<PublishingBook> findBooks(const QList<PublishingBook> &books, const BookQuery &query);
// Books whose lower-cased author contains the trimmed, lower-cased query (none when empty).
QList<PublishingBook> findByAuthor(const QList<PublishingBook> &books, const QString &query);

// The book card's texts.
QString orUnset(const QString &value); // "غير محدد" when empty
QString isbnOrUnset(const QString &isbn); // "غير محدد" when empty or "-"
QString isbnOrNone(const QString &isbn); // "بدون ISBN" when empty or "-"

} // namespace BookHistory
