/*
 * Composes the pieces that statements have in common from PDF elements. Each function only builds
 * and returns an element, using fonts the caller has loaded; the caller adds it to its document,
 * and the order of those calls is the order on the page. The treasury header contains the company
 * line, while the table and the totals line stand alone.
 */
#include "services/reports/statement_blocks.h"

#include "services/reports/report_kit.h"

#include "domain/palette.h"

using namespace Pdf;

namespace StatementBlocks {

ElementPtr companyLine(const ReportBlocks::Fonts &fonts, const Identity &identity, double logoSize)
{
    return row({text(identity.companyName, {identity.nameBold ? fonts.bold : fonts.regular, double(identity.nameSize),
                                            Qt::black, TextAlign::Center}),
                image(identity.logo, logoSize, logoSize)},
               {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start});
}

ElementPtr treasuryHeader(const ReportBlocks::Fonts &fonts, const Identity &identity, const QString &title,
                          const QString &partyText, const QString &periodText)
{
    const QColor grey{Palette::secondaryText};
    QList<ElementPtr> parts{
        companyLine(fonts, identity, 100),
        row({text(title, {fonts.bold, 16}),
             text(QStringLiteral("التاريخ: ") + ReportKit::todayText(), {fonts.regular, 11, grey}),
             text(partyText, {fonts.regular, 12})},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
    };
    // An empty period leaves out its gap along with the line, so the header closes up.
    if (!periodText.isEmpty()) {
        parts.append(vgap(2));
        parts.append(text(QStringLiteral("الفترة: ") + periodText, {fonts.regular, 10, grey}));
    }
    parts.append(vgap(4));
    parts.append(rule({.thickness = 1, .color = QColor(Palette::faint), .height = 16}));
    parts.append(vgap(4));
    return column(parts, {.cross = CrossAlign::Stretch});
}

// Cells are placed by position and row lengths are not checked here, so each row should hold as
// many strings as `columns`. The house treasury statement passes five titles and five strings a
// row, with empty strings where a column has no amount.
ElementPtr table(const ReportBlocks::Fonts &fonts, const QStringList &columns, const QList<QStringList> &rows,
                 const TableLook &look)
{
    const Insets padding = Insets::all(5);
    QList<TableRow> tableRows;
    TableRow title{.background = look.titleBackground, .repeat = true};
    for (const QString &c : columns)
        title.cells.append(cell(c, {fonts.bold, look.titleSize, Qt::white, TextAlign::Center}, padding));
    tableRows.append(title);
    for (const QStringList &r : rows) {
        TableRow body;
        for (const QString &value : r)
            body.cells.append(cell(value, {fonts.regular, look.bodySize, Qt::black, TextAlign::Center}, padding));
        tableRows.append(body);
    }
    // `Pdf::` names the kit's table builder, as this function has the same name.
    return Pdf::table(tableRows, {.borderWidth = 1, .borderColor = QColor(Palette::divider)});
}

// Takes the items as they come, whatever their number. The house treasury statement calls it once
// per currency, so two currencies give two lines of three texts.
ElementPtr totalsLine(const ReportBlocks::Fonts &fonts, const QList<std::pair<QString, QColor>> &items)
{
    QList<ElementPtr> texts;
    for (const auto &[label, colour] : items)
        texts.append(text(label, {fonts.bold, 12, colour}));
    return row(texts, {.main = MainAlign::SpaceAround, .cross = CrossAlign::Center});
}

} // namespace StatementBlocks
