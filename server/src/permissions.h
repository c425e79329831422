#pragma once
// Who may use which route. Administrators pass every check; an editor needs the permission
// key that the client's own screens ask for before the same action. The rules live in one
// table (permissions.cpp), looked up by method and path when a route is registered.
#include <functional>
#include <string>
#include <vector>

namespace pubserver {

class Context;
struct AuthUser;

struct Permission
{
    enum class Kind {
        SignedIn, // any signed-in user
        AnyOf, // one of `keys`
        AllOf, // every key that `keysFor` names for this request
        AdminOnly,
    };
    Kind kind = Kind::SignedIn;
    // AnyOf: one of them. AllOf: one of them at least, whatever the request carries (judged
    // from the header, before the body is read).
    std::vector<std::string> keys;
    std::function<std::vector<std::string>(Context &)> keysFor;
    bool jsonError = false; // refusal as {"error": text}, for routes whose client reads it there
};

// The rule of a route as registered, e.g. ("PUT", "/books/{id}"). A write route missing
// from the table is for administrators only.
Permission permissionFor(const std::string &method, const std::string &path);

// HttpError 403 (an Arabic text) when the signed-in user of `ctx` may not use the route.
void checkPermission(Context &ctx, const Permission &rule);
// The same for what is known before the request's body is read: 403 when `user` may not use
// the route whatever the body holds.
void checkPermissionFromHeader(const AuthUser &user, const Permission &rule);

} // namespace pubserver
