#include "kept_list.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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
// Fresh memory is costly on a virtual machine: each 4 KB page cost about 10 us at its first
// write, and about 35 us again at the kernel's first read of it (the first send of a kept
// journal of 90 MB took 0.8 s, every later one 11 ms). In pages of 2 MB, where the system
// gives them, the writes took half as long and the first send hardly longer than the next.
void askForLargePages(std::string &bytes)
{
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (start + bytes.capacity()) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// What the kernel has not read yet of the answer it reads now, before any client waits for
// it: sent once through a socket pair of its own, and dropped.
void letTheKernelReadOnce(std::string_view bytes)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    constexpr std::size_t kStep = 64 * 1024;
    std::array<char, kStep> drain;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n =
            ::send(pair[0], bytes.data() + at, std::min(kStep, bytes.size() - at), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        if (n > 0) at += std::size_t(n);
        bool drained = false;
        while (::recv(pair[1], drain.data(), drain.size(), MSG_DONTWAIT) > 0)
            drained = true;
        if (n <= 0 && !drained) break; // neither end moves: not worth waiting for
    }
    ::close(pair[0]);
    ::close(pair[1]);
}
} // namespace

KeptList::KeptList(Database &database, std::vector<std::string> tables, ListRows rows, Limits limits)
    : database_(database), tables_(std::move(tables)), rows_(std::move(rows)), limits_(limits)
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
        if (tooLong_ || failedAt == now || (answer_ && answerVersion_ == now)) continue;
        if ((everKept && !asked_) || Clock::now() - quietSince < limits_.quiet) continue;
        lock.unlock();
        try {
            everKept = read(stop) || everKept;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "publishing-server: a long list was not kept: %s\n", error.what());
            failedAt = now;
        }
        lock.lock();
    }
}

bool KeptList::read(const std::stop_token &stop)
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
    askForLargePages(bytes);
    const auto giveUp = [&] {
        std::lock_guard lock(mutex_);
        spare_ = std::move(bytes);
        return false;
    };

    Database::Lease lease = database_.acquire(Database::Use::Reading);
    // Read before the first row is (no transaction is open on the connection): a commit the
    // rows do not show raises it after this, and the answer is not kept.
    const std::uint64_t before = version();
    {
        auto next = rows_(*lease);
        bytes += '[';
        for (std::size_t count = 0;; ++count) {
            const std::size_t end = bytes.size();
            if (count > 0) bytes += ',';
            if (!next(bytes)) {
                bytes.resize(end);
                break;
            }
            if (bytes.size() > limits_.maxBytes) {
                std::lock_guard lock(mutex_);
                tooLong_ = true;
                return false;
            }
            // A reading that can no longer be kept is given up at once.
            if (count % 1024 == 1023 && (stop.stop_requested() || version() != before)) return giveUp();
        }
        bytes += ']';
    }
    letTheKernelReadOnce(bytes);
    std::lock_guard lock(mutex_);
    if (version() != before) {
        spare_ = std::move(bytes);
        return false;
    }
    answer_ = std::make_shared<KeptAnswer>(std::move(bytes));
    answerVersion_ = before;
    return true;
}

} // namespace pubserver
