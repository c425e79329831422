#pragma once
// The one line shape that sales invoices, quotations and sales returns share: read and
// written here once for the three line types.
#include "models/json_read.h"
#include "models/json_write.h"

#include <QJsonObject>

namespace SalesLineFields {

// costFallback: sales invoice and sales return lines also take the cost from "cost_".
template <typename Line>
Line read(const QJsonObject &map, bool costFallback)
{
    using namespace JsonRead;
    Line line;
    line.id = text(map, "id");
    line.bookId = sharedText(map, {"bookId", "bookid"});
    line.bookName = sharedText(map, {"bookName", "bookname"});
    line.quantity = integer(map, "quantity");
    line.price = real(map, "price");
    line.total = real(map, "total");
    line.currencyPrice = optionalReal(map, {"currencyPrice", "currencyprice"});
    line.currencyTotal = optionalReal(map, {"currencyTotal", "currencytotal"});
    line.cost = costFallback ? optionalReal(map, {"cost", "cost_"}) : optionalReal(map, "cost");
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
