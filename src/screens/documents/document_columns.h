#pragma once
// Cells the document lists share: the number with its payment mark under it.
#include "domain/document_lists.h"
#include "domain/list_filters.h"
#include "domain/palette.h"
#include "tables/record_table_model.h"

namespace DocumentColumns {

inline Rgb badgeColour(DocumentLists::BadgeColour colour)
{
    switch (colour) {
    case DocumentLists::BadgeColour::Blue: return Palette::info;
    case DocumentLists::BadgeColour::Green: return Palette::success;
    case DocumentLists::BadgeColour::Orange: return Palette::orange800;
    }
    return Palette::black;
}

// "#" + number, and the payment mark on a second line, small, bold and in its colour.
template <typename T>
RecordColumn<T> numberColumn(const QString &title, std::function<int(const T &)> number)
{
    return {.title = title,
            .display =
                [number](const T &d) {
                    return QStringLiteral("#") + QString::number(number(d)) + QLatin1Char('\n')
                           + DocumentLists::paymentBadge(d.isCash, d.paymentSource).text;
                },
            .sortKey = [number](const T &d) { return QVariant(number(d)); },
            .secondLine =
                [](const T &d) {
                    return std::optional<Rgb>(
                        badgeColour(DocumentLists::paymentBadge(d.isCash, d.paymentSource).colour));
                }};
}

template <typename T>
RecordColumn<T> dayColumn()
{
    return {.title = QStringLiteral("التاريخ"), .display = [](const T &d) { return Filters::dayText(d.date); }};
}

} // namespace DocumentColumns
