#include "http_support.h"

#include "permissions.h"

#include <cstdio>
#include <regex>

namespace pubserver {

Connection &Context::db()
{
    if (!lease_) lease_.emplace(state.database->acquire());
    return **lease_;
}

Json Context::body() const
{
    if (req.body.empty()) return Json();
    Json value = Json::parse(req.body, nullptr, false);
    if (value.is_discarded()) throw HttpError(400, std::string(texts::badJson));
    return value;
}

Json Context::bodyObject() const
{
    Json value = body();
    if (!value.is_object()) throw HttpError(400, std::string(texts::badJson));
    return value;
}

void Context::json(int status, const Json &value)
{
    res.status = status;
    res.set_content(value.dump(), "application/json");
}

void Context::text(int status, std::string_view message)
{
    res.status = status;
    res.set_content(std::string(message), "text/plain; charset=utf-8");
}

namespace {
std::string pattern(const std::string &path)
{
    static const std::regex placeholder(R"(\{[a-zA-Z]+\})");
    return "/api" + std::regex_replace(path, placeholder, "([^/]+)");
}

std::optional<AuthUser> authenticate(Context &ctx)
{
    const std::string header = ctx.req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    const auto claims = ctx.state.signer->verify(header.substr(scheme.size()), unixNow());
    if (!claims || claims->database != ctx.state.config.databaseName) return std::nullopt;
    // The account is looked up on every request: a deleted or deactivated user's token
    // stops working at once.
    auto row = ctx.db().query("SELECT id, username, role, permissions FROM users WHERE id = ? AND is_active = 1",
                              claims->userId);
    if (!row.step()) return std::nullopt;
    return AuthUser{row.text(0), row.text(1), row.text(2), row.text(3)};
}
} // namespace

httplib::Server::Handler Router::wrap(const char *method, const std::string &path, RouteHandler handler,
                                      Access access, bool rawBody)
{
    // The rule is looked up once, here; see permissions.cpp for the table.
    return [handler = std::move(handler), access, rawBody, rule = permissionFor(method, path),
            &state = state_](const httplib::Request &req, httplib::Response &res) {
        Context ctx(req, res, state);
        try {
            // Raw uploads have a limit of their own; the library's limit is the larger one.
            if (req.body.size() > (rawBody ? state.config.maxUploadBody : state.config.maxJsonBody))
                throw HttpError(413, std::string(texts::tooLarge));
            if (access == Access::SignedIn) {
                ctx.user = authenticate(ctx);
                if (!ctx.user) throw HttpError(401, std::string(texts::loginRequired));
                checkPermission(ctx, rule);
            }
            handler(ctx);
        } catch (const HttpError &error) {
            if (error.asJsonError)
                ctx.json(error.status, Json{{"error", error.message}});
            else
                ctx.text(error.status, error.message);
        } catch (const std::exception &error) {
            // The details go to the server's own output; users get a short sentence.
            std::fprintf(stderr, "publishing-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         error.what());
            ctx.text(500, texts::serverError);
        }
    };
}

void Router::get(const std::string &path, RouteHandler handler, Access access)
{
    server_.Get(pattern(path), wrap("GET", path, std::move(handler), access));
}
void Router::post(const std::string &path, RouteHandler handler, Access access)
{
    server_.Post(pattern(path), wrap("POST", path, std::move(handler), access));
}
void Router::put(const std::string &path, RouteHandler handler, Access access)
{
    server_.Put(pattern(path), wrap("PUT", path, std::move(handler), access));
}
void Router::del(const std::string &path, RouteHandler handler, Access access)
{
    server_.Delete(pattern(path), wrap("DELETE", path, std::move(handler), access));
}
void Router::upload(const std::string &path, RouteHandler handler)
{
    server_.Post(pattern(path), wrap("POST", path, std::move(handler), Access::SignedIn, true));
}

std::string requireId(const Json &record)
{
    if (!record.is_object() || !record.contains("id") || !record["id"].is_string()
        || record["id"].get_ref<const std::string &>().empty())
        throw HttpError(400, std::string(texts::missingId));
    return record["id"].get<std::string>();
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
