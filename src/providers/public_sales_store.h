#pragma once
// The register of sales to walk-in buyers ("فواتير الجمهور") as typed rows, read from the
// server's register: what the screen lists and what its details, print and PDF actions
// start from, with the full invoice of one sale read afresh.
#include "models/app_exception.h"
#include "models/publishing_invoice_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

struct PublicSale
{
    QString id;
    QString number; // as sent
    QString date;
    double total = 0; // 0 when absent, and when unreadable (then in `unreadable`)
    QString buyerName;
    QString buyerPhone;
    // The figures sent that could not be read, by key ("invoiceTotal"): the row shows none
    // rather than 0.
    QStringList unreadable;
    // Numbers sent where texts are expected are read as their plain text; "invoiceId" is
    // preferred to "id", a missing "invoiceNumber" reads as "0". The total is a number or a
    // text holding one.
    static PublicSale fromJson(const QJsonObject &object);
    // The failure the row's first unreadable figure stands for; none when all were read.
    std::optional<FormatException> unreadableFigure() const;
    bool operator==(const PublicSale &) const = default;
};

class PublicSalesStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<PublicSale> &rows() const { return m_rows; }
    // Reads the register afresh. A failure empties the rows and reaches the caller.
    QCoro::Task<void> load();
    // One sale's invoice with its lines as the server holds it now, asked for by its id and
    // not kept here; where the server answers that request 404 or 405, the first invoice with
    // the id in the whole list it sends. None when it has no invoice of that id. Failures reach
    // the caller.
    static QCoro::Task<std::optional<PublishingSalesInvoice>> readInvoice(QString id);

signals:
    void changed();

private:
    void replace(QList<PublicSale> rows);

    QList<PublicSale> m_rows;
};
