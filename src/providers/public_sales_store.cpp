/*
 * Turns the server's register of walk-in sales into typed rows and holds the last set read. A load
 * converts each JSON object into a row and hands the finished list over in one step, after which
 * listeners are told. A total that cannot be read does not fail the load: its key stays with the
 * row and becomes an error only when the row is asked for it. Reading one full invoice is separate
 * and touches neither the rows nor the signal.
 */
#include "providers/public_sales_store.h"

#include "domain/money.h"
#include "services/api_service.h"

#include <QJsonValue>
#include <QPointer>
#include <cmath>

namespace {
// A missing key, null, a boolean, an array and an object all give an empty text, so a caller
// cannot tell them apart here.
QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return Money::plain(v.toDouble());
    return {};
}

// A figure: a number, or a text holding one; absent or null is 0. Anything else is recorded
// under its key and reads 0.
double saleFigure(const QJsonObject &o, const QString &key, QStringList &unreadable)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return 0;
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double number = v.toString().trimmed().toDouble(&ok);
        // The text " 12.5 " gives 12.5. An empty text, "abc" and "nan" are recorded as unreadable:
        // the first two do not parse, and the last parses but is not finite.
        if (ok && std::isfinite(number)) return number;
    }
    unreadable.append(key);
    return 0;
}
} // namespace

PublicSale PublicSale::fromJson(const QJsonObject &o)
{
    PublicSale r;
    // The presence of the key decides, not its value: an "invoiceId" sent as null is still chosen
    // and gives an empty id, without falling back to "id".
    r.id =
        o.contains(QStringLiteral("invoiceId")) ? text(o, QStringLiteral("invoiceId")) : text(o, QStringLiteral("id"));
    r.number =
        o.contains(QStringLiteral("invoiceNumber")) ? text(o, QStringLiteral("invoiceNumber")) : QStringLiteral("0");
    r.date = text(o, QStringLiteral("invoiceDate"));
    r.total = saleFigure(o, QStringLiteral("invoiceTotal"), r.unreadable);
    r.buyerName = text(o, QStringLiteral("buyerName"));
    r.buyerPhone = text(o, QStringLiteral("buyerPhone"));
    return r;
}

std::optional<FormatException> PublicSale::unreadableFigure() const
{
    if (unreadable.isEmpty()) return std::nullopt;
    return FormatException(QStringLiteral("Field \"%1\" must be a number").arg(unreadable.first()));
}

QCoro::Task<void> PublicSalesStore::load()
{
    QPointer<PublicSalesStore> self(this);
    // Filled apart from the store, so the rows shown stay as they were until the whole answer is
    // converted.
    QList<PublicSale> rows;
    try {
        const QList<QJsonObject> answer = co_await ApiService::getPublicSalesRegister();
        rows.reserve(answer.size());
        for (const QJsonObject &o : answer)
            rows.append(PublicSale::fromJson(o));
    } catch (...) {
        if (self) self->replace({});
        throw;
    }
    if (self) self->replace(std::move(rows));
}

QCoro::Task<std::optional<PublishingSalesInvoice>> PublicSalesStore::readInvoice(QString id)
{
    // An empty id names no sale, so no request is sent for it.
    if (id.isEmpty()) co_return std::nullopt;
    std::optional<PublishingSalesInvoice> invoice = co_await ApiService::getSalesInvoice(id);
    if (invoice) {
        // An id such as "next-number" names another resource of the same path.
        if (invoice->id != id) co_return std::nullopt;
        co_return invoice;
    }
    // Not served one by one (or not there): the first invoice of the whole list with the id.
    const QList<PublishingSalesInvoice> all = co_await ApiService::getSalesInvoices();
    for (const PublishingSalesInvoice &candidate : all)
        if (candidate.id == id) co_return candidate;
    co_return std::nullopt;
}

void PublicSalesStore::replace(QList<PublicSale> rows)
{
    m_rows = std::move(rows);
    emit changed();
}
