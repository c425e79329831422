/*
 * Lays filter widgets out in one row and turns their changes into three signals: searchChanged,
 * datesChanged and choiceChanged. The add methods create the widgets and append them in call
 * order, apart from the search field, which goes to the front. A listener then reads the current
 * values back through the state methods. Those also work for filters that were not added: they
 * answer an empty text or no value, as the member pointers start out null.
 */
#include "widgets/kit/filter_bar.h"

#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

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
    // Position 0 keeps the search first even when it is added last. It has the only stretch in the
    // row, so it takes the spare width.
    m_layout->insertWidget(0, m_search, 2);
    // textChanged also fires for changes made in code, so clearSearch() reaches the listeners
    // through this connection too.
    connect(m_search, &QLineEdit::textChanged, this, &FilterBar::searchChanged);
    return m_search;
}

void FilterBar::addDateRange(const QString &fromLabel, const QString &toLabel)
{
    addDateRange(fromLabel, toLabel, DateBoxes{});
}

void FilterBar::addDateRange(const QString &fromLabel, const QString &toLabel, const DateBoxes &look)
{
    // `look` may be captured by reference because the lambda runs only within this call.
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
    // Without the button m_clearDates stays null, and clearDatesButton() answers null.
    if (!look.clearButton) return;
    m_clearDates = new QToolButton(this);
    m_clearDates->setIcon(Theme::icon(QStringLiteral("x"), Theme::white, 18));
    m_clearDates->setToolTip(QStringLiteral("مسح التاريخ"));
    m_clearDates->setAutoRaise(true);
    m_layout->addWidget(m_clearDates);
    connect(m_clearDates, &QToolButton::clicked, this, [this] {
        // Unblocked, each setDay could announce its own change, the first with one end still set.
        // Both fields are silenced, then the bar, which is not blocked, emits datesChanged once.
        const QSignalBlocker blockFrom(m_from), blockTo(m_to);
        m_from->setDay(std::nullopt);
        m_to->setDay(std::nullopt);
        emit datesChanged();
    });
}

// The button is not connected to anything here; the caller connects its clicked signal.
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
    // Thousands of parties: a restyle laid out every row of the list; one line each, the
    // first row's size stands for all.
    if (auto *list = qobject_cast<QListView *>(box->view())) list->setUniformItemSizes(true);
    // The first item added becomes the current one. That happens before the connection below, so
    // filling the box does not emit choiceChanged.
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
    // The size before appending is the new box's index: the first choice gets 0, the second 1. The
    // lambda keeps its copy, so boxes must not be removed or reordered in m_choices.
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
    // True means there was text to clear, and searchChanged has then been emitted. False covers a
    // missing field as well as an empty one.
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
    // value() answers null for an index out of range, so an unknown index reads as no choice.
    const QComboBox *box = m_choices.value(index);
    // Row 0 is "all" and -1 means no row is selected; both give no condition. With options A and
    // B, row 2 answers "B". The answer is the text, so two options spelled alike cannot be told
    // apart.
    if (!box || box->currentIndex() <= 0) return std::nullopt;
    return box->currentText();
}
