/*
 * Hands requests to a fixed set of threads while limiting how many turns an account and the
 * writers hold at once. submit puts a request in waiting_, promote moves those that may start to
 * jobs_ or light_, and one semaphore post per queued job wakes a worker. A turn is returned when
 * the last copy of its TurnHold goes, which promotes again; the timer thread refuses requests
 * whose wait ran out. The queues and counters are guarded by mutex_.
 */
#include "worker_pool.h"

#include <algorithm>

namespace pubserver {

struct WorkerPool::TurnHold
{
    TurnHold(WorkerPool &pool, std::string account, bool writes)
        : pool(pool), account(std::move(account)), writes(writes)
    {}
    // Locks the pool's mutex, so the last copy of a turn must not be dropped by a thread that
    // holds it.
    ~TurnHold() { pool.giveBack(account, writes); }
    WorkerPool &pool;
    const std::string account;
    const bool writes;
};

// With 32 workers and the other shares at 0: 8 turns an account, 16 for all accounts together
// before second turns stop, 16 writers. The lower bound of 1 keeps a small pool from refusing
// every turn.
WorkerPool::WorkerPool(Shares shares)
    : workers_(std::max<std::size_t>(1, shares.workers)),
      perAccount_(shares.perAccount > 0 ? shares.perAccount : std::max<std::size_t>(1, workers_ / 4)),
      accountsInAll_(std::max<std::size_t>(1, workers_ / 2)),
      writers_(shares.writers > 0 ? shares.writers : std::max<std::size_t>(1, workers_ / 2))
{
    ::sem_init(&ready_, 0, 0);
    for (std::size_t i = 0; i < workers_; ++i)
        threads_.emplace_back([this] { workLoop(); });
    timerThread_ = std::thread([this] { timerLoop(); });
}

WorkerPool::~WorkerPool()
{
    stop();
    ::sem_destroy(&ready_);
}

void WorkerPool::stop()
{
    std::deque<std::function<void()>> dropped;
    std::list<Waiting> unserved;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    // Enough posts for each worker to get one, see stopping_ and leave; jobs still queued are
    // dropped unrun.
    for (std::size_t i = 0; i < workers_; ++i)
        ::sem_post(&ready_);
    timer_.notify_all();
    for (std::thread &t : threads_)
        t.join();
    timerThread_.join();
    {
        std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
        for (auto &job : light_)
            dropped.push_back(std::move(job));
        light_.clear();
        unserved.swap(waiting_);
    }
    // Their turns go back here, outside the lock.
    dropped.clear();
}

bool WorkerPool::mayStart(const Waiting &w) const
{
    if (w.writes && writing_ >= writers_) return false;
    if (w.account.empty()) return true;
    const auto it = turnsBy_.find(w.account);
    const std::size_t held = it == turnsBy_.end() ? 0 : it->second;
    // An account's first turn is always given; a second one only while the accounts' requests
    // hold less than half the workers, so that many accounts at once leave the rest free.
    return held < perAccount_ && (held == 0 || accountTurns_ < accountsInAll_);
}

std::size_t WorkerPool::promote(std::unique_lock<std::mutex> &)
{
    std::size_t started = 0;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // Skipped, not a stop: an account at its limit must not hold up later requests of others.
        // Those that may start do so in order of arrival.
        if (!mayStart(*it)) {
            ++it;
            continue;
        }
        // Counted before the TurnHold exists, since its destructor takes the same amounts off.
        if (it->writes) ++writing_;
        if (!it->account.empty()) {
            ++turnsBy_[it->account];
            ++accountTurns_;
        }
        auto turn = std::make_shared<TurnHold>(*this, it->account, it->writes);
        (it->account.empty() && !it->writes ? light_ : jobs_)
            .push_back([turn = std::move(turn), work = std::move(it->work)]() mutable { work(std::move(turn)); });
        it = waiting_.erase(it);
        ++started;
    }
    return started;
}

void WorkerPool::wake(std::unique_lock<std::mutex> &lock, std::size_t started)
{
    // Woken after the lock is let go, so that the worker does not wake only to wait for it.
    lock.unlock();
    for (std::size_t i = 0; i < started; ++i)
        ::sem_post(&ready_);
}

void WorkerPool::giveBack(const std::string &account, bool writes)
{
    std::unique_lock lock(mutex_);
    if (writes) --writing_;
    if (!account.empty()) {
        --accountTurns_;
        if (auto it = turnsBy_.find(account); it != turnsBy_.end() && --it->second == 0) turnsBy_.erase(it);
    }
    if (!stopping_) wake(lock, promote(lock));
}

void WorkerPool::submit(std::string account, bool writes, std::chrono::milliseconds wait, Work work,
                        std::function<void()> refused)
{
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    waiting_.push_back(Waiting{std::move(account), writes, std::chrono::steady_clock::now() + wait, std::move(work),
                               std::move(refused)});
    const std::size_t started = promote(lock);
    // The timer may be sleeping towards a later deadline than the new request's, or with none.
    if (!waiting_.empty()) timer_.notify_one();
    wake(lock, started);
}

void WorkerPool::run(Turn turn, Work work)
{
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    jobs_.push_back([turn = std::move(turn), work = std::move(work)]() mutable { work(std::move(turn)); });
    wake(lock, 1);
}

void WorkerPool::workLoop()
{
    while (true) {
        // Only a signal breaks a wait off early.
        while (::sem_wait(&ready_) != 0) {}
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // Each post stands for one queued job, so one of the two queues holds something here.
            auto &from = light_.empty() ? jobs_ : light_;
            job = std::move(from.front());
            from.pop_front();
        }
        job();
        // The job's turn goes back before the next is taken.
        job = nullptr;
    }
}

void WorkerPool::timerLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto next = std::chrono::steady_clock::time_point::max();
        for (const Waiting &w : waiting_)
            next = std::min(next, w.until);
        if (next == std::chrono::steady_clock::time_point::max())
            timer_.wait(lock);
        else
            timer_.wait_until(lock, next);
        // Woken by a deadline, a submit or a stop alike, the loop just looks again at what has run
        // out.
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::function<void()>> refusals;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->until <= now) {
                refusals.push_back(std::move(it->refused));
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
        // The refusals run without the lock, so that one may call submit. A slow one delays the
        // others, as they share this thread.
        lock.unlock();
        for (auto &refuse : refusals)
            if (refuse) refuse();
        refusals.clear();
        lock.lock();
    }
}

} // namespace pubserver
