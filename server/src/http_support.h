#pragma once
// Request context, answers and route registration shared by every resource.
#include "document_store.h"
#include "http_message.h"
#include "json.h"
#include "permissions.h"
#include "server_state.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pubserver {

struct AuthUser
{
    std::string id;
    std::string username;
    std::string role;
    std::string permissions; // JSON text of an array of keys
    std::string tokenId; // "jti" of the token the request came with
};

// A refusal with its status and a short Arabic text for the user. `asJsonError` answers
// {"error": text} for the routes whose client reads the text from there.
class HttpError : public std::exception
{
public:
    HttpError(int status, std::string message, bool asJsonError = false)
        : status(status), message(std::move(message)), asJsonError(asJsonError)
    {}
    const char *what() const noexcept override { return message.c_str(); }
    int status;
    std::string message;
    bool asJsonError;
    // When an object: the whole answer, as JSON (it holds "error" too).
    Json body;
};

namespace texts {
inline constexpr std::string_view badJson = "البيانات المرسلة غير صالحة";
inline constexpr std::string_view notFound = "السجل غير موجود";
inline constexpr std::string_view duplicateId = "يوجد سجل محفوظ بنفس المعرف";
inline constexpr std::string_view missingId = "معرف السجل مطلوب";
inline constexpr std::string_view loginRequired = "يجب تسجيل الدخول أولاً";
inline constexpr std::string_view serverError = "حدث خطأ في الخادم، حاول مرة أخرى";
inline constexpr std::string_view tooLarge = "حجم البيانات المرسلة أكبر من المسموح";
inline constexpr std::string_view diskFull =
    "قرص الخادم ممتلئ، لم يتم الحفظ. احذف نسخاً احتياطية قديمة أو وفّر مساحة على القرص ثم حاول مرة أخرى";
} // namespace texts

// What an answer asked for gzip is sent as. Compression pays on a fast link (1 Gbit/s, where
// plain bytes cost least) only when the answer is long enough for the bytes saved to outweigh
// compressing and unpacking them, and only on cores of the server's own that nothing else
// needs: at least two besides the answering thread. A kept answer is compressed once for all
// the peers after it, so it pays from a shorter length on, and even with no core to spare.
struct AnswerFacts
{
    std::size_t bytes = 0; // the answer's length, or what has been read of a list so far
    bool whole = true; // false: a list still being read (at least `bytes` long)
    unsigned spareCores = 0; // spareCores: cores beyond those the server is working on
    bool peerTakesGzip = false; // its Accept-Encoding names gzip
    bool peerOnThisMachine = false;
    bool kept = false; // compressed once, then sent so to every peer after it
};
struct GzipChoice
{
    bool gzip = false;
    unsigned threads = 0; // compressing it: 1 the answering thread alone
};
GzipChoice chooseGzip(const AnswerFacts &facts);
// Below these an answer goes plain.
inline constexpr std::size_t kGzipFrom = 512 * 1024;
inline constexpr std::size_t kKeptGzipFrom = 256 * 1024;
inline constexpr unsigned kLeastSpareCores = 2;

// Appends one element of a JSON array to `out` and answers true, or answers false, having
// appended nothing, when there are no more.
using ElementWriter = std::function<bool(std::string &out)>;

struct PendingArray;

class Context
{
public:
    Context(const Request &req, Answer &res, ServerState &state) : req(req), res(res), state(state) {}

    const Request &req;
    Answer &res;
    ServerState &state;
    std::optional<AuthUser> user;

    Connection &db();
    DocumentStore store() { return DocumentStore(db()); }
    // Gives the request's connection back (before work that needs the database alone).
    void releaseDb() { lease_.reset(); }

    // The request's JSON; an empty body reads as null. HttpError 400 when it is not JSON.
    Json body() const;
    // The request's JSON object; HttpError 400 otherwise.
    Json bodyObject() const;
    // The body in pieces (Router::upload routes read it from the file it arrived in; others
    // hand over req.body); false when it could not be read or `take` refused a piece.
    bool readBody(const std::function<bool(const char *, std::size_t)> &take);
    bool bodyRead() const { return bodyRead_; }
    // Capture group `index` of the route's pattern (the ids of the path).
    std::string param(std::size_t index = 1) const { return req.matches.at(index); }
    std::string query(const char *name) const { return req.param(name); }

    void json(int status, const Json &value);
    // An answer already written as JSON text (a list made of stored bodies).
    void jsonText(int status, std::string body);
    // A JSON array (status 200) written while it goes out: an answer longer than
    // ServerConfig::answerPieceSize leaves in pieces of that size (chunked), so a long list is
    // never held whole; a shorter one goes as jsonText sends it.
    // `next` must not capture this context: it may run after the handler returned. The
    // request's connection (db()) goes with the answer until the array is written.
    void jsonArray(ElementWriter next);
    // The stored bodies of a table as such an array.
    void jsonList(const Table &table, Order order = Order::Inserted);
    // An array of `table`'s rows (`rows` makes its writer) kept whole under `key` after it is
    // read, and served so until a commit changes the table. An answer longer than a few MB
    // goes out as jsonArray sends it, and is not kept.
    void keptArray(const Table &table, const std::string &key, const std::function<ElementWriter()> &rows);
    // jsonList kept so (lists read at every start of the client and changed seldom).
    void keptList(const Table &table, Order order = Order::Inserted);
    // An answer kept whole: plain, or its gzip form made once (see chooseGzip).
    void sendKept(std::shared_ptr<const KeptAnswer> answer);
    void text(int status, std::string_view message);
    // The file's first `size` bytes, read as the client takes them; the descriptor is the
    // answer's from here.
    void sendFile(int fd, std::size_t size, std::string contentType);
    // A list's validator (ETag): the versions of every table its answer is read from, read
    // before its rows are, with this run's and this account's marks. When the request's
    // If-None-Match names it, answers 304 and returns true (the handler then reads nothing);
    // else sets it on the answer to come. Called before the rows are read, and only while
    // no transaction is open (else the read's snapshot may be older than the versions).
    bool notModified(std::initializer_list<std::string_view> tables);

private:
    // The rest of an array not sent whole, `piece` bytes at a time.
    void sendInPieces(std::shared_ptr<PendingArray> array, std::size_t piece);
    // An array begun (some elements may be written): the rest of jsonArray.
    void sendArray(std::shared_ptr<PendingArray> array);

    std::optional<Database::Lease> lease_;
    bool bodyRead_ = false;
};

// The claims of the request's bearer token when it is well signed, unexpired and for this
// database; none otherwise.
std::optional<TokenClaims> bearerClaims(const Request &req, const ServerState &state);
// The token's user when the account is active and the token was not revoked. `connection`
// is asked for only when the account is not known at the users table's current version.
std::optional<AuthUser> activeUser(ServerState &state, const TokenClaims &claims,
                                   const std::function<Connection &()> &connection);

using RouteHandler = std::function<void(Context &)>;
enum class Access { Public, SignedIn };

class Router
{
public:
    explicit Router(ServerState &state) : state_(state) {}

    // Answers a request by the first route of its method whose pattern matches its path
    // (HEAD as GET); 404 when none does.
    void handle(Request &req, Answer &res) const;

    // Paths are relative to "/api"; "{id}" stands for one path segment, read by param().
    // Literal paths must be registered before patterns that would also match them.
    void get(const std::string &path, RouteHandler handler, Access access = Access::SignedIn);
    void post(const std::string &path, RouteHandler handler, Access access = Access::SignedIn);
    void put(const std::string &path, RouteHandler handler, Access access = Access::SignedIn);
    void del(const std::string &path, RouteHandler handler, Access access = Access::SignedIn);
    // POST of raw bytes (application/octet-stream) up to ServerConfig::maxUploadBody, which
    // the handler reads as it arrives (Context::readBody).
    void upload(const std::string &path, RouteHandler handler);

    // The most a request's body may hold on the route it is for: known from the header, so
    // that a larger body is refused before it is read. 0 when no route matches.
    std::size_t bodyLimit(const std::string &method, const std::string &fullPath) const;
    // The permission of the route a request is for, to be checked before its body is read;
    // none when no route matches. Routes open without a token need none.
    const Permission *ruleOf(const std::string &method, const std::string &fullPath) const;

    // Full paths ("/api/...") of the raw uploads and of the routes open without a token.
    const std::set<std::string> &uploadPaths() const { return uploads_; }
    const std::set<std::string> &publicPaths() const { return publics_; }

private:
    using Wrapped = std::function<void(const Request &, Answer &)>;
    Wrapped wrap(const char *method, const std::string &path, RouteHandler handler, Access access,
                 bool rawBody = false);
    void add(const char *method, const std::string &path, Wrapped wrapped);

    std::size_t limitOf(const char *method, const std::string &path, bool rawBody) const;
    void remember(const char *method, const std::string &path, bool rawBody, Access access);

    // What is known of a route from a request's header.
    struct RouteFacts
    {
        std::size_t limit;
        Permission rule;
    };
    struct PatternRoute
    {
        std::string method;
        std::regex pattern;
        RouteFacts facts;
    };
    const RouteFacts *factsOf(const std::string &method, const std::string &fullPath) const;

    struct Route
    {
        std::string method;
        std::regex pattern;
        Wrapped wrapped;
    };
    ServerState &state_;
    std::vector<Route> routes_;
    std::map<std::pair<std::string, std::string>, RouteFacts> literalRoutes_;
    std::vector<PatternRoute> patternRoutes_;
    std::set<std::string> uploads_;
    std::set<std::string> publics_;
};

// Limits on what the server computes with and writes back out.
inline constexpr int kMaxJsonDepth = 64; // nesting of arrays and objects
inline constexpr std::size_t kMaxJsonKeys = 1000; // keys of one object
// Bodies by what a route carries: a login, a small record, one record, or lists of lines.
inline constexpr std::size_t kLoginBody = 4 * 1024;
inline constexpr std::size_t kSmallBody = 64 * 1024;
inline constexpr std::size_t kRecordBody = 1024 * 1024;
inline constexpr double kMaxAmount = 1e12; // money, either sign
inline constexpr std::int64_t kMaxDocumentNumber = 2147483647;
inline constexpr std::int64_t kMaxLineQuantity = 1000000;
inline constexpr std::size_t kMaxDocumentLines = 5000;

// True when no array or object in the JSON text lies deeper than `limit` levels (the outer
// value is level 1) and no object has more than `keys` keys. Checked before parsing:
// writing a deeper value back out would recurse past the stack, and the time an object
// costs grows with its keys.
bool nestingWithin(std::string_view json, int limit = kMaxJsonDepth, std::size_t keys = kMaxJsonKeys);
// The parsed text, in time linear in its length; discarded when it is not JSON or lies
// outside nestingWithin.
Json parseJson(std::string_view text);
bool isUtf8(std::string_view text);

// Kinds of values the client's readers insist on: a record holding one of the wrong kind
// would fail the whole list it arrives in, so it is refused (400) when written.
enum class FieldKind {
    Text, // a string
    Integer, // a whole number within the range of a 32-bit int
    Amount, // a finite number within +/- kMaxAmount
};
struct Field
{
    const char *key;
    FieldKind kind;
    const char *label; // what the refusal names
};
// Absent and null pass; HttpError 400 ("<label> غير صالح") for a value of another kind.
void checkFields(const Json &record, std::initializer_list<Field> fields);
bool isAmount(const Json &value);
// A whole number (12 and 12.0 alike) within [low, high].
bool isWholeWithin(const Json &value, std::int64_t low, std::int64_t high);

// JSON helpers for bodies as the client sends them.
std::string requireId(const Json &record); // non-empty string "id", else 400
// A create whose id is stored already: 409 {"error", "id", "sameContent"}. A client whose
// save lost its answer sends it again with the same id; "sameContent" tells it that what it
// sends is what is stored, so it counts the save as done instead of failing or repeating it.
[[noreturn]] void refuseStoredId(const std::string &id, bool sameContent);
// Whether every key of `sent` but the `skipped` ones has the same value in `stored` (keys
// the server added are not compared); objects and arrays of objects are compared alike.
bool holdsSameContent(const Json &stored, const Json &sent, std::initializer_list<std::string_view> skipped = {});
std::optional<std::string> textOf(const Json &object, const char *key); // string values only
std::optional<std::string> nonEmptyText(const Json &object, const char *key); // and none when empty
std::string trimmed(std::string_view text);
// The text with control characters (and the backslash) as \xNN: paths arrive URL-decoded,
// and a line break in one would forge a line of the log.
std::string printable(std::string_view text);
std::string lowerAscii(std::string_view text);

// Plain records (books, categories, clients): stored as sent under their own id. `after`
// runs inside the same transaction, for what the server derives from the record.
using RecordHook = std::function<void(DocumentStore &, const Json &record)>;
// Throws HttpError for a record that must not be stored (checkFields).
using RecordCheck = std::function<void(const Json &record)>;
void addRecord(Context &ctx, const Table &table, const RecordHook &after = {}, const RecordCheck &check = {});
// The whole record is replaced; the id of the path is the one kept.
void replaceRecord(Context &ctx, const Table &table, const RecordHook &after = {}, const RecordCheck &check = {});
void deleteRecord(Context &ctx, const Table &table, const RecordHook &after = {});

// A new document of one of the six kinds ("/sales-invoices", ...) saved as POST saves it,
// with its number, stock, books, party movements and postings, inside the caller's
// transaction (also used by the benchmark's dataset generator). Throws HttpError.
Json saveNewDocument(DocumentStore &store, std::string_view path, Json header, Json items);

void registerAuthRoutes(Router &router);
void registerCatalogueRoutes(Router &router);
void registerPartyRoutes(Router &router);
void registerDocumentRoutes(Router &router);
void registerSettingsRoutes(Router &router);
void registerUserRoutes(Router &router);
void registerStaffRoutes(Router &router);
void registerBankRoutes(Router &router);
void registerTreasuryRoutes(Router &router);
void registerAccountingRoutes(Router &router);
// The journal's whole list (GET /journal-entries) kept as KeptList keeps it.
std::unique_ptr<KeptList> makeKeptJournal(Database &database, const ServerConfig &config);
void registerBackupRoutes(Router &router);
void registerClearDataRoutes(Router &router);

} // namespace pubserver
