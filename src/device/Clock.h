#pragma once

// Time as the device link sees it: a monotonic millisecond count and a blocking wait. Production
// uses MonotonicClock; tests and anything that wants exact timing use ManualClock, whose wait
// simply moves its time on.

#include <QElapsedTimer>
#include <QtGlobal>

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    virtual void sleepMs(int ms) = 0;
};

class MonotonicClock final : public Clock {
public:
    MonotonicClock();
    qint64 nowMs() const override;
    void sleepMs(int ms) override;

private:
    QElapsedTimer m_timer;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 0)
        : m_now(startMs)
    {
    }
    qint64 nowMs() const override { return m_now; }
    void sleepMs(int ms) override { advance(ms); }
    void advance(qint64 ms) { m_now += qMax<qint64>(ms, 0); }
    // Total time spent in sleepMs/advance since construction, for tests that count waits.
    qint64 elapsedMs() const { return m_now - m_start; }

private:
    qint64 m_now;
    qint64 m_start = m_now;
};
