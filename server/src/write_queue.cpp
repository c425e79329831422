/*
 * Each writer draws a rising ticket, and the one whose ticket equals serving_ holds the turn until
 * leave() moves it on. A waiting writer may hang its work in the lent_ list; the holder takes it
 * over with claimNext(), which moves serving_ on as well, and markDone() then lets the lender
 * return false without writing. All of this state is guarded by mutex_.
 */
#include "write_queue.h"

#include "sqlite_connection.h"

namespace pubserver {

void WriteQueue::enter()
{
    awaitTurn(nullptr);
}

bool WriteQueue::enterOrLend(Lent &work)
{
    return awaitTurn(&work);
}

bool WriteQueue::awaitTurn(Lent *work)
{
    std::unique_lock lock(mutex_);
    // A second transaction of the thread that writes would wait for itself for ever.
    if (next_ != serving_ && writer_ == std::this_thread::get_id())
        throw DbError("a transaction inside a transaction of the same thread");
    const std::uint64_t ticket = next_++;
    if (work) {
        work->ticket = ticket;
        work->next = lent_;
        lent_ = work;
    }
    arrived_.notify_all();
    // Tickets 64 apart share a slot, so a wake-up may be meant for another writer and the
    // condition decides. A claimed writer sleeps on although serving_ reaches its ticket, because
    // its work runs on the claiming thread.
    turn_[ticket % kSlots].wait(lock, [&] {
        if (work && work->done) return true;
        return serving_ == ticket && !(work && work->claimed);
    });
    if (work) {
        if (work->done) return false;
        for (Lent **at = &lent_; *at; at = &(*at)->next)
            if (*at == work) {
                *at = work->next;
                break;
            }
    }
    writer_ = std::this_thread::get_id();
    return true;
}

WriteQueue::Lent *WriteQueue::claimNext()
{
    std::lock_guard lock(mutex_);
    for (Lent **at = &lent_; *at; at = &(*at)->next)
        if ((*at)->ticket == serving_ + 1) {
            Lent *work = *at;
            *at = work->next;
            work->claimed = true;
            serving_ = work->ticket;
            return work;
        }
    return nullptr;
}

void WriteQueue::markDone(Lent &work)
{
    std::lock_guard lock(mutex_);
    work.done = true;
    // Its writer may return and free it as soon as the lock is let go.
    turn_[work.ticket % kSlots].notify_all();
}

bool WriteQueue::awaitArrival(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_until(lock, until, [&] { return next_ - serving_ > 1; });
}

void WriteQueue::leave()
{
    std::lock_guard lock(mutex_);
    writer_ = std::thread::id();
    ++serving_;
    turn_[serving_ % kSlots].notify_all();
}

std::size_t WriteQueue::waiting()
{
    std::lock_guard lock(mutex_);
    // With next_ 5 and serving_ 2, tickets 3 and 4 wait: 2.
    return next_ > serving_ ? std::size_t(next_ - serving_ - 1) : 0;
}

} // namespace pubserver
