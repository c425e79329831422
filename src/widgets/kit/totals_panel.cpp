/*
 * Draws the label and value rows of a totals box and draws them anew when the rows differ from
 * those shown. setRows() keeps a copy in m_rows, clears the layout and builds one line per row.
 * valueOf() looks the answer up in that copy, not in the labels on screen.
 */
#include "widgets/kit/totals_panel.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TotalsPanel::TotalsPanel(QWidget *parent) : QFrame(parent), m_layout(new QVBoxLayout(this)), m_netColor(Theme::primary)
{
    setObjectName(QStringLiteral("TotalsPanel"));
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(12, 8, 12, 8);
    m_layout->setSpacing(0);
}

void TotalsPanel::setNetColor(const QColor &color)
{
    m_netColor = color;
    setRows(m_rows);
}

void TotalsPanel::setRows(const QList<SummaryRow> &rows)
{
    if (rows == m_rows && !m_values.isEmpty()) return;
    m_rows = rows;
    m_values.clear();
    // takeAt() hands the item over, and an item does not own its widget, so both need deleting. A
    // row is a nested layout whose labels belong to the panel, so it is emptied before it is
    // deleted. The old widgets live on until the event loop runs.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    for (const SummaryRow &row : rows) {
        if (row.ruleBefore) {
            auto *rule = new QFrame(this);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Plain);
            m_layout->addWidget(rule);
        }
        auto *line = new QHBoxLayout;
        // With no spacing in the outer layout, 4 below one row and 4 above the next leave 8
        // between their texts.
        line->setContentsMargins(0, 4, 0, 4);
        auto *label = new QLabel(row.label, this);
        auto *value = new QLabel(row.value, this);
        value->setObjectName(QStringLiteral("TotalsValue"));
        value->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        QString style;
        switch (row.tone) {
        case SummaryRow::Tone::Plain: break;
        case SummaryRow::Tone::Discount: style = QStringLiteral("color: %1;").arg(Palette::css(Palette::danger)); break;
        case SummaryRow::Tone::Net:
            style = QStringLiteral("font-weight: bold; color: %1;").arg(m_netColor.name());
            break;
        case SummaryRow::Tone::CurrencyNet:
            style = QStringLiteral("font-weight: bold; color: %1;").arg(Palette::css(Palette::dashboardBlue));
            break;
        }
        if (!style.isEmpty()) {
            value->setStyleSheet(style);
            // Only the two net tones get here, and their label turns bold without taking the
            // value's colour.
            if (row.tone != SummaryRow::Tone::Discount) label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        }
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(value);
        m_layout->addLayout(line);
        m_values.append(value);
    }
}

// The first row with this label wins. An empty answer means either no such row or a row with an
// empty value.
QString TotalsPanel::valueOf(const QString &label) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).label == label) return m_rows.at(i).value;
    return {};
}
