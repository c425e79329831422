#pragma once
// The full-backup archive format: a ustar tar stream, gzip-compressed (zlib). Archives are
// built in memory or written to a file as they go, and read in memory or from a source a
// piece at a time; reading never touches the file system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver::archive {

class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The archive unpacks, or a member's header says it would, to more than allowed.
class ArchiveTooLarge : public ArchiveError
{
public:
    using ArchiveError::ArchiveError;
};

struct Member
{
    std::string name;
    std::string data;
    char type = '0'; // tar type flag: '0' file, '2' symbolic link, '5' folder, ...
    std::string linkTarget; // for links
};

// A tar stream of the members, written as given (names are not checked here).
std::string writeTar(const std::vector<Member> &members);

// The members of a tar stream. Throws ArchiveError on a damaged stream, and for anything
// but plain files: absolute names, ".." segments, links, devices and other special
// members are refused. A leading "./" is dropped; the folder entry "./" itself is skipped.
std::vector<Member> readTar(const std::string &tar);

// The pieces of a tar stream written as it goes: the header of a plain file of `size`
// bytes, the zeros after its data, and the end of the archive.
std::string tarHeader(const std::string &name, std::uint64_t size);
std::string tarPadding(std::uint64_t size);
std::string tarEnd();

struct MemberHeader
{
    std::string name;
    char type = '0'; // '0' file or '5' folder: nothing else is let through
    std::uint64_t size = 0;
};

// A tar.gz stream read as it arrives: `source` fills the buffer it is given with the next
// compressed bytes and answers how many (0 at the end). Only a window of the unpacked stream
// is held, so each member's data goes straight on to its sink. Refuses what readTar and
// gunzip refuse; throws ArchiveTooLarge as soon as the stream has unpacked to more than
// `limit` bytes, or a member's header claims more than is left of them.
class TarGzReader
{
public:
    using Source = std::function<std::size_t(char *into, std::size_t capacity)>;
    TarGzReader(Source source, std::uint64_t limit);
    ~TarGzReader();
    TarGzReader(const TarGzReader &) = delete;
    TarGzReader &operator=(const TarGzReader &) = delete;

    // The next member (its data not yet read is skipped), or none at the end of the archive,
    // once the rest of the gzip stream has been read and its check sum compared.
    std::optional<MemberHeader> next();
    // The data of the member `next` answered, handed to `take` in pieces.
    void data(const std::function<void(std::string_view piece)> &take);

private:
    std::size_t unpackMore();
    bool ensure(std::size_t count);
    void skip(std::uint64_t count);

    Source source_;
    std::uint64_t limit_;
    struct State;
    State *state_;
    std::vector<char> in_;
    std::vector<char> out_;
    std::size_t begin_ = 0; // unread window of out_
    std::size_t end_ = 0;
    std::uint64_t unpacked_ = 0; // bytes of the tar stream so far
    std::uint64_t taken_ = 0; // of which handed on or skipped
    std::uint64_t left_ = 0; // data of the current member not yet read
    std::uint64_t padding_ = 0; // and the zeros after it
    bool sourceDone_ = false;
    bool streamDone_ = false;
    bool archiveDone_ = false;
};

// zlib counts the input of one call in 32 bits: `take` gets `data` in order, in pieces it
// can count, the last one marked (once, empty, for empty data).
void forEachZlibPiece(std::string_view data, const std::function<void(std::string_view piece, bool last)> &take);

// `level`: zlib's 1 (fastest) … 9, or -1 for its default.
std::string gzip(std::string_view data, int level = -1);
// One gzip stream made of pieces compressed side by side on up to `threads` threads while
// the next pieces are still being made: each piece is primed with the 32 KB before it and
// ends on a byte boundary, and the check sum of the whole is combined from the pieces', so
// that it is one ordinary gzip member for any reader, a few bytes per piece longer than
// `gzip` makes it. Pieces should be 64 KB or more (smaller ones lose ratio).
class GzipPieces
{
public:
    GzipPieces(int level, unsigned threads);
    ~GzipPieces();
    GzipPieces(const GzipPieces &) = delete;
    GzipPieces &operator=(const GzipPieces &) = delete;

    void add(std::string piece);
    // Waits for the pieces; the whole stream. Throws ArchiveError when zlib failed.
    std::string finish();

    // The stream as it is made, for an answer sent while its pieces are compressed: the
    // header, then each piece's bytes in order, then (once every piece added was taken)
    // the end. `next` appends the next piece's bytes to `out`, waiting for them (and
    // compressing on the calling thread meanwhile) when `wait`; false when there is no
    // piece left to take or, without `wait`, it is not ready. Throws when zlib failed.
    static std::string header();
    bool next(std::string &out, bool wait);
    std::string end();

private:
    struct State;
    void work();
    bool compressOne(std::unique_lock<std::mutex> &lock);
    std::unique_ptr<State> state_;
};

// `data` in pieces of `piece` bytes (at least 64 KB), as GzipPieces makes it.
std::string gzipInPieces(std::string_view data, int level, std::size_t piece, unsigned threads);
// The most threads one answer is compressed on, and the size of the pieces of a long answer
// compressed as it is read.
unsigned answerCompressionThreads();
inline constexpr std::size_t kAnswerGzipPiece = 512 * 1024;
// An answer for a peer on another machine: zlib's fastest level; from 2 MB on, in pieces on
// up to `threads` threads.
std::string gzipAnswer(std::string_view body, unsigned threads = answerCompressionThreads());

// The cores this process may run on (its CPU affinity), and those of them nothing works on
// now: each thread of this server answering a request or compressing holds one while it does
// (BusyCore), the asking one too, and other processes hold what they used of them in the last
// fifth of a second (the server's own use left out). When the cores are all taken, a
// compressed answer's pieces wait their turn behind other work at every hand-over.
unsigned usableCores();
unsigned spareCores();
// Marks the calling thread as working on a core while it lives.
class BusyCore
{
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;
    static unsigned count(); // threads marked now
};
// Throws ArchiveError when the data is not gzip or would unpack to more than `limit` bytes.
std::string gunzip(std::string_view data, std::size_t limit);
// At most the first `count` unpacked bytes; never throws (a damaged stream gives less).
std::string gunzipPrefix(std::string_view data, std::size_t count);

// A gzip stream written to a file as it is produced, so that an archive never has to fit
// in memory. Throws ArchiveError when the file cannot be written.
class GzipFileWriter
{
public:
    explicit GzipFileWriter(std::FILE *out);
    ~GzipFileWriter();
    GzipFileWriter(const GzipFileWriter &) = delete;
    GzipFileWriter &operator=(const GzipFileWriter &) = delete;
    void write(std::string_view data);
    void finish();
    std::uint64_t written() const { return written_; } // bytes before compression

private:
    void pump(int flush);
    std::FILE *out_;
    struct State;
    State *state_;
    std::uint64_t written_ = 0;
    bool finished_ = false;
};

} // namespace pubserver::archive
