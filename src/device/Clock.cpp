/*
 * Milliseconds since construction come from a started timer; waits of zero or less return at once.
 */
#include "device/Clock.h"

#include <QThread>

MonotonicClock::MonotonicClock() { m_timer.start(); }

qint64 MonotonicClock::nowMs() const { return m_timer.elapsed(); }

void MonotonicClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}
