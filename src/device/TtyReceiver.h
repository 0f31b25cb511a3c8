#pragma once

// The receive side of one open tty: a thread that empties the kernel's buffer as soon as bytes
// arrive, into a queue of its own without a size limit. The kernel keeps at most 4095 unread
// bytes of a tty; a program that only counts what is waiting (and reads when the line goes
// quiet) would lose the rest of any longer reply, or while it stores, paints or waits.
//
// A hang-up (cable pulled, device gone) ends the thread; from then on the queue reports it
// instead of bytes, so callers fail at once rather than wait on a dead descriptor.

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class TtyReceiver {
public:
    // Starts draining fd, which must be open and non-blocking; fd stays the caller's.
    explicit TtyReceiver(int fd);
    // Stops the thread; no read of fd is in progress afterwards.
    ~TtyReceiver();
    TtyReceiver(const TtyReceiver&) = delete;
    TtyReceiver& operator=(const TtyReceiver&) = delete;

    bool started() const { return m_thread.joinable(); }
    bool hungUp() const;
    // Bytes queued plus those the kernel holds that the thread has not read yet.
    quint32 waiting() const;
    // Waits until want bytes are queued, the line hangs up or the deadline passes, then takes
    // up to want bytes. Bytes the kernel already held at the deadline are waited for (at most
    // two seconds more): they arrived in time, only the thread was not scheduled to queue them.
    // Returns the count taken, or -1 once the line has hung up.
    qint64 take(char* buffer, quint32 want, std::chrono::steady_clock::time_point deadline);
    // Flushes the kernel's buffers and, for the receive side, the queue, atomically with the
    // reader: no byte read before the purge can show up after it. False on a hung-up line.
    bool purge(bool receive, bool transmit);
    // Drops whatever arrives until the line has been quiet for quietMs, at most for totalMs.
    // Returns at once when nothing arrived within the last totalMs: a logger speaks only when
    // asked, so after a quiet line there is nothing of its last reply still in flight.
    void discardStragglers(int quietMs, int totalMs);

private:
    void run();
    quint32 inKernel() const; // m_mutex held

    const int m_fd;
    int m_wakeFd = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<char> m_queue;
    std::size_t m_head = 0; // bytes before m_head are taken
    bool m_hungUp = false;
    std::chrono::steady_clock::time_point m_lastArrival;
    std::thread m_thread;
};
