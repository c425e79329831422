#pragma once
// The HTTP server with deadlines of its own, whose workers never wait for a client. A
// connection waits in a waiting room (one thread polling all of them) until its next
// request has arrived whole - the header, and a small body with it - and only then takes a
// worker, which runs the library's request handling over a socket stream that also knows
// the deadline of a large body. Slow, idle and trickling clients so cost a socket and a
// buffer, never a worker; the deadlines of the header, of the body and of an idle keep-alive
// wait still end them.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace pubserver {

struct ConnectionLimits
{
    std::chrono::milliseconds headerTimeout{10000};   // request line and every header
    std::chrono::milliseconds bodyTimeout{120000};    // the body, from the end of the header
    std::chrono::milliseconds keepAliveTimeout{5000}; // idle wait for the next request
    std::chrono::milliseconds ioTimeout{10000};       // any single read or write
    std::size_t keepAliveMaxRequests = 100;
    std::size_t maxHeaderBytes = 64 * 1024;           // request line and header; above: 414 or 431
    std::size_t waitedBodyBytes = 64 * 1024;          // bodies up to this arrive before a worker is taken
    std::size_t waitedAnonymousBytes = 4 * 1024;      // the same without a token: a login at most
    std::size_t maxWaiting = 1024;                    // connections in the waiting room
    std::size_t maxWaitingPerAddress = 512;           // of which from one client address
};

class GuardedHttpServer : public httplib::Server
{
public:
    explicit GuardedHttpServer(ConnectionLimits limits);
    ~GuardedHttpServer() override;

    // Serve with this many workers (before listening).
    void setWorkers(std::size_t workers);
    // True for a request that is refused from its header alone (method, path and header
    // fields are filled in): its body is then not waited for before a worker answers.
    using HeaderCheck = std::function<bool(const httplib::Request &)>;
    void setHeaderCheck(HeaderCheck check) { headerCheck_ = std::move(check); }

    // For the pre-routing handler, on the worker's own thread. The header has been read:
    // the body's deadline starts now.
    static void headerRead();
    // The request is refused before its body was read: the connection ends after the
    // answer, so that the unread body is never taken for a next request.
    static void closeAfterAnswer();
    // Called while answering: once the answer is written and freed, the freed memory of the
    // worker's malloc arena goes back to the system.
    static void releaseMemoryAfterAnswer();
    // After binding: the library listens with room for five connections not yet accepted.
    // A burst of new connections (a client opening its parallel ones at once) overflowed
    // that, and each connection dropped so waited a second for its first packet to be sent
    // again. The queue is widened to the system's limit.
    void widenListenQueue();
    // See pubserver::tuneAllocatorForServing.
    static void tuneAllocator();

    struct Link;
    class WaitingRoom;

private:
    bool process_and_close_socket(socket_t sock) override;
    // On a worker: the link's requests as long as each has arrived whole; then back to the
    // waiting room, or closed.
    void serve(std::shared_ptr<Link> link);
    // True when the link's request has arrived whole (or is to be refused as it stands).
    bool arrived(Link &link) const;

    ConnectionLimits limits_;
    HeaderCheck headerCheck_;
    std::unique_ptr<WaitingRoom> room_;
};

} // namespace pubserver
