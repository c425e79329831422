#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pubserver {

// Writers of one database wait here in the order they came, each until the one before has
// committed or rolled back: no writer ever sleeps in SQLite's busy handler, whose growing
// back-off made the slowest saves many times slower than the average.
class WriteQueue
{
public:
    // A writer whose work the one holding the turn before it may run on its own thread
    // (`WriteGroup::run`): handing the turn to a sleeping thread costs each writer a wake-up,
    // a fifth of a save's time in the turn.
    struct Lent
    {
        std::uint64_t ticket = 0;
        Lent *next = nullptr;
        bool claimed = false;
        bool done = false;
    };

    void enter();
    // Waits like `enter`. True: the turn is this thread's. False: the writer before took the
    // work over, and has marked it done.
    bool enterOrLend(Lent &work);
    // For the writer holding the turn: when the next ticket's writer lent its work, the turn
    // moves to that ticket, still on this thread, and its work is returned.
    Lent *claimNext();
    // Wakes the writer whose claimed work has been run.
    void markDone(Lent &work);
    void leave();
    // Writers waiting for their turn (not counting the one writing).
    std::size_t waiting();
    // For the writer holding the turn: true once another is waiting, false at `until`.
    bool awaitArrival(std::chrono::steady_clock::time_point until);

private:
    // `work`: lent, or null for a writer that writes itself. False once the work was run.
    bool awaitTurn(Lent *work);

    std::mutex mutex_;
    // A writer waits on the slot of its ticket, so that a turn's end wakes the next writer
    // alone instead of every waiting one (each woken writer costs the one leaving a wake-up).
    static constexpr std::size_t kSlots = 64;
    std::condition_variable turn_[kSlots];
    std::condition_variable arrived_;
    std::uint64_t next_ = 0; // ticket of the next writer to arrive
    std::uint64_t serving_ = 0; // ticket allowed to write
    std::thread::id writer_; // the thread writing now
    Lent *lent_ = nullptr; // waiting writers' lent work, not yet claimed
};

} // namespace pubserver
