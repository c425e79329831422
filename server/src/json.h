#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace pubserver {
// Keeps the key order of what the client sent, so records come back as they went in.
using Json = nlohmann::ordered_json;

// A record's body as stored (it passed the requests' checks when it came in), parsed in time
// linear in its length; throws when it is not JSON.
Json parseStoredJson(std::string_view text);
// The client's flag rule: set only when the value is the number 1 (true and "1" are not).
bool isFlagSet(const Json &object, const char *key);
}
