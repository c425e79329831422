/*
 * Turns what is typed for a bulk price change into a checked value and describes the change before
 * it is applied. readValue gives either a number or the message refusing it, and confirmationText
 * expects a value that has passed it. The scope sentence and the book count both come from the
 * same four optional filters of the rule. No price is changed here.
 */
#include "domain/price_change.h"

#include "domain/money.h"
#include "domain/warehouse.h"

#include <QRegularExpression>
#include <cmath>

namespace PriceChange {

std::variant<double, QString> readValue(const QString &typed, const Rule &rule)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) return QStringLiteral("يرجى إدخال القيمة");
    // Plain decimal syntax only: no thousands separators, no comma as the decimal point,
    // no "inf" or "nan".
    static const QRegularExpression syntax(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    bool ok = false;
    // Text that fails the syntax leaves ok false, so the 0.0 is refused below and not taken as a
    // typed zero.
    const double value = syntax.match(text).hasMatch() ? text.toDouble(&ok) : 0.0;
    // The syntax admits exponents, so "1e999" matches but is too large for a double and is refused
    // here, as are "0" and "-5".
    if (!ok || !std::isfinite(value) || !(value > 0)) return QStringLiteral("قيمة غير صحيحة");
    // A decrease of 99.5 percent passes and one of 100 does not; a percentage increase may be 100
    // or more.
    if (rule.method == QLatin1String("percentage") && rule.type == QLatin1String("decrease") && value >= 100)
        return QStringLiteral("قيمة غير صحيحة: لا يمكن خفض الأسعار بنسبة 100% أو أكثر");
    return value;
}

QString scopeText(const Rule &rule, const QList<BookCategory> &categories)
{
    // Presence is what counts: a filter holding an empty string still limits the scope.
    if (!rule.categoryId && !rule.author && !rule.year && !rule.publisher)
        return QStringLiteral("جميع الكتب في المخزن");
    QStringList parts;
    if (rule.categoryId) {
        // A category deleted meanwhile is named by its identifier rather than left blank.
        parts << QStringLiteral("تصنيف: ")
                     + Warehouse::categoryName(categories, rule.categoryId).value_or(*rule.categoryId);
    }
    if (rule.author) parts << QStringLiteral("مؤلف: ") + *rule.author;
    if (rule.year) parts << QStringLiteral("سنة: ") + *rule.year;
    if (rule.publisher) parts << QStringLiteral("ناشر: ") + *rule.publisher;
    return parts.join(QStringLiteral(" و "));
}

int affectedBooks(const Rule &rule, const QList<PublishingBook> &books)
{
    const Warehouse::Filter filter{.categoryId = rule.categoryId,
                                   .author = rule.author,
                                   .year = rule.year,
                                   .publisher = rule.publisher};
    int n = 0;
    for (const PublishingBook &b : books)
        if (Warehouse::passesChoices(b, filter)) ++n;
    return n;
}

QString confirmationText(const Rule &rule, double value, const QList<BookCategory> &categories, int books)
{
    // The value carries no sign, so the direction is told by the word alone. The count is passed
    // in by the caller, who can get it from affectedBooks with the same rule.
    return QStringLiteral("هل أنت متأكد من ")
           + (rule.type == QLatin1String("increase") ? QStringLiteral("زيادة") : QStringLiteral("نقصان"))
           + QStringLiteral(" أسعار الكتب بنسبة/قيمة ") + Money::shortest(value)
           + (rule.method == QLatin1String("percentage") ? QStringLiteral("%") : QStringLiteral(" ج.م"))
           + QStringLiteral("؟\nسيتم تطبيق هذا على ") + scopeText(rule, categories)
           + QStringLiteral("\nعدد الكتب المتأثرة: ") + QString::number(books);
}

} // namespace PriceChange
