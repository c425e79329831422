#pragma once
// Room kept on the data folder's disk: a file of its own size, given back when the disk has
// filled and a request that makes room (a delete, a backup to a file) needs it, and made
// again once the disk has room for it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <mutex>

namespace pubserver {

class DiskReserve
{
public:
    // `bytes` 0: nothing is kept.
    DiskReserve(std::filesystem::path file, std::uint64_t bytes);

    // Makes the reserve when it is missing and the disk has room for it twice over; looks at
    // the disk at most every few seconds unless `now`. True when it is in place.
    bool restore(bool now = false);
    // Gives the reserve back to the disk; true when it was there.
    bool release();
    bool inPlace() const;
    // Less than a little is left on the disk for the server.
    bool diskNearlyFull() const;
    // The reserve was given back and the disk has less room than it held: what is left is
    // kept for the requests that make room.
    bool spent() const;

private:
    std::filesystem::path file_;
    std::uint64_t bytes_;
    mutable std::mutex mutex_;
    std::atomic<bool> inPlace_{false};
    std::chrono::steady_clock::time_point lastTry_{};
};

} // namespace pubserver
