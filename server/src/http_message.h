#pragma once
// A request as the routes see it and the answer they make: the front reads the one and writes
// the other, and nothing else of it reaches the routes.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pubserver {

// Field names compare without regard to case, as HTTP has them.
struct Caseless
{
    bool operator()(const std::string &a, const std::string &b) const;
};
using HttpFields = std::multimap<std::string, std::string, Caseless>;

// A file a body is read from or an answer written from; closed with its last reader.
struct OpenFile
{
    explicit OpenFile(int fd) : fd(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    const int fd;
};

// A raw upload's body on its way from the connection to the route reading it, a bounded
// amount at a time: the connection waits while the route has not taken what came before.
class BodyPipe
{
public:
    // The connection's side: false while the pipe is full, and `room` is called once it is not.
    bool put(std::string piece, std::function<void()> room);
    void end(bool whole);
    // The whole body has come.
    bool arrived();
    // The route's side: the next piece, waiting for it; false at the end (`whole` tells how).
    bool take(std::string &piece, bool &whole);
    // The route reads no more.
    void leave();

private:
    static constexpr std::size_t kFull = 1024 * 1024;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    std::size_t bytes_ = 0;
    bool ended_ = false;
    bool whole_ = false;
    bool left_ = false;
    std::function<void()> room_;
};

struct Request
{
    std::string method;
    std::string target; // as sent: path and query
    std::string path; // decoded, without the query
    std::multimap<std::string, std::string> query; // decoded
    HttpFields fields;
    std::string body;
    // A raw upload's body, read as it arrives (the body above stays empty).
    std::shared_ptr<BodyPipe> bodyPipe;
    std::vector<std::string> matches; // the route's pattern's groups; [0] is the whole path
    std::string remoteAddress;
    int version = 11; // 10 for HTTP/1.0

    bool hasField(const std::string &name) const { return fields.count(name) > 0; }
    std::size_t fieldCount(const std::string &name) const { return fields.count(name); }
    // The first value of the field; empty when absent.
    std::string field(const std::string &name) const;
    bool hasParam(const std::string &name) const { return query.count(name) > 0; }
    std::string param(const std::string &name) const;
};

// The next piece of an answer made while it goes out: appended to `piece`; false when it
// broke off. `ended` once the last piece is written.
using AnswerPieces = std::function<bool(std::string &piece, bool &ended)>;

struct Answer
{
    int status = 200;
    HttpFields fields;
    std::string contentType; // none: no body
    // The body is one of these: its bytes; shared bytes held alive by their owner (a kept
    // answer, never copied); a range of a file; pieces made as it goes (no length known).
    std::string body;
    std::shared_ptr<const void> sharedOwner;
    std::string_view shared;
    std::shared_ptr<const OpenFile> file;
    std::size_t fileSize = 0;
    AnswerPieces pieces;
    // The connection ends after this answer (a body left unread).
    bool close = false;
    // The worker's freed heap goes back to the system once the answer is made.
    bool trimAfter = false;

    void setField(const std::string &name, const std::string &value);
    void setText(int status, std::string text, std::string type);
};

} // namespace pubserver
