#include "running_balance.h"

#include "http_support.h"
#include "ledger.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace pubserver {

namespace {
constexpr std::string_view kIncomeType = "إيراد";

// What a dump writes for the number x, without making a JSON value and a serializer for it
// (the cost of most of a list's rows when it did): the library's own formatting.
std::string_view dumped(double x, std::array<char, 64> &buffer)
{
    if (!std::isfinite(x)) return "null";
    char *end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// The three values a balance needs, read from a body as the store writes it: one object of
// keys and texts without escapes, no blanks, no nesting, no key twice, numbers as a dump
// writes them. False for anything else, which is then parsed.
struct PlainFields
{
    std::string_view currency; // a text's bytes, or empty
    std::string_view type;
    double amount = 0;
    // Where the value of a "balanceAfter" already there lies; npos when there is none.
    std::size_t balanceBegin = std::string_view::npos;
    std::size_t balanceEnd = std::string_view::npos;

    bool read(std::string_view body)
    {
        if (body.size() < 2 || body.front() != '{' || body.back() != '}') return false;
        // The store's movements have about ten keys; a body of more is parsed.
        std::array<std::string_view, 32> keys;
        std::size_t keyCount = 0;
        std::size_t i = 1;
        const std::size_t end = body.size() - 1;
        if (i == end) return true;
        while (true) {
            std::string_view key;
            if (!text(body, i, key)) return false;
            for (std::size_t k = 0; k < keyCount; ++k) {
                if (keys[k] == key) return false;
            }
            if (keyCount == keys.size()) return false;
            keys[keyCount++] = key;
            if (i >= end || body[i] != ':') return false;
            ++i;
            const std::size_t valueBegin = i;
            if (!value(body, i, key)) return false;
            if (key == "balanceAfter") {
                balanceBegin = valueBegin;
                balanceEnd = i;
            }
            if (i == end) return true;
            if (body[i] != ',') return false;
            ++i;
        }
    }

private:
    // Whether a number is written as the store writes it (as a dump writes its value).
    static bool asWritten(std::string_view token, double number)
    {
        if (token.find_first_of(".eE") == std::string_view::npos) {
            const std::string_view digits = token.substr(token.front() == '-' ? 1 : 0);
            // A whole number of up to 18 digits, without leading zeros and not "-0".
            return !digits.empty() && digits.size() <= 18 && (digits.front() != '0' || token == "0");
        }
        std::array<char, 64> buffer;
        return dumped(number, buffer) == token;
    }

    // A text without escapes at i (its quotes included); i moves past it.
    static bool text(std::string_view body, std::size_t &i, std::string_view &bytes)
    {
        if (i >= body.size() || body[i] != '"') return false;
        const std::size_t begin = ++i;
        while (i < body.size() && body[i] != '"') {
            if (body[i] == '\\' || static_cast<unsigned char>(body[i]) < 0x20) return false;
            ++i;
        }
        if (i >= body.size()) return false;
        bytes = body.substr(begin, i - begin);
        ++i;
        return true;
    }

    bool value(std::string_view body, std::size_t &i, std::string_view key)
    {
        const char c = i < body.size() ? body[i] : '\0';
        if (c == '"') {
            std::string_view bytes;
            if (!text(body, i, bytes)) return false;
            if (key == "currencyName") currency = bytes;
            if (key == "type") type = bytes;
            return true;
        }
        for (const std::string_view word : {std::string_view("null"), std::string_view("true"), std::string_view("false")}) {
            if (body.substr(i, word.size()) == word) {
                i += word.size();
                return true;
            }
        }
        if (c != '-' && (c < '0' || c > '9')) return false; // a nested value, or not JSON
        const std::size_t begin = i;
        while (i < body.size() && body[i] != '\0' && std::strchr("0123456789+-.eE", body[i])) ++i;
        double number = 0;
        const auto [end, error] = std::from_chars(body.data() + begin, body.data() + i, number);
        if (error != std::errc() || end != body.data() + i || !std::isfinite(number)) return false;
        if (!asWritten(body.substr(begin, i - begin), number)) return false;
        if (key == "amount") amount = number;
        return true;
    }
};
} // namespace

double &RunningBalances::balanceOf(std::string_view currency)
{
    auto it = balances_.find(currency);
    if (it == balances_.end()) it = balances_.emplace(std::string(currency), 0.0).first;
    return it->second;
}

void RunningBalances::add(Json &m)
{
    double &balance = balanceOf(textOf(m, "currencyName").value_or(""));
    auto amount = m.find("amount");
    const double value = amount != m.end() && amount->is_number() ? amount->get<double>() : 0.0;
    balance += textOf(m, "type").value_or("") == kIncomeType ? value : -value;
    m["balanceAfter"] = ledger::money(balance);
}

void RunningBalances::append(std::string &out, std::string_view body)
{
    PlainFields fields;
    if (!fields.read(body)) {
        Json m = Json::parse(body);
        add(m);
        out += m.dump();
        return;
    }
    double &balance = balanceOf(fields.currency);
    balance += fields.type == kIncomeType ? fields.amount : -fields.amount;
    std::array<char, 64> buffer;
    const std::string_view written = dumped(ledger::money(balance), buffer);
    // Set where it stands, else added last: as a parsed object keeps its keys' order.
    if (fields.balanceBegin != std::string_view::npos) {
        out.append(body.data(), fields.balanceBegin);
        out += written;
        out.append(body.substr(fields.balanceEnd));
        return;
    }
    out.append(body.data(), body.size() - 1);
    if (body.size() > 2) out += ',';
    out += "\"balanceAfter\":";
    out += written;
    out += '}';
}

} // namespace pubserver
