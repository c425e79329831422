#pragma once
// A long list's answer kept whole in memory, read again in the background after commits
// change it (see kept_list.cpp).
#include "database.h"
#include "server_state.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pubserver {

// Writes the list's elements one at a time, as an ElementWriter, read on `c`.
using ListRows = std::function<std::function<bool(std::string &out)>(Connection &c)>;

class KeptList
{
public:
    struct Limits
    {
        std::size_t maxBytes; // a longer answer is not kept (nor read again in this run)
        // Read again once no commit has changed its tables for this long.
        std::chrono::milliseconds quiet;
    };
    KeptList(Database &database, std::vector<std::string> tables, ListRows rows, Limits limits);
    ~KeptList(); // stops the thread
    KeptList(const KeptList &) = delete;
    KeptList &operator=(const KeptList &) = delete;

    // The answer while no commit has changed any of its tables since its rows were read;
    // none otherwise.
    std::shared_ptr<const KeptAnswer> current();
    // The answer for a request, read once whoever began it: the kept one while current; else
    // the reading under way, taken over from the background thread and finished on the
    // caller's (at its priority) or awaited when another request reads it; else read on the
    // caller's thread. Kept when no commit changed its tables meanwhile. None when the list
    // is never kept or too long to be: the caller reads it afresh. The caller holds no lease.
    std::shared_ptr<const KeptAnswer> answer();
    // Reads the list on a thread of low priority at once, and again after commits changed its
    // tables, once they have been quiet for a while; after the first, only for a list that
    // was asked for since the start.
    void keepInBackground();
    // Readings of the list begun since the start, wherever; for tests.
    std::uint64_t readingsBegun() const { return readingsBegun_.load(); }

private:
    struct Reading;
    enum class Reader { None, Keeper, Request };
    enum class Step { More, Ended, TooLong };

    // Of all the tables, read before a read's rows: each table's only grows, so their sum
    // changes whenever any of them does.
    std::uint64_t version();
    void keep(std::stop_token stop);
    // The keeper's reading, kept (true) when no commit changed its tables meanwhile.
    bool read(const std::stop_token &stop);
    // A reading begun: the room of an answer read before, a lease, the rows.
    std::unique_ptr<Reading> begin();
    // Writes up to `count` elements more.
    Step advance(Reading &reading, std::size_t count);
    // A reading finished on a request's thread, kept while its version is current; none when
    // too long. Ends the reading under way (`reader_`).
    std::shared_ptr<const KeptAnswer> finish(std::unique_ptr<Reading> reading);
    // Under `mutex_`: no reading under way any more, its room kept for the next.
    void ended(std::string room);

    Database &database_;
    const std::vector<std::string> tables_;
    const ListRows rows_;
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable readingEnded_; // or handed over
    std::shared_ptr<KeptAnswer> answer_;
    std::uint64_t answerVersion_ = 0;
    std::string spare_; // the bytes of a reading given up, for the next
    bool asked_ = false; // since the start
    bool tooLong_ = false;
    Reader reader_ = Reader::None; // whose reading is under way
    std::atomic<bool> wanted_{false}; // a request waits for the keeper's reading
    std::unique_ptr<Reading> handed_; // the keeper's reading, handed to a request
    std::atomic<std::uint64_t> readingsBegun_{0};
    std::jthread keeper_; // last: stopped first
};

} // namespace pubserver
