// The house treasury's list adds each movement's balance to its stored text without parsing
// it when the text is of the plain shape the store writes: the answer must be the one the
// parsed movements give, byte for byte, for every body, plain or not.
#include "running_balance.h"

#include <gtest/gtest.h>

using pubserver::Json;
using pubserver::RunningBalances;

namespace {
const std::string kIncome = "إيراد";
const std::string kExpense = "مصاريف";

// Each body's answer through the parsed movement, and through append.
void expectSameAnswers(const std::vector<std::string> &bodies)
{
    RunningBalances parsed, plain;
    for (const std::string &body : bodies) {
        Json m = Json::parse(body);
        parsed.add(m);
        std::string out;
        plain.append(out, body);
        EXPECT_EQ(out, m.dump()) << body;
    }
}
} // namespace

TEST(RunningBalance, PlainBodiesReadAsParsed)
{
    auto movement = [](const std::string &type, const Json &amount, const Json &currency) {
        return Json{{"id", "m"},
                    {"type", type},
                    {"amount", amount},
                    {"date", "2024-01-02"},
                    {"description", "وصف \"مقتبس\"\n"},
                    {"currencyName", currency},
                    {"accountId", nullptr},
                    {"isCash", true}}
            .dump();
    };
    expectSameAnswers({
        movement(kIncome, 1475.5, nullptr),
        movement(kExpense, 200, nullptr),
        movement(kIncome, 0.1, "USD"),
        movement(kIncome, 0.2, "USD"),
        movement(kExpense, 1e3, "USD"),
        movement(kIncome, 12345678.91, nullptr),
        movement(kExpense, -0.0, nullptr),
        movement("other", 5, nullptr), // neither: taken away
        movement(kIncome, "5", nullptr), // not a number: nothing
        movement(kIncome, 3, 7), // a currency that is no text: pounds
        movement(kIncome, 9007199254740993LL, nullptr),
        Json::object().dump(),
        Json{{"amount", 4}}.dump(),
        // As the ledger writes a document's movement: a balance already there, set in place.
        Json{{"id", "house_1"}, {"type", kIncome}, {"amount", 1475.5}, {"balanceAfter", 0.0}, {"currencyName", nullptr}}
            .dump(),
        Json{{"type", kExpense}, {"amount", 75}, {"balanceAfter", nullptr}}.dump(),
        Json{{"type", kExpense}, {"balanceAfter", "x"}, {"amount", 12.25}}.dump(),
        // Balances past the largest double: written as a dump writes them (null), then back.
        movement(kIncome, 1.7976931348623157e308, "EUR"),
        movement(kIncome, 1.7976931348623157e308, "EUR"),
        movement(kExpense, 5e-324, "EUR"),
        movement(kIncome, 123456789012345678.0, "GBP"),
        movement(kIncome, 1e-7, "GBP"),
    });
}

TEST(RunningBalance, OtherBodiesAreParsed)
{
    expectSameAnswers({
        R"({"type":"إيراد","amount":10,"balanceAfter":99.00})", // a balance written otherwise
        R"({ "type" : "إيراد", "amount" : 10 })", // blanks
        R"({"type":"\u0625\u064a\u0631\u0627\u062f","amount":10})", // an escaped type
        R"({"type":"إيراد","amount":10,"amount":20})", // a key twice
        R"({"type":"إيراد","amount":10,"extra":{"amount":5}})", // a nested object
        R"({"type":"إيراد","amount":10,"tags":[1,2]})", // a nested list
        R"({"type":"إيراد","amount":1E2,"currencyName":"USD"})",
        R"({"type":"إيراد","amount":-0,"currencyName":"USD"})",
        [] { // more keys than the plain reading keeps
            Json m{{"type", "إيراد"}, {"amount", 10}};
            for (int k = 0; k < 40; ++k)
                m["k" + std::to_string(k)] = k;
            return m.dump();
        }(),
    });
}
