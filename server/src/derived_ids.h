#pragma once
// Ids of the movements a record brings with it (its party's movement, a cash return's
// refund, the treasury's own record of a cash document), made from the record's own id. They
// are found again through these ids: an index of the movements by their source would take a
// page of the file for every save, the clients' ids being random.
#include <string>
#include <string_view>
#include <vector>

namespace pubserver::derived_ids {

inline constexpr std::string_view kHousePrefix = "house_";

inline std::string refundMovement(const std::string &source)
{
    return source + "-refund";
}

inline std::string houseMovement(const std::string &source)
{
    return std::string(kHousePrefix) + source;
}

// Every id a party movement of `source` can have: its own (documents, bank and treasury
// movements) and its refund's.
inline std::vector<std::string> partyMovements(const std::string &source)
{
    return {source, refundMovement(source)};
}

} // namespace pubserver::derived_ids
