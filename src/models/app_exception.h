#pragma once
// Failures raised by the client. Screens show displayText() after their own Arabic prefix.
#include <QString>
#include <exception>

class AppException : public std::exception
{
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    // The text a screen shows after its prefix.
    virtual QString displayText() const { return m_message; }
    // The failure's kind, as the login log names it.
    virtual QString kindName() const { return QStringLiteral("AppException"); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Every failure the client raises itself (refused statuses, rule checks): "Exception: " + message.
class ApiException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("ApiException"); }
    QString displayText() const override { return QStringLiteral("Exception: ") + message(); }
};

// No connection, refused, reset, unparsable address: the transport's own text.
class TransportException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("TransportException"); }
};

// A deadline of our own (probe, next-number readers) passed.
class TimeoutException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("TimeoutException"); }
};

// A create the server may or may not have stored: it did not answer in time, and asking for
// the record afterwards settled nothing. Not reported as a failure.
class UnknownOutcomeException : public TimeoutException
{
public:
    using TimeoutException::TimeoutException;
};

// An answer that is not JSON, or a field of the wrong kind or missing.
class FormatException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("FormatException"); }
};

// The preference store or the secret store could not be read or written.
class StorageException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("StorageException"); }
};
