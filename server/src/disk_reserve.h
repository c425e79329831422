#pragma once
// Room kept on the data folder's disk: a file of its own size, given back when the disk has
// filled and a request that makes room (a delete, a backup to a file) needs it, and made
// again once the disk has room for it.
#include "publishing_server.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

namespace pubserver {

// The reserve kept on a disk of `diskSize` bytes when `wanted` is asked for: never more than
// a twentieth of the disk, so that a small disk is not taken up (or refused every save) by
// a reserve sized for a large one. A disk of unknown size (0) keeps what is asked.
std::uint64_t reserveFor(std::uint64_t diskSize, std::uint64_t wanted);

// The disk's figures: `probe`'s when there is one, else the file system's.
DiskSpace diskSpaceOf(const DiskProbe &probe, const std::filesystem::path &folder);

class DiskReserve
{
public:
    // `wanted` 0: nothing is kept. The reserve is sized to the disk (reserveFor); a file left
    // larger by an earlier start is cut down to that size.
    DiskReserve(std::filesystem::path file, std::uint64_t wanted, DiskProbe probe = {});
    std::uint64_t bytes() const { return bytes_; }

    // Makes the reserve when it is missing and the disk has room for it twice over; looks at
    // the disk at most every few seconds unless `now`. True when it is in place.
    bool restore(bool now = false);
    // Gives the reserve back to the disk and says so, with `why` when given; true when it was
    // there.
    bool release(std::string_view why = {});
    bool inPlace() const;
    // Less than a little is left on the disk for the server.
    bool diskNearlyFull() const;
    // The reserve was given back and the disk has less room than it held: what is left is
    // kept for the requests that make room.
    bool spent() const;
    // The reserve is given back (or could not be made), or the disk has less room left than
    // the reserve, `logged` (what the database's log holds) and a little more: the log is cut
    // back after each commit, and the room deletes free inside the file goes back to the
    // disk at once, every page of it.
    bool tight(std::uint64_t logged = 0) const;

private:
    std::uint64_t freeBytes() const;

    std::filesystem::path file_;
    DiskProbe probe_;
    std::uint64_t bytes_;
    mutable std::mutex mutex_;
    std::atomic<bool> inPlace_{false};
    std::chrono::steady_clock::time_point lastTry_{};
};

// Runs `open`, which opens and prepares the database at a start. When it fails for a full
// disk (DbError) while the reserve is in place, the reserve is given back and `open` runs once
// more: a server stopped on a full disk starts again, and the requests that make room reach
// it; the reserve is made again once the disk has room, as while running.
void openGivingReserveBack(DiskReserve &reserve, const std::function<void()> &open);

} // namespace pubserver
