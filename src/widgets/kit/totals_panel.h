#pragma once
// The totals of a document editor: one row per SummaryRow of its editor state, the label at
// the start and the value at the end, discounts in red, the net in bold (indigo, or dark
// blue for a currency net), a divider where a row asks for one.
#include "domain/document_editor_state.h"

#include <QFrame>

class QVBoxLayout;
class QLabel;

class TotalsPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TotalsPanel(QWidget *parent = nullptr);

    // Redraws the rows.
    void setRows(const QList<SummaryRow> &rows);
    const QList<SummaryRow> &rows() const { return m_rows; }
    // The value shown on the row with this label, or an empty text.
    QString valueOf(const QString &label) const;
    // A net shown in this colour instead of indigo (the return editors: red).
    void setNetColor(const QColor &color);

private:
    QVBoxLayout *m_layout;
    QList<SummaryRow> m_rows;
    QList<QLabel *> m_values;
    QColor m_netColor;
};
