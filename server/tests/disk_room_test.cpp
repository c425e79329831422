// Room on the data folder's disk: a reserve sized to the disk, freed pages given back to it,
// and a backup that cannot fit answered as such.
#include "database.h"
#include "disk_reserve.h"
#include "server_fixture.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace testing_server;
using pubserver::Json;

namespace {
constexpr std::uint64_t kRoomMiB = 1024 * 1024;
} // namespace

TEST(DiskReserveSize, IsNeverMoreThanASmallShareOfTheDisk)
{
    using pubserver::reserveFor;
    // A 64 MB disk keeps about 3 MB, not all of it.
    EXPECT_EQ(reserveFor(64 * kRoomMiB, 64 * kRoomMiB), 64 * kRoomMiB / 20);
    EXPECT_EQ(reserveFor(24 * kRoomMiB, 4 * kRoomMiB), 24 * kRoomMiB / 20);
    // From 1.25 GB on, what is asked for.
    EXPECT_EQ(reserveFor(1280 * kRoomMiB, 64 * kRoomMiB), 64 * kRoomMiB);
    EXPECT_EQ(reserveFor(500 * 1024 * kRoomMiB, 64 * kRoomMiB), 64 * kRoomMiB);
    // None asked for, or a disk of unknown size.
    EXPECT_EQ(reserveFor(64 * kRoomMiB, 0), 0u);
    EXPECT_EQ(reserveFor(0, 64 * kRoomMiB), 64 * kRoomMiB);
}

// The server's disk as a test describes it.
class DiskRoomTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.diskSpace = [disk = disk_](const std::filesystem::path &) {
            return pubserver::DiskSpace{disk->size.load(), disk->free.load()};
        };
    }
    struct Disk
    {
        std::atomic<std::uint64_t> size{64 * kRoomMiB};
        std::atomic<std::uint64_t> free{60 * kRoomMiB};
    };
    std::shared_ptr<Disk> disk_ = std::make_shared<Disk>();
};

// A 64 MB data disk with the default reserve asked for: saves go on from the start.
TEST_F(DiskRoomTest, ASmallDiskTakesSavesWithTheDefaultReserve)
{
    EXPECT_EQ(config.diskReserveBytes, 64 * kRoomMiB);
    const Reply saved = post("/books", book("b-1", "كتاب", 1));
    EXPECT_EQ(saved.status, 201) << saved.body;
    EXPECT_EQ(std::filesystem::file_size(dataDir / "disk-reserve"), 64 * kRoomMiB / 20);
}

// A backup the disk has no room for, the reserve's included, is answered 507 with an Arabic
// text, and leaves no file behind; with room it is made.
TEST_F(DiskRoomTest, ABackupWithoutRoomIsAnswered507)
{
    // An 8 MB disk: a reserve of 400 KB, and a database larger than that.
    stopServer();
    disk_->size = 8 * kRoomMiB;
    startServer();
    token = login("admin", kAdminPassword);
    const std::uintmax_t reserve = std::filesystem::file_size(dataDir / "disk-reserve");
    ASSERT_EQ(reserve, 8 * kRoomMiB / 20);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(50 * 1024, 'x'), 1)).status, 201);
    disk_->free = 64 * 1024;
    for (const char *path : {"/backup/create-db", "/backup/full-create"}) {
        SCOPED_TRACE(path);
        const Reply refused = post(path, Json::object());
        EXPECT_EQ(refused.status, 507) << refused.body;
        const Json error = refused.json();
        ASSERT_TRUE(error.contains("error")) << refused.body;
        EXPECT_GE(static_cast<unsigned char>(error["error"].get<std::string>()[0]), 0xD8u) << refused.body;
    }
    EXPECT_EQ(get("/backup/list").json()["databases"], Json::array());
    EXPECT_EQ(get("/backup/full-list").json()["backups"], Json::array());
    std::size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dataDir / "backups"))
        if (entry.path().filename() != ".automatic") ++files;
    EXPECT_EQ(files, 0u) << "nothing half-written is left";
    EXPECT_EQ(std::filesystem::file_size(dataDir / "disk-reserve"), reserve)
        << "the reserve is kept for a backup that fits";

    disk_->free = 10 * 1024 * kRoomMiB;
    EXPECT_EQ(post("/backup/create-db", Json::object()).status, 200);
    EXPECT_EQ(post("/backup/full-create", Json::object()).status, 200);
}

// Records deleted give their room back to the disk: the file shrinks instead of keeping its
// largest size for ever.
class FreedRoomTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.backupCheckInterval = std::chrono::milliseconds(50); }

    std::int64_t pages()
    {
        pubserver::Connection c(dataDir / "main.sqlite3");
        auto row = c.query("PRAGMA page_count");
        return row.step() ? row.integer(0) : -1;
    }
};

TEST_F(FreedRoomTest, DeletedRecordsGiveTheirRoomBack)
{
    const std::int64_t empty = pages();
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(60 * 1024, 'x'), 1)).status, 201);
    const std::int64_t full = pages();
    ASSERT_GT(full, empty + 500);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(del("/books/b-" + std::to_string(i)).status, 200);
    // Free pages go back once they make a megabyte: a give-back that ran between the deletes
    // may leave up to that much (256 pages) behind it.
    const std::int64_t kept = empty + 100 + 256;
    std::int64_t after = full;
    for (int tries = 0; tries < 100 && after > kept; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = pages();
    }
    EXPECT_LT(after, kept) << "pages before " << empty << ", full " << full;
    // The file itself, once the log is copied into it.
    stopServer();
    EXPECT_LT(std::filesystem::file_size(dataDir / "main.sqlite3"), std::uintmax_t(full) * 4096 / 2);
}

// A file written before freed pages were given back is switched at the next start.
TEST_F(FreedRoomTest, AnOlderFileIsSwitchedAtTheNextStart)
{
    stopServer();
    {
        pubserver::Connection c(dataDir / "main.sqlite3");
        c.exec("PRAGMA auto_vacuum = NONE; VACUUM;");
        auto mode = c.query("PRAGMA auto_vacuum");
        ASSERT_TRUE(mode.step());
        ASSERT_EQ(mode.integer(0), 0);
    }
    startServer();
    token = login("admin", kAdminPassword);
    pubserver::Connection c(dataDir / "main.sqlite3");
    auto mode = c.query("PRAGMA auto_vacuum");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.integer(0), 2);
    EXPECT_EQ(get("/users").status, 200);
}

// A disk short of room (here nearly full): the log is copied into the file and cut to nothing
// after each commit, and what a delete frees inside the file goes back to the disk at once,
// not at the scheduler's next tick nor only from a megabyte on. With room again, the log is
// kept as usual.
class TightDiskTest : public DiskRoomTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        DiskRoomTest::adjust(c);
        c.backupCheckInterval = std::chrono::hours(1);
    }
    std::uintmax_t fileSize(const char *suffix)
    {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(dataDir / ("main.sqlite3" + std::string(suffix)), ec);
        return ec ? 0 : size;
    }
    // The log, cut once no reader holds its pages (a background reader at its low priority
    // may, for a while, on a busy machine); its size after at most 20 s.
    std::uintmax_t logOnceCut()
    {
        std::uintmax_t size = fileSize("-wal");
        for (int tries = 0; tries < 400 && size > 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            size = fileSize("-wal");
        }
        return size;
    }
};

TEST_F(TightDiskTest, TheLogIsCutAndFreedRoomGoesBackAtOnce)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(40 * 1024, 'x'), 1)).status, 201);
    ASSERT_GT(fileSize("-wal"), 0u);
    disk_->free = 512 * 1024;
    ASSERT_EQ(post("/books", book("n-1", "كتاب", 1)).status, 201);
    EXPECT_EQ(logOnceCut(), 0u) << "the log is cut after a commit";

    // One book's pages: far less than a megabyte.
    const std::uintmax_t before = fileSize("");
    ASSERT_EQ(del("/books/b-3").status, 200);
    std::uintmax_t after = before;
    for (int tries = 0; tries < 600 && (after + 40 * 1024 > before || fileSize("-wal") > 0); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = fileSize("");
    }
    EXPECT_LE(after + 40 * 1024, before) << "the deleted book's room is back on the disk";
    EXPECT_EQ(fileSize("-wal"), 0u) << "the log is cut";
    EXPECT_EQ(post("/books", book("n-2", "كتاب", 1)).status, 201) << "saves go on";
    EXPECT_EQ(logOnceCut(), 0u);

    disk_->free = 60 * kRoomMiB;
    ASSERT_EQ(post("/books", book("n-3", "كتاب", 1)).status, 201);
    EXPECT_GT(fileSize("-wal"), 0u) << "with room, the log is kept between commits";
    EXPECT_EQ(get("/books").json().size(), 22u);
}

// A disk whose room left is more than the reserve and a megabyte, but not than that and what
// the log holds: the log is cut already, while the file can still grow by what it holds. Left
// for later, that copy failed for want of room while commits went on into the log's own room,
// and a full disk then held a log the reserve could not make room for.
TEST_F(TightDiskTest, TheLogIsCutWhileTheFileCanStillGrowByWhatItHolds)
{
    // About 130 pages, too few for the checkpointer's copy at 250: all of it is still only in
    // the log (a log copied whole would start over at the next commit, holding little).
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(40 * 1024, 'x'), 1)).status, 201);
    const std::uintmax_t logged = fileSize("-wal");
    ASSERT_GT(logged, 400u * 1024);
    const std::uint64_t reserve = std::filesystem::file_size(dataDir / "disk-reserve");
    disk_->free = kRoomMiB + reserve + 300 * 1024;
    ASSERT_EQ(post("/books", book("n-1", "كتاب", 1)).status, 201);
    EXPECT_EQ(logOnceCut(), 0u) << "a log of " << logged << " bytes is cut";

    disk_->free = 60 * kRoomMiB;
    ASSERT_EQ(post("/books", book("n-2", "كتاب", 1)).status, 201);
    EXPECT_GT(fileSize("-wal"), 0u) << "with room, the log is kept between commits";
}

// A reader that still reads old pages of the log when a commit would cut it: the log is cut
// as soon as that reader is done, with no other commit after.
TEST_F(TightDiskTest, TheLogIsCutOnceTheReaderHoldingItIsDone)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(40 * 1024, 'x'), 1)).status, 201);
    disk_->free = 512 * 1024;
    {
        pubserver::Connection reader(dataDir / "main.sqlite3");
        reader.exec("BEGIN");
        {
            auto count = reader.query("SELECT COUNT(*) FROM books");
            ASSERT_TRUE(count.step());
        }
        ASSERT_EQ(post("/books", book("n-1", "كتاب", 1)).status, 201);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_GT(fileSize("-wal"), 0u) << "cut below a reader";
        reader.exec("COMMIT");
    }
    EXPECT_EQ(logOnceCut(), 0u) << "the log is cut once the reader is done";
    EXPECT_EQ(get("/books").json().size(), 6u);
}
