#pragma once
// Cells the document lists share: the number with its payment mark under it.
#include "domain/document_lists.h"
#include "tables/record_table_model.h"

namespace DocumentColumns {

inline Rgb badgeColour(DocumentLists::BadgeColour colour)
{
    switch (colour) {
    case DocumentLists::BadgeColour::Blue: return rgb(0x19, 0x76, 0xD2);
    case DocumentLists::BadgeColour::Green: return rgb(0x2E, 0x7D, 0x32);
    case DocumentLists::BadgeColour::Orange: return rgb(0xEF, 0x6C, 0x00);
    }
    return rgb(0, 0, 0);
}

// "#" + number, and the payment mark on a second line, small, bold and in its colour.
template <typename T>
RecordColumn<T> numberColumn(const QString &title, std::function<int(const T &)> number)
{
    return {.title = title,
            .display = [number](const T &d) {
                return QStringLiteral("#") + QString::number(number(d)) + QLatin1Char('\n')
                     + DocumentLists::paymentBadge(d.isCash, d.paymentSource).text;
            },
            .sortKey = [number](const T &d) { return QVariant(number(d)); },
            .secondLine = [](const T &d) {
                return std::optional<Rgb>(badgeColour(DocumentLists::paymentBadge(d.isCash, d.paymentSource).colour));
            }};
}

template <typename T>
RecordColumn<T> dayColumn()
{
    return {.title = QStringLiteral("التاريخ"), .display = [](const T &d) {
                const qsizetype blank = d.date.indexOf(QLatin1Char(' '));
                return blank < 0 ? d.date : d.date.left(blank);
            }};
}

} // namespace DocumentColumns
