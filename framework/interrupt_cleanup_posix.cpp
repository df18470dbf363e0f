#include "framework/interrupt_cleanup.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

// The mask before AfxBlockInterrupts, put back by AfxUnblockInterrupts.
thread_local sigset_t t_maskBefore;

sigset_t InterruptSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

// Async-signal-safe throughout: atomics, unlink and raise.
void OnInterrupt(int signal)
{
    const int savedErrno = errno;
    AfxRemoveHeldFiles();
    errno = savedErrno;
    // The handler was reset to the default on entry (SA_RESETHAND): raised again, the
    // signal ends the process as soon as this returns, as if it had never been caught.
    ::raise(signal);
}

} // namespace

void AfxRemoveHeldFile(const char* path) noexcept
{
    (void)::unlink(path);
}

void AfxInstallInterruptHandlers() noexcept
{
    struct sigaction action { };
    action.sa_handler = OnInterrupt;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    // One handler at a time on this thread: a second signal waits until the first has
    // done its work.
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kSignals) {
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && (current.sa_flags & SA_SIGINFO) == 0)
            ::sigaction(signal, &action, nullptr);
    }
}

void AfxBlockInterrupts() noexcept
{
    const sigset_t set = InterruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &t_maskBefore);
}

void AfxUnblockInterrupts() noexcept
{
    // A signal that came meanwhile is taken here, once the file is held or let go.
    ::pthread_sigmask(SIG_SETMASK, &t_maskBefore, nullptr);
}
