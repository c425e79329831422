// Company profile, login configuration, logo and notes.
#include "crypto.h"
#include "http_support.h"
#include "users.h"

namespace pubserver {

namespace {
// Serves the company profile, the login account, the logo and an empty notes list. Profile and
// logo are rows of the settings table, read with readSetting and written with writeSetting; the
// login lives in the users table, where saveConfig edits the one account configUser picks.
// Handlers check the body first, write next and answer last, so a refused request changes nothing.
constexpr const char *kProfileKeys[] = {"company_name", "address", "phone", "email"};
// Printing costs are read by the client's configuration store; this server keeps none.
constexpr const char *kPrintingCostKeys[] = {"paperPrice",      "coverPaperPrice", "coverDesign",    "coverPrint",
                                             "coverLamination", "innerPrint",      "bookFormatting", "application",
                                             "stitching",       "softBinding",     "hardBinding",    "shrinkSingle",
                                             "shrinkPack",      "transport"};

// Fills in a value for each key whether or not it was ever saved: a missing setting becomes "" and
// a printing cost is 0.0. Both GET and PUT of /settings answer with it.
Json settingsJson(Connection &c)
{
    Json out;
    for (const char *key : kProfileKeys)
        out[key] = readSetting(c, key).value_or("");
    for (const char *key : kPrintingCostKeys)
        out[key] = 0.0;
    out["createdAt"] = readSetting(c, "created_at").value_or("");
    return out;
}

void getSettings(Context &ctx)
{
    ctx.json(200, settingsJson(ctx.db()));
}

// A key for which textOf yields nothing keeps its stored value, so a body with just "phone"
// changes the phone alone. Printing costs in the body are not looked at.
void saveSettings(Context &ctx)
{
    const Json body = ctx.bodyObject();
    Connection &c = ctx.db();
    Transaction tx(c);
    // The client sends the whole profile once per changed field: the last write wins.
    for (const char *key : kProfileKeys)
        if (auto value = textOf(body, key)) writeSetting(c, key, *value);
    tx.commit();
    ctx.json(200, settingsJson(c));
}

// With no account found it still answers the name "admin", whereas saveConfig refuses that same
// state with 404.
void getConfig(Context &ctx)
{
    auto user = configUser(ctx.db());
    // The password is never answered; "" sent back means "keep it".
    ctx.json(200, Json{{"username", user ? user->username : std::string("admin")}, {"password", ""}});
}

void saveConfig(Context &ctx)
{
    // The object check is done by hand so that this refusal, too, carries the true flag that the
    // others in this handler pass to HttpError.
    const Json body = ctx.body();
    if (!body.is_object()) throw HttpError(400, std::string(texts::badJson), true);
    const std::string username = trimmed(textOf(body, "username").value_or(""));
    if (username.empty()) throw HttpError(400, "اسم المستخدم مطلوب", true);
    const std::string password = textOf(body, "password").value_or("");
    std::string hash;
    // Hashed before the transaction opens, since hashing is slow and would hold up other writers.
    // An empty hash later means: leave password and tokens alone.
    if (!password.empty()) hash = crypto::hashPassword(password, ctx.state.config.passwordIterations);

    Connection &c = ctx.db();
    Transaction tx(c);
    auto user = configUser(c);
    if (!user) throw HttpError(404, "لا يوجد حساب مدير لتعديله", true);
    // Comparing ids lets the account be saved again under its own name.
    if (auto other = findUserByName(c, username); other && other->id != user->id)
        throw HttpError(409, "اسم المستخدم موجود بالفعل", true);
    c.run("UPDATE users SET username = ? WHERE id = ?", username, user->id);
    if (!hash.empty()) {
        c.run("UPDATE users SET password_hash = ? WHERE id = ?", hash, user->id);
        // The caller's token id is passed on just when the account changed is the caller's own;
        // otherwise the text is empty.
        revokeTokens(c, user->id, ctx.user && ctx.user->id == user->id ? ctx.user->tokenId : std::string());
    }
    writeSetting(c, "config_user_id", user->id);
    tx.commit();
    ctx.json(200, Json{{"username", username}, {"password", ""}});
}

void getLogo(Context &ctx)
{
    ctx.json(200, Json{{"logo", readSetting(ctx.db(), "logo").value_or("")}});
}

// No text at all is refused, an empty text deletes the row, and anything else must decode as
// base64. The decoded bytes serve as a test; what is stored is the text as received.
void saveLogo(Context &ctx)
{
    const Json body = ctx.bodyObject();
    const auto logo = textOf(body, "logo");
    if (!logo) throw HttpError(400, "الشعار غير صالح");
    std::string bytes;
    if (!logo->empty() && !crypto::base64Decode(*logo, bytes)) throw HttpError(400, "الشعار غير صالح");
    Connection &c = ctx.db();
    if (logo->empty())
        c.run("DELETE FROM settings WHERE key = 'logo'");
    else
        writeSetting(c, "logo", *logo);
    ctx.json(200, Json::object());
}
} // namespace

void registerSettingsRoutes(Router &router)
{
    router.get("/settings/config", getConfig);
    router.put("/settings/config", saveConfig);
    router.get("/settings/logo", getLogo);
    router.put("/settings/logo", saveLogo);
    router.get("/settings", getSettings);
    router.put("/settings", saveSettings);
    // Notes are read by the client but never written by any screen.
    router.get("/notes", [](Context &ctx) { ctx.json(200, Json::array()); });
}

} // namespace pubserver
