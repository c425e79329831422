#pragma once
// The one line shape that sales invoices, quotations and sales returns share: read and
// written here once for the three line types.
#include "models/json_read.h"
#include "models/json_write.h"

#include <QJsonObject>

namespace SalesLineFields {

// costFallback: sales invoice and sales return lines also take the cost from "cost_".
template <typename Line>
Line read(const JsonRead::Record &record, bool costFallback)
{
    using namespace JsonRead;
    Line line;
    line.id = text(record, "id");
    line.bookId = sharedText(record, {"bookId", "bookid"});
    line.bookName = sharedText(record, {"bookName", "bookname"});
    line.quantity = integer(record, "quantity");
    line.price = real(record, "price");
    line.total = real(record, "total");
    line.currencyPrice = optionalReal(record, {"currencyPrice", "currencyprice"});
    line.currencyTotal = optionalReal(record, {"currencyTotal", "currencytotal"});
    line.cost = costFallback ? optionalReal(record, {"cost", "cost_"}) : optionalReal(record, "cost");
    return line;
}

template <typename Line>
QJsonObject write(const Line &line, const char *parentKey, const QString &parentId)
{
    using JsonWrite::orNull;
    return QJsonObject{
        {"id", line.id},
        {QLatin1String(parentKey), parentId},
        {"bookId", line.bookId},
        {"bookName", line.bookName},
        {"quantity", line.quantity},
        {"price", line.price},
        {"total", line.total},
        {"currencyPrice", orNull(line.currencyPrice)},
        {"currencyTotal", orNull(line.currencyTotal)},
        {"cost", orNull(line.cost)},
    };
}

} // namespace SalesLineFields
