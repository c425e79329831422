/*
 * Answers HTTP requests on a loopback port with what a test has queued, and records each request
 * it handles. The constructor binds the port, starts the listening thread and waits until it runs.
 * Worker threads of the HTTP library then call handle(), which records the request, picks an
 * answer, waits if told to and fills in the response. The test's thread and the workers share the
 * queues, records and stop flag under one mutex. On destruction, waiting answers are released
 * before the server is stopped and its thread joined.
 */
#include "support/scripted_server.h"

#include "services/api_transport.h"
#include "support/requests_under_way.h"

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace TestSupport {

// The header only declares this type, which keeps the HTTP library out of the tests' includes. The
// destructor must therefore be defined in this file, where unique_ptr can see the whole type.
struct ScriptedServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards the members declared below it. The port is set before the thread starts and is read
    // without the lock.
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::map<std::pair<QString, QString>, std::deque<ScriptedResponse>> scripts;
    ScriptedResponse fallback{404, {}, "text/plain", 0, false, {}};
    QList<RecordedRequest> requests;
    std::multimap<QString, std::pair<QByteArray, QByteArray>> answerHeaders;

    // Looks for "/a?x=1" first, then for "/a", then gives the fallback. The last answer of a queue
    // is never removed: answers 1, 2, 3 go out as 1, 2, 3, 3, 3.
    ScriptedResponse take(const QString &method, const QString &fullPath, const QString &path)
    {
        std::lock_guard lock(mutex);
        for (const QString &key : {fullPath, path}) {
            auto it = scripts.find({method, key});
            if (it == scripts.end() || it->second.empty()) continue;
            ScriptedResponse r = it->second.front();
            if (it->second.size() > 1) it->second.pop_front();
            return r;
        }
        return fallback;
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest rec;
        rec.method = QString::fromStdString(req.method);
        QString path = QString::fromStdString(req.path);
        QString full = path;
        // The parameters come decoded and ordered by key, so "/a?b=2&a=1" is rebuilt as
        // "/a?a=1&b=2"; a scripted query must be written in that form. The target below keeps the
        // wire form.
        if (!req.params.empty()) {
            QStringList parts;
            for (const auto &[k, v] : req.params)
                parts << QString::fromStdString(k) + '=' + QString::fromStdString(v);
            full += '?' + parts.join('&');
        }
        rec.path = full;
        rec.target = QString::fromStdString(req.target);
        // A header sent twice leaves one value, as insert() replaces.
        for (const auto &[k, v] : req.headers)
            rec.headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
        rec.body = QByteArray::fromStdString(req.body);
        rec.remotePort = req.remote_port;
        {
            // Recorded before any wait, so a test can see a request whose answer is still held
            // back.
            std::lock_guard lock(mutex);
            requests.append(rec);
        }
        ScriptedResponse r = take(rec.method, full, path);
        if (r.noAnswer) {
            // The wait frees the mutex, so other requests go on. Once the server stops, this
            // returns without filling in the scripted status or body.
            std::unique_lock lock(mutex);
            stopping.wait(lock, [this] { return stopped; });
            return;
        }
        if (r.delayMs > 0) {
            std::unique_lock lock(mutex);
            stopping.wait_for(lock, std::chrono::milliseconds(r.delayMs), [this] { return stopped; });
        }
        res.status = r.status;
        {
            std::lock_guard lock(mutex);
            // Matched without the query, and added to fallback answers too.
            const auto [from, to] = answerHeaders.equal_range(path);
            for (auto it = from; it != to; ++it)
                res.set_header(it->second.first.toStdString(), it->second.second.toStdString());
        }
        if (!r.contentEncoding.isEmpty()) res.set_header("Content-Encoding", r.contentEncoding.toStdString());
        // With an empty content type the body is set directly, so no Content-Type is added here.
        if (!r.contentType.isEmpty())
            res.set_content(r.body.toStdString(), r.contentType.toStdString());
        else
            res.body = r.body.toStdString();
    }
};

ScriptedServer::ScriptedServer() : d(std::make_unique<Impl>())
{
    // One handler takes every path of the five methods, which leaves routing to take().
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->handle(req, res); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Delete(".*", handler);
    d->server.Patch(".*", handler);
    d->port = d->server.bind_to_any_port("127.0.0.1");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // After this a first request, or an early stop(), meets a running server.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedServer::~ScriptedServer()
{
    // Held and delayed answers go out now, and the client's requests under way end before
    // its connections close: that stops its network thread, and a request still on it
    // would never end (its coroutines stay for good).
    {
        // Set under the mutex, or a worker that has just checked the flag could miss the wake-up
        // and go on waiting.
        std::lock_guard lock(d->mutex);
        d->stopped = true;
    }
    d->stopping.notify_all();
    if (!letRequestsFinish())
        qWarning("ScriptedServer: requests still under way when the server stopped; they will never end");
    // The client keeps its connections open between requests: close them, or the server's
    // workers would wait out their keep-alive time before it can stop.
    ApiTransport::closeIdleConnections();
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

int ScriptedServer::port() const
{
    return d->port;
}
QString ScriptedServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}
QString ScriptedServer::apiBase() const
{
    return origin() + QStringLiteral("/api");
}

void ScriptedServer::script(const QString &method, const QString &path, ScriptedResponse response)
{
    std::lock_guard lock(d->mutex);
    // The method is stored in upper case because take() compares it exactly with the one received.
    d->scripts[{method.toUpper(), path}].push_back(std::move(response));
}

void ScriptedServer::script(const QString &method, const QString &path, int status, const QByteArray &body,
                            const QByteArray &contentType)
{
    script(method, path, ScriptedResponse{status, body, contentType, 0, false, {}});
}

void ScriptedServer::setFallback(ScriptedResponse response)
{
    std::lock_guard lock(d->mutex);
    d->fallback = std::move(response);
}

void ScriptedServer::addAnswerHeader(const QString &path, const QByteArray &name, const QByteArray &value)
{
    std::lock_guard lock(d->mutex);
    // Adds and never replaces: the same name given twice is sent twice.
    d->answerHeaders.emplace(path, std::make_pair(name, value));
}

QList<RecordedRequest> ScriptedServer::requests() const
{
    // Returns a copy, so the caller can read it while workers append more.
    std::lock_guard lock(d->mutex);
    return d->requests;
}

RecordedRequest ScriptedServer::lastRequest() const
{
    std::lock_guard lock(d->mutex);
    // Before any request this gives a default record, with remotePort -1.
    return d->requests.isEmpty() ? RecordedRequest{} : d->requests.last();
}

// The fallback and the added headers stay. Counts taken earlier for requestsSince() no longer fit,
// as the list starts again from 0.
void ScriptedServer::clear()
{
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->requests.clear();
}

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    // 15 bits of window, +16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound() gives the largest size the result can take, so a single deflate() call with
    // Z_FINISH is enough. It needs the stream already initialised.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // Anything but a finished stream gives an empty array. Empty input does not: it still yields a
    // header and trailer.
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace TestSupport
