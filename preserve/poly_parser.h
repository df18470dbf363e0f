// The keep-everything reader's second pass over one part of the file: each statement's
// values, checked, written where the first pass's counts put them in the mesh, whose
// arrays are allocated for the totals. Parts are parsed on several threads at once, each
// writing only its own stretch of every array.
#pragma once

#include "preserve/line_source.h"
#include "preserve/mesh.h"
#include "preserve/poly_read.h"
#include "preserve/statement_counts.h"
#include "preserve/tex_line_runs.h"

class CPolyParser {
public:
    // `before` and `after`: the counts at the part's start and end; `texLines` gathers the
    // part's "vt" lines (left empty without `keepTexture`); `error` is where a failure is
    // told.
    CPolyParser(CPolyMesh& mesh, bool keepTexture, const StatementCounts& totals,
        const StatementCounts& before, const StatementCounts& after, CTexLineRuns& texLines,
        PolyReadError& error);

    // The part's next run. After a failure the rest is only counted through.
    void Parse(const CObjRun& run);

    // Whether a statement was found wrong (`error` says which and where).
    bool Failed() const { return m_failed && !m_changed; }
    // Whether the part held what the count found in it: not so when the file changed
    // between the two passes.
    bool AsCounted() const { return !m_changed && (m_failed || m_at == m_end); }

private:
    void Fail(std::string message);
    [[gnu::noinline, gnu::cold]] void Changed();
    void ParseLine(const ObjSourceLine& line);
    int ScanNumbers(const char* p, const char* end, double* values, int want);
    void ParsePosition(const char* p, const char* end);
    void ParseTexCoord(const char* p, const char* end, const ObjSourceLine& line);
    int32_t Resolve(int64_t ref, int32_t seen, int32_t total, const char* what, int part,
        const char* token, const char* end);
    [[gnu::noinline, gnu::cold]] void FailReference(int64_t ref, int32_t seen, int32_t total,
        const char* what, int part, const char* token, const char* end);
    [[gnu::noinline, gnu::cold]] void FailCorner(const char* p, const char* end, bool zero);
    [[gnu::noinline, gnu::cold]] void FailCornerCount(int32_t corners);
    void ParsePolyline(const char* p, const char* end);
    // Adds the sum of the texture lines not summed yet to the last run of them.
    void SumTexLines();
    void ParseFace(const char* p, const char* end);

    CPolyMesh& m_mesh;
    bool m_keepTexture;
    PolyReadError& m_error;
    CTexLineRuns& m_texLines;
    // How much of everything is behind the line being parsed, and at the part's end.
    StatementCounts m_at;
    StatementCounts m_end;
    bool m_failed = false;
    bool m_changed = false;
    int32_t m_totalPositions;
    int32_t m_totalTexCoords;
    int32_t m_totalNormals;
    // Consecutive texture lines of the run being parsed not summed yet: [m_texFrom,
    // m_texTo), standing at m_texFromOffset in the file; all in the last of m_texLines.
    const char* m_texFrom = nullptr;
    const char* m_texTo = nullptr;
    uint64_t m_texFromOffset = 0;
};
