#pragma once
// The workers the routes run on, and the turns accounts take on them: one account's requests
// hold a part of the workers at most, and writes half of them, so that a burst of one
// client's lists or of saves never leaves reads and pings without a worker. A request waiting
// for its turn holds no worker.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <thread>
#include <vector>

namespace pubserver {

class WorkerPool
{
public:
    struct Shares
    {
        std::size_t workers = 32;
        std::size_t perAccount = 0; // 0: a quarter of the workers
        std::size_t writers = 0; // 0: half of them
    };
    explicit WorkerPool(Shares shares);
    ~WorkerPool(); // stops
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // An account's turn (and a writer's place) while a copy of it lives.
    struct TurnHold;
    using Turn = std::shared_ptr<TurnHold>;
    using Work = std::function<void(Turn)>;

    // `work` runs on a worker once the account (none: "") has a turn; `refused` runs instead,
    // on the pool's timer thread, once it has waited `wait`.
    void submit(std::string account, bool writes, std::chrono::milliseconds wait, Work work,
                std::function<void()> refused);
    // `work` runs on the next free worker, the turn it holds kept.
    void run(Turn turn, Work work);
    void stop();

private:
    struct Waiting
    {
        std::string account;
        bool writes;
        std::chrono::steady_clock::time_point until;
        Work work;
        std::function<void()> refused;
    };
    bool mayStart(const Waiting &w) const;
    // Under the lock: gives turns to the waiting requests that may start now; how many.
    std::size_t promote(std::unique_lock<std::mutex> &lock);
    // Lets the lock go and wakes workers for `started` jobs.
    void wake(std::unique_lock<std::mutex> &lock, std::size_t started);
    void giveBack(const std::string &account, bool writes);
    void workLoop();
    void timerLoop();

    const std::size_t workers_;
    const std::size_t perAccount_;
    const std::size_t accountsInAll_;
    const std::size_t writers_;
    std::mutex mutex_;
    // Posted once for each job queued. A condition variable here cost two system calls more a
    // request: the mutex it hands back to a woken worker is marked as wanted, and its unlock
    // always calls the kernel.
    sem_t ready_;
    std::condition_variable timer_;
    std::list<Waiting> waiting_;
    std::deque<std::function<void()>> jobs_;
    // Requests of no account (pings, logins, refusals) go before the accounts' work: they are
    // short, and a burst of long lists must not hold them up.
    std::deque<std::function<void()>> light_;
    std::map<std::string, std::size_t> turnsBy_;
    std::size_t accountTurns_ = 0;
    std::size_t writing_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::thread timerThread_;
};

} // namespace pubserver
