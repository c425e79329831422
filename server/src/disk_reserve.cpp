#include "disk_reserve.h"

#include "sqlite_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace pubserver {

namespace {
constexpr std::uint64_t kNearlyFull = 1024 * 1024;
constexpr auto kRetryEvery = std::chrono::seconds(5);

// The file's blocks really taken (not a sparse file, which would give nothing back).
bool allocate(int fd, std::uint64_t bytes)
{
    const int rc = ::posix_fallocate(fd, 0, off_t(bytes));
    if (rc == 0) return true;
    if (rc != EOPNOTSUPP && rc != EINVAL) return false;
    std::vector<char> zeros(1024 * 1024, 0);
    for (std::uint64_t done = 0; done < bytes;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(zeros.size(), bytes - done));
        const ssize_t written = ::write(fd, zeros.data(), n);
        if (written <= 0) return false;
        done += std::uint64_t(written);
    }
    return true;
}
// A twentieth: on a 64 MB disk about 3 MB, and the 64 MB asked for by default from a disk of
// 1.25 GB on.
constexpr std::uint64_t kLargestShare = 20;
} // namespace

std::uint64_t reserveFor(std::uint64_t diskSize, std::uint64_t wanted)
{
    if (diskSize == 0) return wanted;
    return std::min(wanted, diskSize / kLargestShare);
}

DiskSpace diskSpaceOf(const DiskProbe &probe, const std::filesystem::path &folder)
{
    if (probe) return probe(folder);
    struct statvfs info
    {};
    if (::statvfs(folder.c_str(), &info) != 0) return {0, UINT64_MAX};
    return {std::uint64_t(info.f_blocks) * std::uint64_t(info.f_frsize),
            std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize)};
}

DiskReserve::DiskReserve(std::filesystem::path file, std::uint64_t wanted, DiskProbe probe)
    : file_(std::move(file)), probe_(std::move(probe)),
      bytes_(wanted == 0 ? 0 : reserveFor(diskSpaceOf(probe_, file_.parent_path()).size, wanted))
{
    struct stat info
    {};
    if (bytes_ == 0) {
        ::unlink(file_.c_str());
        return;
    }
    if (::stat(file_.c_str(), &info) != 0) return;
    // Left by a start that kept more (an earlier default, or a larger disk copied here).
    if (std::uint64_t(info.st_size) > bytes_ && ::truncate(file_.c_str(), off_t(bytes_)) == 0)
        ::stat(file_.c_str(), &info);
    inPlace_ = std::uint64_t(info.st_blocks) * 512 >= bytes_;
}

std::uint64_t DiskReserve::freeBytes() const
{
    return diskSpaceOf(probe_, file_.parent_path()).free;
}

bool DiskReserve::restore(bool now)
{
    if (inPlace_ || bytes_ == 0) return inPlace_;
    std::lock_guard lock(mutex_);
    if (inPlace_) return true;
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - lastTry_ < kRetryEvery) return false;
    lastTry_ = at;
    if (freeBytes() < 2 * bytes_) return false;
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = allocate(fd, bytes_) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(file_.c_str());
        return false;
    }
    inPlace_ = true;
    return true;
}

bool DiskReserve::release(std::string_view why)
{
    std::lock_guard lock(mutex_);
    if (!inPlace_) return false;
    inPlace_ = false;
    lastTry_ = std::chrono::steady_clock::now();
    if (::unlink(file_.c_str()) != 0) return false;
    std::fprintf(stderr, "publishing-server: the disk is full; the reserved space is given back to it%s%.*s\n",
                 why.empty() ? "" : " ", int(why.size()), why.data());
    return true;
}

void openGivingReserveBack(DiskReserve &reserve, const std::function<void()> &open)
{
    try {
        open();
    } catch (const DbError &error) {
        // SQLite's own word for it, or any failure while next to nothing is left on the disk
        // (a log or its index that cannot grow).
        const bool full = std::string_view(error.what()).find("database or disk is full") != std::string_view::npos
                          || reserve.diskNearlyFull();
        if (!full) throw;
        const std::string why = std::string("so that the server can start (the database could not be opened: ")
                                + error.what() + "); it is made again once the disk has room";
        if (!reserve.release(why)) throw;
        open();
    }
}

bool DiskReserve::inPlace() const
{
    return inPlace_;
}

bool DiskReserve::spent() const
{
    return bytes_ > 0 && !inPlace_ && freeBytes() < bytes_;
}

bool DiskReserve::diskNearlyFull() const
{
    return freeBytes() < kNearlyFull;
}

bool DiskReserve::tight(std::uint64_t logged) const
{
    // Early enough for the log's first cut, whose copy grows the file by up to what the log
    // holds. Left until the last MB, that copy failed for want of room, commits went on
    // into the log's own room, and the log came to hold more than the reserve gives back.
    return (bytes_ > 0 && !inPlace_) || freeBytes() < kNearlyFull + bytes_ + logged;
}

} // namespace pubserver
