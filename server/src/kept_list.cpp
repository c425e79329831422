#include "kept_list.h"

#include "switches.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

namespace pubserver {

// The journal of a large office is a list of about 90 MB, asked for by every client when
// its bank screen first opens, and again after each change: read afresh it took 0.6 s of the
// server's (and the client waited for it). Kept, it is written out from memory; and it is
// read in the background, before any client asks, at the start and once the writes that
// changed it have paused. A kept answer is served only while its tables are at the versions
// read before its rows were: a commit raises them before its writer is answered, so a list
// asked for after a write was answered never comes from before that write.

namespace {
// Fresh memory is costly on a virtual machine: each 4 KB page costs about 10 us at its first
// write, and again at the kernel's first read of it. In 4 KB pages the first send of a kept
// journal of 90 MB took 0.15-0.23 s (every later one 0.03-0.06 s), and the first request
// after a start, reading it and keeping it, 0.83-1.26 s; in pages of 2 MB, where the system
// gives them, 0.03-0.07 s and 0.65-0.76 s.
void askForLargePages(std::string &bytes)
{
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (start + bytes.capacity()) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}
} // namespace

// A reading under way, handed from the keeper's thread to a request's whole: its connection,
// its rows' statement (and so its snapshot) and the bytes so far.
struct KeptList::Reading
{
    explicit Reading(Database::Lease lease) : lease(std::move(lease)) {}
    Database::Lease lease;
    std::uint64_t before = 0; // the version read before its first row
    std::string bytes;
    std::function<bool(std::string &out)> next{}; // after the lease: goes first
    std::size_t count = 0;
};

KeptList::KeptList(Database &database, std::vector<std::string> tables, ListRows rows, Limits limits)
    : database_(database), tables_(std::move(tables)), rows_(std::move(rows)), limits_(limits),
      largePages_(switchedOn(kKeptHugePagesSwitch))
{}

KeptList::~KeptList() = default;

std::uint64_t KeptList::version()
{
    std::uint64_t sum = 0;
    for (const std::string &table : tables_)
        sum += database_.versions().of(table);
    return sum;
}

std::shared_ptr<const KeptAnswer> KeptList::current()
{
    const std::uint64_t now = version();
    std::lock_guard lock(mutex_);
    asked_ = true;
    if (!answer_ || answerVersion_ != now) return nullptr;
    return answer_;
}

// Built twice at once, by the request and by the keeper at its low priority, the journal of a
// large office took 0.95-1.56 s to reach the bank's first opening after a start on two cores.
// Read once: a request takes the keeper's reading over, or waits for another request's.
KeptList::Serving KeptList::serve()
{
    const std::uint64_t now = version();
    std::unique_lock lock(mutex_);
    asked_ = true;
    for (;;) {
        // Read at the request's versions or later: it shows every write answered before.
        if (answer_ && answerVersion_ >= now) return {answer_, nullptr};
        if (limits_.maxBytes == 0 || tooLong_) return {};
        if (handed_) {
            std::unique_ptr<Reading> reading = std::move(handed_);
            lock.unlock();
            // Begun before a write this request must show: read anew.
            if (reading->before < now) {
                drop(std::move(reading));
                lock.lock();
                continue;
            }
            return {nullptr, stream(std::move(reading))};
        }
        if (reader_ == Reader::None) {
            reader_ = Reader::Request;
            lock.unlock();
            std::unique_ptr<Reading> reading;
            try {
                reading = begin();
            } catch (...) {
                lock.lock();
                ended(std::string());
                throw;
            }
            return {nullptr, stream(std::move(reading))};
        }
        if (reader_ == Reader::Request) {
            readingEnded_.wait(lock);
            continue;
        }
        wanted_ = true;
        if (readingEnded_.wait_for(lock, limits_.handOver, [this] { return reader_ != Reader::Keeper || handed_; }))
            continue;
        // The keeper has not come to a step's end: its reading is left to it to drop.
        wanted_ = false;
        orphaned_ = true;
        reader_ = Reader::None;
    }
}

std::shared_ptr<const KeptAnswer> KeptList::answer()
{
    Serving serving = serve();
    if (serving.kept || !serving.elements) return serving.kept;
    std::string bytes = "[";
    for (bool any = false;; any = true) {
        const std::size_t end = bytes.size();
        if (any) bytes += ',';
        if (!serving.elements(bytes)) {
            bytes.resize(end);
            break;
        }
    }
    bytes += ']';
    return std::make_shared<const KeptAnswer>(std::move(bytes));
}

std::unique_ptr<KeptList::Reading> KeptList::begin()
{
    // The bytes of an answer read before, when nobody is sending them any more: their pages
    // are in place (faulting in 90 MB of fresh memory took longer than reading the list).
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        if (spare_.capacity() > 0)
            bytes = std::move(spare_);
        else if (answer_ && answer_.use_count() == 1)
            bytes = answer_->takePlain();
        spare_ = std::string();
        answer_.reset();
    }
    // Room for the longest answer kept: only the pages written are faulted in, and the answer
    // is never copied to grow.
    bytes.clear();
    bytes.reserve(limits_.maxBytes + 1);
    if (largePages_) askForLargePages(bytes);
    readingsBegun_.fetch_add(1);
    auto reading = std::make_unique<Reading>(database_.acquire(Database::Use::Reading));
    // Read before the first row is (no transaction is open on the connection): a commit the
    // rows do not show raises it after this, and the answer is not kept.
    reading->before = version();
    reading->bytes = std::move(bytes);
    reading->bytes += '[';
    reading->next = rows_(*reading->lease);
    return reading;
}

KeptList::Step KeptList::advance(Reading &reading, std::size_t count)
{
    std::string &bytes = reading.bytes;
    for (std::size_t written = 0; written < count; ++written) {
        const std::size_t end = bytes.size();
        if (reading.count > 0) bytes += ',';
        if (!reading.next(bytes)) {
            bytes.resize(end);
            bytes += ']';
            // The statement goes before its connection is handed back.
            reading.next = nullptr;
            return Step::Ended;
        }
        ++reading.count;
        if (bytes.size() > limits_.maxBytes) return Step::TooLong;
    }
    return Step::More;
}

void KeptList::ended(std::string room)
{
    reader_ = Reader::None;
    wanted_ = false;
    if (room.capacity() > spare_.capacity()) spare_ = std::move(room);
    readingEnded_.notify_all();
}

ListElements KeptList::stream(std::unique_ptr<Reading> reading)
{
    struct Tee
    {
        Tee(KeptList *list, std::unique_ptr<Reading> reading) : list(list), reading(std::move(reading)) {}
        Tee(const Tee &) = delete;
        Tee &operator=(const Tee &) = delete;
        KeptList *list;
        std::unique_ptr<Reading> reading;
        std::size_t sent = 1; // of its bytes: the '[' is the caller's
        bool keeping = true;
        bool done = false;
        ~Tee()
        {
            if (!done && keeping) list->drop(std::move(reading));
        }
    };
    auto tee = std::make_shared<Tee>(this, std::move(reading));
    // Each call writes what was read since the last: several elements, the commas between
    // them included, as one (the caller puts a comma between elements, and the brackets).
    return [tee](std::string &out) {
        Tee &t = *tee;
        if (t.done) return false;
        Reading &r = *t.reading;
        if (!t.keeping) {
            t.done = !r.next(out);
            return !t.done;
        }
        Step step = Step::More;
        if (r.bytes.size() == t.sent) step = t.list->advance(r, 64);
        std::size_t from = t.sent;
        const std::size_t end = r.bytes.size() - (step == Step::Ended ? 1 : 0);
        if (from < end && r.bytes[from] == ',') ++from;
        const bool any = from < end;
        out.append(r.bytes, from, end - from);
        t.sent = r.bytes.size();
        if (step == Step::Ended) {
            t.done = true;
            t.list->keepRead(std::move(t.reading));
            // A reading of no elements ends at once; the caller then reads none.
            return any;
        }
        if (step == Step::TooLong) {
            // Written out to its end all the same, no longer kept.
            t.keeping = false;
            std::string().swap(r.bytes);
            std::lock_guard lock(t.list->mutex_);
            t.list->tooLong_ = true;
            t.list->ended(std::string());
        }
        return true;
    };
}

void KeptList::keepRead(std::unique_ptr<Reading> reading)
{
    const std::uint64_t before = reading->before;
    std::string bytes = std::move(reading->bytes);
    reading.reset();
    std::lock_guard lock(mutex_);
    if (version() != before) return ended(std::move(bytes));
    answer_ = std::make_shared<KeptAnswer>(std::move(bytes));
    answerVersion_ = before;
    ended(std::string());
}

void KeptList::drop(std::unique_ptr<Reading> reading)
{
    std::string room = std::move(reading->bytes);
    reading.reset();
    std::lock_guard lock(mutex_);
    ended(std::move(room));
}

void KeptList::keepInBackground()
{
    if (limits_.maxBytes == 0) return;
    keeper_ = std::jthread([this](std::stop_token stop) { keep(stop); });
}

void KeptList::keep(std::stop_token stop)
{
    lowerThreadPriority();
    const auto poll = std::clamp<std::chrono::milliseconds>(limits_.quiet / 4, std::chrono::milliseconds(10),
                                                            std::chrono::milliseconds(250));
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = version();
    Clock::time_point quietSince = Clock::now() - limits_.quiet; // the first reading starts at once
    bool everKept = false;
    std::optional<std::uint64_t> failedAt; // a reading that failed is tried again after a change
    std::unique_lock lock(mutex_);
    for (;; wake_.wait_for(lock, stop, poll, [] { return false; })) {
        if (stop.stop_requested()) return;
        lock.unlock();
        const std::uint64_t now = version();
        lock.lock();
        if (now != seen) {
            seen = now;
            quietSince = Clock::now();
            continue;
        }
        if (reader_ != Reader::None || tooLong_ || failedAt == now || (answer_ && answerVersion_ == now)) continue;
        if ((everKept && !asked_) || Clock::now() - quietSince < limits_.quiet) continue;
        // A reading at the lowest priority, which a busy machine may leave unrun for a while,
        // would hold the log back from its cut meanwhile, and each delete made to free room
        // would fill the disk instead. Requests still read the list, at their own priority.
        if (database_.logTight()) continue;
        reader_ = Reader::Keeper;
        lock.unlock();
        try {
            everKept = read(stop) || everKept;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "publishing-server: a long list was not kept: %s\n", error.what());
            failedAt = now;
            std::lock_guard ending(mutex_);
            if (orphaned_)
                orphaned_ = false;
            else if (reader_ == Reader::Keeper)
                ended(std::string());
        }
        lock.lock();
    }
}

bool KeptList::read(const std::stop_token &stop)
{
    std::unique_ptr<Reading> reading = begin();
    // A request waiting takes the reading over at once: a step is about a sixteenth of a
    // megabyte of the journal.
    constexpr std::size_t kStep = 64;
    // Under mutex_: the reading left to a request that did not wait.
    const auto left = [this] { return orphaned_.exchange(false); };
    for (std::size_t steps = 1;; ++steps) {
        if (wanted_ || orphaned_) {
            std::lock_guard lock(mutex_);
            if (left()) return false;
            handed_ = std::move(reading);
            reader_ = Reader::Request;
            wanted_ = false;
            readingEnded_.notify_all();
            return false;
        }
        const Step step = advance(*reading, kStep);
        if (step == Step::Ended) break;
        if (step == Step::TooLong) {
            reading.reset();
            std::lock_guard lock(mutex_);
            if (left()) return false;
            tooLong_ = true;
            ended(std::string());
            return false;
        }
        // A reading that can no longer be kept is given up at once.
        if (steps % 16 == 0 && (stop.stop_requested() || version() != reading->before)) {
            std::string room = std::move(reading->bytes);
            reading.reset();
            std::lock_guard lock(mutex_);
            if (left()) return false;
            ended(std::move(room));
            return false;
        }
    }
    const std::uint64_t before = reading->before;
    std::string bytes = std::move(reading->bytes);
    reading.reset();
    std::lock_guard lock(mutex_);
    if (left()) return false;
    if (version() != before) {
        ended(std::move(bytes));
        return false;
    }
    answer_ = std::make_shared<KeptAnswer>(std::move(bytes));
    answerVersion_ = before;
    ended(std::string());
    return true;
}

} // namespace pubserver
