// Ping, login and the user accounts.
#include "auth.h"
#include "crypto.h"
#include "http_support.h"
#include "users.h"

namespace pubserver {

namespace {
// Logs users in and manages their accounts. Login passes a throttle, looks the name up, verifies
// the password in one of a limited number of hash slots and then signs a token. Creating and
// updating share readUserInput, which turns a body into checked values, and hash a new password
// before opening their transaction. Rules that depend on other accounts, such as unique names and
// at least one active administrator, are tested inside the transaction, so the answer still holds
// when the row is written.
constexpr std::string_view kLoginRefused = "اسم المستخدم أو كلمة المرور غير صحيحة";
constexpr std::string_view kLoginLocked =
    "تم إيقاف الدخول بهذا الاسم مؤقتاً بعد عدة محاولات فاشلة، حاول مرة أخرى بعد دقيقة";
constexpr std::string_view kAccountInactive = "هذا الحساب موقوف، راجع مدير النظام";
constexpr std::string_view kLastAdministrator = "لا يمكن حذف أو إيقاف أو تغيير دور آخر مدير نشط في النظام";
constexpr std::string_view kDuplicateUsername = "اسم المستخدم موجود بالفعل";
constexpr std::string_view kOwnAccount = "لا يمكن حذف المستخدم الحالي";

constexpr std::string_view kBusy = "الخادم مشغول حالياً، حاول مرة أخرى بعد قليل";

// One of the bounded password-hash slots, for the life of the object; 503 when none comes
// free in time.
class HashSlot
{
public:
    explicit HashSlot(Context &ctx) : slots_(*ctx.state.hashSlots)
    {
        // When this throws, the object was never constructed and its destructor does not run, so a
        // slot that was not obtained is not given back.
        if (!slots_.acquire(ctx.state.config.passwordHashWait)) throw HttpError(503, std::string(kBusy));
    }
    ~HashSlot() { slots_.release(); }
    // A copy would release the same slot a second time.
    HashSlot(const HashSlot &) = delete;
    HashSlot &operator=(const HashSlot &) = delete;

private:
    HashSlots &slots_;
};

std::string hashNewPassword(Context &ctx, const std::string &password)
{
    // Held until the hash has been computed and given back on return, also when hashing throws.
    HashSlot slot(ctx);
    return crypto::hashPassword(password, ctx.state.config.passwordIterations);
}

void login(Context &ctx)
{
    const Json body = ctx.bodyObject();
    const auto name = textOf(body, "username");
    const auto password = textOf(body, "password");
    if (!name || !password) throw HttpError(400, "اسم المستخدم وكلمة المرور مطلوبان");
    // Throttle and lookup use the same trimmed name, so blanks around it do not open a fresh count
    // of attempts.
    const std::string username = trimmed(*name);

    const std::string address = ctx.req.remoteAddress;
    LoginThrottle &throttle = *ctx.state.throttle;
    if (!throttle.reserve(username, address)) throw HttpError(429, std::string(kLoginLocked));
    // The reservation is closed whatever happens below.
    enum class Outcome { Failed, Succeeded, Released } outcome = Outcome::Released;
    // Reports the reservation's end exactly once, on whichever path leaves login. It holds
    // references, so it sees the outcome as it stands at that moment, and the variables it refers
    // to must be declared before it. Released is the starting value: a 503 for want of a hash slot
    // counts neither as a failed attempt nor as a successful one.
    struct Close
    {
        LoginThrottle &throttle;
        const std::string &username, &address;
        const Outcome &outcome;
        ~Close()
        {
            if (outcome == Outcome::Failed)
                throttle.failed(username, address);
            else if (outcome == Outcome::Succeeded)
                throttle.succeeded(username, address);
            else
                throttle.released(username, address);
        }
    } close{throttle, username, address, outcome};

    const auto user = findUserByName(ctx.db(), username);
    ctx.releaseDb(); // not held while waiting for a hash slot
    bool matches = false;
    {
        // The inner block gives the slot back before the token is made.
        HashSlot slot(ctx);
        // An unknown name costs the same hash as a known one.
        matches = crypto::verifyPassword(*password, user ? user->passwordHash : ctx.state.dummyPasswordHash);
    }
    // Unknown name and wrong password get the same answer, so it does not tell which names exist.
    if (!user || !matches) {
        outcome = Outcome::Failed;
        throw HttpError(401, std::string(kLoginRefused));
    }
    // Tested after the password, so that only someone who knows it learns that the account is
    // inactive. The outcome stays Released.
    if (!user->active) throw HttpError(401, std::string(kAccountInactive));
    outcome = Outcome::Succeeded;

    TokenClaims claims;
    claims.userId = user->id;
    claims.role = user->role;
    claims.database = ctx.state.config.databaseName;
    claims.issuedAt = tokenIssueTime(ctx.db(), user->id);
    // Twelve random bytes make sixteen base64url characters, with no remainder to pad.
    claims.tokenId = crypto::base64UrlEncode(crypto::randomBytes(12));
    // Counted from the issue time in the claims, not from a second reading of the clock, so the
    // lifetime is the configured one whatever tokenIssueTime answers.
    claims.expiresAt = claims.issuedAt + ctx.state.config.tokenLifetime.count();
    ctx.json(200, Json{{"token", ctx.state.signer->sign(claims)}, {"user", userJson(*user)}});
}

// What a create or update asks for, checked; `existing` supplies what an update leaves out.
struct UserInput
{
    // Left empty by readUserInput: addUser fills it in, updateUser goes by the id in the path.
    std::string id;
    std::string username;
    std::string password; // "" keeps the stored hash
    std::string displayName;
    std::string role;
    bool active = true;
    // A JSON array of texts in serialized form, as the column stores it.
    std::string permissions;
};

// Takes the list either as an array or as a text containing one, and brings both to the same form:
// the array ["a","b"] and the text "[\"a\", \"b\"]" are stored alike. An item that is not a text
// refuses the whole list.
std::string permissionsText(const Json &value)
{
    Json list = value;
    if (value.is_string()) {
        list = parseJson(value.get<std::string>());
        if (value.get_ref<const std::string &>().empty()) list = Json::array();
    }
    if (!list.is_array()) throw HttpError(400, "قائمة الصلاحيات غير صالحة");
    for (const Json &key : list)
        if (!key.is_string()) throw HttpError(400, "قائمة الصلاحيات غير صالحة");
    return list.dump();
}

// Without `existing` a password is required and the defaults are an active editor with no
// permissions. With it, role, state and permissions fall back to the stored ones when absent or
// null. The username is required either way, and an empty display name becomes the username, on
// updates too.
UserInput readUserInput(const Json &body, const UserRow *existing)
{
    UserInput in;
    in.username = trimmed(textOf(body, "username").value_or(""));
    if (in.username.empty()) throw HttpError(400, "اسم المستخدم مطلوب");
    in.password = textOf(body, "password").value_or("");
    if (!existing && in.password.empty()) throw HttpError(400, "كلمة المرور مطلوبة");

    in.displayName = trimmed(textOf(body, "displayName").value_or(""));
    if (in.displayName.empty()) in.displayName = in.username;

    in.role = existing ? existing->role : "editor";
    if (body.contains("role") && !body["role"].is_null()) {
        const auto role = textOf(body, "role");
        if (!role || (*role != "admin" && *role != "editor")) throw HttpError(400, "دور المستخدم غير معروف");
        in.role = *role;
    }

    in.active = existing ? existing->active : true;
    if (body.contains("isActive") && !body["isActive"].is_null()) {
        const Json &flag = body["isActive"];
        // Accepts true and false as well as the integers 1 and 0; 2 or the text "1" is refused.
        if (flag.is_boolean())
            in.active = flag.get<bool>();
        else if (flag.is_number_integer() && (flag.get<std::int64_t>() == 0 || flag.get<std::int64_t>() == 1))
            in.active = flag.get<std::int64_t>() == 1;
        else
            throw HttpError(400, "حالة الحساب غير صالحة");
    }

    in.permissions = existing ? existing->permissions : "[]";
    if (body.contains("permissions") && !body["permissions"].is_null())
        in.permissions = permissionsText(body["permissions"]);
    return in;
}

void listUsers(Context &ctx)
{
    auto rows = ctx.db().query("SELECT id FROM users ORDER BY seq");
    Json out = Json::array();
    while (rows.step())
        if (auto user = findUserById(ctx.db(), rows.text(0))) out.push_back(userJson(*user));
    ctx.json(200, out);
}

void addUser(Context &ctx)
{
    const Json body = ctx.bodyObject();
    UserInput in = readUserInput(body, nullptr);
    in.id = textOf(body, "id").value_or("");
    // An id chosen by the client lets a repeated request be recognised below; a generated one is
    // new each time.
    if (in.id.empty()) in.id = crypto::uuidV4();
    // Hashing is slow on purpose: done before the write lock is taken.
    const std::string hash = hashNewPassword(ctx, in.password);

    Connection &c = ctx.db();
    Transaction tx(c);
    // The user name is unique: the same id under the same name is this user, saved before.
    if (auto stored = findUserById(c, in.id)) refuseStoredId(in.id, stored->username == in.username);
    // Comes after the id test, because a user sent twice would otherwise be refused for holding
    // its own name.
    if (findUserByName(c, in.username)) throw HttpError(409, std::string(kDuplicateUsername));
    c.run("INSERT INTO users (id, username, password_hash, display_name, role, is_active, permissions) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          in.id, in.username, hash, in.displayName, in.role, in.active ? 1 : 0, in.permissions);
    tx.commit();
    ctx.json(201, userJson(*findUserById(c, in.id)));
}

void updateUser(Context &ctx)
{
    const std::string id = ctx.param();
    const Json body = ctx.bodyObject();
    Connection &c = ctx.db();
    auto before = findUserById(c, id);
    if (!before) throw HttpError(404, std::string(texts::notFound));
    // The first read supplies the values the body leaves out and lets bad input be refused before
    // a slow hash is computed.
    const UserInput in = readUserInput(body, &*before);
    std::string hash;
    if (!in.password.empty()) hash = hashNewPassword(ctx, in.password);

    Transaction tx(c);
    auto current = findUserById(c, id); // again, under the write lock
    if (!current) throw HttpError(404, std::string(texts::notFound));
    const bool wasAdmin = current->role == "admin" && current->active;
    const bool staysAdmin = in.role == "admin" && in.active;
    // Applies when an active administrator would stop being one: making the sole one an editor is
    // a 409, while an inactive administrator can be changed freely.
    if (wasAdmin && !staysAdmin && !otherActiveAdministrator(c, id))
        throw HttpError(409, std::string(kLastAdministrator));
    if (auto other = findUserByName(c, in.username); other && other->id != id)
        throw HttpError(409, std::string(kDuplicateUsername));
    c.run("UPDATE users SET username = ?, display_name = ?, role = ?, is_active = ?, permissions = ? WHERE id = ?",
          in.username, in.displayName, in.role, in.active ? 1 : 0, in.permissions, id);
    if (!hash.empty()) c.run("UPDATE users SET password_hash = ? WHERE id = ?", hash, id);
    // A new password or a switch from active to inactive ends the user's tokens. The caller's own
    // token id is passed on when they edit their own account and it stays active.
    if (!hash.empty() || (current->active && !in.active))
        revokeTokens(c, id, ctx.user && ctx.user->id == id && in.active ? ctx.user->tokenId : std::string());
    tx.commit();
    ctx.json(200, userJson(*findUserById(c, id)));
}

void deleteUser(Context &ctx)
{
    const std::string id = ctx.param();
    // Signing oneself out of existence would leave the session without an account.
    if (ctx.user && ctx.user->id == id) throw HttpError(409, std::string(kOwnAccount));
    Connection &c = ctx.db();
    Transaction tx(c);
    auto user = findUserById(c, id);
    if (!user) throw HttpError(404, std::string(texts::notFound));
    // Tested inside the transaction, so two deletions at once cannot each count the other's
    // administrator as the one remaining.
    if (user->role == "admin" && user->active && !otherActiveAdministrator(c, id))
        throw HttpError(409, std::string(kLastAdministrator));
    c.run("DELETE FROM users WHERE id = ?", id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}
} // namespace

void registerAuthRoutes(Router &router)
{
    router.get(
        "/ping",
        [](Context &ctx) {
            ctx.json(200, Json{{"status", "ok"}});
        },
        Access::Public);
    // Public because the token that other routes ask for is handed out here.
    router.post("/auth/login", login, Access::Public);
}

void registerUserRoutes(Router &router)
{
    router.get("/users", listUsers);
    router.post("/users", addUser);
    router.put("/users/{id}", updateUser);
    router.del("/users/{id}", deleteUser);
}

} // namespace pubserver
