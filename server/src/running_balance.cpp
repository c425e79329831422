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
// writes them. False for anything else, which is then parsed. Every row of the list passes
// here, so it walks the bytes once with plain pointers.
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
        begin_ = body.data();
        const char *p = begin_ + 1;
        end_ = begin_ + body.size() - 1; // the closing brace
        if (p == end_) return true;
        // The store's movements have about ten keys; a body of more is parsed.
        std::array<std::string_view, 32> keys;
        std::size_t keyCount = 0;
        while (true) {
            std::string_view key;
            if (!text(p, key)) return false;
            for (std::size_t k = 0; k < keyCount; ++k) {
                if (keys[k] == key) return false;
            }
            if (keyCount == keys.size()) return false;
            keys[keyCount++] = key;
            if (p == end_ || *p != ':') return false;
            ++p;
            const char *valueBegin = p;
            if (!value(p, key)) return false;
            if (key == "balanceAfter") {
                balanceBegin = static_cast<std::size_t>(valueBegin - begin_);
                balanceEnd = static_cast<std::size_t>(p - begin_);
            }
            if (p == end_) return true;
            if (*p != ',') return false;
            ++p;
        }
    }

private:
    const char *begin_ = nullptr;
    const char *end_ = nullptr;

    // Whether a number is written as the store writes it (as a dump writes its value).
    static bool asWritten(std::string_view token, bool whole, double number)
    {
        if (whole) {
            const std::string_view digits = token.substr(token.front() == '-' ? 1 : 0);
            // A whole number of up to 18 digits, without leading zeros and not "-0".
            return !digits.empty() && digits.size() <= 18 && (digits.front() != '0' || token == "0");
        }
        std::array<char, 64> buffer;
        return dumped(number, buffer) == token;
    }

    // A text without escapes at p (its quotes included); p moves past it.
    bool text(const char *&p, std::string_view &bytes) const
    {
        if (p == end_ || *p != '"') return false;
        const char *q = ++p;
        while (q != end_ && *q != '"') {
            if (*q == '\\' || static_cast<unsigned char>(*q) < 0x20) return false;
            ++q;
        }
        if (q == end_) return false;
        bytes = std::string_view(p, static_cast<std::size_t>(q - p));
        p = q + 1;
        return true;
    }

    bool word(const char *&p, std::string_view w) const
    {
        if (static_cast<std::size_t>(end_ - p) < w.size() || std::memcmp(p, w.data(), w.size()) != 0) return false;
        p += w.size();
        return true;
    }

    bool value(const char *&p, std::string_view key)
    {
        if (p == end_) return false;
        switch (*p) {
        case '"': {
            std::string_view bytes;
            if (!text(p, bytes)) return false;
            if (key == "currencyName")
                currency = bytes;
            else if (key == "type")
                type = bytes;
            return true;
        }
        case 'n': return word(p, "null");
        case 't': return word(p, "true");
        case 'f': return word(p, "false");
        default: break;
        }
        if (*p != '-' && (*p < '0' || *p > '9')) return false; // a nested value, or not JSON
        const char *begin = p;
        bool whole = true;
        for (; p != end_; ++p) {
            const char c = *p;
            if (c >= '0' && c <= '9') continue;
            if (c == '.' || c == 'e' || c == 'E')
                whole = false;
            else if (c != '+' && c != '-')
                break;
        }
        double number = 0;
        const auto [stop, error] = std::from_chars(begin, p, number);
        if (error != std::errc() || stop != p || !std::isfinite(number)) return false;
        if (!asWritten(std::string_view(begin, static_cast<std::size_t>(p - begin)), whole, number)) return false;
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
        Json m = parseStoredJson(body);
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
