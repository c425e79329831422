#pragma once
// Bookkeeping the stores share around their loads: a failure is written to the debug
// console in one form, and a store that keeps failures keeps one per list until that list
// loads again (so an unreachable server does not look like an empty business).
#include <QList>
#include <QPair>
#include <QString>
#include <exception>

// Writes prefix followed by the failure's text (errorText) to the debug console and gives
// the text.
QString logFailure(const QString &prefix, const std::exception_ptr &error);

class LoadFailures
{
public:
    // The list's load failed: kept as the most recent failure, replacing an older one of it.
    void fail(const QString &list, const std::exception_ptr &error);
    void fail(const QString &list, const QString &text);
    // The list loaded: its failure, if any, is forgotten.
    void clear(const QString &list);

    bool isEmpty() const { return m_failures.isEmpty(); }
    // The text of the most recent failure still kept; empty when none.
    QString lastText() const { return m_failures.isEmpty() ? QString() : m_failures.constLast().second; }
    // The kept failure of one list; empty when none.
    QString textOf(const QString &list) const
    {
        for (const auto &f : m_failures)
            if (f.first == list) return f.second;
        return {};
    }

private:
    // List name and failure text, oldest first.
    QList<QPair<QString, QString>> m_failures;
};
