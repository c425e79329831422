#include "http_support.h"

#include "archive.h"
#include "guarded_http.h"
#include "permissions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <regex>

namespace pubserver {

Connection &Context::db()
{
    if (!lease_)
        lease_.emplace(state.database->acquire(req.method == "GET" ? Database::Use::Reading : Database::Use::Writing));
    return **lease_;
}

bool nestingWithin(std::string_view json, int limit)
{
    int depth = 0;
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
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Json parseJson(std::string_view text)
{
    if (!nestingWithin(text)) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

bool isAmount(const Json &value)
{
    if (!value.is_number()) return false;
    const double x = value.get<double>();
    return std::isfinite(x) && std::fabs(x) <= kMaxAmount;
}

bool isWholeWithin(const Json &value, std::int64_t low, std::int64_t high)
{
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(std::max<std::int64_t>(high, 0))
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

namespace {
// Answers from this size on go out gzip-compressed to a peer that asks for it, unless the
// peer is on this machine, where plain is faster than any compression.
constexpr std::size_t kCompressFrom = 64 * 1024;

bool isLoopback(const std::string &address)
{
    return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0
           || address.rfind("::ffff:127.", 0) == 0;
}

bool acceptsGzip(const httplib::Request &req)
{
    const std::string accepted = req.get_header_value("Accept-Encoding");
    return accepted.find("gzip") != std::string::npos;
}
} // namespace

void Context::json(int status, const Json &value) { jsonText(status, value.dump()); }

void Context::jsonText(int status, std::string body)
{
    res.status = status;
    if (body.size() >= kCompressFrom && acceptsGzip(req)
        && (state.config.compressLoopback || !isLoopback(req.remote_addr))) {
        body = archive::gzip(body, 1);
        res.set_header("Content-Encoding", "gzip");
    }
    // With its charset named the library leaves the answer as it is: it would otherwise answer
    // the desktop client's "br" with Brotli at its slowest setting, many times slower than
    // the wire.
    res.set_content(std::move(body), "application/json; charset=utf-8");
}

namespace {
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
} // namespace

void Context::jsonArray(ElementWriter next)
{
    auto array = std::make_shared<PendingArray>();
    array->next = std::move(next);
    const bool compress = acceptsGzip(req) && (state.config.compressLoopback || !isLoopback(req.remote_addr));
    const std::size_t piece = std::max<std::size_t>(1, state.config.answerPieceSize);
    // A compressed answer is made whole: gzip in pieces would cost more than it saves.
    array->fill(compress ? std::string::npos : piece);
    if (array->closed) return jsonText(200, std::move(array->pending));
    if (lease_) array->lease.emplace(std::move(*lease_));
    lease_.reset();
    res.status = 200;
    res.set_chunked_content_provider(
        "application/json; charset=utf-8", [array, piece](std::size_t, httplib::DataSink &sink) {
            try {
                if (array->pending.empty()) array->fill(piece);
            } catch (const std::exception &error) {
                // The status has gone out: the answer can only break off (the client sees an
                // unfinished body), and the connection with it.
                std::fprintf(stderr, "publishing-server: a list answer broke off: %s\n", printable(error.what()).c_str());
                return false;
            }
            if (!array->pending.empty()) {
                if (!sink.write(array->pending.data(), array->pending.size())) return false;
                array->pending.clear();
            }
            if (array->closed) {
                sink.done();
                // The pieces' blocks stay in the worker's heap while the answer is written
                // (tuneAllocatorForServing); once it is, they go back.
                GuardedHttpServer::releaseMemoryAfterAnswer();
            }
            return true;
        });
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

void Context::text(int status, std::string_view message)
{
    res.status = status;
    res.set_content(std::string(message), "text/plain; charset=utf-8");
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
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

// A large answer leaves the pages of its temporaries in the worker thread's malloc arena;
// with dozens of workers, each holding the high-water mark of the lists it once served, the
// resident size grew with every full load. Handing them back costs far less than the answer.
constexpr std::size_t kTrimAfter = 1024 * 1024;

void releaseFreedMemory(const httplib::Response &res)
{
    if (res.body.size() >= kTrimAfter) GuardedHttpServer::releaseMemoryAfterAnswer();
}

std::optional<AuthUser> authenticate(Context &ctx)
{
    const auto claims = bearerClaims(ctx.req, ctx.state);
    if (!claims) return std::nullopt;
    return activeUser(ctx.db(), *claims);
}
} // namespace

std::optional<TokenClaims> bearerClaims(const httplib::Request &req, const ServerState &state)
{
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    auto claims = state.signer->verify(header.substr(scheme.size()), unixNow());
    if (!claims || claims->database != state.config.databaseName) return std::nullopt;
    return claims;
}

std::optional<AuthUser> activeUser(Connection &c, const TokenClaims &claims)
{
    // The account is looked up on every request: a deleted or deactivated user's token
    // stops working at once, and a password change or deactivation revokes the tokens
    // issued until then.
    auto row = c.query("SELECT id, username, role, permissions FROM users WHERE id = ?1 AND is_active = 1"
                       " AND (tokens_valid_after < ?2 OR (kept_token_id <> '' AND kept_token_id = ?3))",
                       claims.userId, claims.issuedAt, claims.tokenId);
    if (!row.step()) return std::nullopt;
    return AuthUser{row.text(0), row.text(1), row.text(2), row.text(3), claims.tokenId};
}

bool Context::readBody(const std::function<bool(const char *, std::size_t)> &take)
{
    bodyRead_ = true;
    if (!reader_) return take(req.body.data(), req.body.size());
    const bool whole = (*reader_)([&take](const char *data, std::size_t size) { return take(data, size); });
    if (!whole) GuardedHttpServer::closeAfterAnswer();
    return whole;
}

Router::Wrapped Router::wrap(const char *method, const std::string &path, RouteHandler handler, Access access,
                             bool rawBody)
{
    // The rule is looked up once, here; see permissions.cpp for the table.
    return [handler = std::move(handler), access, rawBody, rule = permissionFor(method, path), &state = state_](
               const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader) {
        Context ctx(req, res, state, reader);
        try {
            // Raw uploads have a limit of their own; the library's limit is the larger one.
            if (req.body.size() > (rawBody ? state.config.maxUploadBody : state.config.maxJsonBody))
                throw HttpError(413, std::string(texts::tooLarge));
            // Raw bytes only: the library would take a form's parts apart.
            if (rawBody && req.is_multipart_form_data()) throw HttpError(400, std::string(texts::badJson));
            if (access == Access::SignedIn) {
                ctx.user = authenticate(ctx);
                if (!ctx.user) throw HttpError(401, std::string(texts::loginRequired));
                checkPermission(ctx, rule);
            }
            handler(ctx);
            releaseFreedMemory(res);
        } catch (const HttpError &error) {
            if (error.body.is_object())
                ctx.json(error.status, error.body);
            else if (error.asJsonError)
                ctx.json(error.status, Json{{"error", error.message}});
            else
                ctx.text(error.status, error.message);
        } catch (const std::exception &error) {
            // The details go to the server's own output; users get a short sentence.
            std::fprintf(stderr, "publishing-server: %s %s failed: %s\n", printable(req.method).c_str(),
                         printable(req.path).c_str(), printable(error.what()).c_str());
            ctx.text(500, texts::serverError);
        }
        // A body left unread, or read only in part, must not be taken for the next request.
        if (reader && !ctx.bodyRead()) GuardedHttpServer::closeAfterAnswer();
    };
}

namespace {
// A route whose body the library has read into req.body.
httplib::Server::Handler withoutReader(std::function<void(const httplib::Request &, httplib::Response &,
                                                  const httplib::ContentReader *)> wrapped)
{
    return [wrapped = std::move(wrapped)](const httplib::Request &req, httplib::Response &res) {
        wrapped(req, res, nullptr);
    };
}
} // namespace

void Router::get(const std::string &path, RouteHandler handler, Access access)
{
    if (access == Access::Public) publics_.insert("/api" + path);
    server_.Get(pattern(path), withoutReader(wrap("GET", path, std::move(handler), access)));
}
void Router::post(const std::string &path, RouteHandler handler, Access access)
{
    if (access == Access::Public) publics_.insert("/api" + path);
    server_.Post(pattern(path), withoutReader(wrap("POST", path, std::move(handler), access)));
}
void Router::put(const std::string &path, RouteHandler handler, Access access)
{
    server_.Put(pattern(path), withoutReader(wrap("PUT", path, std::move(handler), access)));
}
void Router::del(const std::string &path, RouteHandler handler, Access access)
{
    server_.Delete(pattern(path), withoutReader(wrap("DELETE", path, std::move(handler), access)));
}
void Router::upload(const std::string &path, RouteHandler handler)
{
    uploads_.insert("/api" + path);
    server_.Post(pattern(path), [wrapped = wrap("POST", path, std::move(handler), Access::SignedIn, true)](
                                    const httplib::Request &req, httplib::Response &res,
                                    const httplib::ContentReader &reader) { wrapped(req, res, &reader); });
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
