#pragma once
// The HTTP server with deadlines of its own. The library bounds each single read only, so a
// client that trickles its header one byte at a time holds a worker forever; here each
// connection runs the library's request handling over a socket stream that also knows
// the deadline of the whole header, of the body, and of an idle keep-alive wait.
#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace pubserver {

struct ConnectionLimits
{
    std::chrono::milliseconds headerTimeout{10000};   // request line and every header
    std::chrono::milliseconds bodyTimeout{120000};    // the body, from the end of the header
    std::chrono::milliseconds keepAliveTimeout{5000}; // idle wait for the next request
    std::chrono::milliseconds ioTimeout{10000};       // any single read or write
    std::size_t keepAliveMaxRequests = 100;
    std::size_t maxHeaderBytes = 64 * 1024;
};

class GuardedHttpServer : public httplib::Server
{
public:
    explicit GuardedHttpServer(ConnectionLimits limits) : limits_(limits) {}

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

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
};

} // namespace pubserver
