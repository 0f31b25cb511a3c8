#include "device/TtyReceiver.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Empty reads in a row, without data between, that count as a hang-up although the line has not
// flagged one: a purge empties the kernel's buffer at most once per arrival.
constexpr int MaxEmptyReads = 100;
} // namespace

TtyReceiver::TtyReceiver(int fd)
    : m_fd(fd)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd >= 0)
        m_thread = std::thread(&TtyReceiver::run, this);
}

TtyReceiver::~TtyReceiver()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void TtyReceiver::run()
{
    char chunk[8192];
    int emptyReads = 0;
    for (;;) {
        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return; // closing
        if (ready > 0 && !fds[0].revents)
            continue;
        std::lock_guard lock(m_mutex);
        // Read under the lock: a purge then either sees these bytes queued or never sees them.
        const ssize_t n = ready > 0 ? ::read(m_fd, chunk, sizeof chunk) : -1;
        if (n > 0) {
            emptyReads = 0;
            if (m_head == m_queue.size()) {
                m_queue.clear();
                m_head = 0;
            }
            m_queue.insert(m_queue.end(), chunk, chunk + n);
            m_lastArrival = std::chrono::steady_clock::now();
            m_arrived.notify_all();
            continue;
        }
        const bool hangUpFlag = fds[0].revents & (POLLHUP | POLLERR | POLLNVAL);
        // A raw tty (no minimum count, no time-out) reads 0 bytes when a purge took the bytes
        // that woke us; only a descriptor that keeps reading nothing is gone.
        const bool empty = n == 0 && ++emptyReads < MaxEmptyReads;
        const bool spurious = n < 0 && (errno == EAGAIN || errno == EINTR);
        if (!hangUpFlag && (empty || spurious))
            continue;
        // End of file, EIO or a hang-up flag: the device is gone and will send nothing more.
        // Returning (rather than polling on) keeps a dead descriptor from spinning the thread.
        m_hungUp = true;
        m_arrived.notify_all();
        return;
    }
}

bool TtyReceiver::hungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

quint32 TtyReceiver::inKernel() const
{
    int n = 0;
    if (m_hungUp || ::ioctl(m_fd, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return quint32(n);
}

quint32 TtyReceiver::waiting() const
{
    std::lock_guard lock(m_mutex);
    return quint32(m_queue.size() - m_head) + inKernel();
}

qint64 TtyReceiver::take(char* buffer, quint32 want, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const auto queued = [&] { return m_queue.size() - m_head; };
    m_arrived.wait_until(lock, deadline, [&] { return m_hungUp || queued() >= want; });
    if (!m_hungUp && queued() < want) {
        // The thread reads under this lock, so what the kernel holds now is not queued yet.
        const std::size_t expected = std::min<std::size_t>(want, queued() + inKernel());
        if (expected > queued())
            m_arrived.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(2),
                [&] { return m_hungUp || queued() >= expected; });
    }
    if (m_hungUp)
        return -1;
    const std::size_t n = std::min<std::size_t>(want, m_queue.size() - m_head);
    if (n > 0)
        std::memcpy(buffer, m_queue.data() + m_head, n);
    m_head += n;
    if (m_head == m_queue.size()) {
        m_queue.clear();
        m_head = 0;
    }
    return qint64(n);
}

bool TtyReceiver::purge(bool receive, bool transmit)
{
    std::lock_guard lock(m_mutex);
    const int queue = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    const bool flushed = ::tcflush(m_fd, queue) == 0;
    if (receive) {
        m_queue.clear();
        m_head = 0;
    }
    return flushed && !m_hungUp;
}

void TtyReceiver::discardStragglers(int quietMs, int totalMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(totalMs);
    std::unique_lock lock(m_mutex);
    if (steady_clock::now() - m_lastArrival > milliseconds(totalMs))
        return;
    for (;;) {
        const auto until = std::min(steady_clock::now() + milliseconds(quietMs), deadline);
        const bool arrived = m_arrived.wait_until(
            lock, until, [&] { return m_hungUp || m_queue.size() > m_head; });
        if (!arrived || m_hungUp)
            return;
        m_queue.clear();
        m_head = 0;
        if (steady_clock::now() >= deadline)
            return;
    }
}
