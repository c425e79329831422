// The reading connections' one map of a database file: every commit read through it while the
// file grows and is cut under it, the map let go with the last connection, and a file put in
// the place of another read as the new one.
#include "server_fixture.h"
#include "shared_map_vfs.h"
#include "sqlite_connection.h"

#include <filesystem>
#include <string>

using namespace testing_server;

namespace {
struct Content
{
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
    std::int64_t ids = 0;
    bool operator==(const Content &) const = default;
};

Content contentOf(pubserver::Connection &c)
{
    auto row = c.query("SELECT count(*), coalesce(sum(length(body)), 0), coalesce(sum(id), 0) FROM t");
    row.step();
    return {row.integer(0), row.integer(1), row.integer(2)};
}

std::string quickCheck(pubserver::Connection &c)
{
    auto row = c.query("PRAGMA quick_check");
    return row.step() ? row.text(0) : "no answer";
}

std::size_t databaseBytes(pubserver::Connection &c)
{
    auto pages = c.query("PRAGMA page_count");
    auto size = c.query("PRAGMA page_size");
    pages.step();
    size.step();
    return std::size_t(pages.integer(0) * size.integer(0));
}

std::string valueIn(pubserver::Connection &c)
{
    auto row = c.query("SELECT v FROM t");
    return row.step() ? row.text(0) : "none";
}

void makeValueFile(const std::filesystem::path &file, const std::string &value)
{
    pubserver::Connection c(file, false);
    c.exec("PRAGMA journal_mode = DELETE; CREATE TABLE t (v TEXT);");
    c.run("INSERT INTO t (v) VALUES (?)", value);
}
} // namespace

TEST(SharedMapTest, ReadersSeeEveryCommitWhileTheFileGrowsAndIsCut)
{
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path file = dir / "map.sqlite3";
    const std::size_t mapsBefore = pubserver::sharedMapsOpen();
    {
        pubserver::Connection writer(file, false);
        writer.exec("PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL;"
                    " CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB NOT NULL);");
        pubserver::Connection first(file);
        pubserver::Connection second(file);
        EXPECT_EQ(contentOf(first), Content{});
        EXPECT_EQ(pubserver::sharedMapsOpen(), mapsBefore + 1) << "one map for both readers";
        const auto insert = [](int rows) {
            return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
                   + ") INSERT INTO t (body) SELECT randomblob(3000) FROM n;";
        };
        struct Step
        {
            const char *what;
            std::string sql;
            int growth; // of the file: 1 grows, -1 is cut
        };
        const Step steps[] = {
            {"a thousand rows", insert(1000), 1},
            {"two thousand more", insert(2000), 1},
            {"all but a hundred deleted, their room given back",
             "DELETE FROM t WHERE id > 100; PRAGMA incremental_vacuum;", -1},
            {"grown past where it was cut", insert(3000), 1},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            const auto sizeBefore = std::filesystem::file_size(file);
            writer.exec(step.sql);
            // The log copied into the file, which grows or is cut to the database's size.
            writer.exec("PRAGMA wal_checkpoint(TRUNCATE);");
            const auto size = std::filesystem::file_size(file);
            EXPECT_EQ(size > sizeBefore ? 1 : -1, step.growth) << sizeBefore << " -> " << size;
            const Content written = contentOf(writer);
            for (pubserver::Connection *reader : {&first, &second}) {
                EXPECT_EQ(contentOf(*reader), written);
                EXPECT_EQ(quickCheck(*reader), "ok");
                // Every page of the file lies in the map, and none past it is touched.
                reader->exec("BEGIN");
                const std::size_t bytes = databaseBytes(*reader);
                EXPECT_EQ(pubserver::touchSharedMap(reader->handle(), 0, bytes), bytes);
                reader->exec("COMMIT");
            }
        }
    }
    EXPECT_EQ(pubserver::sharedMapsOpen(), mapsBefore) << "the map outlived its connections";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST(SharedMapTest, AFileMovedIntoThePlaceOfAnotherIsReadAsItself)
{
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path file = dir / "main.sqlite3";
    const std::size_t mapsBefore = pubserver::sharedMapsOpen();
    makeValueFile(file, "old");
    {
        pubserver::Connection old(file);
        EXPECT_EQ(valueIn(old), "old");
        makeValueFile(dir / "scratch.sqlite3", "new");
        std::filesystem::rename(dir / "scratch.sqlite3", file);
        // The connection opened before reads the file it opened; one opened after, the new one.
        pubserver::Connection fresh(file);
        EXPECT_EQ(valueIn(fresh), "new");
        EXPECT_EQ(valueIn(old), "old");
        EXPECT_EQ(pubserver::sharedMapsOpen(), mapsBefore + 2);
    }
    EXPECT_EQ(pubserver::sharedMapsOpen(), mapsBefore);
    {
        pubserver::Connection again(file);
        EXPECT_EQ(valueIn(again), "new");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
