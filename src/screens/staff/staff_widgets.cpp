#include "screens/staff/staff_widgets.h"

#include "app/theme.h"
#include "widgets/screen_frame.h"

#include <QDateEdit>
#include <QLocale>
#include <QToolButton>

namespace StaffWidgets {

void useBackButton(ScreenFrame *frame, std::function<void()> back)
{
    QToolButton *button = frame->menuButton();
    QObject::disconnect(button, &QToolButton::clicked, frame, nullptr);
    button->setIcon(Theme::icon(QStringLiteral("arrow-left"), Theme::white));
    button->setToolTip(QStringLiteral("رجوع"));
    button->setAccessibleName(QStringLiteral("رجوع"));
    button->setObjectName(QStringLiteral("BackButton"));
    QObject::connect(button, &QToolButton::clicked, frame, [back = std::move(back)] { back(); });
}

QDateEdit *dayPicker(const QDate &day, const QString &format, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    // Under right to left a date box turns its format around ("dd/MM/yyyy"); the day is
    // written as the tables write it, year first.
    edit->setLayoutDirection(Qt::LeftToRight);
    // Arabic month names with Western digits, as in the list filters.
    edit->setLocale(QLocale(QLocale::Arabic, QLocale::Tunisia));
    edit->setDisplayFormat(format);
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    edit->setDate(day);
    return edit;
}

} // namespace StaffWidgets
