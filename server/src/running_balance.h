#pragma once
// The house treasury's list: each stored movement with the balance after it, in date order,
// per currency (none means pounds).
#include "json.h"

#include <map>
#include <string>
#include <string_view>

namespace pubserver {

class RunningBalances
{
public:
    // Sets "balanceAfter" on the movement m.
    void add(Json &m);
    // Appends the stored movement `body` to out with "balanceAfter" set: the same text as
    // add() on the parsed body and a dump give, made without parsing the body when it is of
    // the plain shape the store writes (a dump).
    void append(std::string &out, std::string_view body);

private:
    double &balanceOf(std::string_view currency);
    std::map<std::string, double, std::less<>> balances_;
};

} // namespace pubserver
