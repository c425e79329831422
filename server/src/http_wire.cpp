/*
 * Copies a parsed request head into a Request of its own, splitting the target into a decoded path
 * and query pairs, and turns an Answer's status and fields into header bytes. The two directions
 * share no state. Bodies are not handled here: headText only declares how the body's end will be
 * known.
 */
#include "http_wire.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/empty_body.hpp>

namespace pubserver {

namespace http = boost::beast::http;

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A bad escape stays as it came.
std::string decoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present and hexadecimal, so "100%" and "%zz" pass unchanged; "%D8"
        // becomes the single byte 13 * 16 + 8 = 216.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}
} // namespace

std::shared_ptr<Request> requestOf(const http::request_header<> &head, const std::string &address)
{
    auto request = std::make_shared<Request>();
    Request &req = *request;
    req.method = std::string(head.method_string());
    req.target = std::string(head.target());
    req.version = int(head.version());
    req.remoteAddress = address;
    for (const auto &field : head)
        req.fields.emplace(std::string(field.name_string()), std::string(field.value()));
    std::string_view target(req.target);
    const std::size_t question = target.find('?');
    // With no '?', substr takes the whole target. A '+' stays a plus in the path; only the query
    // reads it as a space.
    req.path = decoded(target.substr(0, question), false);
    if (question == std::string_view::npos) return request;
    for (target.remove_prefix(question + 1); !target.empty();) {
        const std::size_t amp = target.find('&');
        const std::string_view pair = target.substr(0, amp);
        if (!pair.empty()) {
            // Split before decoding, so an escaped "%26" or "%3D" stays inside its name or value.
            const std::size_t eq = pair.find('=');
            req.query.emplace(decoded(pair.substr(0, eq), true),
                              eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        target.remove_prefix(amp + 1);
    }
    return request;
}

std::string headText(const Answer &answer, std::optional<std::size_t> length, bool chunked, bool end)
{
    http::response<http::empty_body> message;
    message.version(11);
    message.result(unsigned(answer.status));
    for (const auto &[name, value] : answer.fields)
        message.insert(name, value);
    // Unlike insert, set replaces a Content-Type already among the fields.
    if (!answer.contentType.empty()) message.set(http::field::content_type, answer.contentType);
    // Tests presence, not value: a length of 0 is still declared.
    if (length)
        message.content_length(*length);
    else if (chunked)
        message.chunked(true);
    if (end) message.keep_alive(false);
    // What the serializer writes of a header.
    http::fields::writer text(message.base(), message.version(), message.result_int());
    // The buffers point into `message`, so they are copied out before it goes.
    return boost::beast::buffers_to_string(text.get());
}

} // namespace pubserver
