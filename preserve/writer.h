// The keep-everything mode's output: the sculpt file as it stands, line for line and byte
// for byte, except that
//  - its own "vt" lines are left out, and the UV file's "vt" lines are written in their
//    order where the sculpt file's first "vt" line stood or right before its first "f"
//    line, whichever comes first (at the end when it had neither);
//  - each "f" line is written anew: its vertex and normal references as positive indices
//    in its own corner order, each corner with the UV file's texture coordinate of the
//    matching corner, or with no texture reference when the face took no UVs;
//  - each "l" line whose points name texture coordinates is written anew without them
//    (which would now name the UV file's), its vertex references as positive indices.
// Lines keep their own line ends; the inserted "vt" lines take the line end of the sculpt
// file's first line (a carriage return where that is a line feed and the line, continued,
// ends in an empty part: a line feed would make the two one line end). Inserted at the end
// after a last line that ends in a backslash (which continues nothing there), they follow
// a blank put after that backslash, so that the line does not take the first of them in.
// Continued lines are copied as they stand, except continued "f" lines and the "l" lines
// written anew, which are written as one.
//
// Asked to mark the faces that took no UVs (MarkUnmatched), it also puts them in a group of
// their own, so that they come back to the sculpting program as one polygroup:
//  - a line "g veltrano_no_uvs" goes right before the first face of each run of them;
//  - a run goes on over lines that name no element and no group (comments, blank lines,
//    "v", "vn", "usemtl", "s", "o" ...: all left as they stand), and ends at the next face
//    that took UVs, "l" or "p" line, "g" line, or the end of the file;
//  - where it ends, the group in effect before it is put back, right before the line that
//    ends it: the text of the last "g" statement before the run, as one line with the
//    sculpt file's first line end (a continued one with its parts joined by blanks), or
//    "g default" when there was none, the group a reader puts faces in before any "g" line.
//    Nothing is put back before a "g" line, which sets a group itself. At the end of the
//    file it comes after the last line (which gets a line end first when it had none, and
//    a blank first when it ends in a backslash).
// Every other line is written as without marking.
#pragma once

#include "common/progress_relay.h"
#include "framework/file.h"
#include "framework/save_file.h"
#include "preserve/match.h"
#include "preserve/mesh.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Writes the output to `out` in steps, reading the sculpt file again from `sculptFile`
// (opened) and the UV file's "vt" lines from `uvPath`, opened when they are first needed.
// It knows nothing of how `match` is filled: a caller that matches later faces while the
// first are written hands it the faces as they are settled (WriteFacesBelow). `meter` is
// told how far the write has got (the share of the sculpt file walked) once per block read
// from either input.
//
// Every step raises CFileException (cause `changed`) naming the input that no longer holds
// what `sculpt` or `uv` was read from: checked line by line, and against the sums and the
// length the reader took (so also for lines rewritten in place). Each returns false once
// the meter asked to stop; nothing more may then be asked, and what was written is
// incomplete. The meshes, the match, the files and `uvPath` must outlive the writer.
class CPreservedObjWriter {
public:
    CPreservedObjWriter(CFile& out, const CFile& sculptFile, const std::string& uvPath,
        const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
        const CStageMeter& meter = {});
    ~CPreservedObjWriter();
    CPreservedObjWriter(const CPreservedObjWriter&) = delete;
    CPreservedObjWriter& operator=(const CPreservedObjWriter&) = delete;

    // Before WriteHead: the faces that took no UVs go under a group of their own (see
    // above). Off unless asked for.
    void MarkUnmatched(bool on);
    // First: the lines before the first one that needs `uv` or `match` (mostly the
    // positions), which may be filled until the next step.
    bool WriteHead();
    // On through the lines before the line of face `end` (to the end of the file when `end`
    // is the face count): match.m_faces must hold faces [0, end). `end` never goes down.
    bool WriteFacesBelow(int32_t end);
    // After WriteFacesBelow(face count): the end of the file, then everything goes to `out`.
    bool Finish();

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// All steps at once; `markUnmatched` as MarkUnmatched.
bool WritePreservedObj(CFile& out, const CFile& sculptFile, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const CStageMeter& meter = {}, bool markUnmatched = false);

// The writer through the framework's save piece. Destroyed before Commit, the save is
// abandoned: any file at the output's path is left as it was, with nothing beside it.
class CPreservedObjSave {
public:
    // False when the output could not be created (nothing written). Raises when the sculpt
    // cannot be opened again. The arguments are the writer's and must outlive it.
    bool Open(const std::string& sculptPath, const std::string& uvPath, const CPolyMesh& sculpt,
        const CPolyMesh& uv, const CPolyMatch& match, const std::string& outPath,
        const CStageMeter& meter = {});
    // After a successful Open.
    CPreservedObjWriter& Writer() { return *m_writer; }
    // After the writer's Finish: puts the output in place. False when the meter asked to
    // stop meanwhile or the output could not take its place; write failures raise and
    // leave the file at the output's path as it was.
    bool Commit();

private:
    CSaveFile m_save;
    // Opened only once the output is, and closed before the output takes its place: where
    // files are opened exclusively, the output may be the sculpt itself.
    CFile m_sculptFile;
    CStageMeter m_meter;
    std::optional<CPreservedObjWriter> m_writer;
};

// Open, every step of the writer, Commit: false when the output could not be created or
// the meter stopped the write (nothing written, any file at `outPath` untouched).
// `markUnmatched` as MarkUnmatched.
bool SavePreservedObj(const std::string& sculptPath, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const std::string& outPath, const CStageMeter& meter = {}, bool markUnmatched = false);
