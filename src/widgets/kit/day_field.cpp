#include "widgets/kit/day_field.h"

#include "domain/clock.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>
#include <limits>

namespace {
// The days a picker offers; the day just before them stands for "no day chosen".
const QDate kFirstDay = DayRange::filters().first;
const QDate kLastDay = DayRange::filters().last;
const QDate kNoDay = kFirstDay.addDays(-1);

// A day changes only through the calendar and typed keys. The spin box under the box would
// step the section under the cursor on a wheel notch, and on a press in its hidden step area
// (the frame and the band beside the arrow): a quotation's year moved by a scroll, an empty
// filter bound became a day.
class NoStepping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
            // Left unhandled, so that the page under the box scrolls instead.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *box = static_cast<QDateEdit *>(watched);
            // The text takes its own presses; of the box's, only the arrow's open the calendar.
            return !onArrow(box, static_cast<QMouseEvent *>(event)->position().toPoint());
        }
        default: return false;
        }
    }

private:
    // Where the box itself looks for its arrow while it has a calendar.
    static bool onArrow(QDateEdit *box, const QPoint &at)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return box->style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, box) == QStyle::SC_ComboBoxArrow;
    }
};

// The calendar a box opens sizes its columns by their day names' advance alone, and drew the
// longest one cut ("الخمي..." for "الخميس"): its popup is widened, within the screen, until every
// name is whole.
class WholeDayNames : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // The popup, made at the box's first opening.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType()) child->installEventFilter(this);
        } else if (event->type() == QEvent::Show && watched->isWidgetType()
                   && static_cast<QWidget *>(watched)->windowType() == Qt::Popup) {
            widen(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    static void widen(QWidget *popup)
    {
        auto *calendar = popup->findChild<QCalendarWidget *>();
        auto *grid = calendar ? calendar->findChild<QAbstractItemView *>() : nullptr;
        if (!grid || !grid->model()) return;
        // As the item delegate lays a cell's text out: its margins, and the text's exact advance.
        const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        constexpr int kAir = 4;
        const QFontMetricsF metrics(grid->font());
        int shortest = std::numeric_limits<int>::max();
        int needed = 0, named = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QModelIndex header = grid->model()->index(0, column);
            const QString name = header.data().toString();
            if (name.isEmpty()) continue;
            ++named;
            shortest = std::min(shortest, grid->visualRect(header).width());
            needed = std::max(needed, int(std::ceil(metrics.horizontalAdvance(name))) + margin + kAir);
        }
        if (named == 0) return;
        QRect area = popup->geometry();
        if (needed > shortest) {
            // Grown away from the box's side it opens on.
            const int wider = area.width() + named * (needed - shortest);
            if (popup->isRightToLeft())
                area.setLeft(area.right() + 1 - wider);
            else
                area.setWidth(wider);
        }
        // Kept within the screen at every opening: the box places a popup it opens again by
        // the narrower size it asks for, and the widened one kept its width.
        if (const QScreen *screen = popup->screen()) {
            const QRect available = screen->availableGeometry();
            if (area.right() > available.right()) area.moveRight(available.right());
            if (area.left() < available.left()) area.moveLeft(available.left());
            if (area.bottom() > available.bottom()) area.moveBottom(available.bottom());
            if (area.top() < available.top()) area.moveTop(available.top());
        }
        if (area != popup->geometry()) popup->setGeometry(area);
    }
};

void prepare(QDateEdit *box, const QString &format)
{
    // Under right to left the box turns its format around as the format is set ("03/01/2025"
    // for "yyyy/MM/dd"), so the direction comes first.
    box->setLayoutDirection(Qt::LeftToRight);
    // The Egyptian month names with Western digits: the Egyptian locale writes Arabic-Indic
    // digits, the Maghreb ones other month names ("جانفي", "جوان"); the Emirates' has both right.
    box->setLocale(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates));
    box->setDisplayFormat(format);
    box->setCalendarPopup(true);
    // A wheel passing over the box does not take the keyboard either.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new NoStepping(box));
    box->installEventFilter(new WholeDayNames(box));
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
}

void DayField::childEvent(QChildEvent *event)
{
    // The popup is given the field's range and day each time it opens; it then offers only
    // the real days and, while the field is empty, opens on today instead of the marker. It is
    // watched from when the box makes it, at its first opening: a calendar made with each
    // box took most of the time a screen with day filters took to open.
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    QDateEdit::childEvent(event);
}

QDate DayField::firstDay()
{
    return kFirstDay;
}

void DayField::setEmptyText(const QString &text)
{
    setSpecialValueText(text);
}

bool DayField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->windowType() == Qt::Popup && calendarWidget()
        && watched == calendarWidget()->parentWidget()) {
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
