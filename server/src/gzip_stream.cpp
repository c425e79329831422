/*
 * Packs and unpacks gzip streams with zlib: whole strings, strings cut into pieces that threads
 * compress side by side, or a file written as the data comes. For pieces, add() queues a job,
 * worker threads or a waiting caller compress the jobs, and next() hands the results out in the
 * order they were added while it combines their check sums, which end() writes last. One mutex and
 * one condition variable join the two sides. Unpacking runs through one bounded loop whose two
 * flags gunzip() turns into errors and gunzipPrefix() ignores.
 */
#include "gzip_stream.h"

#include "cores.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pubserver::archive {

void forEachZlibPiece(std::string_view data, const std::function<void(std::string_view piece, bool last)> &take)
{
    // Handed over whole, 4 GiB and more would be cut at the wrap of zlib's counter.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    // The body runs before the test, so that empty data still gives one call marked last, which
    // gzip() needs to end its stream. 2.5 GiB come as 1, 1 and 0.5 GiB, only the third marked.
    do {
        const std::string_view piece = data.substr(0, kPiece);
        data.remove_prefix(piece.size());
        take(piece, data.empty());
    } while (!data.empty());
}

std::string gzip(std::string_view data, int level)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ArchiveError("gzip: cannot start");
    std::string out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    forEachZlibPiece(data, [&](std::string_view piece, bool last) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        zs.avail_in = uInt(piece.size());
        // A full chunk may mean that more output is pending. Once one comes back with room left,
        // zlib has consumed the piece, and next_in may move to the next.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunk);
            zs.avail_out = sizeof chunk;
            rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return;
            out.append(chunk, sizeof chunk - zs.avail_out);
        } while (zs.avail_out == 0);
    });
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw ArchiveError("gzip: cannot compress");
    return out;
}

namespace {
// zlib's own window: what a piece may refer back to.
constexpr std::size_t kWindow = 32 * 1024;
} // namespace

struct GzipPieces::State
{
    // Once a thread has taken a job, it works on the job without the lock; others may read the
    // results only after seeing `done` under the mutex.
    struct Job
    {
        std::string in;
        std::string dictionary; // the 32 KB before it
        std::string out;
        // Kept apart from `in`, which is freed after compressing, while next() still needs the
        // length to combine check sums.
        std::size_t length = 0;
        uLong crc = 0;
        bool done = false;
        bool ok = false;
    };
    int level = 1;
    unsigned threads = 1;
    std::mutex mutex;
    std::condition_variable changed;
    // Held by pointer, so that a job stays where it is while add() grows the vector and a thread
    // works on it unlocked.
    std::vector<std::unique_ptr<Job>> jobs;
    std::size_t next = 0; // the first job no thread has taken
    std::size_t taken = 0; // the first job whose bytes were not handed out
    uLong crc = 0; // of the pieces handed out
    std::uint64_t total = 0;
    bool finishing = false;
    std::vector<std::thread> workers;
    std::string tail; // the last 32 KB added
};

GzipPieces::GzipPieces(int level, unsigned threads) : state_(std::make_unique<State>())
{
    state_->level = level;
    state_->threads = std::max(threads, 1u);
}

GzipPieces::~GzipPieces()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->finishing = true;
        state_->next = state_->jobs.size(); // what no thread took is dropped
    }
    state_->changed.notify_all();
    for (std::thread &worker : state_->workers)
        worker.join();
}

// `tail` and `workers` are used here without the lock, so calls must come from one thread at a
// time.
void GzipPieces::add(std::string piece)
{
    auto job = std::make_unique<State::Job>();
    job->dictionary = state_->tail;
    if (piece.size() >= kWindow) {
        // Only the last 32 KB can be referred to: of a 100000-byte piece, the bytes from 67232 on
        // are kept. Smaller pieces add up instead: 20000 and 20000 bytes make 40000, of which the
        // first 7232 go.
        state_->tail.assign(piece, piece.size() - kWindow, kWindow);
    } else {
        state_->tail += piece;
        if (state_->tail.size() > kWindow) state_->tail.erase(0, state_->tail.size() - kWindow);
    }
    job->length = piece.size();
    job->in = std::move(piece);
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    // Threads start one per added piece until the limit is reached, so a short stream never starts
    // more threads than it has pieces.
    if (state_->workers.size() < state_->threads) {
        try {
            state_->workers.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // No thread to be had: the ones running, or finish(), do its share.
        }
    }
    state_->changed.notify_one();
}

// Takes the next job no thread took and compresses it, the lock released meanwhile; false
// when there was none.
bool GzipPieces::compressOne(std::unique_lock<std::mutex> &lock)
{
    State &s = *state_;
    if (s.next >= s.jobs.size()) return false;
    State::Job &job = *s.jobs[s.next++];
    lock.unlock();
    BusyCore busy;
    job.crc = crc32_z(0, reinterpret_cast<const Bytef *>(job.in.data()), job.in.size());
    z_stream zs{};
    // Negative window bits give raw deflate without header or trailer; those are written once,
    // around all the pieces.
    if (deflateInit2(&zs, s.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
        if (!job.dictionary.empty())
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(job.dictionary.data()),
                                 uInt(job.dictionary.size()));
        // Text compresses several times over: a quarter first, more only when needed (a
        // buffer as large as the input would be fresh memory to fault in for nothing).
        job.out.resize(job.in.size() / 4 + 1024);
        zs.next_in = reinterpret_cast<Bytef *>(job.in.data());
        zs.avail_in = uInt(job.in.size());
        int rc = Z_OK;
        do {
            // Output continues at total_out, so doubling keeps what is already there. A 1 MiB
            // piece starts with 263168 bytes and goes to 526336 if they fill up.
            if (zs.total_out == job.out.size()) job.out.resize(job.out.size() * 2);
            zs.next_out = reinterpret_cast<Bytef *>(job.out.data() + zs.total_out);
            zs.avail_out = uInt(job.out.size() - zs.total_out);
            // A sync flush ends on a byte boundary without marking a final block, so that the next
            // piece's bytes can simply follow.
            rc = deflate(&zs, Z_SYNC_FLUSH);
        } while (rc == Z_OK && zs.avail_out == 0);
        job.ok = rc == Z_OK && zs.avail_in == 0;
        job.out.resize(zs.total_out);
        deflateEnd(&zs);
    }
    // A long answer's pieces need not all stay in memory until the end.
    std::string().swap(job.in);
    std::string().swap(job.dictionary);
    lock.lock();
    job.done = true;
    s.changed.notify_all();
    return true;
}

void GzipPieces::work()
{
    State &s = *state_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.next < s.jobs.size() || s.finishing; });
        // The wait ends with no job left only when finishing, so false here means that the thread
        // is done.
        if (!compressOne(lock)) return;
    }
}

std::string GzipPieces::header()
{
    // The length is given because the bytes contain zeros, at the first of which a plain literal
    // would be cut.
    return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
}

// Meant for one consumer at a time: `job` is the first piece not handed out, and must still be
// that after the lock was released in the loop.
bool GzipPieces::next(std::string &out, bool wait)
{
    State &s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.taken >= s.jobs.size()) return false;
    State::Job &job = *s.jobs[s.taken];
    while (!job.done) {
        // The job taken here may be a later one than the one awaited, hence the loop. When none is
        // left to take, another thread holds the awaited job and will signal its end.
        if (!wait) return false;
        // No thread may be free (or to be had): the caller helps.
        if (!compressOne(lock)) s.changed.wait(lock, [&] { return job.done; });
    }
    if (!job.ok) throw ArchiveError("gzip: cannot compress");
    ++s.taken;
    out += job.out;
    std::string().swap(job.out);
    // Pieces must be combined in stream order, as the result depends on the length of what
    // follows.
    s.crc = crc32_combine(s.crc, job.crc, z_off_t(job.length));
    s.total += job.length;
    return true;
}

std::string GzipPieces::end()
{
    State &s = *state_;
    std::string out;
    while (next(out, true)) {}
    // Every piece ended with a sync flush: an empty final block (fixed codes, end of block)
    // ends the deflate stream.
    out.append("\x03\x00", 2);
    // Lowest byte first, as gzip stores its trailer: 0x01020304 goes out as 04 03 02 01.
    auto put32 = [&out](std::uint32_t value) {
        for (int b = 0; b < 4; ++b)
            out += char((value >> (8 * b)) & 0xFF);
    };
    put32(std::uint32_t(s.crc));
    put32(std::uint32_t(s.total)); // the length modulo 2^32
    return out;
}

std::string GzipPieces::finish()
{
    std::string out = header();
    {
        std::lock_guard lock(state_->mutex);
        // 10 bytes of header, 2 of final block and 8 of trailer. The quarter per piece is only a
        // guess; the string grows if it is too small.
        std::size_t size = 20;
        for (const auto &job : state_->jobs)
            size += job->length / 4;
        out.reserve(size);
    }
    out += end();
    return out;
}

std::string gzipInPieces(std::string_view data, int level, std::size_t piece, unsigned threads)
{
    // With a piece of 1000 asked for, 200000 bytes are cut into three of 65536 and one of 3392.
    piece = std::max<std::size_t>(piece, 64 * 1024);
    GzipPieces gz(level, threads);
    for (std::size_t at = 0; at < data.size(); at += piece)
        gz.add(std::string(data.substr(at, piece)));
    return gz.finish();
}

namespace {
// Unpacks up to `limit` bytes; `complete` tells whether the stream ended within them.
std::string inflateUpTo(std::string_view data, std::size_t limit, bool &complete, bool &damaged)
{
    complete = false;
    damaged = false;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        damaged = true;
        return {};
    }
    std::string out;
    char chunk[64 * 1024];
    // Fed in pieces: zlib counts in 32 bits.
    std::size_t offset = 0;
    while (true) {
        if (zs.avail_in == 0 && offset < data.size()) {
            const std::size_t piece = std::min<std::size_t>(std::size_t(1) << 30, data.size() - offset);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + offset));
            zs.avail_in = uInt(piece);
            offset += piece;
        }
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = sizeof chunk - zs.avail_out;
        // Checked before rc, so that output past the limit counts as incomplete, not damaged. With
        // a limit of 100000, the second full chunk gives only 34464 bytes. A stream of exactly
        // `limit` bytes can still reach its end.
        if (out.size() + produced > limit) {
            out.append(chunk, limit - out.size());
            break;
        }
        // Appended before rc is looked at, so that what was unpacked ahead of damage is kept for
        // gunzipPrefix().
        out.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            complete = true;
            // One gzip stream and nothing after it.
            if (zs.avail_in > 0 || offset < data.size()) damaged = true;
            break;
        }
        // All input fed and nothing produced means the stream was cut short: its end can no longer
        // come.
        if (rc != Z_OK || (zs.avail_in == 0 && offset == data.size() && produced == 0)) {
            damaged = true;
            break;
        }
    }
    inflateEnd(&zs);
    return out;
}
} // namespace

std::string gunzip(std::string_view data, std::size_t limit)
{
    bool complete = false;
    bool damaged = false;
    std::string out = inflateUpTo(data, limit, complete, damaged);
    if (damaged) throw ArchiveError("not a gzip stream, or a damaged one");
    if (!complete) throw ArchiveError("the archive unpacks to more than allowed");
    return out;
}

std::string gunzipPrefix(std::string_view data, std::size_t count)
{
    bool complete = false;
    bool damaged = false;
    return inflateUpTo(data, count, complete, damaged);
}

struct GzipFileWriter::State
{
    z_stream zs{};
};

GzipFileWriter::GzipFileWriter(std::FILE *out) : out_(out), state_(new State)
{
    if (deflateInit2(&state_->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        // A constructor that throws gets no destructor call, so the state is freed here.
        delete state_;
        throw ArchiveError("gzip: cannot start");
    }
}

// Writes nothing and leaves the file open: without finish() before it, the stream lacks its end.
GzipFileWriter::~GzipFileWriter()
{
    deflateEnd(&state_->zs);
    delete state_;
}

void GzipFileWriter::pump(int flush)
{
    char chunk[64 * 1024];
    z_stream &zs = state_->zs;
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) throw ArchiveError("gzip: cannot compress");
        const std::size_t produced = sizeof chunk - zs.avail_out;
        // With Z_FINISH, only Z_STREAM_END tells that the trailer is out; otherwise a chunk with
        // room left is enough.
        if (produced && std::fwrite(chunk, 1, produced, out_) != produced) throw ArchiveError("gzip: cannot write");
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void GzipFileWriter::write(std::string_view data)
{
    written_ += data.size();
    if (data.empty()) return;
    // The mark of the last piece is ignored, since more writes may follow; only finish() ends the
    // stream.
    forEachZlibPiece(data, [this](std::string_view piece, bool) {
        state_->zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        state_->zs.avail_in = uInt(piece.size());
        pump(Z_NO_FLUSH);
    });
}

void GzipFileWriter::finish()
{
    if (finished_) return;
    // Set before pumping, so that a call after a failed one does not try again.
    finished_ = true;
    // next_in may still point into the data of the last write(), which its caller may have freed.
    state_->zs.avail_in = 0;
    pump(Z_FINISH);
}

} // namespace pubserver::archive
