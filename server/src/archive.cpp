#include "archive.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pubserver::archive {

namespace {
constexpr std::size_t kBlock = 512;

void putOctal(char *field, std::size_t width, unsigned long long value)
{
    // width - 1 digits and a terminating NUL.
    std::snprintf(field, width, "%0*llo", int(width - 1), value);
}

unsigned checksumOf(const char *header)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? unsigned(' ') : static_cast<unsigned char>(header[i]);
    return sum;
}

// An octal number field (NUL- or blank-terminated); false when it holds anything else.
bool readOctal(const char *field, std::size_t width, unsigned long long &value)
{
    value = 0;
    std::size_t i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (~0ULL >> 3)) return false;
        value = value * 8 + unsigned(field[i] - '0');
        digits = true;
    }
    for (; i < width; ++i)
        if (field[i] != '\0' && field[i] != ' ') return false;
    return digits;
}

std::string fieldText(const char *field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

void checkName(const std::string &name)
{
    if (name.empty()) throw ArchiveError("a member without a name");
    if (name.front() == '/') throw ArchiveError("a member with an absolute path: " + name);
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) throw ArchiveError("a member outside the archive: " + name);
        start = end + 1;
    }
}
} // namespace

namespace {
std::string headerOf(const Member &m, std::uint64_t size)
{
    if (m.name.size() >= 100 || m.linkTarget.size() >= 100) throw ArchiveError("member name too long");
    char header[kBlock] = {};
    std::memcpy(header, m.name.data(), m.name.size());
    putOctal(header + 100, 8, m.type == '5' ? 0755 : 0644);
    putOctal(header + 108, 8, 0);
    putOctal(header + 116, 8, 0);
    putOctal(header + 124, 12, m.type == '0' ? size : 0);
    putOctal(header + 136, 12, 0);
    header[156] = m.type;
    std::memcpy(header + 157, m.linkTarget.data(), m.linkTarget.size());
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    char sum[8];
    std::snprintf(sum, sizeof sum, "%06o", checksumOf(header));
    std::memcpy(header + 148, sum, 7);
    header[155] = ' ';
    return std::string(header, kBlock);
}
} // namespace

std::string tarHeader(const std::string &name, std::uint64_t size)
{
    return headerOf(Member{name, {}, '0', {}}, size);
}
std::string tarPadding(std::uint64_t size)
{
    return std::string((kBlock - size % kBlock) % kBlock, '\0');
}
std::string tarEnd()
{
    return std::string(2 * kBlock, '\0');
}

std::string writeTar(const std::vector<Member> &members)
{
    std::string out;
    for (const Member &m : members) {
        out += headerOf(m, m.data.size());
        if (m.type == '0') {
            out += m.data;
            out += tarPadding(m.data.size());
        }
    }
    out += tarEnd();
    return out;
}

namespace {
// One member's header block; false for the zero block that ends the archive. Throws for a
// damaged header and for anything but plain files and folders.
bool parseHeader(const char *header, MemberHeader &out)
{
    if (std::all_of(header, header + kBlock, [](char c) { return c == '\0'; })) return false;

    unsigned long long stored = 0;
    if (!readOctal(header + 148, 8, stored) || stored != checksumOf(header))
        throw ArchiveError("a damaged member header");
    unsigned long long size = 0;
    if (!readOctal(header + 124, 12, size)) throw ArchiveError("a damaged member size");

    std::string name = fieldText(header, 100);
    if (std::memcmp(header + 257, "ustar", 5) == 0) {
        const std::string prefix = fieldText(header + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
    }
    checkName(name);
    while (name.rfind("./", 0) == 0)
        name.erase(0, 2);

    const char type = header[156];
    switch (type) {
    case '0':
    case '\0':
    case '7': break;
    case '5': break;
    case '1':
    case '2': throw ArchiveError("a link in the archive: " + name);
    case '3':
    case '4':
    case '6': throw ArchiveError("a device or pipe in the archive: " + name);
    default: throw ArchiveError(std::string("an unsupported member kind '") + type + "': " + name);
    }
    const bool isFile = type != '5';
    out.name = std::move(name);
    out.type = isFile ? '0' : '5';
    out.size = isFile ? size : 0;
    return true;
}

std::uint64_t paddingOf(std::uint64_t size)
{
    return (kBlock - size % kBlock) % kBlock;
}
} // namespace

std::vector<Member> readTar(const std::string &tar)
{
    std::vector<Member> members;
    std::size_t offset = 0;
    while (true) {
        if (offset + kBlock > tar.size()) throw ArchiveError("the archive ends early");
        MemberHeader header;
        if (!parseHeader(tar.data() + offset, header)) break;
        offset += kBlock;
        if (header.size > tar.size() - offset) throw ArchiveError("the archive ends early");
        // The folder entry "./" itself is skipped.
        if (header.type == '0' || !header.name.empty()) {
            Member m;
            m.name = header.name;
            m.type = header.type;
            m.data = tar.substr(offset, header.size);
            members.push_back(std::move(m));
        }
        offset += header.size + paddingOf(header.size);
    }
    return members;
}

void forEachZlibPiece(std::string_view data, const std::function<void(std::string_view piece, bool last)> &take)
{
    // Handed over whole, 4 GiB and more would be cut at the wrap of zlib's counter.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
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
    struct Job
    {
        std::string in;
        std::string dictionary; // the 32 KB before it
        std::string out;
        std::size_t length = 0;
        uLong crc = 0;
        bool done = false;
        bool ok = false;
    };
    int level = 1;
    unsigned threads = 1;
    std::mutex mutex;
    std::condition_variable changed;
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

void GzipPieces::add(std::string piece)
{
    auto job = std::make_unique<State::Job>();
    job->dictionary = state_->tail;
    if (piece.size() >= kWindow) {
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
            if (zs.total_out == job.out.size()) job.out.resize(job.out.size() * 2);
            zs.next_out = reinterpret_cast<Bytef *>(job.out.data() + zs.total_out);
            zs.avail_out = uInt(job.out.size() - zs.total_out);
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
        if (!compressOne(lock)) return;
    }
}

std::string GzipPieces::header()
{
    return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
}

bool GzipPieces::next(std::string &out, bool wait)
{
    State &s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.taken >= s.jobs.size()) return false;
    State::Job &job = *s.jobs[s.taken];
    while (!job.done) {
        if (!wait) return false;
        // No thread may be free (or to be had): the caller helps.
        if (!compressOne(lock)) s.changed.wait(lock, [&] { return job.done; });
    }
    if (!job.ok) throw ArchiveError("gzip: cannot compress");
    ++s.taken;
    out += job.out;
    std::string().swap(job.out);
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
    piece = std::max<std::size_t>(piece, 64 * 1024);
    GzipPieces gz(level, threads);
    for (std::size_t at = 0; at < data.size(); at += piece)
        gz.add(std::string(data.substr(at, piece)));
    return gz.finish();
}

unsigned answerCompressionThreads()
{
    static const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return cores;
}

namespace {
std::atomic<unsigned> busyThreads{0};
} // namespace

BusyCore::BusyCore()
{
    busyThreads.fetch_add(1, std::memory_order_relaxed);
}
BusyCore::~BusyCore()
{
    busyThreads.fetch_sub(1, std::memory_order_relaxed);
}
unsigned BusyCore::count()
{
    return busyThreads.load(std::memory_order_relaxed);
}

unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

namespace {
// Processor time of the cores this process may run on, and of this process, in clock ticks.
struct CpuTimes
{
    std::chrono::steady_clock::time_point at;
    std::uint64_t busy = 0; // all processes, on our cores
    std::uint64_t own = 0; // this process
    bool ok = false;
};

CpuTimes readCpuTimes()
{
    CpuTimes t;
    t.at = std::chrono::steady_clock::now();
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool masked = sched_getaffinity(0, sizeof set, &set) == 0;
    std::FILE *stat = std::fopen("/proc/stat", "r");
    if (!stat) return t;
    char line[512];
    while (std::fgets(line, sizeof line, stat)) {
        int cpu = -1;
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                        &iowait, &irq, &softirq, &steal)
            != 9)
            continue;
        if (masked && (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set))) continue;
        t.busy += user + nice + system + irq + softirq + steal;
    }
    std::fclose(stat);
    std::FILE *self = std::fopen("/proc/self/stat", "r");
    if (!self) return t;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, self);
    std::fclose(self);
    buffer[n] = 0;
    // After the command's closing parenthesis: state is field 3, utime and stime 14 and 15.
    const char *rest = std::strrchr(buffer, ')');
    unsigned long long utime = 0, stime = 0;
    if (rest && std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) == 2) {
        t.own = utime + stime;
        t.ok = true;
    }
    return t;
}

// The cores other processes kept busy over the last fifth of a second, sampled on a thread
// of its own from the first question on (a window between requests could span minutes).
class CpuWatch
{
public:
    static CpuWatch &instance()
    {
        // Never destroyed: its thread runs until the process ends.
        static CpuWatch *watch = new CpuWatch;
        return *watch;
    }

    double othersBusyCores()
    {
        std::lock_guard lock(mutex_);
        if (!before_.ok || !last_.ok || last_.busy < before_.busy) return 0;
        const double ticks =
            double(sysconf(_SC_CLK_TCK)) * std::chrono::duration<double>(last_.at - before_.at).count();
        if (ticks <= 0) return 0;
        const double others = double(last_.busy - before_.busy) - double(last_.own - std::min(last_.own, before_.own));
        return std::max(0.0, others / ticks);
    }

private:
    CpuWatch()
    {
        last_ = readCpuTimes();
        try {
            std::thread([this] {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    const CpuTimes now = readCpuTimes();
                    std::lock_guard lock(mutex_);
                    before_ = last_;
                    last_ = now;
                }
            }).detach();
        } catch (const std::system_error &) {
            // No thread to be had: nothing is known of other processes.
        }
    }
    std::mutex mutex_;
    CpuTimes before_, last_;
};
} // namespace

unsigned spareCores()
{
    // Read once: the affinity of a running server does not change under it.
    static const unsigned usable = usableCores();
    // Our own threads working now, and the cores other processes kept busy lately: a machine
    // shared with other work has fewer cores to compress on than the server's own count shows
    // (with them taken, long lists came two to three times slower gzip-compressed than plain).
    const double busy = double(BusyCore::count()) + CpuWatch::instance().othersBusyCores();
    return busy >= double(usable) ? 0 : unsigned(double(usable) - busy);
}

// zlib's fastest level makes 40 to 300 MB/s on one core of a small server, not much more than a
// gigabit link carries plain: an answer is compressed in pieces on the threads given, each
// piece at least 128 KB (smaller ones lose ratio, and a thread costs more than they save)
// and at most 1 MB (so that all threads get some of a list of a few MB).
constexpr std::size_t kMinAnswerPiece = 128 * 1024;
std::string gzipAnswer(std::string_view body, unsigned threads)
{
    threads = std::clamp(threads, 1u, answerCompressionThreads());
    if (body.size() < 2 * kMinAnswerPiece || threads == 1) return gzip(body, 1);
    const std::size_t piece = std::clamp<std::size_t>(body.size() / threads + 1, kMinAnswerPiece, 1024 * 1024);
    return gzipInPieces(body, 1, piece, threads);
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
        if (out.size() + produced > limit) {
            out.append(chunk, limit - out.size());
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            complete = true;
            // One gzip stream and nothing after it.
            if (zs.avail_in > 0 || offset < data.size()) damaged = true;
            break;
        }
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
        delete state_;
        throw ArchiveError("gzip: cannot start");
    }
}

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
        if (produced && std::fwrite(chunk, 1, produced, out_) != produced) throw ArchiveError("gzip: cannot write");
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void GzipFileWriter::write(std::string_view data)
{
    written_ += data.size();
    if (data.empty()) return;
    forEachZlibPiece(data, [this](std::string_view piece, bool) {
        state_->zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        state_->zs.avail_in = uInt(piece.size());
        pump(Z_NO_FLUSH);
    });
}

void GzipFileWriter::finish()
{
    if (finished_) return;
    finished_ = true;
    state_->zs.avail_in = 0;
    pump(Z_FINISH);
}

struct TarGzReader::State
{
    z_stream zs{};
};

namespace {
constexpr std::size_t kReadPiece = 64 * 1024;
}

TarGzReader::TarGzReader(Source source, std::uint64_t limit)
    : source_(std::move(source)), limit_(limit), state_(new State), in_(kReadPiece), out_(kReadPiece)
{
    if (inflateInit2(&state_->zs, 15 + 16) != Z_OK) {
        delete state_;
        throw ArchiveError("gzip: cannot start");
    }
}

TarGzReader::~TarGzReader()
{
    inflateEnd(&state_->zs);
    delete state_;
}

// Unpacks more behind the unread window (moved to the front); answers how much. Zero only
// at the end of the gzip stream.
std::size_t TarGzReader::unpackMore()
{
    if (streamDone_) return 0;
    if (begin_ > 0) {
        std::memmove(out_.data(), out_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == out_.size()) throw std::logic_error("unpacking into a full window");
    z_stream &zs = state_->zs;
    while (true) {
        if (zs.avail_in == 0 && !sourceDone_) {
            const std::size_t got = source_(in_.data(), in_.size());
            if (got == 0) sourceDone_ = true;
            zs.next_in = reinterpret_cast<Bytef *>(in_.data());
            zs.avail_in = uInt(got);
        }
        zs.next_out = reinterpret_cast<Bytef *>(out_.data() + end_);
        zs.avail_out = uInt(out_.size() - end_);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = out_.size() - end_ - zs.avail_out;
        end_ += produced;
        unpacked_ += produced;
        // Counted as it unpacks: a bomb is stopped at the limit, whatever its headers say.
        if (unpacked_ > limit_) throw ArchiveTooLarge("the archive unpacks to more than allowed");
        if (rc == Z_STREAM_END) {
            streamDone_ = true;
            // Exactly one gzip stream: a second one, or anything else after it, would be
            // taken for part of the archive by one reader and ignored by another.
            if (zs.avail_in > 0 || (!sourceDone_ && source_(in_.data(), in_.size()) > 0))
                throw ArchiveError("more follows the end of the archive");
            sourceDone_ = true;
            return produced;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && sourceDone_) throw ArchiveError("the archive ends early");
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw ArchiveError("not a gzip stream, or a damaged one");
        if (produced > 0) return produced;
    }
}

bool TarGzReader::ensure(std::size_t count)
{
    while (end_ - begin_ < count)
        if (unpackMore() == 0 && end_ - begin_ < count) return false;
    return true;
}

void TarGzReader::skip(std::uint64_t count)
{
    while (count > 0) {
        if (begin_ == end_ && unpackMore() == 0) throw ArchiveError("the archive ends early");
        const std::size_t n = std::size_t(std::min<std::uint64_t>(count, end_ - begin_));
        begin_ += n;
        taken_ += n;
        count -= n;
    }
}

std::optional<MemberHeader> TarGzReader::next()
{
    while (!archiveDone_) {
        skip(left_ + padding_);
        left_ = padding_ = 0;
        if (!ensure(kBlock)) throw ArchiveError("the archive ends early");
        MemberHeader header;
        if (!parseHeader(out_.data() + begin_, header)) {
            // What follows the end (tar's own zeros) is read to the end of the gzip stream, so
            // that its check sum is compared and a cut-short file is noticed.
            archiveDone_ = true;
            do {
                if (std::any_of(out_.data() + begin_, out_.data() + end_, [](char c) { return c != 0; }))
                    throw ArchiveError("more follows the end of the archive");
                begin_ = end_;
            } while (unpackMore() > 0);
            if (std::any_of(out_.data() + begin_, out_.data() + end_, [](char c) { return c != 0; }))
                throw ArchiveError("more follows the end of the archive");
            begin_ = end_;
            break;
        }
        begin_ += kBlock;
        taken_ += kBlock;
        // A header claiming more than the limit leaves is refused before any data is read.
        if (header.size > limit_ - std::min(limit_, taken_)) throw ArchiveTooLarge("a member larger than allowed");
        left_ = header.size;
        padding_ = paddingOf(header.size);
        if (header.type == '0' || !header.name.empty()) return header;
    }
    return std::nullopt;
}

void TarGzReader::data(const std::function<void(std::string_view piece)> &take)
{
    while (left_ > 0) {
        if (begin_ == end_ && unpackMore() == 0) throw ArchiveError("the archive ends early");
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left_, end_ - begin_));
        take(std::string_view(out_.data() + begin_, n));
        begin_ += n;
        taken_ += n;
        left_ -= n;
    }
}

} // namespace pubserver::archive
