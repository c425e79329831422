#include "answer_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pubserver {

namespace {
// How long in all a worker waits for its client to take the answer's memory before the rest
// goes to the file: a fast client that fell behind for a moment takes the rest of a list of
// tens of MB within it, without a byte written to the disk and read back.
constexpr auto kKeepUp = std::chrono::milliseconds(100);
} // namespace

int openSpoolFile(const std::filesystem::path &dir)
{
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = (dir / "answer-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

AnswerBudgets::Charge::~Charge()
{
    std::lock_guard lock(budgets_.mutex_);
    auto it = budgets_.holders_.find(who_);
    if (it == budgets_.holders_.end()) return;
    Holder &h = it->second;
    std::size_t freed = fileBytes_;
    for (const void *version : versions_) {
        auto v = h.versions.find(version);
        if (v != h.versions.end() && --v->second.first == 0) {
            freed += v->second.second;
            h.versions.erase(v);
        }
    }
    const bool held = h.bytes > 0;
    h.bytes -= std::min(freed, h.bytes);
    budgets_.bytes_ -= std::min(freed, budgets_.bytes_);
    if (held && h.bytes == 0) --budgets_.holdingBytes_;
    if (counted_) --h.answers;
    if (--h.charges == 0) budgets_.holders_.erase(it);
}

void AnswerBudgets::Charge::uncount()
{
    std::lock_guard lock(budgets_.mutex_);
    if (!counted_) return;
    counted_ = false;
    --budgets_.holders_[who_].answers;
}

void AnswerBudgets::Charge::fileBytes(std::size_t added, std::size_t sent)
{
    std::lock_guard lock(budgets_.mutex_);
    Holder &h = budgets_.holders_[who_];
    const bool held = h.bytes > 0;
    sent = std::min(sent, fileBytes_ + added);
    fileBytes_ += added;
    fileBytes_ -= sent;
    h.bytes += added;
    h.bytes -= std::min(sent, h.bytes);
    budgets_.bytes_ += added;
    budgets_.bytes_ -= std::min(sent, budgets_.bytes_);
    if (!held && h.bytes > 0) ++budgets_.holdingBytes_;
    if (held && h.bytes == 0) --budgets_.holdingBytes_;
}

void AnswerBudgets::Charge::holdVersion(const void *version, std::size_t bytes)
{
    std::lock_guard lock(budgets_.mutex_);
    Holder &h = budgets_.holders_[who_];
    versions_.push_back(version);
    auto &[answers, counted] = h.versions[version];
    if (answers++ > 0) return;
    counted = bytes;
    if (h.bytes == 0 && bytes > 0) ++budgets_.holdingBytes_;
    h.bytes += bytes;
    budgets_.bytes_ += bytes;
}

std::shared_ptr<AnswerBudgets::Charge> AnswerBudgets::admit(const std::string &who)
{
    std::lock_guard lock(mutex_);
    Holder &h = holders_[who];
    const std::size_t sharing = holdingBytes_ + (h.bytes > 0 ? 0 : 1);
    // An account holding none of the bytes may always begin an answer: the bytes in all go
    // past the budget by one answer of each account at most.
    // Requests without an account (pings, logins) count by their address, by their bytes alone.
    const bool account = who.empty() || who.front() != '@';
    const bool full = (account && h.answers >= answersPerAccount_)
                      || (h.bytes > 0 && (bytes_ >= heldBytes_ || h.bytes >= heldBytes_ / sharing));
    if (full) {
        if (h.charges == 0) holders_.erase(who);
        return nullptr;
    }
    ++h.answers;
    ++h.charges;
    return std::make_shared<Charge>(*this, who);
}

AnswerBudgets::Figures AnswerBudgets::figures() const
{
    std::lock_guard lock(mutex_);
    Figures f;
    f.bytes = bytes_;
    for (const auto &[who, h] : holders_) {
        f.answers += h.answers;
        f.most = std::max(f.most, h.bytes);
    }
    return f;
}

AnswerSpool::AnswerSpool(std::shared_ptr<AnswerBudgets::Charge> charge, std::size_t memoryBytes,
                         std::filesystem::path dir)
    : charge_(std::move(charge)), memoryBytes_(memoryBytes), dir_(std::move(dir)), waitLeft_(kKeepUp)
{}

AnswerSpool::~AnswerSpool() = default;

void AnswerSpool::append(Segment segment)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // A range right after the last one of the same file grows it.
        if (segment.file && !segments_.empty() && segments_.back().file == segment.file
            && segments_.back().offset + segments_.back().size == segment.offset)
            segments_.back().size += segment.size;
        else
            segments_.push_back(std::move(segment));
        wake.swap(wake_);
    }
    if (wake) wake();
}

void AnswerSpool::add(std::string piece)
{
    if (piece.empty()) return;
    {
        std::unique_lock lock(mutex_);
        auto fits = [&] { return inMemory_ + piece.size() <= memoryBytes_; };
        if (!fits() && !spool_ && !spoolFailed_ && piece.size() <= memoryBytes_
            && waitLeft_ > std::chrono::steady_clock::duration::zero()) {
            const auto start = std::chrono::steady_clock::now();
            // Woken once half the memory is free, not at every piece taken.
            waiting_ = true;
            taken_.wait_for(lock, waitLeft_, [&] { return fits() && inMemory_ <= memoryBytes_ / 2; });
            waiting_ = false;
            waitLeft_ -= std::chrono::steady_clock::now() - start;
        }
        if (!fits() && !spool_ && !spoolFailed_) {
            const int fd = dir_.empty() ? -1 : openSpoolFile(dir_);
            if (fd >= 0)
                spool_ = std::make_shared<const OpenFile>(fd);
            else
                spoolFailed_ = true;
        }
        if (fits() || !spool_) {
            // Within the memory, or no file can be had: the answer begun still goes whole.
            inMemory_ += piece.size();
            lock.unlock();
            Segment s;
            s.own = std::move(piece);
            return append(std::move(s));
        }
    }
    // Only this worker writes the file, and only at its end.
    const std::size_t at = spoolEnd_;
    std::size_t written = 0;
    while (written < piece.size()) {
        const ssize_t n = ::pwrite(spool_->fd, piece.data() + written, piece.size() - written, off_t(at + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += std::size_t(n);
    }
    if (written > 0) {
        spoolEnd_ += written;
        charge_->fileBytes(written, 0);
        Segment s;
        s.file = spool_;
        s.offset = at;
        s.size = written;
        s.spooled = true;
        append(std::move(s));
    }
    if (written == piece.size()) return;
    // The disk took no more: the rest waits in memory.
    {
        std::lock_guard lock(mutex_);
        spoolFailed_ = true;
        spool_.reset();
        inMemory_ += piece.size() - written;
    }
    Segment s;
    s.own = piece.substr(written);
    append(std::move(s));
}

void AnswerSpool::addShared(std::shared_ptr<const void> owner, std::string_view bytes)
{
    charge_->holdVersion(owner.get(), bytes.size());
    Segment s;
    s.keep = std::move(owner);
    s.shared = bytes;
    append(std::move(s));
}

void AnswerSpool::addFile(std::shared_ptr<const OpenFile> file, std::size_t offset, std::size_t size)
{
    Segment s;
    s.file = std::move(file);
    s.offset = offset;
    s.size = size;
    append(std::move(s));
}

void AnswerSpool::finish(bool whole)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        whole_ = whole;
        wake.swap(wake_);
    }
    if (wake) wake();
}

void AnswerSpool::lastTaken()
{
    {
        std::lock_guard lock(mutex_);
        if (!finished_ || !segments_.empty()) return;
    }
    if (charge_) charge_->uncount();
}

AnswerSpool::Next AnswerSpool::next(Piece &piece, std::size_t most, std::function<void()> wake)
{
    piece.own.clear();
    piece.keep.reset();
    piece.bytes = {};
    std::shared_ptr<const OpenFile> file;
    std::size_t offset = 0;
    std::size_t size = 0;
    bool spooled = false;
    {
        std::lock_guard lock(mutex_);
        if (segments_.empty()) {
            if (finished_) return whole_ ? Next::Ended : Next::Broken;
            wake_ = std::move(wake);
            return Next::Wait;
        }
        Segment &s = segments_.front();
        if (!s.file && s.keep) {
            const std::size_t n = std::min(most, s.shared.size());
            piece.keep = s.keep;
            piece.bytes = s.shared.substr(0, n);
            s.shared.remove_prefix(n);
            if (s.shared.empty()) segments_.pop_front();
            return Next::Bytes;
        }
        if (!s.file) {
            inMemory_ -= s.own.size();
            piece.own = std::move(s.own);
            piece.bytes = piece.own;
            segments_.pop_front();
            if (waiting_ && inMemory_ <= memoryBytes_ / 2) taken_.notify_one();
            return Next::Bytes;
        }
        file = s.file;
        offset = s.offset;
        size = std::min(most, s.size);
        spooled = s.spooled;
        s.offset += size;
        s.size -= size;
        if (s.size == 0) segments_.pop_front();
    }
    piece.own.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(file->fd, piece.own.data() + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    if (got < size) return Next::Broken;
    if (spooled) {
        // Sent on: its room goes back to the disk and to the account.
        ::fallocate(file->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(size));
        charge_->fileBytes(0, size);
    }
    piece.bytes = piece.own;
    return Next::Bytes;
}

} // namespace pubserver
