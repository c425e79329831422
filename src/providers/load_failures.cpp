/*
 * Turns exceptions into text for the debug console and keeps at most one failure per list, ordered
 * by when it was recorded.
 */
#include "providers/load_failures.h"

#include "services/error_text.h"

#include <QDebug>

QString logFailure(const QString &prefix, const std::exception_ptr &error)
{
    const QString text = errorText(error);
    qDebug().noquote() << prefix + text;
    return text;
}

void LoadFailures::fail(const QString &list, const std::exception_ptr &error)
{
    fail(list, errorText(error));
}

void LoadFailures::fail(const QString &list, const QString &text)
{
    // Removing the older entry first moves the list to the end: with failures of A then B, a new
    // one of A leaves B, A, and lastText() gives A's.
    clear(list);
    m_failures.append({list, text});
}

void LoadFailures::clear(const QString &list)
{
    m_failures.removeIf([&list](const QPair<QString, QString> &failure) { return failure.first == list; });
}
