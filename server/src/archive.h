#pragma once
// The full-backup archive format: a ustar tar stream, gzip-compressed (zlib). Archives are
// built and read in memory; reading never touches the file system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <stdexcept>
#include <string>
#include <vector>

namespace pubserver::archive {

class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Member
{
    std::string name;
    std::string data;
    char type = '0';         // tar type flag: '0' file, '2' symbolic link, '5' folder, ...
    std::string linkTarget;  // for links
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

// zlib counts the input of one call in 32 bits: `take` gets `data` in order, in pieces it
// can count, the last one marked (once, empty, for empty data).
void forEachZlibPiece(std::string_view data, const std::function<void(std::string_view piece, bool last)> &take);

// `level`: zlib's 1 (fastest) … 9, or -1 for its default.
std::string gzip(std::string_view data, int level = -1);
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
    std::uint64_t written() const { return written_; }  // bytes before compression

private:
    void pump(int flush);
    std::FILE *out_;
    struct State;
    State *state_;
    std::uint64_t written_ = 0;
    bool finished_ = false;
};

} // namespace pubserver::archive
