#include "widgets/kit/day_field.h"

#include "domain/clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace {
// The days a picker offers; the day just before them stands for "no day chosen".
const QDate kFirstDay = DayRange::filters().first;
const QDate kLastDay = DayRange::filters().last;
const QDate kNoDay = kFirstDay.addDays(-1);

void prepare(QDateEdit *box, const QString &format)
{
    // Under right to left the box turns its format around as the format is set ("03/01/2025"
    // for "yyyy/MM/dd"), so the direction comes first.
    box->setLayoutDirection(Qt::LeftToRight);
    // Arabic month names with Western digits (the Egyptian locale writes Arabic-Indic ones).
    box->setLocale(QLocale(QLocale::Arabic, QLocale::Tunisia));
    box->setDisplayFormat(format);
    box->setCalendarPopup(true);
}
} // namespace

QDateEdit *dayBox(const QDate &day, const QString &format, const DayRange &range, QWidget *parent)
{
    auto *box = new QDateEdit(parent);
    prepare(box, format);
    box->setDateRange(range.first, range.last);
    box->setDate(day);
    return box;
}

DayField::DayField(QWidget *parent) : QDateEdit(parent)
{
    prepare(this, QStringLiteral("yyyy/MM/dd"));
    setDateRange(kNoDay, kLastDay);
    setSpecialValueText(QStringLiteral("—"));
    setDate(kNoDay);
    connect(this, &QDateEdit::dateChanged, this, &DayField::dayChanged);
    // The popup is given the field's range and day each time it opens; it then offers only
    // the real days and, while the field is empty, opens on today instead of the marker.
    calendarWidget()->parentWidget()->installEventFilter(this);
}

QDate DayField::firstDay()
{
    return kFirstDay;
}

QDate DayField::lastDay()
{
    return kLastDay;
}

void DayField::setEmptyText(const QString &text)
{
    setSpecialValueText(text);
}

bool DayField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && calendarWidget() && watched == calendarWidget()->parentWidget()) {
        QCalendarWidget *calendar = calendarWidget();
        // Unheard by the popup, which would otherwise take the moved selection as a pick.
        const QSignalBlocker quiet(calendar);
        calendar->setDateRange(kFirstDay, kLastDay);
        calendar->setSelectedDate(m_opensOnToday ? Clock::today() : day().value_or(Clock::today()));
    }
    return QDateEdit::eventFilter(watched, event);
}

std::optional<QDate> DayField::day() const
{
    if (date() == kNoDay) return std::nullopt;
    return date();
}

void DayField::setDay(const std::optional<QDate> &day)
{
    setDate(day.value_or(kNoDay));
}

void DayField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        setDay(std::nullopt);
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}
