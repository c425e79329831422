#pragma once
// A proxy on 127.0.0.1 in front of a real server that spoils answers on purpose. The request
// always reaches the server whole, so whatever the server commits is committed; the answer
// the client gets for the requests a test names is broken in one of a few ways, the way a
// failing network or a gateway breaks it. One request per connection.
#include <QByteArray>
#include <QString>
#include <memory>

namespace TestSupport {

class FaultProxy
{
public:
    enum class Fault {
        None,
        HalfAnswer, // the first half of the answer's bytes, then the connection closes
        WrongLength, // a Content-Length larger than the body, then the connection closes
        HtmlPage, // a gateway's "502 Bad Gateway" page in place of the answer
        CutJson, // the status and headers kept, the body cut in half (its length matching)
        Silent, // nothing at all; the connection stays open until the proxy stops
        Trickle, // the whole answer, a few bytes at a time (setTrickle)
        Refused, // 400 with {"error": <setRefusalReason>}, as a server refusing what it was sent
    };

    explicit FaultProxy(int upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    // origin() + "/api"
    QString apiBase() const;

    // The next `count` requests of METHOD PATH (the path without its query) get `fault`; a
    // PATH ending in "*" stands for every path that begins with what comes before it.
    void spoil(const QByteArray &method, const QByteArray &path, Fault fault, int count = 1);
    // Trickle sends `bytes` bytes every `ms` milliseconds.
    void setTrickle(int bytes, int ms);
    // The reason a Refused answer gives.
    void setRefusalReason(const QString &reason);
    // How many requests of METHOD PATH reached the server.
    int forwarded(const QByteArray &method, const QByteArray &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace TestSupport
