// The files a run must not leave behind when it is interrupted: the files beside the
// targets of the saves under way. Ctrl+C or a kill ends the process wherever it is, so
// their names are kept in a fixed table that the interruption's handler walks without
// taking a lock or memory: on SIGINT, SIGTERM and SIGHUP (POSIX), and on the console's
// Ctrl+C, Ctrl+Break, close, logoff and shutdown events (Windows), every file in it is
// removed and the process ends as the signal ends it (the shell sees 128 + the signal's
// number; on Windows the exit code is that number: 130 for Ctrl+C and Ctrl+Break, 129 for
// the others). The handlers are set up at the first file held, and only for signals
// whose handling is still the system's default: a signal the caller ignores (nohup) or
// handles itself is left alone.
#pragma once

#include <string>

// Holds `path`, the name of a file this thread is about to create, for removal on
// interruption; returns the ticket that lets it go. -1 when the table is full or the name
// longer than it takes: the file is then not removed on interruption, and nothing else
// changes. This thread must then call AfxHeldCreated (created: an interruption removes it
// from then on) or AfxReleaseFromInterrupt (not created: it may be another's, and is never
// removed) before it holds anything else. An interruption in between waits for which of
// the two it is, so that a file created in that moment is removed too; for as long, this
// thread takes no interruption itself (POSIX: the signals are blocked on it), so that the
// wait is never on the thread it interrupted.
int AfxHoldBeforeCreating(const std::string& path) noexcept;
void AfxHeldCreated(int ticket) noexcept;
// No longer removed on interruption (the file was put in place, or removed, or was never
// created). A ticket of -1 does nothing.
void AfxReleaseFromInterrupt(int ticket) noexcept;
// Removes every file held, as an interruption does, and lets them go; the process goes
// on. For tests.
void AfxRemoveHeldFiles() noexcept;

// The platform back ends' part: removing one file from within the handler, and setting
// the handlers up (once).
void AfxRemoveHeldFile(const char* path) noexcept;
void AfxInstallInterruptHandlers() noexcept;
// Interruptions held back on the calling thread, and let through again (nothing where
// the handler runs on a thread of its own).
void AfxBlockInterrupts() noexcept;
void AfxUnblockInterrupts() noexcept;
