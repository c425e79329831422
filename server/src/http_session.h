#pragma once
// One client connection, served asynchronously on the front's I/O threads: its requests read
// by Beast's parser within the header's limit and deadline, a body within its route's limit
// and the least rate, the route run on a worker, and its answer written as the client takes
// it, at the least rate; then the next request (kept alive, pipelined) or the end.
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

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Head, Body, Worker, Answer, Closing, Closed };

    void readHead();
    void readMore();
    void onRead(boost::system::error_code ec, std::size_t n);
    void parseHead();
    void onHead();
    void readBody();
    void parseBody();
    void bodyArrived();
    // The body did not arrive whole: answered 400 (`answer`) or the connection ended.
    void bodyBroken(bool answer);
    void judged(std::optional<Answer> refusal, WorkerPool::Turn turn);
    void dispatch();
    // How the request's answer is framed, as known before its route runs.
    struct Framing
    {
        bool end = false; // the connection ends after it
        bool head = false; // a HEAD request: no body goes out
        int version = 11;
        // The client asked to end and sent nothing more: closed once the answer is whole.
        bool closeAfter = false;
    };
    Framing framing() const { return {endAfter_, head_, request_ ? request_->version : 11}; }
    class Writer;
    // On a worker: the route's answer, written by the worker (Writer) while it can.
    void work(WorkerPool::Turn turn, std::shared_ptr<Request> request, std::shared_ptr<AnswerBudgets::Charge> charge,
              const std::string &who, Framing framing);
    // The worker wrote the whole answer.
    void sentAll(bool end);
    // The rest of the answer, head and framing included, goes from the spool as the client
    // takes it; `sent`: bytes of it the worker wrote.
    void answer(std::shared_ptr<AnswerSpool> spool, bool end, std::size_t sent);
    void sendBody();
    // The answer is out (at `at`): the next request, or the end.
    void answered(Clock::time_point at = Clock::now());
    // A whole answer of the front's own (a refusal); the connection ends after it when `end`.
    void refuse(int status, std::string text, bool end);
    void refuse(Answer answer);
    // The answer is out: what the client still sends is read and dropped for a moment.
    void linger();
    void shut();
    void setWaiting(bool waiting);

    HttpFront &front_;
    SessionSweep &sweep_;
    std::optional<SessionSweep::Place> swept_;
    Socket socket_;
    // Held by a worker writing a short answer straight to the socket, and by its closing.
    std::mutex sending_;
    std::string address_;
    Phase phase_ = Phase::Head;
    bool idle_ = false; // between requests, no byte of the next yet
    bool waitingListed_ = false;
    bool bodyFailed_ = false;
    bool endAfter_ = false;
    bool clientEnds_ = false; // it asked for the connection to end after this request
    bool head_ = false; // a HEAD request: no body goes out
    bool reading_ = false;
    bool readFailed_ = false; // the client's end (or a failure) read while it was answered
    // The worker's answer written whole (kWorkerDone, with the two below), or the session
    // waiting for its word.
    std::atomic<int> worker_{0};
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
    bool waiting_ = false; // for the worker to make more of the answer
    bool workersWait_ = false; // and not for the client
    Clock::time_point waitSince_{};
    Clock::duration waited_{}; // not the client's time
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
