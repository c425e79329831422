/*
 * Drops StyleChange events that reach the box before polishing with its style unchanged, handing
 * them to QWidget and so bypassing QComboBox's handler.
 */
#include "screens/catalogue/warehouse_choice_box.h"

#include <QEvent>

WarehouseChoiceBox::WarehouseChoiceBox(QWidget *parent) : QComboBox(parent), m_style(style()) {}

void WarehouseChoiceBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange && !testAttribute(Qt::WA_WState_Polished) && style() == m_style) {
        QWidget::changeEvent(event);
        return;
    }
    m_style = style();
    QComboBox::changeEvent(event);
}
