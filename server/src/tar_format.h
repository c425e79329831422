#pragma once
// The full-backup archive format: a ustar tar stream, gzip-compressed (zlib). Archives are
// built in memory or written to a file as they go, and read in memory or from a source a
// piece at a time; reading never touches the file system. The gzip side is gzip_stream.h.
#include "archive_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver::archive {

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

} // namespace pubserver::archive
