#pragma once
// gzip streams (zlib): compressed whole, in pieces side by side, or to a file as they go, and
// unpacked within a limit.
#include "archive_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pubserver::archive {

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
