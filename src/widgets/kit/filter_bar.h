#pragma once
// The filters above a list: a search field that filters as the user types, a range of two
// day fields that may stay empty, and choice boxes whose first entry means "all". The list
// screen connects them to its proxy; screens declare them through ListScreen.
#include "widgets/kit/day_field.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

class FilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit FilterBar(QWidget *parent = nullptr);

    // ---- declared by the list screen ----
    QLineEdit *addSearch(const QString &placeholder);
    // Two day boxes, each showing its label while empty, and a clear-dates button.
    void addDateRange(const QString &fromLabel, const QString &toLabel);
    struct DateBoxes
    {
        QString emptyText{}; // empty: the caption itself stands in the empty box, none beside it
        QString format = QStringLiteral("yyyy/MM/dd");
        bool clearButton = true;
        bool opensOnToday = false; // the calendars open on today whatever day is chosen
    };
    void addDateRange(const QString &fromLabel, const QString &toLabel, const DateBoxes &look);
    // A choice box: `allText` first (no condition), then the options. Answers its index. An
    // empty label puts no caption beside it.
    int addChoice(const QString &label, const QStringList &options, const QString &allText);
    // A red cross, appended where it is called, that the screen wires to its own clearing.
    QToolButton *addClearButton(const QString &toolTip);

    // ---- state ----
    QLineEdit *searchField() const { return m_search; }
    QString searchText() const;
    // Empties the search field; false when it was empty already.
    bool clearSearch();
    DayField *fromField() const { return m_from; }
    DayField *toField() const { return m_to; }
    std::optional<QDate> fromDay() const;
    std::optional<QDate> toDay() const;
    QToolButton *clearDatesButton() const { return m_clearDates; }
    QComboBox *choiceBox(int index) const { return m_choices.value(index); }
    // The chosen option, or none while the first entry ("all") is chosen.
    std::optional<QString> choice(int index) const;

signals:
    void searchChanged(const QString &text);
    void datesChanged();
    void choiceChanged(int index);

private:
    QHBoxLayout *m_layout;
    QLineEdit *m_search = nullptr;
    DayField *m_from = nullptr;
    DayField *m_to = nullptr;
    QToolButton *m_clearDates = nullptr;
    QList<QComboBox *> m_choices;
};
