#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace pubserver {
// Keeps the key order of what the client sent, so records come back as they went in.
using Json = nlohmann::ordered_json;

// A record's body as stored (it passed the requests' checks when it came in), parsed in time
// linear in its length; throws when it is not JSON.
Json parseStoredJson(std::string_view text);
}
