/*
 * Accepts connections on the loopback address, forwards the request read from a connection to the
 * real server, then sends its answer back whole, broken or replaced. The accept thread starts a
 * thread per connection, which reads the request, picks a fault, forwards, records the count and
 * any login token, and writes the result. A fault is picked before forwarding, so spoil() must run
 * before the client sends the request concerned. The fault queues, counts, tokens and settings are
 * shared with the test's thread under one mutex. The destructor sets a stop flag that ends the
 * waits, then joins the threads.
 */
#include "support/fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

namespace {

// Waits until `fd` is readable or `stop` is set; false when stopping.
bool waitReadable(int fd, const std::atomic<bool> &stop)
{
    // poll() waits at most 50 ms a turn, so a stop is noticed within about that time without
    // anything having to wake the thread. A timeout (0) or an interrupted call (EINTR) goes round
    // again; another poll error also gives false. A peer that hung up counts as readable too, and
    // the recv() that follows reports the end.
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, 50);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

// send() may take just part of the data, so the rest is offered again until none is left. With
// MSG_NOSIGNAL a client that has already gone gives false here; without it, SIGPIPE would by
// default end the test process.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// The value of a header in a block of headers (name compared without case); empty when absent.
QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    // The first match wins. A status line such as "HTTP/1.1 200 OK" has no colon and is passed
    // over, and trimming also takes off the '\r' left by splitting at '\n'.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The head with one header's value replaced (or the header added).
QByteArray withHeader(const QByteArray &head, const QByteArray &name, const QByteArray &value)
{
    // Empty lines are dropped and the others end in CRLF, so the result stops after its last
    // header: the caller adds the blank line before the body. Repeats of the header collapse into
    // one, at the place of the first.
    QList<QByteArray> lines = head.split('\n');
    QByteArray out;
    bool replaced = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
            if (!replaced) out += name + ": " + value + "\r\n";
            replaced = true;
            continue;
        }
        out += line + "\r\n";
    }
    if (!replaced) out += name + ": " + value + "\r\n";
    return out;
}

} // namespace

struct FaultProxy::Impl
{
    int upstreamPort = 0;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread acceptor;
    // Guards the connections, descriptors, faults, counts, tokens, trickle settings and refusal
    // reason. The ports and listenFd are set before the accept thread starts and are read without
    // it.
    mutable std::mutex mutex;
    std::vector<std::thread> connections;
    std::vector<int> openFds;
    QMap<QByteArray, QList<Fault>> faults; // "METHOD path" -> faults still to give
    QMap<QByteArray, int> counts; // "METHOD path" -> requests forwarded
    // The tokens of the logins that passed through this proxy. A request signed with another
    // token is a stranger's: a request another test process left under way to a port this
    // proxy has since been given. It goes through untouched and uncounted, so that it never
    // takes a fault meant for this test's own client.
    QSet<QByteArray> tokens;
    int trickleBytes = 64;
    int trickleMs = 50;
    QString refusalReason = QStringLiteral("Refused");

    // A request without a token (a login), or signed with a token of a login seen here.
    bool isOurs(const QByteArray &head)
    {
        const QByteArray authorization = headerValue(head, "Authorization");
        // Another scheme counts as ours too. The prefix is 7 bytes long, which is what mid(7)
        // skips below.
        if (!authorization.startsWith("Bearer ")) return true;
        std::lock_guard lock(mutex);
        return tokens.contains(authorization.mid(7).trimmed());
    }

    Fault takeFault(const QByteArray &key)
    {
        std::lock_guard lock(mutex);
        auto it = faults.find(key);
        if (it == faults.end() || it->isEmpty()) {
            // "METHOD /path/*" stands for every path under /path/.
            it = faults.end();
            for (auto at = faults.begin(); at != faults.end(); ++at)
                if (at.key().endsWith('*') && !at->isEmpty() && key.startsWith(at.key().chopped(1))) it = at;
        }
        if (it == faults.end() || it->isEmpty()) return Fault::None;
        return it->takeFirst();
    }

    // Reads one request (head and Content-Length body); empty on failure.
    QByteArray readRequest(int fd, QByteArray &head)
    {
        QByteArray data;
        char buffer[65536];
        qsizetype end = -1;
        while ((end = data.indexOf("\r\n\r\n")) < 0) {
            if (!waitReadable(fd, stop)) return {};
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            data.append(buffer, n);
        }
        // The head keeps the CRLF of its last header but not the blank line, so the body starts at
        // head.size() + 2. With the blank line's sequence found at 40 and a Content-Length of 5,
        // the head has 42 bytes and the request 49. Without that header the length is 0.
        head = data.left(end + 2);
        const qsizetype length = headerValue(head, "Content-Length").toLongLong();
        while (data.size() < end + 4 + length) {
            if (!waitReadable(fd, stop)) return {};
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            data.append(buffer, n);
        }
        return data.left(end + 4 + length);
    }

    // Sends the request to the server on a connection of its own and reads the whole answer.
    QByteArray forward(const QByteArray &head, const QByteArray &body)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(upstreamPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QByteArray answer;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            // Asking the server to close makes the end of the connection mark the end of the
            // answer, so it can be read without parsing its length. On a kept-alive connection the
            // loop below would go on waiting. A failed connection gives an empty answer.
            const QByteArray request = withHeader(head, "Connection", "close") + "\r\n" + body;
            if (writeAll(fd, request.constData(), request.size())) {
                char buffer[65536];
                while (waitReadable(fd, stop)) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    answer.append(buffer, n);
                }
            }
        }
        ::close(fd);
        return answer;
    }

    void serve(int fd)
    {
        QByteArray head;
        const QByteArray request = readRequest(fd, head);
        if (!request.isEmpty()) {
            const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
            // "GET /api/items?page=2 HTTP/1.1" becomes "GET /api/items", the form spoil() and
            // forwarded() build. value() gives an empty part, not a failure, when the request line
            // is too short.
            const QByteArray key = line.value(0) + ' ' + line.value(1).split('?').value(0);
            const bool ours = isOurs(head);
            const Fault fault = ours ? takeFault(key) : Fault::None;
            const QByteArray answer = forward(head, request.mid(head.size() + 2));
            const qsizetype split = answer.indexOf("\r\n\r\n");
            const QByteArray answerHead = split < 0 ? answer : answer.left(split + 2);
            const QByteArray answerBody = split < 0 ? QByteArray() : answer.mid(split + 4);
            {
                // The count and the token are stored before any of the answer goes out. A client
                // that has its answer therefore finds the request counted, and its first request
                // signed with a new token is already known as ours. The token comes from the
                // server's unspoiled answer, so a login given a fault registers it as well.
                std::lock_guard lock(mutex);
                if (ours) ++counts[key];
                if (key == "POST /api/auth/login") {
                    const QByteArray token =
                        QJsonDocument::fromJson(answerBody).object().value(QStringLiteral("token")).toString().toUtf8();
                    if (!token.isEmpty()) tokens.insert(token);
                }
            }
            switch (fault) {
            case Fault::None: writeAll(fd, answer.constData(), answer.size()); break;
            case Fault::HalfAnswer: writeAll(fd, answer.constData(), answer.size() / 2); break;
            case Fault::WrongLength: {
                // A body of 200 bytes is announced as 300, so the client is still waiting for 100
                // bytes when the connection closes.
                const QByteArray out =
                    withHeader(answerHead, "Content-Length", QByteArray::number(answerBody.size() + 100)) + "\r\n"
                    + answerBody;
                writeAll(fd, out.constData(), out.size());
                break;
            }
            case Fault::HtmlPage: {
                const QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad "
                                        "Gateway</h1></center><hr><center>nginx</center></body></html>";
                const QByteArray out = "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: "
                                       + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
                writeAll(fd, out.constData(), out.size());
                break;
            }
            case Fault::CutJson: {
                // Rounded down: 101 bytes become 50, and the length announced is 50 too, so the
                // HTTP answer is complete and the damage shows up when the JSON is parsed.
                const QByteArray cut = answerBody.left(answerBody.size() / 2);
                const QByteArray out =
                    withHeader(answerHead, "Content-Length", QByteArray::number(cut.size())) + "\r\n" + cut;
                writeAll(fd, out.constData(), out.size());
                break;
            }
            case Fault::Refused: {
                QByteArray body;
                {
                    std::lock_guard lock(mutex);
                    body = QJsonDocument(QJsonObject{{QStringLiteral("error"), refusalReason}})
                               .toJson(QJsonDocument::Compact);
                }
                const QByteArray out = "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json; charset=utf-8\r\n"
                                       "Content-Length: "
                                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                writeAll(fd, out.constData(), out.size());
                break;
            }
            case Fault::Silent:
                // The server has already handled the request by now. The thread stays here until
                // the destructor sets `stop`.
                while (!stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                break;
            case Fault::Trickle: {
                int bytes = 0;
                int ms = 0;
                {
                    // Copied so that the lock is not held while sleeping; a later setTrickle()
                    // affects the answers that start after it. `bytes` must be above 0, as the
                    // loop advances by it. With 64 bytes every 50 ms, an answer of 1000 bytes goes
                    // out in 16 pieces over about 800 ms.
                    std::lock_guard lock(mutex);
                    bytes = trickleBytes;
                    ms = trickleMs;
                }
                for (qsizetype at = 0; at < answer.size() && !stop; at += bytes) {
                    if (!writeAll(fd, answer.constData() + at, std::min<qsizetype>(bytes, answer.size() - at))) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                }
                break;
            }
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        // Held over both the erase and the close: once closed, the number may be given to a new
        // connection, and acceptLoop() can then list it only after the old entry is gone.
        std::lock_guard lock(mutex);
        std::erase(openFds, fd);
        ::close(fd);
    }

    void acceptLoop()
    {
        while (waitReadable(listenFd, stop)) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex);
            openFds.push_back(fd);
            // The thread object is kept for the destructor to join, even after serve() has
            // returned.
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }
};

FaultProxy::FaultProxy(int upstreamPort) : d(std::make_unique<Impl>())
{
    d->upstreamPort = upstreamPort;
    d->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port; getsockname() below reads back which one it was.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(d->listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(d->listenFd, 64);
    socklen_t size = sizeof address;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr *>(&address), &size);
    d->port = ntohs(address.sin_port);
    // Started last, since the thread uses listenFd at once. Clients that connect before it runs
    // wait in the listen queue.
    d->acceptor = std::thread([this] { d->acceptLoop(); });
}

FaultProxy::~FaultProxy()
{
    d->stop = true;
    // Once the accept thread has ended, no connection can be added to the list taken below, and
    // listenFd can be closed.
    d->acceptor.join();
    std::vector<std::thread> connections;
    {
        // The threads are joined after the lock is released, because serve() needs the mutex to
        // finish; joining under it would deadlock.
        std::lock_guard lock(d->mutex);
        connections.swap(d->connections);
    }
    for (std::thread &t : connections)
        t.join();
    ::close(d->listenFd);
}

int FaultProxy::port() const
{
    return d->port;
}

QString FaultProxy::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QString FaultProxy::apiBase() const
{
    return origin() + QStringLiteral("/api");
}

void FaultProxy::spoil(const QByteArray &method, const QByteArray &path, Fault fault, int count)
{
    // Faults queue up behind those already there. Fault::None takes a turn as well: two of them
    // followed by one Silent leave the third request unanswered. A count of 0 adds nothing.
    std::lock_guard lock(d->mutex);
    for (int i = 0; i < count; ++i)
        d->faults[method + ' ' + path].append(fault);
}

void FaultProxy::setTrickle(int bytes, int ms)
{
    std::lock_guard lock(d->mutex);
    d->trickleBytes = bytes;
    d->trickleMs = ms;
}

void FaultProxy::setRefusalReason(const QString &reason)
{
    std::lock_guard lock(d->mutex);
    d->refusalReason = reason;
}

int FaultProxy::forwarded(const QByteArray &method, const QByteArray &path) const
{
    // The key is looked up as it stands: a "*" is not expanded here, and a query must be left out.
    // A request never seen gives 0.
    std::lock_guard lock(d->mutex);
    return d->counts.value(method + ' ' + path);
}

} // namespace TestSupport
