#pragma once
#include <nlohmann/json.hpp>

namespace pubserver {
// Keeps the key order of what the client sent, so records come back as they went in.
using Json = nlohmann::ordered_json;
}
