/*
 * Turns SIGTERM, SIGINT and SIGHUP into state the program polls: the handler stores the signal in
 * g_received and writes one byte to a non-blocking self-pipe whose read end an event loop can
 * watch. After holdBack() the signals stay blocked, and received() picks up a pending one with
 * sigtimedwait.
 */
#include "shell/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_received = 0;
int g_pipe[2] = { -1, -1 };
bool g_installed = false;
bool g_heldBack = false;

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaddset(&set, signal);
    return set;
}

extern "C" void noteSignal(int signal)
{
    g_received = signal;
    if (g_pipe[1] >= 0) {
        const char byte = char(signal);
        // A full pipe already says that a signal is waiting.
        [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
}

}

void TerminationSignals::install()
{
    // The pipe is made only on the first call; if pipe2 fails both ends stay -1, so the handler
    // skips the write and notifyDescriptor() returns -1.
    if (!g_installed && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    g_installed = true;
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);
    if (g_heldBack)
        return;
    // The engine may have blocked them in this thread while it attached.
    const sigset_t ours = terminationSet();
    pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
}

void TerminationSignals::afterAttach()
{
    if (g_installed)
        install();
}

void TerminationSignals::holdBack()
{
    const sigset_t ours = terminationSet();
    pthread_sigmask(SIG_BLOCK, &ours, nullptr);
    g_heldBack = true;
}

int TerminationSignals::received()
{
    if (g_heldBack && g_received == 0) {
        const sigset_t ours = terminationSet();
        const timespec now = { 0, 0 };
        // A zero timeout polls without waiting, and a signal it returns is taken off the pending
        // set.
        const int signal = sigtimedwait(&ours, nullptr, &now);
        if (signal > 0)
            g_received = signal;
    }
    return g_received;
}

int TerminationSignals::notifyDescriptor() { return g_pipe[0]; }

void TerminationSignals::drain()
{
    char buffer[64];
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], buffer, sizeof buffer) > 0) { }
}
