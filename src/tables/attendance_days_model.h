#pragma once
// Days `first` to `last` of a month as rows: "م" (the day number), "اليوم" (weekday name and
// day number) and "حضور" (ticked when the day has a present record). A click on the tick
// does not change the model: it asks for the day to be toggled (toggleRequested), and the
// tick follows once the month has been saved and read again (setPresentDays).
#include "domain/staff_dues.h"

#include <QAbstractTableModel>
#include <QSet>

class AttendanceDaysModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Weekday, Present };

    AttendanceDaysModel(int first, int last, QObject *parent = nullptr);

    // The month shown; days past its end are left out (the third table of a short month).
    void setMonth(const StaffDues::Month &month, const QSet<int> &presentDays);
    void setPresentDays(const QSet<int> &presentDays);
    int dayOfRow(int row) const { return m_first + row; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A tick set or cleared by the user: emits toggleRequested and answers false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void toggleRequested(int day);

private:
    int m_first;
    int m_last;
    StaffDues::Month m_month{2000, 1};
    QSet<int> m_present;
};
