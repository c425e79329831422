#include "disk_reserve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace pubserver {

namespace {
constexpr std::uint64_t kNearlyFull = 1024 * 1024;
constexpr auto kRetryEvery = std::chrono::seconds(5);

// Bytes of the disk the server may still write to; none known: as good as unlimited.
std::uint64_t freeBytes(const std::filesystem::path &folder)
{
    struct statvfs info{};
    if (::statvfs(folder.c_str(), &info) != 0) return UINT64_MAX;
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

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
} // namespace

DiskReserve::DiskReserve(std::filesystem::path file, std::uint64_t bytes) : file_(std::move(file)), bytes_(bytes)
{
    struct stat info{};
    if (bytes_ == 0) {
        ::unlink(file_.c_str());
        return;
    }
    inPlace_ = ::stat(file_.c_str(), &info) == 0 && std::uint64_t(info.st_blocks) * 512 >= bytes_;
}

bool DiskReserve::restore(bool now)
{
    if (inPlace_ || bytes_ == 0) return inPlace_;
    std::lock_guard lock(mutex_);
    if (inPlace_) return true;
    const auto at = std::chrono::steady_clock::now();
    if (!now && at - lastTry_ < kRetryEvery) return false;
    lastTry_ = at;
    if (freeBytes(file_.parent_path()) < 2 * bytes_) return false;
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

bool DiskReserve::release()
{
    std::lock_guard lock(mutex_);
    if (!inPlace_) return false;
    inPlace_ = false;
    lastTry_ = std::chrono::steady_clock::now();
    if (::unlink(file_.c_str()) != 0) return false;
    std::fprintf(stderr, "publishing-server: the disk is full; the reserved space is given back to it\n");
    return true;
}

bool DiskReserve::inPlace() const { return inPlace_; }

bool DiskReserve::spent() const { return bytes_ > 0 && !inPlace_ && freeBytes(file_.parent_path()) < bytes_; }

bool DiskReserve::diskNearlyFull() const { return freeBytes(file_.parent_path()) < kNearlyFull; }

} // namespace pubserver
