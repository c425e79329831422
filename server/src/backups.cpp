#include "backups.h"

#include "archive.h"
#include "crypto.h"
#include "http_support.h"
#include "schema.h"
#include "server_state.h"
#include "users.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace pubserver {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kBadName = "اسم النسخة الاحتياطية غير صالح";
constexpr std::string_view kNoBackup = "النسخة الاحتياطية غير موجودة";
constexpr std::string_view kTooLarge = "حجم النسخة الاحتياطية أكبر من المسموح";
constexpr std::string_view kDamaged = "ملف النسخة الاحتياطية تالف أو غير مكتمل";
constexpr std::string_view kForbidden = "ملف النسخة الاحتياطية يحتوي على أوامر غير مسموح بها";
constexpr std::string_view kForeign = "الملف ليس نسخة احتياطية لقاعدة بيانات هذا البرنامج";
constexpr std::string_view kNewer = "النسخة الاحتياطية من إصدار أحدث من الخادم";
constexpr std::string_view kNoAdministrator = "النسخة الاحتياطية لا تحتوي على حساب مدير نشط";
constexpr std::string_view kBadArchive = "ملف النسخة الكاملة غير صالح أو يحتوي على مسارات غير مسموح بها";

constexpr const char *kFullFormat = "publishing-server-full-backup";
constexpr const char *kDumpMember = "database.sql";
constexpr const char *kManifestMember = "manifest.json";
constexpr const char *kSettingsMember = "settings.json";
constexpr const char *kScheduleKey = "backup_schedule";
constexpr const char *kAutomaticList = ".automatic";
constexpr std::string_view kBackupTooLarge =
    "حجم البيانات أكبر من الحد المسموح لاسترجاع النسخة الاحتياطية، لذلك لم يتم إنشاؤها";

void logProblem(const std::string &what)
{
    // Error texts may quote a whole statement, and member names and dump text come from
    // outside: control characters would forge or garble log lines.
    constexpr std::size_t kShown = 300;
    std::fprintf(stderr, "publishing-server: %s%s\n", printable(std::string_view(what).substr(0, kShown)).c_str(),
                 what.size() > kShown ? "..." : "");
}

std::tm localTime(std::chrono::system_clock::time_point tp)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string formatTime(std::chrono::system_clock::time_point tp, const char *format)
{
    const std::tm local = localTime(tp);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

bool isPlainName(const std::string &name)
{
    static const std::regex allowed("[A-Za-z0-9._-]+");
    return name != "." && name != ".." && std::regex_match(name, allowed);
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string sqlValue(const Statement &row, int column)
{
    switch (row.columnType(column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(row.integer(column));
    case SQLITE_FLOAT: {
        const double value = row.real(column);
        if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        std::string out = text;
        // Kept a real when read back.
        if (out.find_first_of(".e") == std::string::npos) out += ".0";
        return out;
    }
    case SQLITE_BLOB: return "X'" + hexOf(row.blob(column)) + "'";
    default: {
        const std::string text = row.text(column);
        if (text.find('\0') != std::string::npos) return "CAST(X'" + hexOf(text) + "' AS TEXT)";
        // Written in place: a temporary string per character made dumps several times slower.
        std::string out;
        out.reserve(text.size() + 2);
        out += '\'';
        for (char c : text) {
            if (c == '\'') out += '\'';
            out += c;
        }
        out += '\'';
        return out;
    }
    }
}

void writeFileAtomically(const fs::path &target, const std::string &content)
{
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        ok = n > 0;
        if (ok) written += std::size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + target.string());
    }
}

void syncFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// --- loading a dump into a scratch database ------------------------------------------------

// Only what a dump of ours holds: tables, indexes, rows, one transaction and the leading
// "PRAGMA foreign_keys=OFF". No ATTACH, triggers, views, functions (load_extension), reads,
// updates, deletes or other pragmas.
int authorizeDumpStatement(void *, int action, const char *first, const char *second, const char *, const char *)
{
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX:  // CREATE INDEX fills the new index
    case SQLITE_INSERT: return SQLITE_OK;
    // Reads happen inside the allowed statements (unique checks, index building); a
    // statement of its own that reads is a SELECT, refused above. Only what the dump itself
    // holds can be read: no other database can be attached.
    case SQLITE_READ: return SQLITE_OK;
    // CREATE TABLE fills in its row of the schema table; an UPDATE statement of the dump
    // is refused by the keyword check, and the schema table is read-only anyway.
    case SQLITE_UPDATE:
        return first && (sqlite3_stricmp(first, "sqlite_master") == 0 || sqlite3_stricmp(first, "sqlite_schema") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    case SQLITE_TRANSACTION:
        return first && (sqlite3_stricmp(first, "BEGIN") == 0 || sqlite3_stricmp(first, "COMMIT") == 0) ? SQLITE_OK
                                                                                                      : SQLITE_DENY;
    case SQLITE_PRAGMA:
        return first && second && sqlite3_stricmp(first, "foreign_keys") == 0
                       && (sqlite3_stricmp(second, "OFF") == 0 || std::string(second) == "0")
                   ? SQLITE_OK
                   : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// The statement's first words, upper-cased, comments and blanks skipped.
std::string leadingWords(const char *sql, int count)
{
    std::string words;
    const char *p = sql;
    while (*p && count > 0) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            std::string word;
            while (*p && (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_'))
                word += char(std::toupper(static_cast<unsigned char>(*p++)));
            if (word.empty()) break;
            if (!words.empty()) words += ' ';
            words += word;
            --count;
        }
    }
    return words;
}

bool allowedStatement(const char *sql)
{
    const std::string words = leadingWords(sql, 3);
    for (const char *allowed : {"CREATE TABLE", "CREATE INDEX", "CREATE UNIQUE INDEX", "INSERT INTO", "BEGIN", "COMMIT",
                                "END", "PRAGMA"})
        if (words == allowed || words.rfind(std::string(allowed) + " ", 0) == 0) return true;
    return false;
}

class RawDb
{
public:
    explicit RawDb(const fs::path &file)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot open the scratch database");
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    sqlite3 *get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// `sql` is followed by a NUL byte, which SQLite is shown: given a text without one, it copies
// all the rest of it before parsing each statement (the whole dump in memory again for
// every row, and a restore time that grows with the square of its size).
void loadDump(const fs::path &scratch, std::string_view sql)
{
    if (sql.data()[sql.size()] != '\0') throw std::logic_error("a dump must be followed by a NUL byte");
    if (sql.find('\0') != std::string::npos) throw HttpError(400, std::string(kDamaged));
    RawDb db(scratch);
    sqlite3_set_authorizer(db.get(), authorizeDumpStatement, nullptr);
    const char *tail = sql.data();
    const char *const end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        const int rc = sqlite3_prepare_v2(db.get(), tail, int(end - tail) + 1, &stmt, &next);
        if (rc != SQLITE_OK) {
            const bool refused = sqlite3_errcode(db.get()) == SQLITE_AUTH;
            logProblem(std::string("restore refused: ") + sqlite3_errmsg(db.get()));
            throw HttpError(400, std::string(refused ? kForbidden : kDamaged));
        }
        if (!stmt) break;  // only blanks or comments were left
        struct Finalize
        {
            sqlite3_stmt *s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        if (!allowedStatement(sqlite3_sql(stmt))) throw HttpError(400, std::string(kForbidden));
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) {
            logProblem(std::string("restore refused: ") + sqlite3_errmsg(db.get()));
            throw HttpError(400, std::string(kDamaged));
        }
        tail = next;
    }
    // A dump cut short leaves its transaction open.
    if (!sqlite3_get_autocommit(db.get())) throw HttpError(400, std::string(kDamaged));
}

// Every table, index, view and trigger with its full text: a table that lost a foreign key
// or a constraint differs here even when its columns are the same.
std::set<std::vector<std::string>> schemaOf(Connection &c)
{
    std::set<std::vector<std::string>> schema;
    auto rows = c.query("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (rows.step()) schema.insert({rows.text(0), rows.text(1), rows.text(2), rows.isNull(3) ? "" : rows.text(3)});
    return schema;
}

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length;
        std::uint32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + std::size_t(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += std::size_t(length);
    }
    return true;
}

// Each value the server reads back: texts valid UTF-8 (the answers are JSON), no blobs (the
// server writes none), document bodies JSON objects it can write out again, numbers of
// documents and entries within their range, password hashes within the rounds range.
void checkValues(Connection &c)
{
    std::vector<std::string> tables;
    {
        auto rows = c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (rows.step()) tables.push_back(rows.text(0));
    }
    for (const std::string &table : tables) {
        auto rows = c.query("SELECT * FROM " + quoteIdentifier(table));
        const int columns = rows.columnCount();
        std::vector<std::string> names;
        for (int i = 0; i < columns; ++i) names.push_back(rows.columnName(i));
        while (rows.step()) {
            for (int i = 0; i < columns; ++i) {
                const int type = rows.columnType(i);
                if (type == SQLITE_BLOB) throw HttpError(400, std::string(kDamaged));
                if (type != SQLITE_TEXT) continue;
                const std::string text = rows.text(i);
                if (!validUtf8(text)) {
                    logProblem("restore refused: text that is not UTF-8 in " + table + "." + names[std::size_t(i)]);
                    throw HttpError(400, std::string(kDamaged));
                }
                if (names[std::size_t(i)] == "body") {
                    const Json body = parseJson(text);
                    if (!body.is_object() || !body.contains("id") || !body["id"].is_string())
                        throw HttpError(400, std::string(kDamaged));
                }
                if (table == "users" && names[std::size_t(i)] == "password_hash") {
                    const int rounds = crypto::passwordHashIterations(text);
                    if (rounds < crypto::kMinPasswordIterations || rounds > crypto::kMaxPasswordIterations)
                        throw HttpError(400, std::string(kDamaged));
                }
            }
        }
    }
    for (const auto &[table, column] : std::vector<std::pair<std::string, std::string>>{
             {"sales_invoices", "number"}, {"quotations", "number"}, {"sales_returns", "number"},
             {"packing_lists", "number"}, {"purchase_invoices", "number"}, {"purchase_returns", "number"},
             {"journal_entries", "entry_number"}}) {
        auto outside = c.query("SELECT 1 FROM " + table + " WHERE " + column + " IS NOT NULL AND (typeof(" + column
                                   + ") <> 'integer' OR " + column + " < 1 OR " + column + " > ?)",
                               std::int64_t(kMaxDocumentNumber));
        if (outside.step()) throw HttpError(400, std::string(kDamaged));
    }
}

bool hasTable(Connection &c, const char *name)
{
    return c.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", std::string(name)).step();
}

// The loaded dump must be a sound database of this server: intact, with our tables (after
// bringing an older schema up to date), someone who can sign in, and readable records.
void checkLoaded(const fs::path &scratch)
{
    Connection c(scratch);
    {
        auto check = c.query("PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") throw HttpError(400, std::string(kDamaged));
    }
    for (const char *required : {"schema_version", "users", "settings"})
        if (!hasTable(c, required)) throw HttpError(400, std::string(kForeign));
    try {
        migrateSchema(c);
    } catch (const DbError &error) {
        logProblem(std::string("restore refused: ") + error.what());
        const bool newer = std::string(error.what()).find("newer") != std::string::npos;
        throw HttpError(400, std::string(newer ? kNewer : kForeign));
    }
    Connection reference(":memory:");
    migrateSchema(reference);
    if (schemaOf(c) != schemaOf(reference)) throw HttpError(400, std::string(kForeign));
    // Rows pointing nowhere (a journal line without its account) would unbalance the
    // ledger; the dump's own "PRAGMA foreign_keys=OFF" let them in.
    if (c.query("PRAGMA foreign_key_check").step()) throw HttpError(400, std::string(kDamaged));

    if (!c.query("SELECT 1 FROM users WHERE role = 'admin' AND is_active = 1").step())
        throw HttpError(400, std::string(kNoAdministrator));
    checkValues(c);
}

void syncFile(const fs::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The characters of a file for the JSON parser, read a piece at a time. The parser holds a
// run of characters between two things it reports (a text, blanks) whole: a run longer than
// `longest` is refused rather than held.
class JsonFileInput
{
public:
    struct TooLong
    {
    };
    JsonFileInput(const fs::path &file, std::size_t longest) : in_(file, std::ios::binary), longest_(longest) {}
    bool atEnd()
    {
        if (at_ == size_) {
            in_.read(buffer_.data(), std::streamsize(buffer_.size()));
            size_ = std::size_t(std::max<std::streamsize>(0, in_.gcount()));
            at_ = 0;
        }
        return at_ == size_;
    }
    char current() const { return buffer_[at_]; }
    void advance()
    {
        ++at_;
        if (++run_ > longest_) throw TooLong{};
    }
    void reported() { run_ = 0; }

private:
    std::ifstream in_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    std::size_t run_ = 0;
    std::size_t longest_;
};

struct JsonFileIterator
{
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;
    JsonFileInput *input = nullptr;  // none: the end
    char operator*() const { return input->current(); }
    JsonFileIterator &operator++()
    {
        input->advance();
        return *this;
    }
    bool operator==(const JsonFileIterator &other) const { return done() == other.done(); }
    bool done() const { return !input || input->atEnd(); }
};

// Checks that a document is one JSON object, nested no deeper than the server accepts,
// without building it.
class JsonObjectCheck final : public nlohmann::json_sax<Json>
{
public:
    explicit JsonObjectCheck(JsonFileInput &input) : input_(input) {}
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t &) override { return value(); }
    bool string(string_t &) override { return value(); }
    bool binary(binary_t &) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return value(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return started_ && open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    bool value()
    {
        input_.reported();
        return started_;
    }
    bool open()
    {
        input_.reported();
        started_ = true;
        return ++depth_ <= kMaxJsonDepth;
    }
    bool close()
    {
        input_.reported();
        --depth_;
        return true;
    }
    JsonFileInput &input_;
    bool started_ = false;
    int depth_ = 0;
};

// No text of ours is longer than a request could carry (`longest`).
bool isJsonObjectFile(const fs::path &file, std::size_t longest)
{
    JsonFileInput input(file, longest);
    JsonObjectCheck check(input);
    try {
        return Json::sax_parse(JsonFileIterator{&input}, JsonFileIterator{}, &check);
    } catch (const JsonFileInput::TooLong &) {
        return false;
    }
}

std::optional<Json> manifestVersion(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    // The manifest is the first member: its header and its few bytes.
    const std::string tar = archive::gunzipPrefix(head, 16 * 1024);
    if (tar.size() < 512 || tar.compare(0, std::strlen(kManifestMember) + 1,
                                        std::string(kManifestMember) + '\0') != 0)
        return std::nullopt;
    const std::size_t size = std::strtoull(tar.substr(124, 12).c_str(), nullptr, 8);
    if (size > tar.size() - 512) return std::nullopt;
    const Json manifest = parseJson(tar.substr(512, size));
    if (!manifest.is_object() || !manifest.contains("version")) return std::nullopt;
    return manifest["version"];
}
} // namespace

MappedBackup::MappedBackup(const fs::path &file, std::size_t limit)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw HttpError(404, std::string(kNoBackup));
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw HttpError(404, std::string(kNoBackup));
    }
    if (std::uint64_t(info.st_size) > limit) {
        ::close(fd);
        throw HttpError(413, std::string(kTooLarge));
    }
    size_ = std::size_t(info.st_size);
    if (size_ > 0) {
        // The file over zeroed pages one byte longer: the bytes end in a NUL, like a
        // std::string's (see loadDump).
        const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
        mapped_ = (size_ + 1 + page - 1) / page * page;
        void *area = ::mmap(nullptr, mapped_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void *data = area == MAP_FAILED ? MAP_FAILED : ::mmap(area, size_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (data == MAP_FAILED) {
            if (area != MAP_FAILED) ::munmap(area, mapped_);
            ::close(fd);
            throw std::runtime_error("cannot map " + file.string());
        }
        data_ = static_cast<const char *>(data);
    }
    ::close(fd);
}

MappedBackup::~MappedBackup()
{
    if (data_) ::munmap(const_cast<char *>(data_), mapped_);
}

ScratchFile::ScratchFile(const fs::path &folder, const std::string &extension)
    : path_(folder / ("restore-" + hexOf(crypto::randomBytes(8)) + "." + extension))
{
}

ScratchFile::ScratchFile(ScratchFile &&other) noexcept : path_(std::move(other.path_)), fd_(other.fd_)
{
    other.path_.clear();
    other.fd_ = -1;
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0) ::close(fd_);
    if (path_.empty()) return;
    std::error_code ec;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path_.string() + suffix, ec);
}

void ScratchFile::write(std::string_view bytes)
{
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) throw std::runtime_error("cannot create " + path_.string());
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + path_.string());
        bytes.remove_prefix(std::size_t(n));
    }
}

void ScratchFile::close()
{
    if (fd_ < 0) write({});
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path_.string());
}

Json BackupInfo::toJson() const
{
    Json out{{"name", name}, {"size", size}, {"date", date}};
    if (version) out["version"] = *version;
    return out;
}

void dumpDatabase(Connection &c, const std::function<void(std::string_view)> &sink)
{
    c.exec("BEGIN;");
    try {
        sink("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n");
        std::vector<std::pair<std::string, std::string>> tables;
        {
            auto rows = c.query("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
            while (rows.step()) tables.emplace_back(rows.text(0), rows.text(1));
        }
        std::string line;
        for (const auto &[name, sql] : tables) {
            sink(sql + ";\n");
            auto rows = c.query("SELECT * FROM " + quoteIdentifier(name));
            while (rows.step()) {
                line = "INSERT INTO " + quoteIdentifier(name) + " VALUES(";
                for (int i = 0; i < rows.columnCount(); ++i) line += (i ? "," : "") + sqlValue(rows, i);
                line += ");\n";
                sink(line);
            }
        }
        auto indexes = c.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
        while (indexes.step()) sink(indexes.text(0) + ";\n");
        sink("COMMIT;\n");
        c.exec("COMMIT;");
    } catch (...) {
        try {
            c.exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
}

std::string dumpDatabase(Connection &c)
{
    std::string out;
    dumpDatabase(c, [&](std::string_view piece) { out += piece; });
    return out;
}

bool scheduleDue(const BackupSchedule &schedule, std::chrono::system_clock::time_point previous,
                 std::chrono::system_clock::time_point now)
{
    if (!schedule.enabled || now <= previous) return false;
    // The run time on the calendar days of both ends (they differ at most by the tick).
    for (auto day : {previous, now}) {
        std::tm at = localTime(day);
        at.tm_hour = schedule.hour;
        at.tm_min = schedule.minute;
        at.tm_sec = 0;
        at.tm_isdst = -1;
        const auto due = std::chrono::system_clock::from_time_t(std::mktime(&at));
        if (previous < due && due <= now) return true;
    }
    return false;
}

Backups::Backups(ServerState &state) : state_(state), folder_(state.config.dataDir / "backups")
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) throw std::runtime_error("cannot create the backup folder " + folder_.string() + ": " + ec.message());
    ::chmod(folder_.c_str(), 0700);
    removeLeftovers();
}

// A restore or a backup killed half-way leaves its scratch database or its unfinished file;
// nothing else uses them once the server starts again.
void Backups::removeLeftovers()
{
    static const std::regex scratch(R"(restore-[0-9A-F]{16}\.(sqlite3(-journal|-wal|-shm)?|sql|json|upload))");
    static const std::regex unfinished(R"(\..+\.tmp)");
    std::error_code ec;
    for (const auto &[folder, pattern] : {std::pair{state_.database->file().parent_path(), &scratch},
                                          std::pair{folder_, &unfinished}})
        for (const auto &entry : fs::directory_iterator(folder, ec))
            if (std::regex_match(entry.path().filename().string(), *pattern) && !entry.is_symlink(ec)) {
                fs::remove(entry.path(), ec);
                logProblem("removed the leftover " + entry.path().filename().string());
            }
}

Backups::~Backups() { stopScheduler(); }

std::chrono::system_clock::time_point Backups::now() const
{
    return state_.config.clock ? state_.config.clock() : std::chrono::system_clock::now();
}

std::string Backups::writeBackupFile(const std::string &prefix, const std::string &suffix,
                                     const std::function<void(std::FILE *)> &produce, bool automatic)
{
    std::lock_guard lock(writeMutex_);
    const std::string stamp = formatTime(now(), "%Y-%m-%d_%H-%M-%S");
    std::string name = prefix + stamp + suffix;
    for (int n = 2; fs::exists(folder_ / name); ++n) name = prefix + stamp + "_" + std::to_string(n) + suffix;
    const fs::path target = folder_ / name;
    const fs::path temporary = folder_ / ("." + name + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::FILE *out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot create " + temporary.string());
    }
    try {
        produce(out);
        if (std::fflush(out) != 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot write " + target.string());
    } catch (...) {
        std::fclose(out);
        ::unlink(temporary.c_str());
        throw;
    }
    std::fclose(out);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + target.string());
    }
    syncFolder(folder_);
    if (automatic) keepNewestAutomatic(name);
    return name;
}

// Automatic backups are listed, oldest first, in a file of the folder (their names are like
// manual ones, which stay until deleted); beyond the number kept the oldest go.
void Backups::keepNewestAutomatic(const std::string &added)
{
    const fs::path list = folder_ / kAutomaticList;
    std::vector<std::string> names;
    {
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            if (isPlainName(line) && line != added && fs::exists(folder_ / line)) names.push_back(line);
    }
    names.push_back(added);
    const std::size_t kept = std::max<std::size_t>(1, state_.config.automaticBackupsKept);
    std::error_code ec;
    while (names.size() > kept) {
        fs::remove(folder_ / names.front(), ec);
        names.erase(names.begin());
    }
    std::string text;
    for (const std::string &n : names) text += n + "\n";
    writeFileAtomically(list, text);
}

std::vector<BackupInfo> Backups::listing(const std::string &suffix)
{
    std::vector<std::pair<fs::file_time_type, BackupInfo>> found;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder_, ec)) {
        const std::string file = entry.path().filename().string();
        // Plain files only: a link placed in the folder is never followed.
        if (!isPlainName(file) || !endsWith(file, suffix) || !entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        BackupInfo info;
        info.name = suffix == ".sql" ? file : file.substr(0, file.size() - suffix.size());
        info.size = entry.file_size(ec);
        const auto modified = entry.last_write_time(ec);
        const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            modified - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
        info.date = formatTime(system, "%Y-%m-%dT%H:%M:%S");
        found.emplace_back(modified, std::move(info));
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second.name > b.second.name;
    });
    std::vector<BackupInfo> out;
    for (auto &[time, info] : found) out.push_back(std::move(info));
    return out;
}

std::vector<BackupInfo> Backups::databaseBackups() { return listing(".sql"); }

std::vector<BackupInfo> Backups::fullBackups()
{
    std::vector<BackupInfo> out = listing(".tar.gz");
    for (BackupInfo &info : out) info.version = manifestVersion(folder_ / (info.name + ".tar.gz"));
    return out;
}

fs::path Backups::listed(const std::string &name, const std::string &suffix)
{
    // Names arrive unescaped in paths and bodies: only plain file names that the folder's
    // own listing holds are ever resolved.
    if (!isPlainName(name)) throw HttpError(400, std::string(kBadName));
    for (const BackupInfo &info : listing(suffix))
        if (info.name == name) return folder_ / (suffix == ".sql" ? name : name + suffix);
    throw HttpError(404, std::string(kNoBackup));
}

fs::path Backups::databaseBackup(const std::string &name) { return listed(name, ".sql"); }
fs::path Backups::fullBackup(const std::string &name) { return listed(name, ".tar.gz"); }

MappedBackup Backups::readBackup(const fs::path &file)
{
    return MappedBackup(file, std::max(state_.config.maxRestoreBytes, state_.config.maxUploadBody));
}

namespace {
// Writes the dump into the file, refusing it (and so the backup) once it passes the limit
// a restore accepts: a backup that cannot be restored is not made.
void writeDump(Connection &c, std::FILE *out, std::size_t limit)
{
    std::size_t written = 0;
    dumpDatabase(c, [&](std::string_view piece) {
        written += piece.size();
        if (written > limit) throw HttpError(409, std::string(kBackupTooLarge), true);
        if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size())
            throw std::runtime_error("cannot write the backup");
    });
}
} // namespace

std::string Backups::createDatabaseBackup(bool automatic)
{
    auto lease = state_.database->acquire();
    return writeBackupFile(
        "db_", ".sql", [&](std::FILE *out) { writeDump(*lease, out, state_.config.maxRestoreBytes); }, automatic);
}

BackupInfo Backups::createFullBackup()
{
    Json settings = Json::object();
    // The dump goes to a scratch file first: its size heads its member in the archive.
    const fs::path dumpFile = folder_ / ("." + hexOf(crypto::randomBytes(8)) + ".dump.tmp");
    struct Remove
    {
        const fs::path &file;
        ~Remove()
        {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } remove{dumpFile};
    std::uint64_t dumpSize = 0;
    const std::size_t limit = state_.config.maxRestoreBytes;
    {
        auto lease = state_.database->acquire();
        std::FILE *out = std::fopen(dumpFile.c_str(), "wbe");
        if (!out) throw std::runtime_error("cannot create " + dumpFile.string());
        try {
            writeDump(*lease, out, limit);
        } catch (...) {
            std::fclose(out);
            throw;
        }
        if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + dumpFile.string());
        dumpSize = fs::file_size(dumpFile);
        auto rows = lease->query("SELECT key, value FROM settings ORDER BY key");
        while (rows.step()) settings[rows.text(0)] = rows.text(1);
    }
    const ServerConfig &config = state_.config;
    // Nothing secret: the token-signing secret stays out, and the password hashes are only
    // in the dump, as in any database backup.
    const Json serverSettings{{"server",
                               {{"databaseName", config.databaseName},
                                {"bindAddress", config.bindAddress},
                                {"port", config.port}}},
                              {"settings", settings}};
    const Json manifest{{"format", kFullFormat},
                        {"version", kFullBackupVersion},
                        {"createdAt", formatTime(now(), "%Y-%m-%dT%H:%M:%S")},
                        {"database", config.databaseName},
                        {"schemaVersion", kSchemaVersion},
                        {"members", Json::array({kDumpMember, kSettingsMember})}};
    const std::string manifestText = manifest.dump(2) + "\n";
    const std::string settingsText = serverSettings.dump(2) + "\n";
    const std::uint64_t unpacked = 512 + manifestText.size() + 511 + 512 + dumpSize + 511 + 512 + settingsText.size()
                                   + 511 + 1024;
    if (unpacked > limit) throw HttpError(409, std::string(kBackupTooLarge), true);

    const std::string file = writeBackupFile(
        "full_", ".tar.gz",
        [&](std::FILE *out) {
            archive::GzipFileWriter gz(out);
            auto member = [&](const char *name, const std::string &text) {
                gz.write(archive::tarHeader(name, text.size()));
                gz.write(text);
                gz.write(archive::tarPadding(text.size()));
            };
            member(kManifestMember, manifestText);
            gz.write(archive::tarHeader(kDumpMember, dumpSize));
            std::ifstream in(dumpFile, std::ios::binary);
            std::vector<char> chunk(256 * 1024);
            std::uint64_t copied = 0;
            while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
                gz.write(std::string_view(chunk.data(), std::size_t(in.gcount())));
                copied += std::uint64_t(in.gcount());
            }
            if (copied != dumpSize) throw std::runtime_error("the dump changed while it was archived");
            gz.write(archive::tarPadding(dumpSize));
            member(kSettingsMember, settingsText);
            gz.write(archive::tarEnd());
            gz.finish();
        },
        false);
    const std::string name = file.substr(0, file.size() - std::strlen(".tar.gz"));
    for (BackupInfo info : fullBackups())
        if (info.name == name) return info;
    throw std::runtime_error("the new full backup is not listed");
}

std::string Backups::restoreDump(std::string_view sql)
{
    if (sql.size() > state_.config.maxRestoreBytes) throw HttpError(413, std::string(kTooLarge));
    Database &database = *state_.database;
    ScratchFile scratch(database.file().parent_path(), "sqlite3");
    loadDump(scratch.path(), sql);
    checkLoaded(scratch.path());
    syncFile(scratch.path());

    std::string taken;
    database.exclusively([&] {
        // The database being replaced is kept as a backup first; without it, no swap.
        {
            Connection live(database.file());
            taken = writeBackupFile(
                "db_", ".sql", [&](std::FILE *out) { writeDump(live, out, state_.config.maxRestoreBytes); }, true);
        }
        // Every connection is closed, so the WAL has been written back; what is left of it
        // belongs to the old file and must not meet the new one.
        std::error_code ec;
        for (const char *suffix : {"-wal", "-shm"}) fs::remove(database.file().string() + suffix, ec);
        if (::rename(scratch.path().c_str(), database.file().c_str()) != 0)
            throw std::runtime_error("cannot move the restored database into place");
        syncFolder(database.file().parent_path());
        Connection restored(database.file());
        prepareSchema(restored);
        ensureCreatedAt(restored);
    });
    return taken;
}

ScratchFile Backups::receiveUpload(const BodyReader &read)
{
    ScratchFile file(state_.database->file().parent_path(), "upload");
    const std::size_t limit = state_.config.maxUploadBody;
    std::size_t received = 0;
    bool tooLarge = false;
    std::exception_ptr failed;
    // The header's length was checked before the body was read; it is counted again here.
    // Failures wait until the HTTP library has returned.
    const bool whole = read([&](const char *data, std::size_t size) {
        received += size;
        if (received > limit) {
            tooLarge = true;
            return false;
        }
        try {
            file.write(std::string_view(data, size));
        } catch (...) {
            failed = std::current_exception();
            return false;
        }
        return true;
    });
    if (failed) std::rethrow_exception(failed);
    if (tooLarge) throw HttpError(413, std::string(kTooLarge));
    if (!whole) throw HttpError(400, std::string(kDamaged));
    file.close();
    return file;
}

std::string Backups::restoreArchive(const fs::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw HttpError(404, std::string(kNoBackup));
    struct Close
    {
        int fd;
        ~Close() { ::close(fd); }
    } closing{fd};
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw HttpError(404, std::string(kNoBackup));
    if (std::uint64_t(info.st_size) > std::max(state_.config.maxUploadBody, state_.config.maxRestoreBytes))
        throw HttpError(413, std::string(kTooLarge));

    // Each member goes to a file of its own as it is unpacked; only the manifest, a few
    // hundred bytes in a backup of ours, is read into memory.
    constexpr std::size_t kLargestManifest = 64 * 1024;
    const fs::path folder = state_.database->file().parent_path();
    ScratchFile dump(folder, "sql");
    ScratchFile settings(folder, "json");
    std::string manifestText;
    std::set<std::string> seen;
    try {
        archive::TarGzReader reader(
            [fd](char *into, std::size_t capacity) {
                ssize_t n;
                do
                    n = ::read(fd, into, capacity);
                while (n < 0 && errno == EINTR);
                if (n < 0) throw std::runtime_error("cannot read the archive");
                return std::size_t(n);
            },
            state_.config.maxRestoreBytes);
        while (const auto member = reader.next()) {
            // Only the members a full backup of ours holds, each once.
            const bool known =
                member->name == kManifestMember || member->name == kDumpMember || member->name == kSettingsMember;
            if (!known || member->type != '0' || !seen.insert(member->name).second) {
                logProblem("full restore refused: unexpected member " + member->name);
                throw HttpError(400, std::string(kBadArchive));
            }
            if (member->name == kManifestMember) {
                if (member->size > kLargestManifest) {
                    logProblem("full restore refused: a manifest of " + std::to_string(member->size) + " bytes");
                    throw HttpError(400, std::string(kBadArchive));
                }
                reader.data([&](std::string_view piece) { manifestText += piece; });
            } else {
                ScratchFile &target = member->name == kDumpMember ? dump : settings;
                reader.data([&](std::string_view piece) { target.write(piece); });
                target.close();
            }
        }
    } catch (const archive::ArchiveTooLarge &error) {
        logProblem(std::string("full restore refused: ") + error.what());
        throw HttpError(413, std::string(kTooLarge));
    } catch (const archive::ArchiveError &error) {
        logProblem(std::string("full restore refused: ") + error.what());
        throw HttpError(400, std::string(kBadArchive));
    }
    const Json manifest = parseJson(manifestText);
    if (!manifest.is_object() || manifest.value("format", "") != kFullFormat || !manifest.contains("version")
        || !manifest["version"].is_number_integer())
        throw HttpError(400, std::string(kBadArchive));
    if (manifest["version"].get<std::int64_t>() > kFullBackupVersion) throw HttpError(400, std::string(kNewer));
    // The settings were written by the server, from texts no longer than a request carries.
    if (seen.count(kSettingsMember) && !isJsonObjectFile(settings.path(), state_.config.maxJsonBody))
        throw HttpError(400, std::string(kBadArchive));
    if (!seen.count(kDumpMember)) throw HttpError(400, std::string(kBadArchive));
    // The database holds the settings as well; the settings member is there to be read. The
    // dump is mapped one zeroed byte longer, as a stored dump is (see loadDump).
    const MappedBackup sql(dump.path(), state_.config.maxRestoreBytes);
    return restoreDump(sql.bytes());
}

BackupSchedule Backups::schedule()
{
    BackupSchedule s;
    auto lease = state_.database->acquire();
    const Json stored = Json::parse(readSetting(*lease, kScheduleKey).value_or("{}"), nullptr, false);
    if (!stored.is_object()) return s;
    if (auto it = stored.find("enabled"); it != stored.end() && it->is_boolean()) s.enabled = it->get<bool>();
    if (auto it = stored.find("hour"); it != stored.end() && it->is_number_integer()) s.hour = it->get<int>();
    if (auto it = stored.find("minute"); it != stored.end() && it->is_number_integer()) s.minute = it->get<int>();
    return s;
}

// The scheduler reads the schedule on every tick, so a change takes effect at the next one.
void Backups::setSchedule(const BackupSchedule &schedule)
{
    auto lease = state_.database->acquire();
    writeSetting(*lease, kScheduleKey,
                 Json{{"enabled", schedule.enabled}, {"hour", schedule.hour}, {"minute", schedule.minute}}.dump());
}

void Backups::startScheduler()
{
    std::lock_guard lock(scheduleMutex_);
    if (scheduler_.joinable()) return;
    stopping_ = false;
    scheduler_ = std::thread([this] { runScheduler(); });
}

void Backups::stopScheduler()
{
    {
        std::lock_guard lock(scheduleMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (scheduler_.joinable()) scheduler_.join();
}

void Backups::runScheduler()
{
    auto previous = now();
    std::unique_lock lock(scheduleMutex_);
    while (!stopping_) {
        wake_.wait_for(lock, state_.config.backupCheckInterval, [this] { return stopping_; });
        if (stopping_) break;
        lock.unlock();
        const auto current = now();
        try {
            if (scheduleDue(schedule(), previous, current)) {
                const std::string name = createDatabaseBackup(true);
                std::printf("publishing-server: scheduled backup %s\n", name.c_str());
                std::fflush(stdout);
            }
        } catch (const std::exception &error) {
            logProblem(std::string("scheduled backup failed: ") + error.what());
        }
        if (current > previous) previous = current;
        lock.lock();
    }
}

} // namespace pubserver
