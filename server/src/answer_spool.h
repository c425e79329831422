#pragma once
// An answer on its way to its client, written as the client takes it: what its worker has
// made beyond a bounded amount of memory waits in an unlinked file on the data folder's disk
// (a slow client's answer as nginx buffers it), and a kept answer as a reference to its shared
// bytes. The bytes so held count against the account the answer is for, within a budget in
// all shared out among the accounts holding some; an account at its share is refused before
// another answer of it is made, and an answer begun is never cut for want of room.
#include "http_message.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pubserver {

// An unlinked file in `dir`; none (-1) when it cannot be made.
int openSpoolFile(const std::filesystem::path &dir);

class AnswerBudgets
{
public:
    AnswerBudgets(std::size_t heldBytes, std::size_t answersPerAccount)
        : heldBytes_(heldBytes), answersPerAccount_(std::max<std::size_t>(1, answersPerAccount))
    {}

    // One unfinished answer of an account and the bytes it holds; given back when it goes.
    class Charge
    {
    public:
        Charge(AnswerBudgets &budgets, std::string who) : budgets_(budgets), who_(std::move(who)) {}
        ~Charge();
        Charge(const Charge &) = delete;
        Charge &operator=(const Charge &) = delete;
        void fileBytes(std::size_t added, std::size_t sent);
        // A kept answer's bytes, counted once for the account however many answers hold them.
        void holdVersion(const void *version, std::size_t bytes);
        // A short answer, made: it is not counted among those waiting for their clients (it
        // is in the socket a moment later).
        void uncount();

    private:
        AnswerBudgets &budgets_;
        const std::string who_;
        bool counted_ = true;
        std::size_t fileBytes_ = 0;
        std::vector<const void *> versions_;
    };

    // A charge for a new answer of `who` (an account, or a client's address); none when it holds
    // as many answers as it may, or its share of the held bytes, or the bytes in all are taken.
    std::shared_ptr<Charge> admit(const std::string &who);

    struct Figures
    {
        std::size_t bytes = 0; // held in all
        std::size_t answers = 0; // unfinished
        std::size_t most = 0; // held by the account holding the most
    };
    Figures figures() const;

private:
    struct Holder
    {
        std::size_t answers = 0; // counted
        std::size_t charges = 0;
        std::size_t bytes = 0;
        std::map<const void *, std::pair<std::size_t, std::size_t>> versions; // answers, bytes
    };
    const std::size_t heldBytes_;
    const std::size_t answersPerAccount_;
    mutable std::mutex mutex_;
    std::map<std::string, Holder> holders_;
    std::size_t bytes_ = 0;
    std::size_t holdingBytes_ = 0; // holders with bytes
};

class AnswerSpool
{
public:
    AnswerSpool(std::shared_ptr<AnswerBudgets::Charge> charge, std::size_t memoryBytes, std::filesystem::path dir);
    ~AnswerSpool();
    AnswerSpool(const AnswerSpool &) = delete;
    AnswerSpool &operator=(const AnswerSpool &) = delete;

    // The worker's side.
    void add(std::string piece);
    void addShared(std::shared_ptr<const void> owner, std::string_view bytes);
    void addFile(std::shared_ptr<const OpenFile> file, std::size_t offset, std::size_t size);
    void finish(bool whole);

    // The session's side: the next bytes to send, at most `most` of them (memory pieces go
    // whole). Wait: none yet, and `wake` is called once there are.
    enum class Next { Bytes, Wait, Ended, Broken };
    struct Piece
    {
        std::string own;
        std::shared_ptr<const void> keep;
        std::string_view bytes;
    };
    Next next(Piece &piece, std::size_t most, std::function<void()> wake);
    // The piece last taken is the answer's last: the answer no longer counts among those
    // waiting for their clients (it is in the socket a moment after).
    void lastTaken();

private:
    struct Segment
    {
        std::string own;
        std::shared_ptr<const void> keep;
        std::string_view shared;
        std::shared_ptr<const OpenFile> file;
        std::size_t offset = 0;
        std::size_t size = 0;
        bool spooled = false; // a range of this answer's own file
    };
    void append(Segment segment);

    std::shared_ptr<AnswerBudgets::Charge> charge_;
    const std::size_t memoryBytes_;
    const std::filesystem::path dir_;
    std::mutex mutex_;
    std::condition_variable taken_;
    std::deque<Segment> segments_;
    std::size_t inMemory_ = 0;
    // Of the worker's wait for its client to take what is in memory before the rest goes to
    // the file: a client keeping up needs no file.
    std::chrono::steady_clock::duration waitLeft_;
    bool waiting_ = false;
    std::shared_ptr<const OpenFile> spool_; // made at the first byte past the memory
    bool spoolFailed_ = false;
    std::size_t spoolEnd_ = 0;
    bool finished_ = false;
    bool whole_ = true;
    std::function<void()> wake_;
};

} // namespace pubserver
