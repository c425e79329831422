// Backups are streamed between the database, their files and the socket: making, sending
// and restoring a dump of tens of MB never holds it whole in memory. Memory is counted, not
// sampled: every operator new of this process (the server runs in it) and SQLite's own
// allocator, each with its peak, so the figures do not depend on the machine's load. This
// executable replaces the global operator new, which is why it is one of its own.
#include "server_fixture.h"

#include <httplib.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>

namespace {
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void *counted(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    const auto now = liveBytes.fetch_add(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed)
                     + std::int64_t(malloc_usable_size(p));
    auto peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
    return p;
}

void uncounted(void *p)
{
    if (!p) return;
    liveBytes.fetch_sub(std::int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void *countedOrThrow(std::size_t size)
{
    void *p = counted(size);
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

void *operator new(std::size_t size)
{
    return countedOrThrow(size);
}
void *operator new[](std::size_t size)
{
    return countedOrThrow(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return counted(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return counted(size);
}
void operator delete(void *p) noexcept
{
    uncounted(p);
}
void operator delete[](void *p) noexcept
{
    uncounted(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    uncounted(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    uncounted(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    uncounted(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    uncounted(p);
}

using namespace testing_server;

namespace {
// The most memory held at once since it was made, beyond what was held then.
class PeakGrowth
{
public:
    PeakGrowth()
        : heapStart_(liveBytes.load()), sqliteStart_(sqlite3_memory_used()), start_(std::chrono::steady_clock::now())
    {
        peakBytes.store(heapStart_);
        sqlite3_memory_highwater(1);
    }
    // The two peaks need not coincide: their sum is an upper bound.
    std::int64_t bytes() const
    {
        return (peakBytes.load() - heapStart_) + (sqlite3_memory_highwater(0) - sqliteStart_);
    }
    // Shown with the test's output, and compared with the size of what was moved.
    std::int64_t reported(const char *what, std::int64_t size) const
    {
        const std::int64_t grown = bytes();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        std::printf("%s: %lld bytes moved, peak growth %lld bytes, %lld ms\n", what, static_cast<long long>(size),
                    static_cast<long long>(grown), static_cast<long long>(took.count()));
        std::fflush(stdout); // seen even when the test is stopped part-way
        return grown;
    }

private:
    std::int64_t heapStart_;
    sqlite3_int64 sqliteStart_;
    std::chrono::steady_clock::time_point start_;
};

// A dump of 32 MB; 24 MB in the sanitizer build, many times slower, where 32 MB did not
// finish in the time a test has on a busy machine. What is held beside the dump is about
// 4.5 MB whatever its size (the page caches of two SQLite connections), well under a quarter
// of either.
#ifdef __SANITIZE_ADDRESS__
constexpr int kBooks = 96;
#else
constexpr int kBooks = 128;
#endif

// Letters that gzip does not shrink much, so that the full backup is about as large as its dump.
std::string lettersOf(std::size_t count, std::uint32_t seed)
{
    std::string text(count, 'a');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char &c : text) {
        state = state * 1664525u + 1013904223u;
        c = char('a' + (state >> 24) % 26);
    }
    return text;
}
constexpr std::size_t kNameBytes = 256 * 1024;
} // namespace

class BackupMemory : public ServerTest
{
protected:
    // The kept journal reserves its longest answer (256 MB, pages never written are never
    // faulted in) each time it reads the journal again, which it does after the writes here
    // settle: counted by operator new, that read fell within a measured step wherever the
    // timing put it (under the sanitizers, within the dump's making). It is not what is
    // measured here.
    void adjust(pubserver::ServerConfig &c) override { c.keptJournalBytes = 0; }

    std::filesystem::path backupDir() const { return dataDir / "backups"; }

    // Longer than the fixture waits: the sanitizer build on a busy machine is slow here.
    httplib::Result longPost(const std::string &path, const std::string &body, const char *type)
    {
        httplib::Client cli("127.0.0.1", server->port());
        cli.set_read_timeout(std::chrono::seconds(600));
        return cli.Post(("/api" + path).c_str(), {{"Authorization", "Bearer " + token}}, body, type);
    }

    // Reads the answer piece by piece and compares it with the file, never holding it whole.
    std::uintmax_t downloadMatches(const std::string &path, const std::filesystem::path &file)
    {
        httplib::Client cli("127.0.0.1", server->port());
        cli.set_read_timeout(std::chrono::seconds(300));
        std::ifstream expected(file, std::ios::binary);
        std::vector<char> chunk;
        std::uintmax_t received = 0;
        bool same = true;
        const auto result = cli.Get(("/api" + path).c_str(), httplib::Headers{{"Authorization", "Bearer " + token}},
                                    [&](const char *data, std::size_t length) {
                                        chunk.resize(length);
                                        expected.read(chunk.data(), std::streamsize(length));
                                        same = same && expected.gcount() == std::streamsize(length)
                                               && std::equal(data, data + length, chunk.begin());
                                        received += length;
                                        return true;
                                    });
        EXPECT_TRUE(result) << path;
        EXPECT_EQ(result ? result->status : 0, 200) << path;
        EXPECT_TRUE(same) << path << ": the answer is the file";
        return received;
    }
};

TEST_F(BackupMemory, DumpsAreStreamedNotHeldWhole)
{
    // Rows of 256 KiB (a row is the unit a dump is written and read in), put straight into
    // the file: the test is about backups, not about saving books.
    stopServer();
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
        sqlite3_stmt *insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO books (id, body) VALUES (?, ?)", -1, &insert, nullptr),
                  SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBooks; ++i) {
            const std::string id = "b-" + std::to_string(i);
            const std::string body = book(id, lettersOf(kNameBytes, std::uint32_t(i)), 1).dump();
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, body.c_str(), int(body.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    startServer();
    token = login("admin", kAdminPassword);

    std::string file;
    {
        const PeakGrowth growth;
        const Reply created = post("/backup/create-db", Json::object());
        ASSERT_EQ(created.status, 200) << created.body;
        file = created.json()["file"];
        const auto size = std::int64_t(std::filesystem::file_size(backupDir() / file));
        ASSERT_GT(size, std::int64_t(kBooks) * std::int64_t(kNameBytes));
        EXPECT_LT(growth.reported("making the dump", size), size / 4);
    }
    const auto size = std::int64_t(std::filesystem::file_size(backupDir() / file));
    {
        const PeakGrowth growth;
        EXPECT_EQ(downloadMatches("/backup/download-db/" + file, backupDir() / file), std::uintmax_t(size));
        EXPECT_LT(growth.reported("sending the dump", size), size / 4);
    }
    // The restore checks the dump in a scratch database and first dumps the live one.
    ASSERT_EQ(del("/books/b-0").status, 200);
    {
        const PeakGrowth growth;
        const auto restored = longPost("/backup/restore-db", Json{{"fileName", file}}.dump(), "application/json");
        ASSERT_TRUE(restored);
        ASSERT_EQ(restored->status, 200) << restored->body;
        EXPECT_LT(growth.reported("restoring the dump", size), size / 4);
    }
    EXPECT_EQ(get("/books").json().size(), std::size_t(kBooks)) << "the restore brought the deleted book back";

    // A full backup packs the same dump into a tar.gz file and is sent from it.
    std::string full;
    {
        const PeakGrowth growth;
        const Reply created = post("/backup/full-create", Json{{"backupPath", nullptr}});
        ASSERT_EQ(created.status, 200) << created.body;
        full = created.json()["name"];
        EXPECT_LT(growth.reported("making a full backup", size), size / 4);
    }
    {
        const auto archive = backupDir() / (full + ".tar.gz");
        const auto archiveSize = std::int64_t(std::filesystem::file_size(archive));
        ASSERT_GT(archiveSize, size / 3);
        const PeakGrowth growth;
        EXPECT_EQ(downloadMatches("/backup/full-download/" + full, archive), std::uintmax_t(archiveSize));
        EXPECT_LT(growth.reported("sending the full backup", archiveSize), archiveSize / 4);
    }

    // Full restores unpack the archive member by member into scratch files, from the stored
    // file and from an upload, which is kept in a file as it arrives.
    ASSERT_EQ(del("/books/b-1").status, 200);
    {
        const PeakGrowth growth;
        const auto restored = longPost("/backup/full-restore", Json{{"folderName", full}}.dump(), "application/json");
        ASSERT_TRUE(restored);
        ASSERT_EQ(restored->status, 200) << restored->body;
        EXPECT_LT(growth.reported("restoring the full backup", size), size / 4);
    }
    EXPECT_EQ(get("/books").json().size(), std::size_t(kBooks)) << "the full restore brought the deleted book back";
    ASSERT_EQ(del("/books/b-2").status, 200);
    {
        const auto archive = backupDir() / (full + ".tar.gz");
        const auto archiveSize = std::size_t(std::filesystem::file_size(archive));
        auto in = std::make_shared<std::ifstream>(archive, std::ios::binary);
        const PeakGrowth growth;
        httplib::Client cli("127.0.0.1", server->port());
        cli.set_read_timeout(std::chrono::seconds(600));
        const auto restored = cli.Post(
            "/api/backup/full-restore-upload", {{"Authorization", "Bearer " + token}}, archiveSize,
            [in](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                char chunk[64 * 1024];
                in->seekg(std::streamoff(offset));
                in->read(chunk, std::streamsize(std::min(length, sizeof chunk)));
                return in->gcount() > 0 && sink.write(chunk, std::size_t(in->gcount()));
            },
            "application/octet-stream");
        ASSERT_TRUE(restored);
        ASSERT_EQ(restored->status, 200) << restored->body;
        EXPECT_LT(growth.reported("restoring an uploaded full backup", size), size / 4);
    }
    EXPECT_EQ(get("/books").json().size(), std::size_t(kBooks)) << "the uploaded backup brought the deleted book back";
    for (const auto &entry : std::filesystem::directory_iterator(dataDir))
        EXPECT_NE(entry.path().filename().string().rfind("restore-", 0), 0u) << entry.path() << " is left";
}
