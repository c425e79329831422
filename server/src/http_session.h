#pragma once
// One client connection, served asynchronously on one of the front's I/O threads: each
// request read under the header's limit and its deadlines (request_reading.cpp), its route run
// on a worker and its answer written as the client takes it (answer_writing.cpp), then the
// next request (kept alive, pipelined) or the end. Here: that course, the deadlines checked at
// the thread's sweep, and the connection's end.
#include "answer_spool.h"
#include "http_message.h"
#include "session_sweep.h"
#include "worker_pool.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pubserver {

class HttpFront;

class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    using Socket = boost::asio::ip::tcp::socket;
    // On the I/O thread of `socket`, whose deadlines `sweep` holds.
    HttpSession(HttpFront &front, SessionSweep &sweep, Socket socket);
    ~HttpSession();

    // On its I/O thread: serves the connection, or answers 503 at once and ends (`room` false:
    // no room for another connection).
    void start(bool room);
    // Closes the connection (from any thread).
    void close();
    // By its thread's sweep: ends what is past its deadline or below the least rate.
    void check(std::chrono::steady_clock::time_point now);
    // For the front making room: since when it waits for its client (a clock's count; 0: it
    // does not), and the client's address.
    std::int64_t waitingSince() const { return waitingSince_.load(std::memory_order_relaxed); }
    const std::string &address() const { return address_; }

private:
    using Clock = std::chrono::steady_clock;
    using error_code = boost::system::error_code;
    // Idle: between requests, no byte of the next yet.
    enum class Phase { Idle, Head, Body, Worker, Answer, Closing, Closed };
    // Of a worker writing its whole answer while the session reads on.
    enum WorkerState : int {
        kWorking,
        kWorkerDone, // the session learns of it at its next read or check
        kSessionWaits, // for a word posted by the worker
    };
    // How the request's answer is framed, as known before its route runs.
    struct Framing
    {
        bool end = false; // the connection ends after it
        bool head = false; // a HEAD request: no body goes out
        int version = 11;
        // The client asked to end; for its worker, it also sent nothing more, and the
        // connection is closed by the worker once the answer is whole.
        bool closeAfter = false;
    };

    // Reading a request (request_reading.cpp).
    void readHead();
    void parseHead();
    void readMore();
    void onRead(error_code ec, std::size_t n);
    void onHead();
    void judged(std::optional<Answer> refusal, WorkerPool::Turn turn);
    void readBody();
    void parseBody();
    void bodyArrived();
    // The body did not arrive whole: answered 400 (`answer`) or the connection ended.
    void bodyBroken(bool answer);

    // Writing its answer (answer_writing.cpp).
    class Writer;
    // On a worker: the route's answer, written by the worker (Writer) while it can.
    void work(WorkerPool::Turn turn, std::shared_ptr<Request> request, std::shared_ptr<AnswerBudgets::Charge> charge,
              const std::string &who, Framing framing);
    // The rest of the answer, head and framing included, goes from the spool as the client
    // takes it; `sent`: bytes of it the worker wrote.
    void answer(std::shared_ptr<AnswerSpool> spool, bool end, std::size_t sent);
    void sendBody();
    // A whole answer of the front's own (a refusal); the connection ends after it when `end`.
    void refuse(int status, std::string text, bool end);
    void refuse(Answer answer);

    // The course between them.
    void dispatch();
    // The worker wrote the whole answer.
    void sentAll();
    // The answer is out (at `at`): the next request, or the end.
    void answered(Clock::time_point at = Clock::now());
    // What the client still sends is read and dropped for a moment.
    void linger();
    void shut();
    // Marks whether the connection waits for its client: while it does, it may be closed to
    // make room for a new one.
    void setWaiting(bool waiting);
    // Of what was written, what still waits in the socket for the client.
    std::size_t unsentBytes();
    // Whose answers the request's count among: its account, or its address without one.
    std::string who() const { return account_.empty() ? "@" + address_ : account_; }

    static constexpr std::size_t kReadSize = 16 * 1024;

    HttpFront &front_;
    SessionSweep &sweep_;
    std::optional<SessionSweep::Place> swept_;
    Socket socket_;
    // Held by a worker writing its answer straight to the socket or closing it, and by the
    // session's closing.
    std::mutex sending_;
    std::string address_;
    Phase phase_ = Phase::Head;
    Framing framing_;
    std::atomic<std::int64_t> waitingSince_{0};
    bool reading_ = false;
    bool readFailed_ = false; // the client's end (or a failure) read while it was answered
    std::atomic<int> worker_{kWorking};
    // Set by the worker that wrote the whole answer, before kWorkerDone.
    bool doneEnd_ = false;
    bool doneClosed_ = false; // and closed the connection
    Clock::time_point doneAt_{};
    std::size_t requests_ = 0;
    std::size_t headBytes_ = 0; // of the request's header, taken by the parser
    Clock::time_point deadline_{};
    Clock::time_point phaseStart_{};
    Clock::time_point lastByte_{};
    std::size_t moved_ = 0; // body bytes received, or answer bytes written
    std::size_t inFlight_ = 0; // of the write under way
    // Since when the answer waits for its worker to make more, the client having taken all
    // that was written: not the client's time.
    std::optional<Clock::time_point> workerSince_;
    Clock::duration waited_{};
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::buffer_body>> parser_;
    std::string scratch_;
    std::shared_ptr<Request> request_;
    std::string account_;
    std::shared_ptr<AnswerBudgets::Charge> charge_;
    std::shared_ptr<void> bodySlot_;
    std::shared_ptr<AnswerSpool> spool_;
    AnswerSpool::Piece piece_;
};

} // namespace pubserver
