#pragma once
// The server's HTTP front on Boost.Beast: a few I/O threads hold every connection, each an
// asynchronous session (http_session.h); the routes run on the workers (worker_pool.h), and
// their answers go out as their clients take them (answer_spool.h). Here: the listener, the
// budget of open connections, and what a request is judged by before a worker answers it.
#include "answer_spool.h"
#include "front_limits.h"
#include "http_message.h"
#include "worker_pool.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pubserver {

struct FrontHooks
{
    // The header alone refuses the request (on an I/O thread, nothing looked up): its answer;
    // else whose request it is goes to `account` (the user of a well-signed token; "" for none).
    std::function<std::optional<Answer>(const Request &, std::string &account)> screen;
    // Whether its body is a raw upload, received into a file and read by the route as it likes.
    std::function<bool(const Request &)> isUpload;
    // Judged on a worker before a larger body is read (account, permission): a refusal or none.
    std::function<std::optional<Answer>(const Request &)> judge;
    // Answers it, on a worker.
    std::function<void(Request &, Answer &)> handle;
};

class HttpSession;
struct IoThread;

class HttpFront
{
public:
    HttpFront(FrontLimits limits, FrontHooks hooks);
    ~HttpFront(); // stops
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds (port 0: any free one) and serves; the port, or 0 when it cannot bind.
    int listen(const std::string &address, int port);
    void stop();
    AnswerBudgets::Figures heldAnswers() const { return budgets_.figures(); }

    // For the sessions.
    const FrontLimits &limits() const { return limits_; }
    const FrontHooks &hooks() const { return hooks_; }
    WorkerPool &pool() { return pool_; }
    AnswerBudgets &budgets() { return budgets_; }
    // A place for a larger body of `account` (an upload: also one of the few in all); none
    // when it holds as many as it may.
    std::shared_ptr<void> bodySlot(const std::string &account, bool upload);
    // The session has ended; its place is free.
    void ended(HttpSession *session);

private:
    struct Impl;
    void accept(IoThread &thread);
    // Another thread accepts too (from the first thread).
    void join(IoThread &thread);
    // Over the budget (under the lock): the sessions waiting longest for their clients, of the
    // address with the most waiting, taken out of the count to be closed; none when none waits.
    std::vector<std::shared_ptr<HttpSession>> makeRoom();

    const FrontLimits limits_;
    const FrontHooks hooks_;
    AnswerBudgets budgets_;
    WorkerPool pool_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> bodiesBy_;
    std::size_t uploads_ = 0;
    std::size_t open_ = 0;
    struct Open
    {
        std::weak_ptr<HttpSession> session;
        IoThread *thread;
    };
    std::map<HttpSession *, Open> sessions_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Impl> d; // last: its sessions go first
};

} // namespace pubserver
