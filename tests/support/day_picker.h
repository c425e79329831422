#pragma once
// Opens a day box's calendar as a click on its arrow does, and picks or dismisses a day there
// with the keyboard.
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace TestSupport {
// The open calendar, or null when none opened.
inline QCalendarWidget *openDayPicker(QDateEdit *field)
{
    QStyleOptionComboBox option;
    option.initFrom(field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, field);
    QTest::mouseClick(field, Qt::LeftButton, {}, arrow.center());
    QCalendarWidget *calendar = field->calendarWidget();
    if (!calendar || !QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 2000)) return nullptr;
    return calendar;
}

// Moves the calendar's selection to `day` and picks it with Enter.
inline void pickDay(QCalendarWidget *calendar, const QDate &day)
{
    calendar->setSelectedDate(day);
    QWidget *grid = calendar->findChild<QAbstractItemView *>();
    QTest::keyClick(grid ? grid : static_cast<QWidget *>(calendar), Qt::Key_Return);
}
// Closes the calendar with Escape, picking nothing.
inline void dismissDayPicker(QCalendarWidget *calendar)
{
    QTest::keyClick(calendar, Qt::Key_Escape);
}
} // namespace TestSupport
