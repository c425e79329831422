#pragma once
// What the benchmarks that speak plain HTTP to the server share (no Qt): the client set up
// alike, the admin's login, a percentile and the machine's load.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace PlainHttp {

inline std::unique_ptr<httplib::Client> client(const std::string &host, int port, bool keepAlive, int readTimeoutS)
{
    auto c = std::make_unique<httplib::Client>(host, port);
    c->set_keep_alive(keepAlive);
    // The library writes a request's header and body apart: without this the body of a save
    // on a kept-alive connection waits for the server's delayed ACK, which would be measured
    // as the server's time.
    c->set_tcp_nodelay(true);
    c->set_read_timeout(readTimeoutS, 0);
    c->set_write_timeout(30, 0);
    return c;
}

// Signs in as "admin": the token, or the failure in `failure`.
inline std::string adminToken(const std::string &host, int port, const std::string &password, std::string &failure)
{
    auto c = client(host, port, false, 60);
    auto res = c->Post("/api/auth/login", nlohmann::json{{"username", "admin"}, {"password", password}}.dump(),
                       "application/json");
    if (!res || res->status != 200) {
        failure = "login failed (" + (res ? std::to_string(res->status) : httplib::to_string(res.error())) + ")";
        return {};
    }
    std::string token = nlohmann::json::parse(res->body).value("token", "");
    if (token.empty()) failure = "login answered no token";
    return token;
}

// The value below which the fraction q of the samples lie (q = 1: the largest).
inline double percentile(std::vector<double> samples, double q)
{
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))];
}

// /proc/loadavg as it reads.
inline std::string loadAverage()
{
    std::ifstream load("/proc/loadavg");
    std::string avg;
    std::getline(load, avg);
    return avg;
}

} // namespace PlainHttp
