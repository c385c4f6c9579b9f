#pragma once

// Reads a named pipe of a test's own to its end on a thread, as another program would.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace trovtest {

class PipeReader {
public:
    // Opens the pipe for reading at once (so that a writer's open does not wait), then
    // reads on a thread until the writer closes it or nothing comes for limitMs.
    explicit PipeReader(const QString& fifo, int limitMs = 20000)
        : m_fd(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          m_thread([this, limitMs] {
              pollfd wait{m_fd, POLLIN, 0};
              char buffer[4096];
              // Linux reports the hang-up only after a writer has come and gone.
              while (m_fd >= 0 && ::poll(&wait, 1, limitMs) > 0) {
                  const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                  if (n > 0)
                      m_data.append(buffer, n);
                  else if (n == 0 || (wait.revents & POLLHUP))
                      break;
              }
          }) {}
    ~PipeReader() {
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Waits for the end and returns what was read.
    QByteArray finish() {
        if (m_thread.joinable())
            m_thread.join();
        return m_data;
    }

private:
    int m_fd;
    QByteArray m_data;
    std::thread m_thread;
};

} // namespace trovtest
