#pragma once
// The full-backup archive format: a ustar tar stream, gzip-compressed (zlib). Archives are
// built and read in memory; reading never touches the file system.
#include <cstddef>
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

std::string gzip(const std::string &data);
// Throws ArchiveError when the data is not gzip or would unpack to more than `limit` bytes.
std::string gunzip(const std::string &data, std::size_t limit);
// At most the first `count` unpacked bytes; never throws (a damaged stream gives less).
std::string gunzipPrefix(const std::string &data, std::size_t count);

} // namespace pubserver::archive
