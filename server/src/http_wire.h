#pragma once
// Between Beast's messages and what the routes see: a request's head as Beast parsed it made
// into a `Request`, and an answer's head in the bytes Beast writes.
#include "http_message.h"

#include <boost/beast/http/message.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace pubserver {

// The path and the query decoded, the fields as sent.
std::shared_ptr<Request> requestOf(const boost::beast::http::request_header<> &head, const std::string &address);

// Framed by `length`, or else in chunks when `chunked`, or else by the connection's end;
// `end`: the connection ends after it.
std::string headText(const Answer &answer, std::optional<std::size_t> length, bool chunked, bool end);

} // namespace pubserver
