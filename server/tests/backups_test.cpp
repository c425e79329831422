// Database and full backups: round trips, refused restores that leave live data alone,
// names resolved only from the server's own listing, and the daily schedule.
#include "server_fixture.h"

#include "backups.h"
#include "gzip_stream.h"
#include "tar_format.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

using namespace testing_server;
using pubserver::Json;
namespace archive = pubserver::archive;

namespace {
// Binary mode keeps the bytes as stored, for comparing with downloads. A file that cannot be
// opened reads as an empty string.
std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the order of the server's listing, which one test relies on to find the newest backup at
// index 0; tests that don't care about order sort the result.
std::vector<std::string> namesOf(const Json &list)
{
    std::vector<std::string> names;
    for (const Json &b : list)
        names.push_back(b["name"]);
    return names;
}

// Replaces the first match only and returns the text unchanged when there is none. A pattern that
// no longer fits the dump would thus leave it good, which the test of refused dumps guards
// against.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A full-backup archive with these members around a good dump and manifest.
std::string archiveOf(std::vector<archive::Member> members)
{
    return archive::gzip(archive::writeTar(members));
}

// A plain file's header made another kind of member, its check sum made good again.
std::string retyped(std::string header, char type)
{
    // Byte 156 of a tar header is the member's type. Changing it makes the stored check sum wrong,
    // so the sum is worked out again below.
    header[156] = type;
    unsigned sum = 0;
    // The tar check sum adds up the header's bytes as unsigned values and counts its own field,
    // bytes 148 to 155, as eight blanks. Turning type '0' (48) into 'Z' (90), for example, raises
    // it by 42.
    for (std::size_t i = 0; i < header.size(); ++i)
        sum += (i >= 148 && i < 156) ? unsigned(' ') : static_cast<unsigned char>(header[i]);
    char field[8];
    // Six octal digits are enough: 512 bytes of at most 255 add up to 130560, which is 377000 in
    // octal. The seven bytes copied are the digits and the closing zero, and a blank fills the
    // eighth.
    std::snprintf(field, sizeof field, "%06o", sum);
    std::memcpy(header.data() + 148, field, 7);
    header[155] = ' ';
    return header;
}

// Builds a single member by hand, for kinds and layouts that writeTar is not asked for here. The
// size in the header matches the data, and no end-of-archive blocks are added, so the caller
// appends tarEnd or leaves it out on purpose.
std::string tarMember(const std::string &name, const std::string &data, char type = '0')
{
    return retyped(archive::tarHeader(name, data.size()), type) + data + archive::tarPadding(data.size());
}
} // namespace

class BackupsTest : public ServerTest
{
protected:
    // The sizes in the tests hang on these three limits. A 300 KiB upload is over the first,
    // settings of 1 MiB unpack past the second, and a logo of 100 KiB fits the third while one of
    // 200 KiB does not.
    void adjust(pubserver::ServerConfig &c) override
    {
        c.maxUploadBody = 256 * 1024;
        c.maxRestoreBytes = 512 * 1024;
        c.maxJsonBody = 128 * 1024;
    }

    // Sends the bytes raw as an octet stream, the form in which both upload routes take a backup.
    Reply upload(const std::string &path, const std::string &bytes)
    {
        return send("POST", "/api" + path, bytes,
                    {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    }

    // Makes a manual database backup through the API and returns its file name. The request has
    // the JSON content type but no body, which the route accepts.
    std::string createDb()
    {
        const Reply reply = send("POST", "/api/backup/create-db", std::nullopt,
                                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json()["file"];
    }

    Json books() { return get("/books").json(); }
    std::filesystem::path backupDir() const { return dataDir / "backups"; }

    // Everything a refused restore must leave as it was.
    struct Snapshot
    {
        Json books;
        Json users;
        std::size_t backups;
        std::size_t files;
        // The defaulted comparison covers all four members, so a field added here is compared
        // without further work.
        bool operator==(const Snapshot &) const = default;
    };
    // Counts the entries directly in the data folder, which would show a scratch file left behind
    // or a database created by a hostile statement. Files inside the backup folder are not counted
    // here; its database backups enter through the listing.
    Snapshot snapshot()
    {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dataDir))
            ++files;
        return Snapshot{books(), get("/users").json(), get("/backup/list").json()["databases"].size(), files};
    }
};

// Goes back and forth between two states: the dump brings back the first, and the backup made by
// that very restore brings back the second through the upload route.
TEST_F(BackupsTest, DatabaseBackupRoundTrip)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7, 120.5)).status, 201);
    Json wage{{"id", "e-1"}, {"name", "أحمد"}, {"dailyWage", 300.0}, {"division", "publishing"}};
    ASSERT_EQ(post("/employees", wage).status, 201);
    // The quote and the line break are characters that a dump must carry inside an SQL text
    // without ending or changing it.
    ASSERT_EQ(put("/settings", Json{{"company_name", "دار 'النشر'\nالعربية"}}).status, 200);
    const std::string name = createDb();
    // The optional number at the end tells apart backups made within the same second.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(db_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.sql)"))) << name;

    const Json listed = get("/backup/list").json()["databases"];
    ASSERT_EQ(namesOf(listed), std::vector<std::string>{name});
    EXPECT_TRUE(listed[0]["size"].is_number_integer());
    EXPECT_TRUE(
        std::regex_match(listed[0]["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    const Reply download = get("/backup/download-db/" + name);
    ASSERT_EQ(download.status, 200);
    EXPECT_EQ(download.body, readFile(backupDir() / name));
    EXPECT_EQ(listed[0]["size"], download.body.size());
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // dump begins with these lines.
    EXPECT_EQ(download.body.rfind("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCREATE TABLE", 0), 0u);

    // Later changes...
    ASSERT_EQ(post("/books", book("b-2", "الثاني", 1)).status, 201);
    ASSERT_EQ(del("/employees/e-1").status, 200);
    ASSERT_EQ(put("/settings", Json{{"company_name", "اسم آخر"}}).status, 200);

    // ...are undone by the restore, which keeps a backup of what it replaced.
    const Reply restored = post("/backup/restore-db", Json{{"fileName", name}});
    ASSERT_EQ(restored.status, 200) << restored.body;
    EXPECT_EQ(restored.json()["message"], "تم استرجاع قاعدة البيانات بنجاح");
    // Comparing the whole list also shows that b-2, added after the backup, is gone.
    EXPECT_EQ(books(), Json::array({book("b-1", "الأول", 7, 120.5)})) << "integers, reals and texts as stored";
    EXPECT_EQ(get("/employees").json(), Json::array({wage}));
    EXPECT_EQ(get("/settings").json()["company_name"], "دار 'النشر'\nالعربية");
    // The restore names the backup it made of the data it replaced; that one holds b-2 and the
    // later settings.
    const std::string before = restored.json()["backup"];
    // The backup made by hand and the one made by the restore.
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 2u);

    // The same token still works (the users came back with the data), and the backup of
    // the replaced database brings the later state back through an upload.
    const Reply uploaded = upload("/backup/restore-db-file", readFile(backupDir() / before));
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(books().size(), 2u);
    // The employee was deleted before the first restore, so the later state has none.
    EXPECT_EQ(get("/employees").json(), Json::array());
    EXPECT_EQ(get("/settings").json()["company_name"], "اسم آخر");
    // The restored file is a working database: writes go on.
    EXPECT_EQ(post("/books", book("b-3", "الثالث", 1)).status, 201);
    EXPECT_EQ(books().size(), 3u);
}

TEST_F(BackupsTest, RefusedDumpsLeaveLiveDataAlone)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    const std::string good = readFile(backupDir() / createDb());
    const std::string commit = "COMMIT;\n";
    // Puts the statement just before the commit, so it sits in an otherwise good dump and inside
    // its transaction.
    auto withStatement = [&](const std::string &statement) {
        return replaced(good, commit, statement + "\n" + commit);
    };
    // A dump that names no administrator: the restored database would have no one to sign in.
    std::string noAdmin = good;
    // The 1 after the role is the active flag. Matching both changes the role and leaves the user
    // name admin alone, as no 1 follows it.
    noAdmin = std::regex_replace(noAdmin, std::regex("'admin',1,"), "'editor',1,");

    struct Case
    {
        const char *name;
        std::string sql;
        int status;
    };
    // A few cases would load without complaint in plain SQLite and are refused for what they would
    // do afterwards, such as the highest possible invoice number or a journal table without its
    // foreign key. The last is good but for its size, hence 413.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), 400},
        {"not SQL", "this is not a backup", 400},
        {"empty", "", 400},
        {"another database", "CREATE TABLE notes(a TEXT);\nINSERT INTO notes VALUES('x');\n", 400},
        {"attach", withStatement("ATTACH DATABASE '" + (dataDir / "evil.db").string() + "' AS evil;"), 400},
        {"trigger", withStatement("CREATE TRIGGER t AFTER INSERT ON books BEGIN DELETE FROM users; END;"), 400},
        {"view", withStatement("CREATE VIEW v AS SELECT 1;"), 400},
        {"load_extension", withStatement("SELECT load_extension('/tmp/evil.so');"), 400},
        {"function in a row", withStatement("INSERT INTO categories (id, body) VALUES (hex(1), '{}');"), 400},
        {"insert from a select", withStatement("INSERT INTO categories (id, body) SELECT id, body FROM books;"), 400},
        {"delete", withStatement("DELETE FROM users;"), 400},
        {"update", withStatement("UPDATE users SET role = 'admin';"), 400},
        {"drop", withStatement("DROP TABLE books;"), 400},
        {"other pragma", withStatement("PRAGMA writable_schema=ON;"), 400},
        {"vacuum into", withStatement("VACUUM INTO '" + (dataDir / "copy.db").string() + "';"), 400},
        {"no administrator", noAdmin, 400},
        {"newer schema",
         std::regex_replace(good, std::regex(R"(INSERT INTO "schema_version" VALUES\(\d+\);)"),
                            R"(INSERT INTO "schema_version" VALUES(99);)"),
         400},
        {"body that is not JSON", replaced(good, R"('{"id":"b-1")", R"('{"id":"b-1" oops)"), 400},
        // Dumps that load, but would break the ledger or the reads afterwards.
        {"journal lines without their foreign key",
         replaced(good, "account_id TEXT NOT NULL REFERENCES accounts(id),", "account_id TEXT NOT NULL,"), 400},
        {"journal line pointing nowhere",
         withStatement("INSERT INTO journal_lines (id, entry_id, account_id, debit, credit) "
                       "VALUES ('l-x', 'e-none', 'acc-none', 1000, 0);"),
         400},
        {"account name that is not UTF-8",
         withStatement("INSERT INTO accounts (id, code, name, type) VALUES ('a-x', '9', CAST(X'C0AF' AS TEXT), 'x');"),
         400},
        {"blob in a text column", withStatement("INSERT INTO settings (key, value) VALUES ('k', X'00');"), 400},
        {"invoice number 2^63-1",
         withStatement(
             R"(INSERT INTO sales_invoices (id, body, number) VALUES ('i-x', '{"id":"i-x"}', 9223372036854775807);)"),
         400},
        {"body nested past the limit",
         withStatement(R"(INSERT INTO categories (id, body) VALUES ('c-x', '{"id":"c-x","a":)" + std::string(100, '[')
                       + std::string(100, ']') + "}');"),
         400},
        {"body without its id", withStatement(R"(INSERT INTO categories (id, body) VALUES ('c-x', '{"name":"x"}');)"),
         400},
        {"password hash of two billion rounds",
         withStatement("INSERT INTO users (id, username, password_hash, display_name, role, is_active, permissions) "
                       "VALUES ('u-x', 'slow', 'pbkdf2-sha256$2000000000$AAAAAAAAAAAAAAAAAAAAAA==$"
                       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=', 'x', 'editor', 1, '[]');"),
         400},
        {"too large", good + std::string(600 * 1024, '\n'), 413},
    };
    // Taken once and compared after every case, since none of them may change anything.
    const Snapshot before = snapshot();
    for (const Case &c : cases) {
        // Without this, a replacement that found nothing would upload the good dump, and the case
        // would fail for a misleading reason or replace the live data.
        ASSERT_NE(c.sql, good) << c.name << ": the case must change the dump";
        const Reply reply = upload("/backup/restore-db-file", c.sql);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8") << c.name;
        EXPECT_TRUE(snapshot() == before) << c.name << ": live data, backups and files untouched";
    }
    // The attach and vacuum cases name these files, which would exist if either statement had been
    // run.
    EXPECT_FALSE(std::filesystem::exists(dataDir / "evil.db"));
    EXPECT_FALSE(std::filesystem::exists(dataDir / "copy.db"));
    // The same checks hold for a copy kept on the server.
    std::ofstream(backupDir() / "db_planted.sql") << withStatement("DELETE FROM users;");
    // The answer is 400 and not 404: the file is found in the listing, so it is refused for its
    // content.
    EXPECT_EQ(post("/backup/restore-db", Json{{"fileName", "db_planted.sql"}}).status, 400);
    EXPECT_EQ(books(), before.books);
    // And the good dump itself is accepted.
    EXPECT_EQ(upload("/backup/restore-db-file", good).status, 200);
}

// Restores one full backup twice, from the server's copy and from the downloaded bytes, then uses
// its members as the raw material for archives that must be refused.
TEST_F(BackupsTest, FullBackupRoundTripAndRefusedArchives)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    ASSERT_EQ(put("/settings/logo", Json{{"logo", "iVBORw0KGgo="}}).status, 200);
    // A null path is accepted; the last line of this test shows that a folder of the caller's
    // choosing is not.
    const Reply created = post("/backup/full-create", Json{{"backupPath", nullptr}});
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string name = created.json()["name"];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(full_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?)"))) << name;
    EXPECT_TRUE(created.json()["size"].is_number_integer());
    EXPECT_TRUE(created.json()["path"].is_string());
    const Json listed = get("/backup/full-list").json()["backups"];
    ASSERT_EQ(namesOf(listed), std::vector<std::string>{name});
    EXPECT_EQ(listed[0]["version"], 1);
    EXPECT_EQ(listed[0]["size"], created.json()["size"]);

    const Reply download = get("/backup/full-download/" + name);
    ASSERT_EQ(download.status, 200);
    // 64 MiB merely caps the unpacking in the test and is far above what this small backup holds.
    const auto members = archive::readTar(archive::gunzip(download.body, 64 * 1024 * 1024));
    std::map<std::string, std::string> files;
    for (const auto &m : members)
        files[m.name] = m.data;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(Json::parse(files["manifest.json"])["version"], 1);
    EXPECT_EQ(Json::parse(files["settings.json"])["settings"]["logo"], "iVBORw0KGgo=");
    EXPECT_NE(files["database.sql"].find("الأول"), std::string::npos);
    const std::string secret = readFile(dataDir / "token-secret");
    // Tokens are signed with this secret, so a backup that someone downloads must not contain it
    // in any member.
    for (const auto &[member, data] : files)
        EXPECT_EQ(data.find(secret), std::string::npos) << member;

    ASSERT_EQ(post("/books", book("b-2", "الثاني", 1)).status, 201);
    // Emptied so that the check after the restore can tell a restored logo from one that was
    // simply left alone.
    ASSERT_EQ(put("/settings/logo", Json{{"logo", ""}}).status, 200);
    const Reply restored = post("/backup/full-restore", Json{{"folderName", name}});
    ASSERT_EQ(restored.status, 200) << restored.body;
    EXPECT_TRUE(restored.json()["message"].is_string());
    EXPECT_EQ(books().size(), 1u);
    EXPECT_EQ(get("/settings/logo").json()["logo"], "iVBORw0KGgo=");

    ASSERT_EQ(post("/books", book("b-2", "الثاني", 1)).status, 201);
    ASSERT_EQ(upload("/backup/full-restore-upload", download.body).status, 200);
    EXPECT_EQ(books().size(), 1u);

    // Refused archives; none of them touches live data.
    ASSERT_EQ(post("/books", book("b-2", "الثاني", 1)).status, 201);
    // The fields are name, data, type and link target; type '0' is a plain file.
    const archive::Member manifest{"manifest.json", files["manifest.json"], '0', {}};
    const archive::Member dump{"database.sql", files["database.sql"], '0', {}};
    Json newer = Json::parse(files["manifest.json"]);
    newer["version"] = 2;
    const std::string goodTar = archive::writeTar({manifest, dump});
    // A member whose header gives the size in `claimed` instead of its own.
    auto claiming = [&](std::uint64_t claimed) {
        // Only the second header's number is altered; data and padding keep their true size.
        // Claiming 4096 more runs past the end of the archive. Claiming 700 less ends the member
        // at least one 512-byte block early, so dump text stands where a header belongs.
        return archive::gzip(archive::tarHeader("manifest.json", manifest.data.size()) + manifest.data
                             + archive::tarPadding(manifest.data.size()) + archive::tarHeader("database.sql", claimed)
                             + dump.data + archive::tarPadding(dump.data.size()) + archive::tarEnd());
    };
    std::string badCheckSum = download.body;
    // A gzip stream ends with four bytes of check sum and four of length, so the eighth byte from
    // the end is the first of the check sum. Flipping one bit there leaves the data and the length
    // intact.
    badCheckSum[badCheckSum.size() - 8] = char(badCheckSum[badCheckSum.size() - 8] ^ 1);
    auto withSettings = [&](const std::string &text) {
        return archiveOf({manifest, dump, {"settings.json", text, '0', {}}});
    };
    struct Case
    {
        const char *name;
        std::string bytes;
        int status;
    };
    // 413 is kept for archives that exceed a limit when unpacked or by the size a header claims;
    // the other faults give 400. The 4 MiB of zeros pack into very little, so the upload limit
    // does not stop them and the unpacking limit must.
    const Case cases[] = {
        {"parent path", archiveOf({manifest, dump, {"../evil.sql", "x", '0', {}}}), 400},
        {"parent path inside", archiveOf({manifest, {"a/../../database.sql", files["database.sql"], '0', {}}}), 400},
        {"absolute path", archiveOf({manifest, dump, {"/etc/evil", "x", '0', {}}}), 400},
        {"symbolic link", archiveOf({manifest, {"database.sql", "", '2', "/etc/passwd"}}), 400},
        {"hard link", archiveOf({manifest, dump, {"settings.json", "", '1', "database.sql"}}), 400},
        {"device", archiveOf({manifest, dump, {"settings.json", "", '3', {}}}), 400},
        {"unknown member", archiveOf({manifest, dump, {"server.env", "SECRET=1", '0', {}}}), 400},
        {"folder", archiveOf({manifest, dump, {"data", "", '5', {}}}), 400},
        {"twice the dump", archiveOf({manifest, dump, dump}), 400},
        {"no manifest", archiveOf({dump}), 400},
        {"no dump", archiveOf({manifest}), 400},
        {"newer format", archiveOf({{"manifest.json", newer.dump(), '0', {}}, dump}), 400},
        {"forbidden statement in the dump",
         archiveOf({manifest,
                    {"database.sql",
                     replaced(files["database.sql"], "COMMIT;\n", "DELETE FROM users;\nCOMMIT;\n"),
                     '0',
                     {}}}),
         400},
        {"not gzip", "plain bytes", 400},
        {"cut short", download.body.substr(0, download.body.size() / 2), 400},
        {"unpacks too large", archiveOf({manifest, dump, {"settings.json", std::string(1024 * 1024, ' '), '0', {}}}),
         413},
        // Read as it unpacks: the limit holds whatever the headers say.
        {"member claiming more than the limit", claiming(100 * 1024 * 1024), 413},
        {"member claiming more than follows", claiming(dump.data.size() + 4096), 400},
        {"member claiming less than follows", claiming(dump.data.size() - 700), 400},
        {"zeros packed after the end", archive::gzip(goodTar + std::string(4 * 1024 * 1024, '\0')), 413},
        {"damaged check sum", badCheckSum, 400},
        // Exactly one archive: what follows would be read by one tool and not by another.
        {"garbage after the archive", download.body + "garbage", 400},
        {"two archives back to back", download.body + download.body, 400},
        {"data packed after the end", archive::gzip(goodTar + "more"), 400},
        // Tar's kinds and extensions that a backup of ours never holds, refused before their
        // data is read rather than taken for plain files or applied to the member after them.
        {"the dump as a member of an unknown kind",
         archive::gzip(tarMember("manifest.json", manifest.data) + tarMember("database.sql", dump.data, 'Z')
                       + archive::tarEnd()),
         400},
        {"the dump named by a long-name header",
         archive::gzip(tarMember("manifest.json", manifest.data)
                       + tarMember("././@LongLink", std::string("database.sql", 13), 'L') + tarMember("x", dump.data)
                       + archive::tarEnd()),
         400},
        {"the dump named by an extended header",
         archive::gzip(tarMember("manifest.json", manifest.data) + tarMember("PaxHeader", "21 path=database.sql\n", 'x')
                       + tarMember("x", dump.data) + archive::tarEnd()),
         400},
        {"no end-of-archive blocks",
         archive::gzip(tarMember("manifest.json", manifest.data) + tarMember("database.sql", dump.data)), 400},
        {"manifest larger than any of ours",
         archiveOf({{"manifest.json", files["manifest.json"] + std::string(70 * 1024, ' '), '0', {}}, dump}), 400},
        {"settings that are not an object", withSettings("[]"), 400},
        {"settings that are not JSON", withSettings("{\"a\": "), 400},
        {"settings nested past the limit",
         withSettings("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}"), 400},
        {"settings text longer than a request carries",
         withSettings(Json{{"logo", std::string(200 * 1024, 'A')}}.dump()), 400},
        {"blanks in the settings longer than a request carries", withSettings("{" + std::string(200 * 1024, ' ') + "}"),
         400},
    };
    // One state for all cases, as in the test of refused dumps.
    const Snapshot before = snapshot();
    for (const Case &c : cases) {
        const Reply reply = upload("/backup/full-restore-upload", c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_TRUE(snapshot() == before) << c.name << ": live data, backups and files untouched";
    }
    // The member called ../evil.sql could have landed in the data folder or in the one above it,
    // depending on where it was unpacked.
    EXPECT_FALSE(std::filesystem::exists(dataDir / "evil.sql"));
    EXPECT_FALSE(std::filesystem::exists(dataDir.parent_path() / "evil.sql"));
    // b-2 is still there, so none of the refused archives was restored.
    EXPECT_EQ(books().size(), 2u);
    // Settings as a backup of ours holds them, with a text as long as a request carries.
    EXPECT_EQ(upload("/backup/full-restore-upload",
                     withSettings(Json{{"settings", {{"logo", std::string(100 * 1024, 'A')}}}}.dump(2)))
                  .status,
              200);
    // Back to one book: this time the archive was accepted and its dump replaced the live data.
    EXPECT_EQ(books().size(), 1u);
    ASSERT_EQ(del("/backup/full/" + name).status, 200);
    EXPECT_EQ(get("/backup/full-list").json()["backups"], Json::array());
    EXPECT_EQ(post("/backup/full-create", Json{{"backupPath", "/tmp"}}).status, 400);
}

TEST_F(BackupsTest, NamesAreResolvedOnlyFromTheListing)
{
    const std::string name = createDb();
    // A link planted in the backup folder is not listed, so never followed.
    ASSERT_EQ(::symlink((dataDir / "token-secret").c_str(), (backupDir() / "planted.sql").c_str()), 0);
    // The listing shows the real backup only, though the link sits beside it with a fitting
    // extension.
    EXPECT_EQ(namesOf(get("/backup/list").json()["databases"]), std::vector<std::string>{name});
    struct Case
    {
        std::string name;
        int status;
    };
    // 400 means the name itself is not acceptable, 404 that it is well formed but not in the
    // listing. Real files such as main.sqlite3 get the same 404 as a backup that does not exist.
    const Case cases[] = {
        {"planted.sql", 404},
        {"main.sqlite3", 404},
        {"token-secret", 404},
        {"..", 400},
        {".", 400},
        {"db%20x.sql", 400},
        {"db_2000-01-01_00-00-00.sql", 404},
        {"..%2Fmain.sqlite3", 404}, // a "/" in the name: no such route
    };
    for (const Case &c : cases) {
        EXPECT_EQ(get("/backup/download-db/" + c.name).status, c.status) << c.name;
        EXPECT_EQ(del("/backup/db/" + c.name).status, c.status) << c.name;
        // Nothing decodes percent signs inside JSON, so here the name arrives with its % and is
        // refused as a name. In a path the same text turns into a slash and matches no route.
        EXPECT_EQ(post("/backup/restore-db", Json{{"fileName", c.name}}).status,
                  c.name == "..%2Fmain.sqlite3" ? 400 : c.status)
            << c.name;
        EXPECT_EQ(get("/backup/full-download/" + c.name).status, c.status) << c.name;
        EXPECT_EQ(post("/backup/full-restore", Json{{"folderName", c.name}}).status,
                  c.name == "..%2Fmain.sqlite3" ? 400 : c.status)
            << c.name;
    }
    EXPECT_EQ(post("/backup/restore-db", Json{{"fileName", "../main.sqlite3"}}).status, 400);
    EXPECT_EQ(post("/backup/full-restore", Json{{"folderName", "../backups/x"}}).status, 400);
    // Neither the secret nor the live database was removed by the delete requests above.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "token-secret"));
    EXPECT_TRUE(std::filesystem::exists(dataDir / "main.sqlite3"));

    ASSERT_EQ(del("/backup/db/" + name).status, 200);
    EXPECT_FALSE(std::filesystem::exists(backupDir() / name));
    // The first delete took the file out of the listing, so the name no longer resolves.
    EXPECT_EQ(del("/backup/db/" + name).status, 404);
    EXPECT_EQ(get("/backup/list").json()["databases"], Json::array());
}

TEST_F(BackupsTest, UploadsAboveTheLimitAreRefused)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    for (const char *path : {"/backup/restore-db-file", "/backup/full-restore-upload"}) {
        // 300 KiB is over the upload limit of 256 KiB set in adjust, so the size decides before
        // the content matters.
        const Reply reply = upload(path, std::string(300 * 1024, 'x'));
        EXPECT_EQ(reply.status, 413) << path;
        EXPECT_EQ(reply.body, "حجم البيانات المرسلة أكبر من المسموح");
    }
    EXPECT_EQ(books().size(), 1u);
}

// Uploads go to a scratch file as they arrive; one that does not arrive whole leaves nothing.
TEST_F(BackupsTest, UploadsAreKeptInAScratchFileUntilTheyEnd)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    // Finds the scratch files by their prefix, directly in the data folder.
    auto scratchFiles = [&] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(dataDir))
            if (entry.path().filename().string().rfind("restore-", 0) == 0) found.push_back(entry.path().filename());
        return found;
    };
    for (const char *path : {"/api/backup/restore-db-file", "/api/backup/full-restore-upload"}) {
        SCOPED_TRACE(path);
        {
            RawConnection connection(server->port());
            // Announces 100000 bytes and sends half of them, which leaves the server waiting for
            // the rest with the scratch file in place.
            ASSERT_TRUE(connection.send(std::string("POST ") + path
                                        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "Authorization: Bearer "
                                        + token
                                        + "\r\n"
                                          "Content-Type: application/octet-stream\r\nContent-Length: 100000\r\n\r\n"
                                        + std::string(50000, 'x')));
            // The file appears at a moment the test cannot know, so it polls, and gives up after
            // 30 seconds. The steady clock is not moved by changes of the system time.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (scratchFiles().empty() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(scratchFiles().size(), 1u) << "the body is written to a file as it arrives";
        }
        // The client went away half-way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The connection ended with the inner scope. The server notices that on its own threads,
        // so the removal of the file is polled for as well.
        while (!scratchFiles().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
    }
    // A form is not a raw upload: its parts would be taken apart by the library.
    const Reply form =
        send("POST", "/api/backup/full-restore-upload",
             "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nx\r\n--b--\r\n",
             {{"Content-Type", "multipart/form-data; boundary=b"}, {"Authorization", "Bearer " + token}});
    // The form gets 400, and the checks below show that it changed no data and left no scratch
    // file.
    EXPECT_EQ(form.status, 400) << form.body;
    EXPECT_EQ(books().size(), 1u);
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{});
}

// A restore waits for the requests under way and holds new ones until the new file is in
// place; none of them fails.
TEST_F(BackupsTest, RestoreWhileRequestsRun)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    const std::string name = createDb();
    // Added after the backup, so one book at the end proves that the restores took effect.
    ASSERT_EQ(post("/books", book("b-2", "الثاني", 1)).status, 201);

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!done) {
                // The readers keep asking without a pause, so that requests are likely to be open
                // when each restore begins. The token stays valid because the restored data holds
                // the same user.
                const Reply reply = get("/books");
                if (reply.status != 200) ++failures;
                ++answered;
            }
        });
    // Three restores in a row give the swap of the database file several chances to collide with a
    // read.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(post("/backup/restore-db", Json{{"fileName", name}}).status, 200);
    done = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(failures, 0);
    // No failures would mean nothing if no request had been answered.
    EXPECT_GT(answered, 0);
    EXPECT_EQ(books().size(), 1u);
}

TEST_F(BackupsTest, ScheduleIsStoredAndChecked)
{
    // The schedule before any was set: switched off, at 02:00. The extra parentheses keep the
    // macro from splitting its argument at the commas within the braces.
    EXPECT_EQ(get("/backup/schedule").json(), (Json{{"enabled", false}, {"hour", 2}, {"minute", 0}}));
    const Json daily{{"enabled", true}, {"hour", 23}, {"minute", 45}};
    ASSERT_EQ(post("/backup/schedule", daily).status, 200);
    EXPECT_EQ(get("/backup/schedule").json(), daily);
    // One fault in each: a text for the flag, an hour past 23, a minute past 59, an hour that is
    // not whole, and missing fields.
    for (const Json &bad :
         {Json{{"enabled", "yes"}, {"hour", 1}, {"minute", 0}}, Json{{"enabled", true}, {"hour", 24}, {"minute", 0}},
          Json{{"enabled", true}, {"hour", 1}, {"minute", 60}}, Json{{"enabled", true}, {"hour", 1.5}, {"minute", 0}},
          Json{{"enabled", true}}})
        EXPECT_EQ(post("/backup/schedule", bad).status, 400) << bad.dump();
    // The refused ones left the stored schedule as it was.
    EXPECT_EQ(get("/backup/schedule").json(), daily);
}

TEST(BackupSchedule, DueOncePerDayAtItsTime)
{
    // Local time in May 2024, as tm_mon counts from 0. The -1 lets mktime work out daylight saving
    // itself.
    auto at = [](int day, int hour, int minute, int second = 0) {
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 4;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    const pubserver::BackupSchedule two{true, 2, 0};
    const pubserver::BackupSchedule midnight{true, 0, 0};
    struct Case
    {
        const char *name;
        pubserver::BackupSchedule schedule;
        std::chrono::system_clock::time_point previous, now;
        bool due;
    };
    // A schedule is due when its time lies after the previous tick and not after the present one.
    // 02:00:00 therefore counts for the tick that lands on it and not for the next, which makes
    // one backup and not two. A clock set back leaves no such span.
    const Case cases[] = {
        {"the tick that passes the time", two, at(1, 1, 59, 50), at(1, 2, 0, 10), true},
        {"exactly at the time", two, at(1, 1, 59, 50), at(1, 2, 0, 0), true},
        {"the tick after", two, at(1, 2, 0, 0), at(1, 2, 0, 20), false},
        {"before the time", two, at(1, 1, 0), at(1, 1, 30), false},
        {"switched off", {false, 2, 0}, at(1, 1, 59, 50), at(1, 2, 0, 10), false},
        {"across midnight", midnight, at(1, 23, 59, 50), at(2, 0, 0, 10), true},
        {"clock set back", two, at(1, 2, 0, 10), at(1, 1, 59, 50), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pubserver::scheduleDue(c.schedule, c.previous, c.now), c.due) << c.name;
}

// The server's own timer makes the daily backup, with no client involved.
class ScheduledBackupTest : public BackupsTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        // Keeps the size limits of the base fixture, which this override would otherwise drop.
        BackupsTest::adjust(c);
        std::tm t{};
        t.tm_year = 2024 - 1900;
        t.tm_mon = 4;
        t.tm_mday = 1;
        t.tm_hour = 1;
        t.tm_min = 59;
        t.tm_sec = 50;
        t.tm_isdst = -1;
        // The clock starts at 01:59:50 on 1 May 2024, ten seconds before the time most of these
        // tests schedule, and stands still until a test moves it.
        fakeNow = std::chrono::system_clock::from_time_t(std::mktime(&t));
        c.clock = [this] { return fakeNow.load(); };
        // A tick every 5 ms, so a move of the clock is noticed almost at once and a wait of 30 ms
        // leaves room for several ticks.
        c.backupCheckInterval = std::chrono::milliseconds(5);
    }

    // Polls the listing up to 400 times, 5 ms apart, and returns the last count seen. When too few
    // backups turn up it returns the lower number, for the caller's assertion to report.
    std::size_t waitForBackups(std::size_t count)
    {
        std::size_t seen = 0;
        for (int i = 0; i < 400 && seen < count; ++i) {
            seen = get("/backup/list").json()["databases"].size();
            if (seen < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    // Atomic because the test moves it while the server reads it through the clock function.
    std::atomic<std::chrono::system_clock::time_point> fakeNow;
};

TEST_F(ScheduledBackupTest, RunsOnceADayAtTheSetTime)
{
    ASSERT_EQ(post("/backup/schedule", Json{{"enabled", true}, {"hour", 2}, {"minute", 0}}).status, 200);
    // Real time passes here but the clock stands at 01:59:50, so ticks that find nothing due make
    // no backup.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 0u) << "not before its time";

    fakeNow = fakeNow.load() + std::chrono::seconds(15); // 02:00:05
    ASSERT_EQ(waitForBackups(1), 1u);
    // The name is taken from the server's clock setting, so the test knows it to the second.
    EXPECT_EQ(get("/backup/list").json()["databases"][0]["name"], "db_2024-05-01_02-00-05.sql");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 1u) << "once a day";

    // The clock moves to 02:00:05 on the next day, which passes the set time once more.
    fakeNow = fakeNow.load() + std::chrono::hours(24);
    EXPECT_EQ(waitForBackups(2), 2u);

    ASSERT_EQ(post("/backup/schedule", Json{{"enabled", false}, {"hour", 2}, {"minute", 0}}).status, 200);
    fakeNow = fakeNow.load() + std::chrono::hours(24);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 2u) << "switched off";
}

// The daily backup is the server's own setting: restoring a backup made under another
// schedule, or before any was set, leaves it as it was, and the scheduler goes on with it.
TEST_F(ScheduledBackupTest, ARestoreKeepsTheServersSchedule)
{
    // Made before a schedule was ever stored, so this dump and the full backup after it carry
    // none; the next pair carries 05:15.
    const std::string dbNone = createDb();
    const Reply fullNone = post("/backup/full-create", Json{{"backupPath", nullptr}});
    ASSERT_EQ(fullNone.status, 200) << fullNone.body;
    ASSERT_EQ(post("/backup/schedule", Json{{"enabled", true}, {"hour", 5}, {"minute", 15}}).status, 200);
    const std::string dbOther = createDb();
    const Reply fullOther = post("/backup/full-create", Json{{"backupPath", nullptr}});
    ASSERT_EQ(fullOther.status, 200) << fullOther.body;
    const std::string dbNoneBytes = get("/backup/download-db/" + dbNone).body;
    const std::string fullNoneBytes = get("/backup/full-download/" + fullNone.json()["name"].get<std::string>()).body;
    ASSERT_FALSE(dbNoneBytes.empty());
    ASSERT_FALSE(fullNoneBytes.empty());

    struct Case
    {
        const char *name;
        // A function and not a finished reply, so the restore runs inside the loop, after the
        // server's schedule was set.
        std::function<Reply()> restore;
    };
    const Case restores[] = {
        {"stored dump of another schedule",
         [&] {
             return post("/backup/restore-db", Json{{"fileName", dbOther}});
         }},
        {"uploaded dump of none", [&] { return upload("/backup/restore-db-file", dbNoneBytes); }},
        {"stored full backup of another schedule",
         [&] {
             return post("/backup/full-restore", Json{{"folderName", fullOther.json()["name"]}});
         }},
        {"uploaded full backup of none", [&] { return upload("/backup/full-restore-upload", fullNoneBytes); }},
    };
    // Neither schedule equals the 05:15 in the backups or the default of 02:00, so one taken over
    // from a backup would show. One is on and one off, which makes eight restores in all.
    for (const Json &server :
         {Json{{"enabled", true}, {"hour", 3}, {"minute", 30}}, Json{{"enabled", false}, {"hour", 4}, {"minute", 45}}})
        for (const Case &c : restores) {
            // The parentheses make a std::string first; adding the text straight to c.name would
            // add two pointers, which does not compile.
            SCOPED_TRACE(c.name + (" under " + server.dump()));
            ASSERT_EQ(post("/backup/schedule", server).status, 200);
            const Reply restored = c.restore();
            ASSERT_EQ(restored.status, 200) << restored.body;
            EXPECT_EQ(get("/backup/schedule").json(), server);
        }

    // The scheduler runs the kept schedule after the restores.
    ASSERT_EQ(post("/backup/schedule", Json{{"enabled", true}, {"hour", 3}, {"minute", 30}}).status, 200);
    ASSERT_EQ(post("/backup/restore-db", Json{{"fileName", dbNone}}).status, 200);
    // Each restore above also left a backup of what it replaced, so the scheduled one is
    // recognised by the count going up from here.
    const std::size_t before = get("/backup/list").json()["databases"].size();
    // 01:59:50 plus 1 hour 30 minutes 15 seconds is 03:30:05, just past the 03:30 that was set.
    // The clock had not moved until now.
    fakeNow = fakeNow.load() + std::chrono::minutes(90) + std::chrono::seconds(15); // 03:30:05
    ASSERT_EQ(waitForBackups(before + 1), before + 1);
    // The newest backup comes first in the listing.
    EXPECT_EQ(namesOf(get("/backup/list").json()["databases"])[0], "db_2024-05-01_03-30-05.sql");
}

// A restore or backup killed half-way leaves scratch files; the next start removes them and
// nothing else.
TEST_F(BackupsTest, LeftoversOfAKilledRestoreAreRemovedAtStart)
{
    const std::string kept = createDb();
    // The clean-up happens at start, so the files are planted while no server runs.
    stopServer();
    // The kinds of file an interrupted restore, upload or backup can leave, including SQLite's own
    // -wal and -journal beside a scratch database. The last one lies in the backup folder and
    // begins with a dot.
    const std::vector<std::filesystem::path> leftovers = {dataDir / "restore-0123456789ABCDEF.sqlite3",
                                                          dataDir / "restore-0123456789ABCDEF.sqlite3-wal",
                                                          dataDir / "restore-0123456789ABCDEF.sqlite3-journal",
                                                          dataDir / "restore-0123456789ABCDEF.sql",
                                                          dataDir / "restore-0123456789ABCDEF.json",
                                                          dataDir / "restore-0123456789ABCDEF.upload",
                                                          backupDir() / ".db_2024-01-01_00-00-00.sql.tmp"};
    for (const auto &file : leftovers)
        std::ofstream(file) << "half";
    // A file in the same folder whose name fits none of these patterns, so it has to survive.
    std::ofstream(dataDir / "notes.txt") << "mine";
    startServer();
    for (const auto &file : leftovers)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(dataDir / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(backupDir() / kept));
    token = login("admin", kAdminPassword);
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 1u);
}

// One limit for making and restoring: a backup that could not be restored is refused when
// it would be made; automatic backups are kept to the newest few, manual ones stay.
class BackupLimitsTest : public BackupsTest
{
protected:
    // Adds a limit of three automatic backups to the small sizes of the base fixture, so that five
    // of them are enough to see the oldest go.
    void adjust(pubserver::ServerConfig &c) override
    {
        BackupsTest::adjust(c);
        c.automaticBackupsKept = 3;
    }
};

TEST_F(BackupLimitsTest, BackupsBeyondTheRestoreLimitAreRefusedWhenMade)
{
    // 14 names of 40 KiB make 560 KiB, over the restore limit of 512 KiB, while each request stays
    // below the 128 KiB allowed for JSON.
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ(post("/books", book("b-" + std::to_string(i), std::string(40 * 1024, 'x'), 1)).status, 201);
    for (const char *path : {"/backup/create-db", "/backup/full-create"}) {
        SCOPED_TRACE(path);
        // The same body serves both routes. The refusal is a 409, since the request is in order
        // and the amount of data is what prevents it.
        const Reply refused = post(path, Json{{"backupPath", nullptr}});
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(refused.json()["error"],
                  "حجم البيانات أكبر من الحد المسموح لاسترجاع النسخة الاحتياطية، لذلك لم يتم إنشاؤها");
    }
    EXPECT_EQ(get("/backup/list").json()["databases"].size(), 0u);
    EXPECT_EQ(get("/backup/full-list").json()["backups"].size(), 0u);
    // Looks at the folder itself, because the listing might leave out an unfinished file.
    EXPECT_TRUE(std::filesystem::is_empty(backupDir())) << "no half-made file is left";
    // Clearing would start with such a backup: it is refused rather than done without one.
    EXPECT_NE(del("/settings/clear-data").status, 200);
    // The refused clearing removed none of the 14 books.
    EXPECT_EQ(books().size(), 14u);

    // Four books remain, about 160 KiB, which is well within the limit.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(del("/books/b-" + std::to_string(i)).status, 200);
    const Reply full = post("/backup/full-create", Json{{"backupPath", nullptr}});
    ASSERT_EQ(full.status, 200);
    const std::string name = full.json()["name"];
    EXPECT_EQ(post("/backup/full-restore", Json{{"folderName", name}}).status, 200) << "what is made can be restored";
    EXPECT_EQ(books().size(), 4u);
}

TEST_F(BackupLimitsTest, AutomaticBackupsKeepTheNewestManualOnesStay)
{
    const std::string manual1 = createDb();
    const std::string manual2 = createDb();
    std::vector<std::string> automatic;
    for (int i = 0; i < 5; ++i) {
        // Clearing the data makes an automatic backup first and names it in its answer.
        const Reply cleared = del("/settings/clear-data");
        ASSERT_EQ(cleared.status, 200);
        automatic.push_back(cleared.json()["backup"]);
    }
    std::vector<std::string> listed = namesOf(get("/backup/list").json()["databases"]);
    // Both lists are sorted, so the comparison is about which backups are left and not about their
    // order.
    std::sort(listed.begin(), listed.end());
    // Of five automatic backups the newest three remain, at index 2 to 4. The two manual ones are
    // older than all of them and stay, so they do not count towards the three.
    std::vector<std::string> expected{manual1, manual2, automatic[2], automatic[3], automatic[4]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// The newest 30 automatic backups are kept, whichever made them; manual database backups and
// full backups stay until deleted.
class AutomaticBackupsKeptTest : public ScheduledBackupTest
{
protected:
    // `make` makes one automatic backup and answers its name.
    void keepsTheNewest30(const std::function<std::string()> &make)
    {
        // The fixtures above do not set this number, so it is the default. The 33 rounds and the
        // 30 below depend on it.
        ASSERT_EQ(config.automaticBackupsKept, 30u) << "the server's own number";
        createDb();
        const Reply full = post("/backup/full-create", Json{{"backupPath", nullptr}});
        ASSERT_EQ(full.status, 200) << full.body;
        // Read from the listing because a test may have made manual backups of its own before
        // calling this.
        const std::vector<std::string> manual = namesOf(get("/backup/list").json()["databases"]);
        // Marks the manual backups as known, so that nextListed does not mistake one for a new
        // automatic backup.
        seen.insert(manual.begin(), manual.end());
        std::vector<std::string> made;
        for (int i = 0; i < 33; ++i) {
            // A second apart, so that no name of a removed backup is taken again.
            fakeNow = fakeNow.load() + std::chrono::seconds(1);
            made.push_back(make());
            // An empty name means that no backup was made; going on would only pile up failures
            // that follow from the first.
            ASSERT_FALSE(made.back().empty()) << "backup " << i + 1;
        }
        // Of the 33 made, the last 30 should remain, together with the manual ones.
        std::vector<std::string> expected(made.end() - 30, made.end());
        expected.insert(expected.end(), manual.begin(), manual.end());
        std::sort(expected.begin(), expected.end());
        // A scheduled backup is listed a moment before the oldest one beyond the 30 is removed.
        std::vector<std::string> listed;
        // Checks at once and then every 5 ms, up to 200 times, and stops as soon as the listing
        // fits.
        for (int tries = 0; tries < 200 && listed != expected; ++tries) {
            if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            listed = namesOf(get("/backup/list").json()["databases"]);
            std::sort(listed.begin(), listed.end());
        }
        EXPECT_EQ(listed, expected);
        // The first three are the surplus of 33 over 30. The files themselves must be gone, not
        // merely missing from the listing.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(std::filesystem::exists(backupDir() / made[std::size_t(i)])) << made[std::size_t(i)];
        // More than 30 automatic backups later, the full backup made at the beginning is still the
        // only one listed.
        EXPECT_EQ(namesOf(get("/backup/full-list").json()["backups"]), std::vector<std::string>{full.json()["name"]});
    }

    // The name of the next database backup that shows up in the list.
    std::string nextListed()
    {
        // Gives up after 60 seconds with an empty name, which the caller's assertion turns into a
        // failure.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string &name : namesOf(get("/backup/list").json()["databases"]))
                if (seen.insert(name).second) return name;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }

    // Names stay in here after their files are removed, so an old backup is not reported twice.
    std::set<std::string> seen;
};

TEST_F(AutomaticBackupsKeptTest, Scheduled)
{
    ASSERT_EQ(post("/backup/schedule", Json{{"enabled", true}, {"hour", 2}, {"minute", 0}}).status, 200);
    bool first = true;
    // The first step has to carry the clock just past 02:00 of the same day; each later one is a
    // day long and passes that time once.
    keepsTheNewest30([&] {
        // 02:00:05 on the first day, then the same time on each following day.
        fakeNow = fakeNow.load() + (first ? std::chrono::seconds(15) : std::chrono::seconds(24 * 3600));
        first = false;
        return nextListed();
    });
}

TEST_F(AutomaticBackupsKeptTest, BeforeRestoring)
{
    ASSERT_EQ(post("/books", book("b-1", "الأول", 7)).status, 201);
    // The source of all 33 restores. It is a manual backup, so it is not removed while the
    // automatic ones are thinned out.
    const std::string dump = createDb();
    keepsTheNewest30([&] {
        const Reply restored = post("/backup/restore-db", Json{{"fileName", dump}});
        EXPECT_EQ(restored.status, 200) << restored.body;
        // A refused restore answers in plain text, so its body is not read as JSON; the empty name
        // stops the loop instead.
        return restored.status == 200 ? restored.json()["backup"].get<std::string>() : std::string();
    });
    // The dump's single book is there after the last restore, so the restores really ran and did
    // not just make backups.
    EXPECT_EQ(books().size(), 1u);
}

TEST_F(AutomaticBackupsKeptTest, BeforeClearing)
{
    keepsTheNewest30([&] {
        // The later rounds clear data that is already empty, and a backup is still made each time.
        const Reply cleared = del("/settings/clear-data");
        EXPECT_EQ(cleared.status, 200) << cleared.body;
        return cleared.status == 200 ? cleared.json()["backup"].get<std::string>() : std::string();
    });
}
