// Either conversion in one call, for every front end: one job, one result, one end. The
// front end says which mode and which files; how each mode reads, matches and writes is
// its own room's business (transfer/conversion.h, preserve/conversion.h), and this piece
// only hands the job over and gives back what every front end shows of it.
#pragma once

#include "common/conversion_control.h"
#include "conversion/conversion_mode.h"
#include "framework/array.h"
#include "preserve/conversion.h"
#include "transfer/conversion.h"

#include <cstdint>
#include <memory>
#include <string>

struct ConversionJob {
    ConversionMode mode = ConversionMode::kPlain;
    std::string sculptPath;
    std::string uvPath;
    std::string outPath;
    // How far each coordinate of two corners may differ; >= 0. The keep-everything mode's
    // alone: the plain mode always takes the dialog's kFaceMatchTolerance.
    double tolerance = kPreserveTolerance;
    // Whether the user gave the tolerance: a given one too large for the sculpt is refused
    // (kRefused), the default never (see preserve/typical_edge.h).
    bool toleranceGiven = false;
    // The JSON report, written once the output is in place; empty for none. The caller has
    // made sure it is neither an input nor the output (AfxFindRunFileClash).
    std::string reportPath;
    // The keep-everything mode's alone: also follow the mesh where the sculpt moved
    // (topology/follow_mesh.h).
    bool topology = false;
    // The keep-everything mode's alone: the faces that took no UVs written under a group of
    // their own (preserve/writer.h). Off by default, since it changes the file's groups.
    bool markUnmatched = false;
    // Options still to come go here, each with a default that keeps today's output.
};

// What the summary line counts. `unmatched` includes the `ambiguous` ones (none in the
// plain mode); `positions` and `texCoords` are the plain mode's output counts (0 in the
// other).
struct ConversionCounts {
    int32_t positions = 0;
    int32_t texCoords = 0;
    int32_t faces = 0;
    int32_t matched = 0;
    int32_t unmatched = 0;
    int32_t ambiguous = 0;
    // Of the matched faces, those that took their UVs from faces the UV file split (0 in
    // the plain mode).
    int32_t split = 0;
    // With the mesh followed: how the matched faces were found (by position, under the
    // transform, through the mesh); all 0 otherwise.
    bool followed = false;
    int32_t byPosition = 0;
    int32_t byTransform = 0;
    int32_t byMesh = 0;
};

// What a conversion ended with. Everything but End() and Mode() is there only when End()
// is kWritten.
class CConversionResult {
public:
    ConversionMode Mode() const { return m_mode; }
    const ConversionEnd& End() const { return m_end; }
    bool Written() const { return m_end.status == ConversionStatus::kWritten; }

    ConversionCounts Counts() const;
    // 0-based face numbers, ascending: those that took no UVs, and of those the ambiguous
    // ones.
    const CArray<int32_t>& UnmatchedFaces() const;
    const CArray<int32_t>& AmbiguousFaces() const;

    // The mode's own outcome, for the pieces that make the report and the picture from
    // it: the one of Mode(), never null while Written(); the other is null.
    const PlainOutcome* Plain() const;
    const PreserveOutcome* Preserve() const;

private:
    friend void RunConversion(const ConversionJob&, const ConversionControl&, CConversionResult&);

    ConversionMode m_mode = ConversionMode::kPlain;
    ConversionEnd m_end;
    // Only the one of m_mode, once a conversion has run.
    std::unique_ptr<PlainOutcome> m_plain;
    std::unique_ptr<PreserveOutcome> m_preserve;
    CArray<int32_t> m_noFaces;
};

// Runs `job` in its mode into `result` (which it resets first). Never raises: raised
// failures end up in the end as kRaised. A kFailed end has its kind, file, path (as the job
// spelt it) and, for bad input, line and reason; its message is FailureMessage's.
void RunConversion(
    const ConversionJob& job, const ConversionControl& control, CConversionResult& result);

// The command line's --report for a written result, at `path`. False when the file could
// not be created; write failures raise.
bool SaveConversionReport(const CConversionResult& result, const std::string& path);
