#include "providers/public_sales_store.h"

#include "domain/money.h"
#include "services/api_service.h"

#include <QJsonValue>
#include <QPointer>

namespace {
QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return Money::plain(v.toDouble());
    return {};
}
} // namespace

PublicSale PublicSale::fromJson(const QJsonObject &o)
{
    PublicSale r;
    r.id =
        o.contains(QStringLiteral("invoiceId")) ? text(o, QStringLiteral("invoiceId")) : text(o, QStringLiteral("id"));
    r.number =
        o.contains(QStringLiteral("invoiceNumber")) ? text(o, QStringLiteral("invoiceNumber")) : QStringLiteral("0");
    r.date = text(o, QStringLiteral("invoiceDate"));
    r.total = o.value(QStringLiteral("invoiceTotal")).toVariant().toDouble();
    r.buyerName = text(o, QStringLiteral("buyerName"));
    r.buyerPhone = text(o, QStringLiteral("buyerPhone"));
    return r;
}

QCoro::Task<void> PublicSalesStore::load()
{
    QPointer<PublicSalesStore> self(this);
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

void PublicSalesStore::replace(QList<PublicSale> rows)
{
    m_rows = std::move(rows);
    emit changed();
}
