#pragma once
// The program's day boxes. Every one writes the day year first with Western digits and
// Arabic month names, left to right (under right to left a date box turns its sections
// around), and opens a calendar limited to a range of days:
// - dayBox(): always holds a day (editors and forms);
// - DayField: may stay empty, for the bounds of a filter.
#include <QDate>
#include <QDateEdit>
#include <QString>
#include <optional>

class QWidget;

struct DayRange
{
    QDate first;
    QDate last;
    static DayRange documents() { return {QDate(2020, 1, 1), QDate(2101, 1, 1)}; } // documents and movements
    static DayRange filters() { return {QDate(2000, 1, 1), QDate(2100, 1, 1)}; } // filter bounds and staff days
};

// A box holding `day`, written as `format`; a day outside `range` shows the nearest bound.
QDateEdit *dayBox(const QDate &day, const QString &format, const DayRange &range, QWidget *parent);

// A day box that may be empty ("—"); Western digits, "yyyy/MM/dd", calendar popup offering
// the days of DayRange::filters() and opening on the chosen day, or today.
class DayField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DayField(QWidget *parent = nullptr);
    std::optional<QDate> day() const;
    void setDay(const std::optional<QDate> &day);
    static QDate firstDay();
    // What the box shows while no day is chosen.
    void setEmptyText(const QString &text);
    // The calendar opens on today even when a day is chosen.
    void setOpensOnToday(bool onToday) { m_opensOnToday = onToday; }

signals:
    void dayChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_opensOnToday = false;
};
