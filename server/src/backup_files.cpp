/*
 * Does the low-level file work for backups and restores: atomic writes, flushing, read-only
 * mapping, short-lived scratch files and a streaming check of JSON. The dump in an archive goes to
 * a scratch file, which is closed and then mapped, so that it can be read as one run of bytes. The
 * JSON check joins a buffered reader, an iterator and a parser handler around one shared reader
 * object, which lets the handler reset the run length that the reader counts. Failed writes throw,
 * while flushing an existing file or folder is best effort.
 */
#include "backup_support.h"
#include "backups.h"

#include "crypto.h"
#include "http_support.h"
#include "json.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace pubserver {

namespace fs = std::filesystem;
using namespace backup_detail;

namespace backup_detail {

void logProblem(const std::string &what)
{
    // Error texts may quote a whole statement, and member names and dump text come from
    // outside: control characters would forge or garble log lines.
    constexpr std::size_t kShown = 300;
    std::fprintf(stderr, "publishing-server: %s%s\n", printable(std::string_view(what).substr(0, kShown)).c_str(),
                 what.size() > kShown ? "..." : "");
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The byte must be unsigned, as a negative char would give a negative index. 0x2F becomes
    // "2F"; the capitals matter because the leftover cleanup matches scratch names against
    // [0-9A-F].
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void writeFileAtomically(const fs::path &target, const std::string &content)
{
    // Kept in the target's own folder, so the rename stays within one file system and replaces the
    // target in a single step.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        ok = n > 0;
        if (ok) written += std::size_t(n);
    }
    // Flushed before the rename: otherwise a crash could leave the final name on content that
    // never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + target.string());
    }
}

// A rename is sure to outlast a power cut only once its folder is flushed. Callers get no sign of
// a failure here.
void syncFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void syncFile(const fs::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The characters of a file for the JSON parser, read a piece at a time. The parser holds a
// run of characters between two things it reports (a text, blanks) whole: a run longer than
// `longest` is refused rather than held.
class JsonFileInput
{
public:
    struct TooLong
    {};
    JsonFileInput(const fs::path &file, std::size_t longest) : in_(file, std::ios::binary), longest_(longest) {}
    bool atEnd()
    {
        // Refills only once the buffer is used up, so this must run before current(), which checks
        // nothing. A file that could not be opened yields no bytes and looks empty.
        if (at_ == size_) {
            in_.read(buffer_.data(), std::streamsize(buffer_.size()));
            size_ = std::size_t(std::max<std::streamsize>(0, in_.gcount()));
            at_ = 0;
        }
        return at_ == size_;
    }
    char current() const { return buffer_[at_]; }
    void advance()
    {
        ++at_;
        // With a `longest_` of 3, the fourth character since the last reported() throws.
        if (++run_ > longest_) throw TooLong{};
    }
    void reported() { run_ = 0; }

private:
    std::ifstream in_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    std::size_t run_ = 0;
    std::size_t longest_;
};

struct JsonFileIterator
{
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;
    JsonFileInput *input = nullptr; // none: the end
    char operator*() const { return input->current(); }
    JsonFileIterator &operator++()
    {
        input->advance();
        return *this;
    }
    // Compares only whether both sides are finished, which is enough for a test against the end.
    // That test also refills the buffer before the next character is read.
    bool operator==(const JsonFileIterator &other) const { return done() == other.done(); }
    bool done() const { return !input || input->atEnd(); }
};

// Checks that a document is one JSON object, nested no deeper than the server accepts,
// without building it.
class JsonObjectCheck final : public nlohmann::json_sax<Json>
{
public:
    explicit JsonObjectCheck(JsonFileInput &input) : input_(input) {}
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return value(); }
    bool end_object() override { return close(); }
    // An array before any object is refused because `started_` is still false; value() turns away
    // a bare top-level text or number the same way.
    bool start_array(std::size_t) override { return started_ && open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool value()
    {
        input_.reported();
        return started_;
    }
    bool open()
    {
        input_.reported();
        started_ = true;
        return ++depth_ <= kMaxJsonDepth;
    }
    bool close()
    {
        input_.reported();
        --depth_;
        return true;
    }
    JsonFileInput &input_;
    bool started_ = false;
    int depth_ = 0;
};

// No text of ours is longer than a request could carry (`longest`).
bool isJsonObjectFile(const fs::path &file, std::size_t longest)
{
    JsonFileInput input(file, longest);
    JsonObjectCheck check(input);
    try {
        // The parser by default also demands the end of input after the object, so trailing text
        // fails. An empty file is a parse error and gives false.
        return Json::sax_parse(JsonFileIterator{&input}, JsonFileIterator{}, &check);
    } catch (const JsonFileInput::TooLong &) {
        return false;
    }
}

} // namespace backup_detail

MappedBackup::MappedBackup(const fs::path &file, std::size_t limit)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw HttpError(404, std::string(kNoBackup));
    struct stat info
    {};
    // Checked on the open descriptor, so type and size belong to the very file that gets mapped.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw HttpError(404, std::string(kNoBackup));
    }
    if (std::uint64_t(info.st_size) > limit) {
        ::close(fd);
        throw HttpError(413, std::string(kTooLarge));
    }
    size_ = std::size_t(info.st_size);
    if (size_ > 0) {
        // The file over zeroed pages one byte longer: the bytes end in a NUL, like a
        // std::string's (see loadDump).
        const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
        // Rounds size_ + 1 up to whole pages. With 4096-byte pages, 4095 bytes take one page and
        // 4096 take two, the second there only for the NUL.
        mapped_ = (size_ + 1 + page - 1) / page * page;
        void *area = ::mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // MAP_FIXED lays the file over the start of the area just reserved, so one munmap of
        // `mapped_` bytes frees both.
        void *data = area == MAP_FAILED ? MAP_FAILED : ::mmap(area, size_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (data == MAP_FAILED) {
            if (area != MAP_FAILED) ::munmap(area, mapped_);
            ::close(fd);
            throw std::runtime_error("cannot map " + file.string());
        }
        data_ = static_cast<const char *>(data);
    }
    ::close(fd);
}

MappedBackup::~MappedBackup()
{
    if (data_) ::munmap(const_cast<char *>(data_), mapped_);
}

// Only picks the name; write() or whoever opens the path creates the file. Name and extension must
// fit the pattern in Backups::removeLeftovers, or a killed restore's file stays behind.
ScratchFile::ScratchFile(const fs::path &folder, const std::string &extension)
    : path_(folder / ("restore-" + hexOf(crypto::randomBytes(8)) + "." + extension))
{}

ScratchFile::ScratchFile(ScratchFile &&other) noexcept : path_(std::move(other.path_)), fd_(other.fd_)
{
    // An empty path stops the moved-from object's destructor from deleting the file its new owner
    // holds.
    other.path_.clear();
    other.fd_ = -1;
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0) ::close(fd_);
    if (path_.empty()) return;
    std::error_code ec;
    // SQLite may leave these companions beside a scratch database. After a successful restore the
    // main file has been renamed away, and its removal simply finds nothing.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(path_.string() + suffix, ec);
}

void ScratchFile::write(std::string_view bytes)
{
    if (fd_ < 0) {
        // O_EXCL refuses a name that already exists, so writing again after close() throws instead
        // of truncating the file.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) throw std::runtime_error("cannot create " + path_.string());
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + path_.string());
        bytes.remove_prefix(std::size_t(n));
    }
}

void ScratchFile::close()
{
    // An empty write creates the file, so an archive member of zero bytes still leaves one to
    // open.
    if (fd_ < 0) write({});
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close the descriptor again if this
    // throws.
    fd_ = -1;
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path_.string());
}

} // namespace pubserver
