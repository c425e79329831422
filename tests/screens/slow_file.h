#pragma once
// A file that arrives slowly: a named pipe whose bytes are written only when the test lets
// them go (or after ten seconds). An import that reads it on the interface thread freezes the
// window until then; one that reads it off that thread leaves the window live meanwhile.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScreenTest {

class SlowFile
{
public:
    SlowFile(const QString &path, QByteArray bytes) : m_path(path)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_made) return;
        m_writer = std::thread([this, bytes = std::move(bytes)] {
            using namespace std::chrono_literals;
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!m_go && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            // The pipe opens for writing once its reader has opened it.
            int fd = -1;
            while (fd < 0 && std::chrono::steady_clock::now() < until + 10s) {
                fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0) std::this_thread::sleep_for(5ms);
            }
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                for (qsizetype done = 0; done < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                    if (n <= 0) break;
                    done += n;
                }
                ::close(fd);
            }
            m_written = true;
        });
    }
    ~SlowFile()
    {
        m_go = true;
        if (m_writer.joinable()) m_writer.join();
        if (m_made) ::unlink(QFile::encodeName(m_path).constData());
    }
    SlowFile(const SlowFile &) = delete;
    SlowFile &operator=(const SlowFile &) = delete;

    bool made() const { return m_made; }
    QString path() const { return m_path; }
    // Lets the bytes go.
    void release() { m_go = true; }
    bool written() const { return m_written; }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_go{false};
    std::atomic<bool> m_written{false};
    std::thread m_writer;
};

} // namespace ScreenTest
