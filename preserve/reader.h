// The reader of the keep-everything mode: any OBJ file, faces of three or more corners
// with or without texture and normal references, relative references, continued lines,
// line ends of LF, CR LF or CR alone, a UTF-8 byte-order mark. Unlike the plain reader it
// refuses what it cannot make sense of, naming the line, and text in UTF-16 or UTF-32
// (which it tells by the byte-order mark), naming the encoding.
#pragma once

#include "common/progress_relay.h"
#include "preserve/mesh.h"
#include "preserve/poly_read.h"

#include <cstdint>
#include <memory>
#include <string>

struct PolyReadOptions {
    // Texture references of faces, and the "vt" lines' values and places. The sculpt side
    // needs none of them.
    bool keepTexture = true;
    // The sum of the file's bytes (CPolyMesh::m_fileSum), for a writer that reads the whole
    // file again; the "vt" lines' own sums come with them either way.
    bool sumFile = true;
    // Told how far the read has got once per block, from whichever thread reads it (the
    // count is the first fifth of the way); the read stops when it asks to.
    CStageMeter meter;
    // How many threads count and parse (0: ThreadCount()). The mesh, the outcome and the
    // error are the same for every count.
    int threads = 0;
};

// Replaces `mesh` with the file's contents. kCannotOpen when the file cannot be opened;
// kBadInput with `error` filled for a file that is not valid OBJ; kStopped when the meter
// asked to stop before the last block (the mesh is empty after both). Raises
// CFileException / CMemoryException on deeper faults.
PolyRead ReadPolyObjFile(
    const std::string& path, CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error);

// A read that another thread can take a share of: the file is cut into parts where lines
// start, counted part by part on the options' threads, then parsed in parts that each
// thread (and any helper) takes in turn, each part starting from what the count found
// before it. The outcome is that of the reading functions above.
class CPolyObjLoad {
public:
    CPolyObjLoad(CPolyMesh& mesh, const PolyReadOptions& options);
    ~CPolyObjLoad();
    CPolyObjLoad(const CPolyObjLoad&) = delete;
    CPolyObjLoad& operator=(const CPolyObjLoad&) = delete;

    // Counts, then parses parts until none is left. Raises CFileException /
    // CMemoryException only while counting; the parts keep theirs for Result.
    void LoadFile(const std::string& path);
    // The same for any stream of `size` bytes, read through buffers of about `blockSize`
    // bytes (`read` as PolyStreamRead says); `read` must allow calls from several threads
    // at once when Help is used.
    void LoadStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize);
    // On another thread while a load runs: parses parts nobody has taken yet. Returns at
    // once when the count is not done, so a helper never waits for it.
    void Help() noexcept;
    // Once the load has returned; waits for the parts other threads are still parsing.
    PolyRead Result(PolyReadError& error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
