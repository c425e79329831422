#include "http_support.h"

#include "answer_compression.h"
#include "backups.h"
#include "cores.h"
#include "gzip_stream.h"
#include "permissions.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pubserver {

namespace {
// The code point of the UTF-8 sequence at `at` and its `length`; length 0 when the bytes there
// are not a valid sequence (overlong, a surrogate, past U+10FFFF, cut short).
std::uint32_t utf8At(std::string_view text, std::size_t at, std::size_t &length)
{
    length = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        length = 1;
        return first;
    }
    std::size_t count;
    std::uint32_t code;
    std::uint32_t lowest;
    if ((first & 0xe0) == 0xc0) {
        count = 2, code = first & 0x1f, lowest = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        count = 3, code = first & 0x0f, lowest = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        count = 4, code = first & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + count > text.size()) return 0;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    length = count;
    return code;
}
} // namespace

Connection &Context::db()
{
    if (!lease_)
        lease_.emplace(state.database->acquire(req.method == "GET" ? Database::Use::Reading : Database::Use::Writing));
    return **lease_;
}

bool nestingWithin(std::string_view json, int limit, std::size_t keys)
{
    // Per open level: whether it is an object, and how many keys it has had.
    std::vector<std::pair<bool, std::size_t>> levels;
    levels.reserve(std::size_t(std::max(limit, 0)) + 1);
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (int(levels.size()) >= limit) return false;
            levels.emplace_back(c == '{', 0);
        } else if (c == ']' || c == '}') {
            if (!levels.empty()) levels.pop_back();
        } else if (c == ':' && !levels.empty() && levels.back().first) {
            // Each member of an object has one colon at the object's own level.
            if (++levels.back().second > keys) return false;
        }
    }
    return true;
}

namespace {
// Builds the value as the library's own parser would (a repeated key keeps its first place
// and its last value), but finds earlier keys through a hash index: the ordered object
// searches all its keys on every insert, which made an object of n keys cost n squared.
class LinearBuilder
{
public:
    explicit LinearBuilder(Json &root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return put(value); }
    bool string(std::string &value) { return put(std::move(value)); }
    bool binary(Json::binary_t &value) { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t)
    {
        open(put(Json::object()));
        return true;
    }
    bool key(std::string &key)
    {
        key_ = std::move(key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t)
    {
        open(put(Json::array()));
        return true;
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    using Members = std::vector<std::pair<const std::string, Json>>;
    struct Level
    {
        Json *value;
        std::unordered_map<std::string, std::size_t> keys; // objects only: key -> place
    };

    template <typename Value>
    Json *put(Value &&value)
    {
        if (levels_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Level &level = levels_.back();
        if (level.value->is_array()) {
            auto &items = level.value->get_ref<Json::array_t &>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        // ordered_map is a vector of its members underneath.
        auto &members = static_cast<Members &>(level.value->get_ref<Json::object_t &>());
        const auto [at, added] = level.keys.try_emplace(key_, members.size());
        if (!added) {
            members[at->second].second = Json(std::forward<Value>(value));
            return &members[at->second].second;
        }
        members.emplace_back(std::move(key_), Json(std::forward<Value>(value)));
        return &members.back().second;
    }
    // A container is only ever the last member of its parent while it is open, so the
    // pointer stays valid until it closes.
    void open(Json *value) { levels_.push_back(Level{value, {}}); }
    bool close()
    {
        levels_.pop_back();
        return true;
    }

    Json &root_;
    std::vector<Level> levels_;
    std::string key_;
};

Json parseLinear(std::string_view text)
{
    Json value;
    LinearBuilder builder(value);
    if (!Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false))
        return Json(Json::value_t::discarded);
    return value;
}
} // namespace

Json parseJson(std::string_view text)
{
    if (!nestingWithin(text)) return Json(Json::value_t::discarded);
    return parseLinear(text);
}

Json parseStoredJson(std::string_view text)
{
    Json value = parseLinear(text);
    if (value.is_discarded()) throw std::runtime_error("a stored record is not JSON");
    return value;
}

bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        const std::uint32_t code = utf8At(text, i, length);
        if (length == 0) return false;
        (void)code;
        i += length;
    }
    return true;
}

bool isAmount(const Json &value)
{
    if (!value.is_number()) return false;
    const double x = value.get<double>();
    return std::isfinite(x) && std::fabs(x) <= kMaxAmount;
}

bool isWholeWithin(const Json &value, std::int64_t low, std::int64_t high)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::max<std::int64_t>(high, 0))
               && std::int64_t(value.get<std::uint64_t>()) >= low;
    if (value.is_number_integer()) return value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!value.is_number_float()) return false;
    const double x = value.get<double>();
    return std::isfinite(x) && x == std::floor(x) && x >= double(low) && x <= double(high);
}

void checkFields(const Json &record, std::initializer_list<Field> fields)
{
    for (const Field &field : fields) {
        auto it = record.find(field.key);
        if (it == record.end() || it->is_null()) continue;
        bool ok = true;
        switch (field.kind) {
        case FieldKind::Text: ok = it->is_string(); break;
        case FieldKind::Integer: ok = isWholeWithin(*it, INT32_MIN, INT32_MAX); break;
        case FieldKind::Amount: ok = isAmount(*it); break;
        }
        if (!ok) throw HttpError(400, std::string(field.label) + " غير صالح");
    }
}

Json Context::body() const
{
    if (req.body.empty()) return Json();
    Json value = parseJson(req.body);
    if (value.is_discarded()) throw HttpError(400, std::string(texts::badJson));
    return value;
}

Json Context::bodyObject() const
{
    Json value = body();
    if (!value.is_object()) throw HttpError(400, std::string(texts::badJson));
    return value;
}

GzipChoice chooseGzip(const AnswerFacts &facts)
{
    // On this machine plain is faster than any compression.
    if (!facts.peerTakesGzip || facts.peerOnThisMachine) return {};
    // Measured through a gigabit link: a kept list of 100 KB, its gzip form ready, came no
    // sooner than its plain bytes (the unpacking), one of 420 KB 2.4 to 3.5 times as soon;
    // compressed afresh, answers of 0.4 to 0.5 MB came 0.93 to 1.05 times as soon, of 1 MB
    // 1.1 to 1.4.
    if (facts.bytes < (facts.kept ? kKeptGzipFrom : kGzipFrom)) return {};
    // zlib's fastest level makes 100 to 300 MB/s on one core, and a gigabit link carries 118
    // MB/s of payload: the pieces need cores of their own to keep ahead of it (with one, lists
    // of a few MB came slower than plain).
    if (facts.spareCores >= kLeastSpareCores) return {true, std::min(facts.spareCores, answerCompressionThreads())};
    if (facts.kept) return {true, 1};
    return {};
}

namespace {
bool isLoopback(const std::string &address)
{
    return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0
           || address.rfind("::ffff:127.", 0) == 0;
}

bool acceptsGzip(const Request &req)
{
    const std::string accepted = req.field("Accept-Encoding");
    return accepted.find("gzip") != std::string::npos;
}

unsigned spareCores(const ServerState &state)
{
    return state.config.spareCores ? state.config.spareCores() : pubserver::spareCores();
}

GzipChoice chooseGzip(const Context &ctx, std::size_t bytes, bool whole, bool kept = false)
{
    AnswerFacts facts;
    facts.bytes = bytes;
    facts.whole = whole;
    facts.kept = kept;
    facts.peerTakesGzip = acceptsGzip(ctx.req);
    facts.peerOnThisMachine = !ctx.state.config.compressLoopback && isLoopback(ctx.req.remoteAddress);
    // Asked only when it matters: a short answer needs no count.
    if (facts.peerTakesGzip && !facts.peerOnThisMachine && bytes >= std::min(kGzipFrom, kKeptGzipFrom))
        facts.spareCores = spareCores(ctx.state);
    return chooseGzip(facts);
}
} // namespace

namespace {
// Whether an If-None-Match header names `tag` (a list of tags, or "*").
bool namesTag(const std::string &header, const std::string &tag)
{
    std::size_t at = 0;
    while (at <= header.size()) {
        const std::size_t comma = std::min(header.find(',', at), header.size());
        std::string_view one(header.data() + at, comma - at);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\t'))
            one.remove_prefix(1);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t'))
            one.remove_suffix(1);
        if (one == "*" || one == tag) return true;
        at = comma + 1;
    }
    return false;
}
} // namespace

bool Context::notModified(std::initializer_list<std::string_view> tables)
{
    // Inside a transaction the read may see what was there before the versions below.
    if (db().inTransaction()) return false;
    TableVersions &versions = state.database->versions();
    char mark[40];
    std::snprintf(mark, sizeof mark, "%016llx", static_cast<unsigned long long>(versions.instance()));
    std::string tag = "\"";
    tag += mark;
    // Whose answer to which request it is: another account's validator, or another list's of the
    // same tables (the clients and the suppliers), never matches.
    std::string asked = req.target + '\n';
    if (user) asked += user->id + '\n' + user->role + '\n' + user->permissions;
    std::snprintf(mark, sizeof mark, "-%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(asked)));
    tag += mark;
    for (std::string_view table : tables) {
        std::snprintf(mark, sizeof mark, "-%llx", static_cast<unsigned long long>(versions.of(table)));
        tag += mark;
    }
    tag += '"';
    res.setField("ETag", tag);
    // Each answer is asked for again, never taken from a cache unasked.
    res.setField("Cache-Control", "no-cache");
    if (!req.hasField("If-None-Match") || !namesTag(req.field("If-None-Match"), tag)) return false;
    res.status = 304;
    return true;
}

void Context::json(int status, const Json &value)
{
    jsonText(status, value.dump());
}

void Context::jsonText(int status, std::string body)
{
    res.status = status;
    if (const GzipChoice gzip = chooseGzip(*this, body.size(), true); gzip.gzip) {
        body = gzipAnswer(body, gzip.threads);
        res.setField("Content-Encoding", "gzip");
    }
    res.body = std::move(body);
    res.contentType = "application/json; charset=utf-8";
}

// An array being written: its elements gather in `pending` until a piece is full.
struct PendingArray
{
    // Declared before `next`, which may read through it, so that it goes last.
    std::optional<Database::Lease> lease;
    ElementWriter next;
    std::string pending = "[";
    bool any = false;
    bool closed = false;

    // Writes elements until `pending` holds at least `size` bytes or the array is closed.
    void fill(std::size_t size)
    {
        while (!closed && pending.size() < size) {
            const std::size_t before = pending.size();
            if (any) pending += ',';
            if (next(pending)) {
                any = true;
                continue;
            }
            pending.resize(before);
            pending += ']';
            closed = true;
            // The statement goes before its connection is handed back.
            next = nullptr;
            lease.reset();
        }
    }
};

void Context::jsonArray(ElementWriter next)
{
    auto array = std::make_shared<PendingArray>();
    array->next = std::move(next);
    sendArray(std::move(array));
}

namespace {
// Kept answers are at most this long: past it a list goes out in pieces, never held whole.
constexpr std::size_t kKeptUpTo = 8 * 1024 * 1024;
} // namespace

void Context::keptArray(const Table &table, const std::string &key, const std::function<ElementWriter()> &rows)
{
    KeptAnswers &kept = *state.keptAnswers;
    if (auto answer = kept.find(key, table.name)) return sendKept(std::move(answer));
    // The version is read before the rows are: the read's snapshot begins at its first step
    // (none may be open on the connection), so a commit it does not see raises the version
    // after this, and the answer is not kept.
    const bool fresh = !db().inTransaction();
    const std::uint64_t version = state.database->versions().of(table.name);
    auto array = std::make_shared<PendingArray>();
    array->next = rows();
    // Room for all of it at once (its last element may go past the mark): grown by doubling,
    // each step copied the answer so far into fresh pages. Pages never written cost nothing.
    array->pending.reserve(kKeptUpTo + kKeptUpTo / 8);
    array->fill(kKeptUpTo);
    if (!array->closed) return sendArray(std::move(array));
    auto answer = std::make_shared<const KeptAnswer>(std::move(array->pending));
    if (fresh) kept.keep(key, table.name, version, answer);
    sendKept(std::move(answer));
}

const std::string &KeptAnswer::gzipped(unsigned threads) const
{
    std::call_once(gzipping_, [this, threads] { gzipped_ = gzipAnswer(plain_, threads); });
    return gzipped_;
}

void Context::sendKept(std::shared_ptr<const KeptAnswer> answer)
{
    const std::size_t plainSize = answer->plain().size();
    // Compressed once, by the first peer that asks, for every peer after it.
    const GzipChoice choice = chooseGzip(*this, plainSize, true, true);
    const bool gzip = choice.gzip;
    const std::string &body = gzip ? answer->gzipped(choice.threads) : answer->plain();
    if (gzip) res.setField("Content-Encoding", "gzip");
    // Written from the kept bytes, without a copy: what a slow client has not taken waits as a
    // reference to them (a copy of the journal's 90 MB took longer than reading the list
    // afresh).
    res.status = 200;
    res.contentType = "application/json; charset=utf-8";
    res.shared = body;
    res.sharedOwner = std::move(answer);
}

void Context::sendArray(std::shared_ptr<PendingArray> array)
{
    const std::size_t piece = std::max<std::size_t>(1, state.config.answerPieceSize);
    constexpr std::size_t kPiece = kAnswerGzipPiece;
    // Judged before a row is read: a list that would go plain at any length goes exactly as it
    // goes to a peer that asked for plain bytes, its first bytes out as soon.
    if (!chooseGzip(*this, kPiece, false).gzip) {
        array->fill(piece);
        if (array->closed) return jsonText(200, std::move(array->pending));
        return sendInPieces(std::move(array), piece);
    }
    // A long list for a peer on another machine: read a piece at a time, each piece compressed
    // on another core while the next ones are read, and each sent once it and those before it
    // are done, one gzip stream in all. (Made whole and compressed on one thread, a list of
    // 60 MB took seconds: its one string grew by copies into fresh memory, page faults all.)
    array->fill(kPiece);
    if (array->closed) return jsonText(200, std::move(array->pending));
    // The cores may have been taken meanwhile.
    const GzipChoice choice = chooseGzip(*this, array->pending.size(), false);
    if (!choice.gzip) return sendInPieces(std::move(array), piece);
    struct Gzipped
    {
        explicit Gzipped(unsigned threads) : gz(1, threads) {}
        std::shared_ptr<PendingArray> array;
        archive::GzipPieces gz;
        std::string out = archive::GzipPieces::header();
        bool ended = false;
    };
    auto g = std::make_shared<Gzipped>(choice.threads);
    g->array = array;
    g->gz.add(std::move(array->pending));
    array->pending = std::string();
    if (lease_) array->lease.emplace(std::move(*lease_));
    lease_.reset();
    res.status = 200;
    res.setField("Content-Encoding", "gzip");
    res.contentType = "application/json; charset=utf-8";
    res.pieces = [g](std::string &piece, bool &ended) {
        try {
            if (!g->array->closed) {
                // One more piece read per call, then whatever is compressed goes out.
                {
                    BusyCore busy;
                    g->array->fill(kPiece);
                }
                if (!g->array->pending.empty()) g->gz.add(std::move(g->array->pending));
                g->array->pending = std::string();
                while (g->gz.next(g->out, false)) {}
            } else if (!g->gz.next(g->out, true)) {
                g->out += g->gz.end();
                g->ended = true;
            }
        } catch (const std::exception &error) {
            std::fprintf(stderr, "publishing-server: a list answer broke off: %s\n", printable(error.what()).c_str());
            return false;
        }
        piece.swap(g->out);
        g->out.clear();
        ended = g->ended;
        return true;
    };
    res.trimAfter = true;
}

void Context::sendInPieces(std::shared_ptr<PendingArray> array, std::size_t piece)
{
    if (lease_) array->lease.emplace(std::move(*lease_));
    lease_.reset();
    res.status = 200;
    res.contentType = "application/json; charset=utf-8";
    res.pieces = [array, piece](std::string &out, bool &ended) {
        try {
            BusyCore busy;
            if (array->pending.empty()) array->fill(piece);
        } catch (const std::exception &error) {
            // The status has gone out: the answer can only break off (the client sees an
            // unfinished body), and the connection with it.
            std::fprintf(stderr, "publishing-server: a list answer broke off: %s\n", printable(error.what()).c_str());
            return false;
        }
        out.swap(array->pending);
        array->pending.clear();
        ended = array->closed;
        return true;
    };
    // The pieces' blocks stay in the worker's heap while the answer is made
    // (tuneAllocatorForServing); once it is, they go back.
    res.trimAfter = true;
}

void Context::jsonList(const Table &table, Order order)
{
    auto rows = std::make_shared<Statement>(store().bodies(table, order));
    jsonArray([rows](std::string &out) {
        if (!rows->step()) return false;
        out += rows->textView(0);
        return true;
    });
}

void Context::keptList(const Table &table, Order order)
{
    keptArray(table, std::string(table.name) + "#" + std::to_string(int(order)),
              [this, &table, order]() -> ElementWriter {
                  auto rows = std::make_shared<Statement>(store().bodies(table, order));
                  return [rows](std::string &out) {
                      if (!rows->step()) return false;
                      out += rows->textView(0);
                      return true;
                  };
              });
}

void Context::text(int status, std::string_view message)
{
    res.setText(status, std::string(message), "text/plain; charset=utf-8");
}

void Context::sendFile(int fd, std::size_t size, std::string contentType)
{
    res.status = 200;
    res.contentType = std::move(contentType);
    res.file = std::make_shared<const OpenFile>(fd);
    res.fileSize = size;
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char byte) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        const std::uint32_t code = utf8At(text, i, length);
        // Bytes that are not UTF-8 are escaped one by one: a terminal may read a lone 0x9b as
        // a control sequence, as it does the C1 controls U+0080 ... U+009F.
        if (length == 0 || code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == '\\') {
            const std::size_t n = std::max<std::size_t>(length, 1);
            for (std::size_t k = 0; k < n; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
            i += n;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

namespace {
std::string pattern(const std::string &path)
{
    static const std::regex placeholder(R"(\{[a-zA-Z]+\})");
    return "/api" + std::regex_replace(path, placeholder, "([^/]+)");
}

std::optional<AuthUser> authenticate(Context &ctx)
{
    const auto claims = bearerClaims(ctx.req, ctx.state);
    if (!claims) return std::nullopt;
    return activeUser(ctx.state, *claims, [&ctx]() -> Connection & { return ctx.db(); });
}
} // namespace

std::optional<TokenClaims> bearerClaims(const Request &req, const ServerState &state)
{
    const std::string header = req.field("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    auto claims = state.signer->verify(header.substr(scheme.size()), unixNow());
    if (!claims || claims->database != state.config.databaseName) return std::nullopt;
    return claims;
}

std::optional<AuthUser> activeUser(ServerState &state, const TokenClaims &claims,
                                   const std::function<Connection &()> &connection)
{
    // The account is checked on every request: a deleted or deactivated user's token stops
    // working at once, and a password change or deactivation revokes the tokens issued until
    // then. Read from the database only when a commit changed the users since it was last read.
    KnownUsers &known = *state.knownUsers;
    std::optional<KnownUsers::Account> account = known.find(claims.userId);
    if (!account) {
        Connection &c = connection();
        // Read before the row, with no transaction open: a commit the read does not see
        // raises the version after this, and the row is not kept.
        const bool fresh = !c.inTransaction();
        const std::uint64_t version = known.version();
        {
            auto row = c.query("SELECT id, username, role, permissions, is_active, tokens_valid_after,"
                               " kept_token_id FROM users WHERE id = ?1",
                               claims.userId);
            if (!row.step()) return std::nullopt;
            account = KnownUsers::Account{row.text(0),         row.text(1),    row.text(2), row.text(3),
                                          row.integer(4) == 1, row.integer(5), row.text(6)};
        }
        if (fresh) known.keep(version, *account);
    }
    const bool tokenValid = account->tokensValidAfter < claims.issuedAt
                            || (!account->keptTokenId.empty() && account->keptTokenId == claims.tokenId);
    if (!account->active || !tokenValid) return std::nullopt;
    return AuthUser{account->id, account->username, account->role, account->permissions, claims.tokenId};
}

bool Context::readBody(const std::function<bool(const char *, std::size_t)> &take)
{
    bodyRead_ = true;
    if (!req.bodyPipe) return take(req.body.data(), req.body.size());
    std::string piece;
    bool whole = false;
    while (req.bodyPipe->take(piece, whole))
        if (!take(piece.data(), piece.size())) {
            req.bodyPipe->leave();
            res.close = true;
            return false;
        }
    // A body that did not arrive whole, or read only in part, must not be taken for the next
    // request.
    if (!whole) res.close = true;
    return whole;
    return true;
}

namespace {
// A failure that comes from a full disk: SQLite's own (a write of the log or the file that
// found no room) or any other write while the data folder's disk has next to nothing left.
bool isDiskFull(const std::exception &error, const ServerState &state)
{
    if (std::string_view(error.what()).find("database or disk is full") != std::string_view::npos) return true;
    return state.reserve && state.reserve->diskNearlyFull();
}
} // namespace

Router::Wrapped Router::wrap(const char *method, const std::string &path, RouteHandler handler, Access access,
                             bool rawBody)
{
    // Deletes and backups to a file may use the disk's reserve: they are how room is made.
    const bool mayUseReserve =
        std::string_view(method) == "DELETE" || path == "/backup/create-db" || path == "/backup/full-create";
    const bool writes = std::string_view(method) != "GET" && access == Access::SignedIn;
    const bool deletes = std::string_view(method) == "DELETE";
    // The rule is looked up once, here; see permissions.cpp for the table.
    return [handler = std::move(handler), access, rawBody, limit = limitOf(method, path, rawBody), mayUseReserve,
            writes, deletes, rule = permissionFor(method, path), &state = state_](const Request &req, Answer &res) {
        // The handler's thread works on a core (spareCores).
        BusyCore busy;
        bool bodyRead = false;
        for (int attempt = 0;; ++attempt) {
            Context ctx(req, res, state);
            bool again = false;
            try {
                // The header was judged against the same limit; a body may still come without one.
                if (req.body.size() > limit) throw HttpError(413, std::string(texts::tooLarge));
                // Raw bytes only, not a form's parts.
                if (rawBody && lowerAscii(req.field("Content-Type")).rfind("multipart/form-data", 0) == 0)
                    throw HttpError(400, std::string(texts::badJson));
                // Ids of the path are stored and written back as JSON text, which must be UTF-8.
                for (std::size_t i = 1; i < req.matches.size(); ++i)
                    if (!isUtf8(req.matches[i])) throw HttpError(400, std::string(texts::badJson));
                if (access == Access::SignedIn) {
                    ctx.user = authenticate(ctx);
                    if (!ctx.user) throw HttpError(401, std::string(texts::loginRequired));
                    checkPermission(ctx, rule);
                }
                // The room of a reserve given back is for deletes and backups only.
                if (writes && !mayUseReserve && state.reserve && state.reserve->spent())
                    throw HttpError(507, std::string(texts::diskFull), true);
                handler(ctx);
                // Made again once there is room (after deletes, or room made outside).
                if (state.reserve) state.reserve->restore();
                // What a delete freed inside the file goes back to the disk now, not at
                // the scheduler's next tick.
                if (deletes && state.backups) state.backups->giveBackSoon();
            } catch (const HttpError &error) {
                if (error.body.is_object())
                    ctx.json(error.status, error.body);
                else if (error.asJsonError)
                    ctx.json(error.status, Json{{"error", error.message}});
                else
                    ctx.text(error.status, error.message);
            } catch (const std::exception &error) {
                if (isDiskFull(error, state)) {
                    // Once, with the reserve given back to the disk: the request's own work was
                    // rolled back, and a raw body already read cannot be read again.
                    again =
                        attempt == 0 && mayUseReserve && !ctx.bodyRead() && state.reserve && state.reserve->release();
                    if (!again) {
                        std::fprintf(stderr, "publishing-server: %s %s: the disk is full: %s\n",
                                     printable(req.method).c_str(), printable(req.path).c_str(),
                                     printable(error.what()).c_str());
                        ctx.json(507, Json{{"error", std::string(texts::diskFull)}});
                    }
                } else {
                    // The details go to the server's own output; users get a short sentence.
                    std::fprintf(stderr, "publishing-server: %s %s failed: %s\n", printable(req.method).c_str(),
                                 printable(req.path).c_str(), printable(error.what()).c_str());
                    ctx.text(500, texts::serverError);
                }
            }
            bodyRead = bodyRead || ctx.bodyRead();
            if (!again) break;
            res = Answer();
        }
        // A body left unread, or read only in part, must not be taken for the next request.
        if (req.bodyPipe && !bodyRead) {
            req.bodyPipe->leave();
            res.close = true;
        }
    };
}

std::size_t Router::limitOf(const char *method, const std::string &path, bool rawBody) const
{
    const std::size_t json = state_.config.maxJsonBody;
    if (rawBody) return state_.config.maxUploadBody;
    const std::string_view m(method);
    if (path == "/auth/login") return std::min(json, kLoginBody);
    // Nothing is carried by these.
    if (m == "GET" || m == "DELETE") return std::min(json, kSmallBody);
    auto startsWith = [&path](std::string_view prefix) { return path.rfind(prefix, 0) == 0; };
    // Accounts, a category, attendance, the backup routes' names and schedule.
    if (startsWith("/users") || startsWith("/books/categories") || startsWith("/employees/attendance")
        || startsWith("/backup/"))
        return std::min(json, kSmallBody);
    // Lists of lines, many records at once, the settings with the logo.
    if (startsWith("/books/bulk") || startsWith("/accounts/bulk") || startsWith("/settings")
        || startsWith("/journal-entries") || startsWith("/sales-invoices") || startsWith("/quotations")
        || startsWith("/sales-returns") || startsWith("/packing-lists") || startsWith("/purchase-invoices")
        || startsWith("/purchase-returns"))
        return json;
    return std::min(json, kRecordBody);
}

void Router::remember(const char *method, const std::string &path, bool rawBody, Access access)
{
    RouteFacts facts{limitOf(method, path, rawBody),
                     access == Access::Public ? Permission{} : permissionFor(method, path)};
    if (path.find('{') == std::string::npos)
        literalRoutes_[{method, "/api" + path}] = std::move(facts);
    else
        patternRoutes_.push_back(PatternRoute{method, std::regex(pattern(path)), std::move(facts)});
}

const Router::RouteFacts *Router::factsOf(const std::string &method, const std::string &fullPath) const
{
    if (auto it = literalRoutes_.find({method, fullPath}); it != literalRoutes_.end()) return &it->second;
    for (const PatternRoute &route : patternRoutes_)
        if (route.method == method && std::regex_match(fullPath, route.pattern)) return &route.facts;
    return nullptr;
}

std::size_t Router::bodyLimit(const std::string &method, const std::string &fullPath) const
{
    const RouteFacts *facts = factsOf(method, fullPath);
    return facts ? facts->limit : 0;
}

const Permission *Router::ruleOf(const std::string &method, const std::string &fullPath) const
{
    const RouteFacts *facts = factsOf(method, fullPath);
    return facts ? &facts->rule : nullptr;
}

void Router::add(const char *method, const std::string &path, Wrapped wrapped)
{
    routes_.push_back(Route{method, std::regex(pattern(path)), std::move(wrapped)});
}

void Router::handle(Request &req, Answer &res) const
{
    const std::string &method = req.method == "HEAD" ? std::string("GET") : req.method;
    for (const Route &route : routes_) {
        if (route.method != method) continue;
        std::smatch match;
        if (!std::regex_match(req.path, match, route.pattern)) continue;
        req.matches.assign(match.begin(), match.end());
        return route.wrapped(req, res);
    }
    res.status = 404;
}

void Router::get(const std::string &path, RouteHandler handler, Access access)
{
    if (access == Access::Public) publics_.insert("/api" + path);
    remember("GET", path, false, access);
    add("GET", path, wrap("GET", path, std::move(handler), access));
}
void Router::post(const std::string &path, RouteHandler handler, Access access)
{
    if (access == Access::Public) publics_.insert("/api" + path);
    remember("POST", path, false, access);
    add("POST", path, wrap("POST", path, std::move(handler), access));
}
void Router::put(const std::string &path, RouteHandler handler, Access access)
{
    remember("PUT", path, false, access);
    add("PUT", path, wrap("PUT", path, std::move(handler), access));
}
void Router::del(const std::string &path, RouteHandler handler, Access access)
{
    remember("DELETE", path, false, access);
    add("DELETE", path, wrap("DELETE", path, std::move(handler), access));
}
void Router::upload(const std::string &path, RouteHandler handler)
{
    uploads_.insert("/api" + path);
    remember("POST", path, true, Access::SignedIn);
    add("POST", path, wrap("POST", path, std::move(handler), Access::SignedIn, true));
}

std::string requireId(const Json &record)
{
    if (!record.is_object() || !record.contains("id") || !record["id"].is_string()
        || record["id"].get_ref<const std::string &>().empty())
        throw HttpError(400, std::string(texts::missingId));
    return record["id"].get<std::string>();
}

void refuseStoredId(const std::string &id, bool sameContent)
{
    HttpError error(409, std::string(texts::duplicateId), true);
    error.body = Json{{"error", std::string(texts::duplicateId)}, {"id", id}, {"sameContent", sameContent}};
    throw error;
}

bool holdsSameContent(const Json &stored, const Json &sent, std::initializer_list<std::string_view> skipped)
{
    if (sent.is_object()) {
        if (!stored.is_object()) return false;
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            const std::string &key = it.key();
            if (std::find(skipped.begin(), skipped.end(), std::string_view(key)) != skipped.end()) continue;
            auto found = stored.find(key);
            if (found == stored.end()) {
                if (!it->is_null()) return false;
                continue;
            }
            if (!holdsSameContent(*found, *it, skipped)) return false;
        }
        return true;
    }
    if (sent.is_array()) {
        if (!stored.is_array() || stored.size() != sent.size()) return false;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (!holdsSameContent(stored[i], sent[i], skipped)) return false;
        return true;
    }
    return stored == sent;
}

std::optional<std::string> textOf(const Json &object, const char *key)
{
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> nonEmptyText(const Json &object, const char *key)
{
    auto value = textOf(object, key);
    if (value && value->empty()) value.reset();
    return value;
}

std::string trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool isFlagSet(const Json &object, const char *key)
{
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_number_integer()) return it->get<std::int64_t>() == 1;
    if (it->is_number_float()) return it->get<double>() == 1.0;
    return false;
}

} // namespace pubserver
