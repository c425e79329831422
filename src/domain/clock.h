#pragma once
// The program's one reader of the current time. Rules never call it: they take the day
// they need as a parameter, and the screens and stores pass Clock::today(). Tests fix it.
#include <QDate>
#include <QDateTime>

class Clock
{
public:
    Clock() = delete;

    static QDateTime now();
    static QDate today() { return now().date(); }

    // From now on now() answers `fixed` (local time) until reset().
    static void setFixed(const QDateTime &fixed);
    static void reset();
};
