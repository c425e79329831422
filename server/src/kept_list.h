#pragma once
// A long list's answer kept whole in memory, read again in the background after commits
// change it (see kept_list.cpp).
#include "database.h"
#include "server_state.h"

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
    // none otherwise, and then the list is read afresh by its asker.
    std::shared_ptr<const KeptAnswer> current();
    // Reads the list on a thread of low priority at once, and again after commits changed its
    // tables, once they have been quiet for a while; after the first, only for a list that
    // was asked for since the start.
    void keepInBackground();

private:
    // Of all the tables, read before a read's rows: each table's only grows, so their sum
    // changes whenever any of them does.
    std::uint64_t version();
    void keep(std::stop_token stop);
    // One reading of the list, kept (true) when no commit changed its tables meanwhile.
    bool read(const std::stop_token &stop);

    Database &database_;
    const std::vector<std::string> tables_;
    const ListRows rows_;
    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::shared_ptr<KeptAnswer> answer_;
    std::uint64_t answerVersion_ = 0;
    std::string spare_; // the bytes of a reading given up, for the next
    bool asked_ = false; // since the start
    bool tooLong_ = false;
    std::jthread keeper_; // last: stopped first
};

} // namespace pubserver
