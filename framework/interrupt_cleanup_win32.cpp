#include "framework/interrupt_cleanup.h"

#include "framework/win32_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Runs on a thread of its own that the console starts, so it may call anything. The
// files beside targets are open with FILE_SHARE_DELETE: removed while open, they go
// when the process ends and closes them.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    UINT code = 0;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        code = 128 + 2; // as SIGINT
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        code = 128 + 1; // as SIGHUP
        break;
    default:
        return FALSE;
    }
    AfxRemoveHeldFiles();
    ::ExitProcess(code);
}

} // namespace

void AfxRemoveHeldFile(const char* path) noexcept
{
    try {
        ::DeleteFileW(AfxSystemPath(path).c_str());
    } catch (...) {
        // Out of memory for the name: the file stays.
    }
}

void AfxInstallInterruptHandlers() noexcept
{
    // Without a console (the window), no event ever comes.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The console's handler runs on a thread of its own: it never interrupts the thread that
// creates a file, so nothing need be held back.
void AfxBlockInterrupts() noexcept
{
}

void AfxUnblockInterrupts() noexcept
{
}
