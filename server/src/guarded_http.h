#pragma once
// The HTTP server with deadlines of its own, whose workers wait for a client only a moment
// (a millisecond, a quarter of them at most). A connection waits in a waiting room (one thread
// polling all of them) until its next request has arrived whole - the header, and a small body
// with it - and only then takes a worker, which runs the library's request handling over a
// socket stream that also knows the deadline of a large body. Slow, idle and trickling
// clients so cost a socket and a buffer, and a worker for a millisecond at most; the
// deadlines of the header, of the body and of an idle keep-alive wait still end them. A body
// larger than a small one is first judged from its header on a worker (account, permission)
// and then waits in the waiting room as well, a few at a time per account; only a raw upload,
// written to a file as it comes, is read by a worker. An answer goes out from the worker
// while its client takes it; once the client's socket is full, the rest is handed to the
// waiting room, which sends it as the client reads, and the worker is free: a worker never
// waits for a client to take an answer. A kept answer waits there as a reference to its
// shared bytes, a file as the file itself; the rest of any other is copied, within its
// account's slice of the room. One account's requests take turns on a quarter of the
// workers; the rest of a burst waits in the waiting room, and is refused once the account's
// unread answers fill its share.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pubserver {

// What a request refused for want of room (503) is told.
inline constexpr std::string_view kBusyText = "الخادم مشغول حالياً، حاول مرة أخرى بعد قليل";

struct ConnectionLimits
{
    std::chrono::milliseconds headerTimeout{10000}; // request line and every header
    std::chrono::milliseconds bodyTimeout{120000}; // the body, from the end of the header
    std::chrono::milliseconds keepAliveTimeout{5000}; // idle wait for the next request
    std::chrono::milliseconds ioTimeout{10000}; // any single read or write
    std::size_t keepAliveMaxRequests = 100;
    std::size_t maxHeaderBytes = 64 * 1024; // request line and header; above: 414 or 431
    std::size_t waitedBodyBytes = 64 * 1024; // bodies up to this arrive before a worker is taken
    std::size_t waitedAnonymousBytes = 4 * 1024; // the same without a token: a login at most
    std::size_t maxWaiting = 1024; // connections in the waiting room
    std::size_t maxWaitingPerAddress = 512; // of which from one client address
    // Open client connections, kept below the open-files limit: over it a new connection
    // makes room by closing the oldest waiting one of the address holding the most, and is
    // answered 503 at once when none waits. 0: no bound of its own.
    std::size_t maxConnections = 0;
    // Bodies above waitedBodyBytes being received at once: per account, all of them held in
    // the waiting room (by their length), and read by workers (raw uploads; 0: a quarter of
    // the workers). Beyond: 503 at once.
    // The bytes of them that have arrived count, not the lengths their headers declare.
    std::size_t maxBodiesPerAccount = 8;
    std::size_t maxWaitingBodyBytes = 256 * 1024 * 1024;
    std::size_t maxWorkerBodies = 0;
    // Answers whose client has not taken them as fast as they were made: per account, those
    // whose socket is full (beyond, such an answer is cut off and its connection closed), and
    // all of their rests held in the waiting room, which sends them as the clients read. The
    // room's bytes are shared out among the accounts holding some: each may hold its part
    // (all of them over the number of such accounts); an answer that would go past it, or
    // past the room, is cut off. An account holding its share of answers or of bytes is
    // refused (503) before another request of it is worked on. The shared bytes of kept
    // answers and files are not copied, and count as answers only.
    std::size_t maxAnswersPerAccount = 8;
    std::size_t maxWaitingAnswerBytes = 256 * 1024 * 1024;
    // The send buffer of a connection whose answer waits in the room (0: the system's, which
    // grows to megabytes). An answer's progress is what its client has taken of the socket,
    // whatever the buffer.
    std::size_t answerSendBuffer = 256 * 1024;
    // Requests of one account on workers at once (0: a quarter of the workers). The others
    // wait in the waiting room for their turn, up to ioTimeout (then 503): a burst of one
    // account's requests never takes every worker, nor starts more answers than the account
    // may leave unread. Past its first, an account's request also waits while the accounts'
    // requests hold half the workers: many accounts at once leave the rest free.
    std::size_t maxWorkersPerAccount = 0;
    // A larger body or an answer that has to wait for its client goes at this many bytes a
    // second at least, on average after its first seconds; a slower one is ended. An answer
    // is held to this alone: a client on a slow line may take minutes over a long list.
    std::chrono::milliseconds slowTransferGrace{10000};
    std::size_t minTransferRate = 8 * 1024;
};

// What a request with a larger body is to become, judged from its header on a worker.
struct BodyVerdict
{
    enum Kind {
        Refused, // answered as given, its body unread
        InRoom, // its body arrives in the waiting room, then a worker takes the request
        InWorker, // a worker reads its body as it comes (a raw upload)
    };
    Kind kind = Refused;
    std::string account; // whose body it is
    int status = 0;
    std::string contentType;
    std::string body;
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
    // Judges a request whose body is larger than a small one, from its header (method, path
    // and fields filled in), before any of the body is read. None: a worker reads such bodies.
    using BodyGate = std::function<BodyVerdict(const httplib::Request &)>;
    void setBodyGate(BodyGate gate) { bodyGate_ = std::move(gate); }
    // The account a request is for, from its header alone (the user of a well-signed token);
    // empty for none. Such requests take turns on the workers (maxWorkersPerAccount).
    using AccountOf = std::function<std::string(const httplib::Request &)>;
    void setAccountOf(AccountOf accountOf) { accountOf_ = std::move(accountOf); }
    // See ConnectionLimits::maxConnections (before listening).
    void setMaxConnections(std::size_t connections) { limits_.maxConnections = connections; }

    // For the pre-routing handler, on the worker's own thread. The header has been read:
    // the body's deadline starts now.
    static void headerRead();
    // The request is refused before its body was read: the connection ends after the
    // answer, so that the unread body is never taken for a next request.
    static void closeAfterAnswer();
    // Called while answering: once the answer is written and freed, the freed memory of the
    // worker's malloc arena goes back to the system.
    static void releaseMemoryAfterAnswer();
    // Called while answering, before the handler reads anything: whose answer it is (the
    // account's id), for the bound on answers pending per account. Unnamed, an answer counts
    // for its client's address. False when the account already holds as many answers being
    // made or waiting for their clients as it may, or its slice of the room: the request is
    // then to be refused (503, kBusyText) at once, as building its answer would only cut it
    // off at the end. Else the answer counts among the account's until it is sent.
    [[nodiscard]] static bool answerFor(const std::string &account);
    // Called while answering: the bytes [data, data + size), held alive by `owner`, are what the
    // answer's body is written from. What the client has not taken of them when its socket is
    // full waits in the waiting room as a reference to them, never copied.
    static void answerShared(std::shared_ptr<const void> owner, const char *data, std::size_t size);
    // Called while answering: the answer's body is the file's bytes [offset, offset + size),
    // written through the returned writer, which the content provider calls with the range
    // the library asks for (false when it could not be read). What the client has not taken
    // when its socket is full is read from the file by the waiting room as the client reads.
    using FileWriter = std::function<bool(std::size_t offset, std::size_t length, httplib::DataSink &sink)>;
    static FileWriter answerFromFile(int fd, std::size_t size);
    // After binding: the library listens with room for five connections not yet accepted.
    // A burst of new connections (a client opening its parallel ones at once) overflowed
    // that, and each connection dropped so waited a second for its first packet to be sent
    // again. The queue is widened to the system's limit, and the accepted connections are
    // given TCP_NODELAY.
    void tuneListener();
    // See pubserver::tuneAllocatorForServing.
    static void tuneAllocator();

    struct Link;
    class WaitingRoom;
    class BodySlots;

private:
    bool process_and_close_socket(socket_t sock) override;
    // On a worker: the link's requests as long as each has arrived whole; then back to the
    // waiting room, or closed.
    void serve(std::shared_ptr<Link> link);
    // True when the link's request has arrived whole (or is to be refused as it stands, or
    // its header is to be judged by the body gate).
    bool arrived(Link &link) const;
    // On a worker: waits a moment for more of the link's request, if few workers already
    // wait; true when some has come.
    bool linger(const Link &link);
    // Hands the link to a worker (counted in withWorkers_ until it is done with it).
    void toWorker(std::shared_ptr<Link> link);

    ConnectionLimits limits_;
    HeaderCheck headerCheck_;
    BodyGate bodyGate_;
    AccountOf accountOf_;
    // Declared before the waiting room, whose connections give back to them as they close.
    std::atomic<std::size_t> links_{0};
    std::unique_ptr<BodySlots> slots_;
    std::unique_ptr<WaitingRoom> room_;
    std::atomic<std::size_t> lingering_{0};
    std::size_t maxLingering_ = 1;
    std::atomic<std::size_t> withWorkers_{0}; // links queued for or held by a worker
    std::size_t workers_ = 1;
};

} // namespace pubserver
