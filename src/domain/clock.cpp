/*
 * Holds one optional fixed time shared by the whole program; now() answers it when set, otherwise
 * the system's local time.
 */
#include "domain/clock.h"

#include <optional>

namespace {
std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}
}

QDateTime Clock::now()
{
    const auto &fixed = fixedNow();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &fixed)
{
    fixedNow() = fixed;
}

void Clock::reset()
{
    fixedNow().reset();
}
