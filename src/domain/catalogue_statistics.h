#pragma once
// The figures of the statistics screen, computed from the store's lists for a period of
// days (both ends counted) or for all time.
#include "domain/house_treasury.h"
#include "domain/party_statement.h"
#include "models/bank_statement_row.h"
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace CatalogueStatistics {

struct Period
{
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    // No period: every record, dated or not. With a period: a record without a date is out,
    // one whose day cannot be read is in, otherwise its day must lie within both ends.
    bool contains(const std::optional<QString> &date) const;
};

struct Copies
{
    qint64 copies = 0;
    int titles = 0;
};

struct BookFigure
{
    QString bookId;
    qint64 copies = 0;
};

struct Ranked
{
    QString name;
    double value = 0;
};

struct Figures
{
    Copies sold, bought, salesReturned, purchaseReturned;
    // Treasury income and expenses, one set per currency (the treasury holds movements in
    // foreign currencies too, which cannot be added into pounds); pounds alone when empty.
    QList<HouseTreasury::Totals> treasury{{HouseTreasury::Totals{PartyStatement::pounds}}};
    double deposits = 0, withdrawals = 0;
    double balance() const { return deposits - withdrawals; }
    QList<BookFigure> bestSellers; // first three, largest first
    QList<BookFigure> stagnant; // first three, smallest first
    std::optional<Ranked> topAuthor; // most copies
    std::optional<Ranked> bottomAuthor; // fewest copies
    QList<Ranked> clientsByCount; // first three
    QList<Ranked> clientsByValue; // first three
};

struct Inputs
{
    const QList<PublishingBook> &books;
    const QList<PublishingSalesInvoice> &sales;
    const QList<PublishingSalesReturn> &salesReturns;
    const QList<PublishingPurchaseInvoice> &purchases;
    const QList<PublishingPurchaseReturn> &purchaseReturns;
    const QList<HouseTransaction> &treasury;
    const QList<BankStatementRow> &bank;
};

Figures compute(const Inputs &inputs, const Period &period);

// "12 نسخة", "3 عنوان", "1500 ج.م" (whole pounds).
QString copiesText(qint64 copies);
QString titlesText(int titles);
QString moneyText(double value);
// "1000 USD"; pounds as above.
QString moneyText(double value, const QString &currency);

} // namespace CatalogueStatistics
