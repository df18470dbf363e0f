// The keep-everything matching (match.h says what it finds and what it costs), all at once
// or in steps whose order is in their types: PrepareUvSide gives what SearchNearSpots needs
// (vertex_search.h), and that gives what CPolyFaceMatching::Start needs; a wrong order
// does not compile.
#pragma once

#include "common/progress_relay.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "preserve/vertex_search.h"

#include <cstdint>
#include <memory>

class CSplitFaces;

// Fills `match` for every face of `sculpt`. `uv` must hold texture references (read with
// them kept: one per corner, -1 where a corner has none).
void MatchPolyFaces(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match);

// The faces matched in ranges, for a caller that writes the first faces while later ones
// are still being matched. The meshes must outlive it.
//
// Where the steps report on one stage's meter: the indexes of the UV file and the search
// take it to kPreparedShare (IndexMeter, SearchMeter), Start on to kPreparedShare too,
// MatchFaces on to kMatchedShare (as if ranges were taken in order: the fraction is that
// of a range's end), Finish to 1. When the meter asks to stop, the step at work returns
// early (null or false) and the match is unusable.
class CPolyFaceMatching {
public:
    static constexpr double kPreparedShare = 0.4;
    static constexpr double kMatchedShare = 0.95;
    static CStageMeter IndexMeter(const CStageMeter& stage)
    {
        return stage.Span(0.0, kPreparedShare / 4);
    }
    static CStageMeter SearchMeter(const CStageMeter& stage)
    {
        return stage.Span(kPreparedShare / 4, kPreparedShare * 3 / 4);
    }

    // The indexes that need the search (the faces around shared and crowded spots), with
    // `match` reset to this tolerance and its face list sized; null when `stage` asked to
    // stop. The grid's search index is given back: what the search found is all the
    // matching needs of it.
    static std::unique_ptr<CPolyFaceMatching> Start(std::unique_ptr<NearSpots> found,
        const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, CPolyMatch& match,
        const CStageMeter& stage = {});
    // The three steps, one after the other, each on the cores it spreads over (the search
    // on every thread, and on three at the least: beside the pipeline's, the writer's core
    // is soon waiting for faces); null when `stage` asked to stop.
    static std::unique_ptr<CPolyFaceMatching> Prepare(const CPolyMesh& sculpt, const CPolyMesh& uv,
        double tolerance, CPolyMatch& match, const CStageMeter& stage = {});
    ~CPolyFaceMatching();
    CPolyFaceMatching(const CPolyFaceMatching&) = delete;
    CPolyFaceMatching& operator=(const CPolyFaceMatching&) = delete;

    // Faces [begin, end), and among them those left without a partner from the faces the
    // UV file split them into (split_faces.h); ranges that together cover every face
    // once, from any threads.
    bool MatchFaces(int32_t begin, int32_t end);
    // Once every range has returned: the counts; then the indexes are given back.
    bool Finish();

private:
    class CMatcher;
    CPolyFaceMatching(
        std::unique_ptr<CMatcher> matcher, CPolyMatch& match, const CStageMeter& stage);

    std::unique_ptr<CMatcher> m_matcher;
    std::unique_ptr<CSplitFaces> m_split;
    CPolyMatch& m_match;
    CStageMeter m_stage;
};
