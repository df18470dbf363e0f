// Telling files apart by what they are rather than by how their paths are spelt: two
// paths name one file when the system gives them one identity (device and inode number on
// POSIX, volume serial number and file index on Windows), whatever links, "..", case or
// short names lie between them. Every such question of the programs is answered here.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` reaches, links followed (a file, a folder, a device); false
// when nothing is there or the system does not tell.
bool AfxFileIdentity(const std::string& path, FileIdentity& identity);

// The identity of what standard output writes into, when that keeps what is written (a
// file, or on POSIX a pipe or socket too); false for a terminal, /dev/null and the like.
bool AfxStandardOutputIdentity(FileIdentity& identity);

// True when `path` names what standard output writes into and keeps (a pipe, a socket
// or the very file), so that nothing else is printed into the saved content.
bool AfxIsStandardOutput(const std::string& path);

// Whether `a` and `b` name one file: by identity where the file exists; where it does
// not, by the identity of the folder it would be created in (at the end of any chain of
// links) and its name there (on Windows through the system's own case-blind comparison,
// in every alphabet: `ä.json` is `Ä.json`). Only when not even the folder can
// be asked (it is missing, or not to be looked into) do the full spellings decide, with
// "." and ".." segments and doubled separators taken out.
bool AfxSameFile(const std::string& a, const std::string& b);
