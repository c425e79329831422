// How answers travel: large lists gzip-compressed at a fast level to a peer that asks for it
// (never Brotli, which the desktop client also offers), small answers plain, and plain to a
// peer on this machine unless told otherwise.
#include "archive.h"
#include "server_fixture.h"

using namespace testing_server;

namespace {
struct RawAnswer
{
    std::string head;
    std::string body;
};

RawAnswer rawGet(int port, const std::string &path, const std::string &token)
{
    RawConnection connection(port);
    EXPECT_TRUE(connection.send("GET /api" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                                + "\r\nAccept-Encoding: zstd, br, gzip, deflate\r\nConnection: close\r\n\r\n"));
    const std::string answer = connection.readAll(std::chrono::seconds(5));
    const std::size_t split = answer.find("\r\n\r\n");
    if (split == std::string::npos) return {answer, {}};
    return {answer.substr(0, split), answer.substr(split + 4)};
}

class AnswerEncodingTest : public ServerTest
{
protected:
    void fillParties()
    {
        token = login("admin", kAdminPassword);
        // About 100 KiB of list.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(post("/clients", client("c-" + std::to_string(i), "مكتبة النشر والتوزيع رقم " + std::to_string(i)))
                          .status,
                      201);
    }
};

class CompressingAnswersTest : public AnswerEncodingTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.compressLoopback = true; }
};
} // namespace

TEST_F(CompressingAnswersTest, LargeListsGoOutAsGzipNeverBrotli)
{
    fillParties();
    const RawAnswer list = rawGet(server->port(), "/clients?isSupplier=false", token);
    EXPECT_NE(list.head.find("Content-Encoding: gzip"), std::string::npos) << list.head;
    EXPECT_EQ(list.head.find(": br"), std::string::npos) << list.head;
    const Json plain = get("/clients?isSupplier=false").json();
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(list.body, 64 * 1024 * 1024)), plain);
    EXPECT_LT(list.body.size(), plain.dump().size() / 3);

    const RawAnswer small = rawGet(server->port(), "/books", token);
    EXPECT_EQ(small.head.find("Content-Encoding"), std::string::npos) << small.head;
    EXPECT_EQ(small.body, "[]");
}

TEST_F(AnswerEncodingTest, PeersOnThisMachineGetPlainAnswers)
{
    fillParties();
    const RawAnswer list = rawGet(server->port(), "/clients?isSupplier=false", token);
    EXPECT_EQ(list.head.find("Content-Encoding"), std::string::npos) << list.head;
    EXPECT_EQ(Json::parse(list.body), get("/clients?isSupplier=false").json());
}
