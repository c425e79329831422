// Encodings, password hashes and identifiers.
#include "crypto.h"
#include "publishing_server.h"

#include <gtest/gtest.h>

#include <regex>

using namespace pubserver::crypto;

// Each plain encoding and its URL form must give back the same bytes, and the URL form must carry
// neither "+", "/" nor padding.
TEST(CryptoTest, Base64RoundTripsAndRefusesBadText)
{
    // Lengths 0 to 3 meet each padding case. The explicit 4 keeps the zero byte inside the string,
    // and ff fe 00 encodes to "//4A", so the plain alphabet really yields a slash.
    for (const std::string &bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                     std::string("\xff\xfe\x00\x01", 4), std::string(100, '\x80')}) {
        std::string back;
        EXPECT_TRUE(base64Decode(base64Encode(bytes), back));
        EXPECT_EQ(back, bytes);
        EXPECT_TRUE(base64UrlDecode(base64UrlEncode(bytes), back));
        EXPECT_EQ(back, bytes);
        EXPECT_EQ(base64UrlEncode(bytes).find_first_of("+/="), std::string::npos);
    }
    EXPECT_EQ(base64Encode("foob"), "Zm9vYg==");
    std::string out;
    // One character of padding short, a character outside the alphabet, spare bits not zero ("Yg"
    // ends in 100000, "Yh" in 100001), and a lone character, six bits and so no whole byte.
    for (const char *bad : {"Zm9vYg=", "Zm9v*g==", "Zm9vYh==", "Z"})
        EXPECT_FALSE(base64Decode(bad, out)) << bad;
    EXPECT_FALSE(base64UrlDecode("ab+c", out));
}

TEST(CryptoTest, PasswordHashesUseTheConfiguredRoundsAndVerify)
{
    const int rounds = pubserver::ServerConfig{}.passwordIterations;
    EXPECT_GE(rounds, 600000);
    const std::string hash = hashPassword("سر-123", rounds);
    EXPECT_EQ(passwordHashIterations(hash), rounds);
    EXPECT_TRUE(verifyPassword("سر-123", hash));
    EXPECT_FALSE(verifyPassword("سر-124", hash));
    // Equal passwords and rounds must still give different strings, because the salt is drawn
    // anew.
    EXPECT_NE(hashPassword("سر-123", 1000), hashPassword("سر-123", 1000)) << "salted";
    for (const char *bad : {"", "plain", "pbkdf2-sha256$x$AA==$AA==", "pbkdf2-sha256$10$AA==$AA==",
                            "md5$1000$AA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})
        EXPECT_FALSE(verifyPassword("", bad)) << bad;
}

TEST(CryptoTest, UuidsAreVersionFour)
{
    // The variant bits 10xx leave 8, 9, a or b there.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string a = uuidV4();
    EXPECT_TRUE(std::regex_match(a, v4)) << a;
    EXPECT_NE(a, uuidV4());
}
