// Saving a whole file at a path with one promise: a save that fails leaves whatever stood
// at the path exactly as it was, with no partial file behind. The new content goes into a
// file beside the target, which takes the target's place only once it is complete,
// flushed and closed, with the old file's permissions. Every file the programs write goes
// through here. A run interrupted meanwhile (Ctrl+C, SIGTERM, SIGHUP, the console closed)
// removes that file as it ends (framework/interrupt_cleanup.h); one killed outright leaves
// it behind, but its name was drawn at random ("TARGET.veltrano-XXXXXX.tmp"), so it never
// stands in a later save's way.
//
// The promise holds for plain files only, and nothing else at the path is ever replaced:
// a symbolic link is followed to the file it names (which is then saved as above, or
// created), while a device, pipe or socket is written straight into, as any program
// writing to it would. A stream the process was handed open (/dev/stdout, /dev/fd/N) is
// written through that descriptor where it stands, whatever it is open on: a file a shell
// opened for `>>` is appended to, one shared by a group of commands keeps their order.
#pragma once

#include "framework/file.h"
#include "framework/save_problem.h"

#include <string>

class CSaveFile {
public:
    CSaveFile() = default;
    // A save that was not committed closes and removes the file beside the target.
    ~CSaveFile();
    CSaveFile(const CSaveFile&) = delete;
    CSaveFile& operator=(const CSaveFile&) = delete;

    // False, with nothing touched, when the target exists but cannot be written, is a
    // directory, or no file can be created beside it. Waits for a pipe's reader. May
    // raise (out of memory).
    bool Open(const std::string& path);
    // The file to write; its failures name the target's full path.
    CFile& File() { return m_file; }
    // Flushes the new content, leaving Commit only to close it and put it in place. The
    // flush is where the disk is waited for: a caller that may be asked to stop asks again
    // after this, and abandons the save (nothing in place yet) when it is. Flush failures
    // raise. Called at most once, before Commit.
    void Seal();
    // Seals (unless that was done), closes and puts the new content in place. Write, flush
    // and close failures raise; false when the target could not be replaced (it is then as
    // it was).
    bool Commit();

private:
    void Discard() noexcept;

    CFile m_file;
    // The file that the one beside takes the place of: the end of a link chain.
    std::string m_replaced;
    std::string m_besidePath;
    // Its place in the table of files removed on Ctrl+C or a kill (interrupt_cleanup.h).
    int m_interruptTicket = -1;
    bool m_bInPlace = false;
    bool m_bSealed = false;
};

// Why the last Open or Commit on this thread returned false, in the system's words ("No
// such file or directory", "Permission denied"); empty when the system gave no reason.
std::string AfxSaveRefusal();
// The kind of that refusal; kOther when the system gave no reason.
SaveProblem AfxSaveRefusalProblem();

// Checked before any work that would be lost: when a save at `path` would create a file
// in a folder that does not exist (following links as the save does), the system's
// reason ("No such file or directory"); empty when the folder is there, or the target
// exists.
std::string AfxMissingSaveFolder(const std::string& path);

// One whole file through CSaveFile: `write(CFile&)` writes the content.
template <class Write> bool AfxSaveFile(const std::string& path, Write&& write)
{
    CSaveFile save;
    if (!save.Open(path))
        return false;
    write(save.File());
    return save.Commit();
}
