/*
 * Passes an upload's body between threads through a bounded queue, and looks up and sets message
 * fields. The connection calls put, then end; the route calls take until it returns false, or
 * leave to stop early. One mutex guards the queue's state.
 */
#include "http_message.h"

#include <strings.h>
#include <unistd.h>

namespace pubserver {

bool Caseless::operator()(const std::string &a, const std::string &b) const
{
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::field(const std::string &name) const
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::string Request::param(const std::string &name) const
{
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

bool BodyPipe::put(std::string piece, std::function<void()> room)
{
    std::lock_guard lock(mutex_);
    if (!left_) {
        bytes_ += piece.size();
        pieces_.push_back(std::move(piece));
        changed_.notify_all();
    }
    // The filling piece is kept, so false means wait, not resend: with 16 KiB pieces, the 64th
    // reaches 1048576 bytes.
    if (bytes_ < kFull || left_) return true;
    room_ = std::move(room);
    return false;
}

void BodyPipe::end(bool whole)
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    whole_ = whole;
    changed_.notify_all();
}

bool BodyPipe::arrived()
{
    std::lock_guard lock(mutex_);
    return ended_ && whole_;
}

bool BodyPipe::take(std::string &piece, bool &whole)
{
    std::function<void()> room;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pieces_.empty() || ended_; });
        // Queued pieces go out first, even after a broken end.
        if (pieces_.empty()) {
            whole = whole_;
            return false;
        }
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        bytes_ -= piece.size();
        if (bytes_ < kFull) room.swap(room_);
    }
    // Run unlocked, as it may call put, which locks the same mutex.
    if (room) room();
    return true;
}

void BodyPipe::leave()
{
    std::function<void()> room;
    {
        std::lock_guard lock(mutex_);
        // From here put drops its pieces and returns true, so the sender never waits.
        left_ = true;
        pieces_.clear();
        bytes_ = 0;
        room.swap(room_);
    }
    if (room) room();
}

OpenFile::~OpenFile()
{
    if (fd >= 0) ::close(fd);
}

void Answer::setField(const std::string &name, const std::string &value)
{
    // Removes every value of the name, in any case.
    fields.erase(name);
    fields.emplace(name, value);
}

void Answer::setText(int code, std::string text, std::string type)
{
    status = code;
    body = std::move(text);
    contentType = std::move(type);
}

} // namespace pubserver
