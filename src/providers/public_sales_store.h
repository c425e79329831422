#pragma once
// The register of sales to walk-in buyers ("فواتير الجمهور") as typed rows, read from the
// server's register: what the screen lists and what its details, print and PDF actions
// start from.
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

struct PublicSale
{
    QString id;
    QString number; // as sent
    QString date;
    double total = 0;
    QString buyerName;
    QString buyerPhone;
    // Numbers sent where texts are expected are read as their plain text; "invoiceId" is
    // preferred to "id", a missing "invoiceNumber" reads as "0".
    static PublicSale fromJson(const QJsonObject &object);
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

signals:
    void changed();

private:
    void replace(QList<PublicSale> rows);

    QList<PublicSale> m_rows;
};
