#pragma once
// The rule of a bulk price change as the form builds it: reading the value, refusing what
// cannot be applied, and the sentences of the confirmation.
#include "models/publishing_book_model.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace PriceChange {

struct Rule
{
    QString method = QStringLiteral("fixed"); // or "percentage"
    QString type = QStringLiteral("increase"); // or "decrease"
    std::optional<QString> categoryId{};
    std::optional<QString> author{};
    std::optional<QString> year{};
    std::optional<QString> publisher{};
};

// The value typed, or the message refusing it: "يرجى إدخال القيمة" for an empty field,
// "قيمة غير صحيحة" for anything but a finite number above zero in plain decimal syntax, and
// for a percentage decrease of 100 or more, which would bring every price to zero or below.
std::variant<double, QString> readValue(const QString &typed, const Rule &rule);

// "جميع الكتب في المخزن", or the chosen filters joined by " و ".
QString scopeText(const Rule &rule, const QList<BookCategory> &categories);

// The books of the catalogue the rule reaches (the same filters the server applies).
int affectedBooks(const Rule &rule, const QList<PublishingBook> &books);

// The confirmation's text: the direction, the value, the scope and how many books it
// touches.
QString confirmationText(const Rule &rule, double value, const QList<BookCategory> &categories, int books);

} // namespace PriceChange
