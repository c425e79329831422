#include "widgets/kit/filter_bar.h"

#include "app/theme.h"
#include "domain/clock.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// The days a picker offers; the day just before them stands for "no day chosen".
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2100, 1, 1);
const QDate kNoDay = kFirstDay.addDays(-1);
}

DayField::DayField(QWidget *parent) : QDateEdit(parent)
{
    // Arabic month names with Western digits (the Egyptian locale writes Arabic-Indic ones).
    setLocale(QLocale(QLocale::Arabic, QLocale::Tunisia));
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // Under right to left the box would write its sections back to front ("03/01/2025").
    setLayoutDirection(Qt::LeftToRight);
    setCalendarPopup(true);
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

FilterBar::FilterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FilterBar"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

QLineEdit *FilterBar::addSearch(const QString &placeholder)
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("SearchField"));
    m_search->setPlaceholderText(placeholder);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Theme::icon(QStringLiteral("search"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    m_search->setAccessibleName(placeholder);
    m_layout->insertWidget(0, m_search, 2);
    connect(m_search, &QLineEdit::textChanged, this, &FilterBar::searchChanged);
    return m_search;
}

void FilterBar::addDateRange(const QString &fromLabel, const QString &toLabel)
{
    addDateRange(fromLabel, toLabel, DateBoxes{});
}

void FilterBar::addDateRange(const QString &fromLabel, const QString &toLabel, const DateBoxes &look)
{
    const auto add = [this, &look](const QString &label) {
        auto *field = new DayField(this);
        field->setAccessibleName(label);
        field->setDisplayFormat(look.format);
        field->setOpensOnToday(look.opensOnToday);
        // The empty box shows its label instead of a day, unless a caption stands beside it.
        field->setEmptyText(look.emptyText.isEmpty() ? label : look.emptyText);
        if (!look.emptyText.isEmpty()) {
            auto *caption = new QLabel(label, this);
            caption->setProperty("role", "onDark");
            caption->setBuddy(field);
            m_layout->addWidget(caption);
        }
        m_layout->addWidget(field);
        connect(field, &DayField::dayChanged, this, &FilterBar::datesChanged);
        return field;
    };
    m_from = add(fromLabel);
    m_to = add(toLabel);
    if (!look.clearButton) return;
    m_clearDates = new QToolButton(this);
    m_clearDates->setIcon(Theme::icon(QStringLiteral("x"), Theme::white, 18));
    m_clearDates->setToolTip(QStringLiteral("مسح التاريخ"));
    m_clearDates->setAutoRaise(true);
    m_layout->addWidget(m_clearDates);
    connect(m_clearDates, &QToolButton::clicked, this, [this] {
        const QSignalBlocker blockFrom(m_from), blockTo(m_to);
        m_from->setDay(std::nullopt);
        m_to->setDay(std::nullopt);
        emit datesChanged();
    });
}

QToolButton *FilterBar::addClearButton(const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("ClearFiltersButton"));
    button->setIcon(Theme::icon(QStringLiteral("x"), Theme::error, 20));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    m_layout->addWidget(button);
    return button;
}

int FilterBar::addChoice(const QString &label, const QStringList &options, const QString &allText)
{
    auto *box = new QComboBox(this);
    // Choices often arrive after the first show (jobs, clients): the box grows with them.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->addItem(allText);
    box->addItems(options);
    box->setAccessibleName(label);
    if (!label.isEmpty()) {
        auto *caption = new QLabel(label, this);
        caption->setProperty("role", "onDark");
        caption->setBuddy(box);
        m_layout->addWidget(caption);
    }
    m_layout->addWidget(box);
    const int index = int(m_choices.size());
    m_choices.append(box);
    connect(box, &QComboBox::currentIndexChanged, this, [this, index] { emit choiceChanged(index); });
    return index;
}

QString FilterBar::searchText() const
{
    return m_search ? m_search->text() : QString();
}

bool FilterBar::clearSearch()
{
    if (!m_search || m_search->text().isEmpty()) return false;
    m_search->clear();
    return true;
}

std::optional<QDate> FilterBar::fromDay() const
{
    return m_from ? m_from->day() : std::nullopt;
}

std::optional<QDate> FilterBar::toDay() const
{
    return m_to ? m_to->day() : std::nullopt;
}

std::optional<QString> FilterBar::choice(int index) const
{
    const QComboBox *box = m_choices.value(index);
    if (!box || box->currentIndex() <= 0) return std::nullopt;
    return box->currentText();
}
