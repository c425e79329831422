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

// Writes the next of a list's elements to `out`; false after the last.
using ListElements = std::function<bool(std::string &out)>;
// The list's elements read on `c`.
using ListRows = std::function<ListElements(Connection &c)>;

class KeptList
{
public:
    struct Limits
    {
        std::size_t maxBytes; // a longer answer is not kept (nor read again in this run)
        // Read again once no commit has changed its tables for this long.
        std::chrono::milliseconds quiet;
        // How long a request waits for the keeper to hand its reading over before it reads
        // anew: on a busy machine a thread of the lowest priority may not run for a long while.
        std::chrono::milliseconds handOver;
    };
    KeptList(Database &database, std::vector<std::string> tables, ListRows rows, Limits limits);
    ~KeptList(); // stops the thread
    KeptList(const KeptList &) = delete;
    KeptList &operator=(const KeptList &) = delete;

    // The answer while no commit has changed any of its tables since its rows were read;
    // none otherwise.
    std::shared_ptr<const KeptAnswer> current();
    // What a request is answered with, the list read once whoever began it: the kept answer
    // while current; else the elements of a reading, to be written out by the caller as they
    // are read (at its priority) and kept once all are read, when no commit changed the
    // tables meanwhile: the reading under way taken over from the background thread, or a new
    // one; another request's reading is awaited. Neither when the list is never kept or is
    // too long to be: the caller reads it afresh. The caller holds no lease.
    struct Serving
    {
        std::shared_ptr<const KeptAnswer> kept;
        ListElements elements;
    };
    Serving serve();
    // serve()'s answer whole.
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
    // A request's reading, its elements written out as they are read. Ends the reading under
    // way (`reader_`) when done or dropped.
    ListElements stream(std::unique_ptr<Reading> reading);
    // A reading read whole: kept while its version is current.
    void keepRead(std::unique_ptr<Reading> reading);
    // A reading left before its end.
    void drop(std::unique_ptr<Reading> reading);
    // Under `mutex_`: no reading under way any more, its room kept for the next.
    void ended(std::string room);

    Database &database_;
    const std::vector<std::string> tables_;
    const ListRows rows_;
    const Limits limits_;
    const bool largePages_; // the room asked for in 2 MB pages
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
    std::atomic<bool> orphaned_{false}; // the keeper's reading left: a request reads anew
    std::unique_ptr<Reading> handed_; // the keeper's reading, handed to a request
    std::atomic<std::uint64_t> readingsBegun_{0};
    std::jthread keeper_; // last: stopped first
};

} // namespace pubserver
