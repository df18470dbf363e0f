#include "framework/interrupt_cleanup.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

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
