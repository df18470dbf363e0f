#include "topology/unanchored_pieces.h"

#include "topology/correspondence_walk.h"
#include "topology/key_counts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

// Faces walked for each pairing before any is walked whole.
constexpr int32_t kProbeFaces = 8;
// Pieces of up to this many faces have their keys sorted, larger ones counted.
constexpr int32_t kSortedPiece = 64;
constexpr int64_t kStepsPerFace = 16;
constexpr int64_t kStepsBeside = 65536;
constexpr int32_t kMostLookedAt = 64;
constexpr int32_t kMostWalked = 8;
constexpr int32_t kMostPairings = 256;
constexpr double kFar = std::numeric_limits<double>::infinity();
// How many faces go by between two reports to the meter.
constexpr int32_t kReportEvery = 1 << 16;

struct UvPieceEntry {
    uint64_t key;
    double x;
    int32_t piece;
};

enum class Verdict : uint8_t { kNone, kAmbiguous, kChosen };

struct PieceChoice {
    Verdict verdict = Verdict::kNone;
    int32_t uvPiece = -1;
};

// A pairing of the seed found to hold over its first faces, and how near those lay.
struct Probe {
    PolyFaceMatch with;
    double mean;
};

// A correspondence that holds over the whole piece.
struct Found {
    int32_t uvPiece;
    double mean;
};

ObjPoint Difference(const ObjPoint& a, const ObjPoint& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

bool Finite(const ObjPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Length(const ObjPoint& d)
{
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The mean position of the corners of each piece; the UV file's under `transform`.
void PieceCentres(const CPolyMesh& mesh, const CPieceTables& tables,
    const SimilarityTransform* transform, CArray<ObjPoint>& centres)
{
    centres.SetSizeForOverwrite(tables.PieceCount());
    const ObjPoint* points = mesh.m_positions.GetData();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    for (int32_t p = 0; p < tables.PieceCount(); ++p) {
        double x = 0.0, y = 0.0, z = 0.0;
        int64_t corners = 0;
        for (int32_t n = 0; n < tables.PieceSize(p); ++n) {
            const int32_t f = tables.PieceFaces(p)[n];
            for (int32_t c = mesh.FirstCorner(f); c < mesh.FirstCorner(f + 1); ++c) {
                const ObjPoint q = transform != nullptr ? transform->Apply(points[vertices[c]])
                                                        : points[vertices[c]];
                x += q.x;
                y += q.y;
                z += q.z;
            }
            corners += mesh.CornerCount(f);
        }
        // Every piece has a face, so corners are never none.
        const double scale = 1.0 / static_cast<double>(corners);
        centres[p] = { x * scale, y * scale, z * scale };
    }
}

class CPieceSearch {
public:
    CPieceSearch(const CPolyMesh& sculpt, const CPolyMesh& uv, const SimilarityTransform* transform,
        const CMeshPieces& pieces)
        : m_sculpt(sculpt)
        , m_uv(uv)
        , m_sculptTables(pieces.Sculpt())
        , m_uvTables(pieces.Uv())
        , m_walk(sculpt, pieces.Sculpt(), uv, pieces.Uv(), transform)
    {
        m_proposed.SetSizeForOverwrite(sculpt.FaceCount());
    }

    // Sorts the UV pieces that are free (no face of theirs taken) by key and mean position.
    void ListUvPieces(const PolyFaceMatch* faces, const SimilarityTransform* transform)
    {
        const int32_t uvPieces = m_uvTables.PieceCount();
        CArray<uint8_t> takenFaces;
        takenFaces.SetSize(m_uv.FaceCount());
        uint8_t* taken = takenFaces.GetData();
        for (int32_t f = 0; f < m_sculpt.FaceCount(); ++f) {
            if (faces[f].pairing >= 0)
                taken[faces[f].uvFace] = 1;
        }
        PieceCentres(m_uv, m_uvTables, transform, m_uvCentres);
        PieceCentres(m_sculpt, m_sculptTables, nullptr, m_sculptCentres);
        for (int32_t p = 0; p < uvPieces; ++p) {
            bool free = true;
            for (int32_t n = 0; n < m_uvTables.PieceSize(p) && free; ++n)
                free = taken[m_uvTables.PieceFaces(p)[n]] == 0;
            // A piece no distance can be taken to is no candidate.
            if (free && Finite(m_uvCentres[p]))
                m_entries.AddDoubling({ m_uvTables.PieceKey(p), m_uvCentres[p].x, p });
        }
        std::sort(m_entries.GetData(), m_entries.GetData() + m_entries.GetCount(),
            [](const UvPieceEntry& a, const UvPieceEntry& b) {
                if (a.key != b.key)
                    return a.key < b.key;
                if (a.x != b.x)
                    return a.x < b.x;
                return a.piece < b.piece;
            });
    }

    PieceChoice Choose(int32_t piece);
    // Lays every face of `piece` as its chosen correspondence does, where it has no
    // partner yet.
    int32_t Apply(int32_t piece, PolyFaceMatch* faces, FaceSource* sources) const;

private:
    // The face of `piece` whose key is rarest in it (the lowest key among equals, then
    // the first in the piece's order), and that key.
    int32_t RarestFace(int32_t piece, uint64_t& key);

    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    const CPieceTables& m_sculptTables;
    const CPieceTables& m_uvTables;
    CCorrespondenceWalk m_walk;
    CArray<UvPieceEntry> m_entries;
    CArray<ObjPoint> m_uvCentres;
    CArray<ObjPoint> m_sculptCentres;
    CArray<Probe> m_probes;
    CArray<Found> m_found;
    // Per sculpt face, what the nearest correspondence of its piece found so far lays it
    // on, so that the one chosen need not be walked again.
    CArray<PolyFaceMatch> m_proposed;
};

int32_t CPieceSearch::RarestFace(int32_t piece, uint64_t& key)
{
    const int32_t size = m_sculptTables.PieceSize(piece);
    const int32_t* faces = m_sculptTables.PieceFaces(piece);
    int32_t count = std::numeric_limits<int32_t>::max();
    const auto consider = [&](uint64_t k, int32_t c) {
        if (c < count || (c == count && k < key)) {
            count = c;
            key = k;
        }
    };
    // Small pieces sorted (most pieces are small, and a table each would cost more);
    // large ones counted in a table, linear in their faces.
    if (size <= kSortedPiece) {
        uint64_t keys[kSortedPiece];
        for (int32_t n = 0; n < size; ++n)
            keys[n] = m_sculptTables.FaceKey(faces[n]);
        std::sort(keys, keys + size);
        for (int32_t n = 0; n < size;) {
            int32_t m = n + 1;
            while (m < size && keys[m] == keys[n])
                ++m;
            consider(keys[n], m - n);
            n = m;
        }
    } else {
        CKeyCounts counts(size);
        for (int32_t n = 0; n < size; ++n)
            counts.Add(m_sculptTables.FaceKey(faces[n]));
        counts.ForEach(consider);
    }
    // The key is one of the piece's, so this ends within the piece.
    int32_t n = 0;
    while (m_sculptTables.FaceKey(faces[n]) != key)
        ++n;
    return faces[n];
}

PieceChoice CPieceSearch::Choose(int32_t piece)
{
    PieceChoice ambiguous;
    ambiguous.verdict = Verdict::kAmbiguous;
    const uint64_t pieceKey = m_sculptTables.PieceKey(piece);
    const UvPieceEntry* begin = m_entries.GetData();
    const UvPieceEntry* end = begin + m_entries.GetCount();
    const UvPieceEntry* lo = std::lower_bound(
        begin, end, pieceKey, [](const UvPieceEntry& e, uint64_t k) { return e.key < k; });
    const UvPieceEntry* hi = std::upper_bound(
        lo, end, pieceKey, [](uint64_t k, const UvPieceEntry& e) { return k < e.key; });
    if (lo == hi)
        return {};

    const int32_t size = m_sculptTables.PieceSize(piece);
    const int64_t budget = kStepsPerFace * size + kStepsBeside;
    int64_t steps = size;
    uint64_t seedKey = 0;
    const int32_t seed = RarestFace(piece, seedKey);
    const int32_t n = m_sculpt.CornerCount(seed);
    int64_t corners = 0;
    for (int32_t k = 0; k < size; ++k)
        corners += m_sculpt.CornerCount(m_sculptTables.PieceFaces(piece)[k]);
    const ObjPoint centre = m_sculptCentres[piece];
    if (!Finite(centre))
        return {};

    // Candidates nearest first by their x alone, which is never more than the distance of
    // the means, which is never more than any correspondence's mean distance.
    const UvPieceEntry* at = std::lower_bound(
        lo, hi, centre.x, [](const UvPieceEntry& e, double x) { return e.x < x; });
    const UvPieceEntry* left = at;
    const UvPieceEntry* right = at;
    double best = kFar;
    int32_t lookedAt = 0;
    int32_t walkedPieces = 0;
    int32_t pairings = 0;
    m_found.RemoveAll();
    for (;;) {
        const double leftGap = left > lo ? centre.x - left[-1].x : kFar;
        const double rightGap = right < hi ? right->x - centre.x : kFar;
        if (leftGap == kFar && rightGap == kFar)
            break;
        const bool goLeft = leftGap < rightGap;
        const double gap = goLeft ? leftGap : rightGap;
        const int32_t uvPiece = goLeft ? (--left)->piece : (right++)->piece;
        if (gap > 2.0 * best)
            break;
        if (++lookedAt > kMostLookedAt)
            return ambiguous;
        if (Length(Difference(m_uvCentres[uvPiece], centre)) > 2.0 * best)
            continue;
        if (++walkedPieces > kMostWalked)
            return ambiguous;
        // The UV piece's faces that may stand for the seed.
        m_probes.RemoveAll();
        const int32_t* uvFaces = m_uvTables.PieceFaces(uvPiece);
        steps += m_uvTables.PieceSize(uvPiece);
        for (int32_t k = 0; k < m_uvTables.PieceSize(uvPiece); ++k) {
            const int32_t u = uvFaces[k];
            if (m_uv.CornerCount(u) != n || m_uvTables.FaceKey(u) != seedKey)
                continue;
            for (int32_t pairing = 0; pairing < 2 * n; ++pairing) {
                if (++pairings > kMostPairings)
                    return ambiguous;
                const auto walked = m_walk.Walk(seed, { u, pairing }, kProbeFaces, true, kFar);
                steps += m_walk.WalkedCount();
                if (walked == CCorrespondenceWalk::End::kHolds) {
                    m_probes.AddDoubling({ { u, pairing },
                        m_walk.DistanceSum() / static_cast<double>(m_walk.CornersWalked()) });
                }
            }
        }
        std::stable_sort(m_probes.GetData(), m_probes.GetData() + m_probes.GetCount(),
            [](const Probe& a, const Probe& b) { return a.mean < b.mean; });
        for (int32_t k = 0; k < m_probes.GetCount(); ++k) {
            const double farAbove = best == kFar ? kFar : 2.0 * best * static_cast<double>(corners);
            const auto walked = m_walk.Walk(seed, m_probes[k].with, size, true, farAbove);
            steps += m_walk.WalkedCount();
            if (steps > budget)
                return ambiguous;
            if (walked != CCorrespondenceWalk::End::kHolds)
                continue;
            assert(m_walk.WalkedCount() == size && m_uvTables.PieceSize(uvPiece) == size);
            const double mean = m_walk.DistanceSum() / static_cast<double>(corners);
            m_found.AddDoubling({ uvPiece, mean });
            if (mean < best) {
                best = mean;
                for (int32_t w = 0; w < m_walk.WalkedCount(); ++w) {
                    const int32_t f = m_walk.Walked(w);
                    m_proposed[f] = m_walk.PartnerOf(f);
                }
            }
        }
    }
    if (m_found.IsEmpty())
        return {};
    int32_t nearest = 0;
    for (int32_t k = 1; k < m_found.GetCount(); ++k) {
        if (m_found[k].mean < m_found[nearest].mean)
            nearest = k;
    }
    for (int32_t k = 0; k < m_found.GetCount(); ++k) {
        if (k != nearest && !(m_found[k].mean > 2.0 * m_found[nearest].mean))
            return ambiguous;
    }
    PieceChoice chosen;
    chosen.verdict = Verdict::kChosen;
    chosen.uvPiece = m_found[nearest].uvPiece;
    return chosen;
}

int32_t CPieceSearch::Apply(int32_t piece, PolyFaceMatch* faces, FaceSource* sources) const
{
    const int32_t* pieceFaces = m_sculptTables.PieceFaces(piece);
    int32_t paired = 0;
    for (int32_t k = 0; k < m_sculptTables.PieceSize(piece); ++k) {
        const int32_t f = pieceFaces[k];
        const PolyFaceMatch with = m_proposed[f];
        if (faces[f].pairing != kPairingNone || !m_uv.HasTexture(with.uvFace))
            continue;
        faces[f] = with;
        sources[f] = FaceSource::kMesh;
        ++paired;
    }
    return paired;
}

int32_t Root(int32_t* parent, int32_t v)
{
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

// The parts of the sculpt joined through shared vertices that hold no paired face: only
// there can a piece with no anchor be. False when there is none; else `open` has, per
// vertex, whether its part is such. One pass tells the usual case, where every face
// without a partner touches a paired one (faces along a cut the walk gave up), far
// cheaper than the tables.
bool UnanchoredParts(const CPolyMesh& sculpt, const PolyFaceMatch* faces, CArray<uint8_t>& open)
{
    const int32_t faceCount = sculpt.FaceCount();
    bool any = false;
    for (int32_t f = 0; f < faceCount && !any; ++f)
        any = faces[f].pairing == kPairingNone;
    if (!any)
        return false;
    const int32_t vertexCount = sculpt.m_positions.GetCount();
    const int32_t* vertices = sculpt.m_cornerVertices.GetData();
    {
        CArray<uint8_t> pairedVertices;
        pairedVertices.SetSize(vertexCount);
        uint8_t* paired = pairedVertices.GetData();
        for (int32_t f = 0; f < faceCount; ++f) {
            if (faces[f].pairing < 0)
                continue;
            for (int32_t c = sculpt.FirstCorner(f); c < sculpt.FirstCorner(f + 1); ++c)
                paired[vertices[c]] = 1;
        }
        bool touching = true;
        for (int32_t f = 0; f < faceCount && touching; ++f) {
            if (faces[f].pairing != kPairingNone)
                continue;
            bool touches = false;
            for (int32_t c = sculpt.FirstCorner(f); c < sculpt.FirstCorner(f + 1) && !touches; ++c)
                touches = paired[vertices[c]] != 0;
            touching = touches;
        }
        if (touching)
            return false;
    }
    CArray<int32_t> parents;
    parents.SetSizeForOverwrite(vertexCount);
    int32_t* parent = parents.GetData();
    for (int32_t v = 0; v < vertexCount; ++v)
        parent[v] = v;
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t first = sculpt.FirstCorner(f);
        const int32_t a = Root(parent, vertices[first]);
        for (int32_t c = first + 1; c < sculpt.FirstCorner(f + 1); ++c) {
            const int32_t b = Root(parent, vertices[c]);
            parent[b] = a;
        }
    }
    CArray<uint8_t> anchoredRoots;
    anchoredRoots.SetSize(vertexCount);
    uint8_t* anchored = anchoredRoots.GetData();
    for (int32_t f = 0; f < faceCount; ++f) {
        if (faces[f].pairing >= 0)
            anchored[Root(parent, vertices[sculpt.FirstCorner(f)])] = 1;
    }
    open.SetSizeForOverwrite(vertexCount);
    for (int32_t v = 0; v < vertexCount; ++v)
        open[v] = anchored[Root(parent, v)] == 0 ? 1 : 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        if (faces[f].pairing == kPairingNone && open[vertices[sculpt.FirstCorner(f)]] != 0)
            return true;
    }
    return false;
}

} // namespace

bool MatchUnanchoredPieces(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const SimilarityTransform* transform, CMeshPieces& pieces, CPolyMatch& match,
    CArray<FaceSource>& sources, const CStageMeter& meter)
{
    assert(
        match.m_faces.GetCount() == sculpt.FaceCount() && sources.GetCount() == sculpt.FaceCount());
    PolyFaceMatch* faces = match.m_faces.GetData();
    CArray<uint8_t> openVertices;
    if (!UnanchoredParts(sculpt, faces, openVertices))
        return meter.Report(1.0);
    pieces.Build();
    if (!meter.Report(0.3))
        return false;
    const CPieceTables& tables = pieces.Sculpt();
    CPieceSearch search(sculpt, uv, transform, pieces);
    search.ListUvPieces(faces, transform);

    // Each piece decided from the match as it was, so that the outcome does not depend on
    // the order of the pieces; then UV pieces chosen twice are given to neither.
    const int32_t pieceCount = tables.PieceCount();
    CArray<PieceChoice> choices;
    choices.SetSize(pieceCount);
    int32_t sinceReport = 0;
    for (int32_t p = 0; p < pieceCount; ++p) {
        const int32_t* pieceFaces = tables.PieceFaces(p);
        bool anchored = false;
        bool unpaired = false;
        for (int32_t k = 0; k < tables.PieceSize(p); ++k) {
            anchored = anchored || faces[pieceFaces[k]].pairing >= 0;
            unpaired = unpaired || faces[pieceFaces[k]].pairing == kPairingNone;
        }
        const bool apart
            = openVertices[sculpt.m_cornerVertices[sculpt.FirstCorner(pieceFaces[0])]] != 0;
        if (!anchored && unpaired && apart)
            choices[p] = search.Choose(p);
        sinceReport += tables.PieceSize(p);
        if (sinceReport >= kReportEvery) {
            sinceReport = 0;
            if (!meter.Report(0.3 + 0.6 * static_cast<double>(p) / pieceCount))
                return false;
        }
    }
    CArray<int32_t> chosenTimes;
    chosenTimes.SetSize(pieces.Uv().PieceCount());
    for (int32_t p = 0; p < pieceCount; ++p) {
        if (choices[p].verdict == Verdict::kChosen)
            ++chosenTimes[choices[p].uvPiece];
    }
    FaceSource* source = sources.GetData();
    for (int32_t p = 0; p < pieceCount; ++p) {
        PieceChoice& choice = choices[p];
        if (choice.verdict == Verdict::kChosen && chosenTimes[choice.uvPiece] > 1)
            choice.verdict = Verdict::kAmbiguous;
        if (choice.verdict == Verdict::kChosen) {
            search.Apply(p, faces, source);
        } else if (choice.verdict == Verdict::kAmbiguous) {
            const int32_t* pieceFaces = tables.PieceFaces(p);
            for (int32_t k = 0; k < tables.PieceSize(p); ++k) {
                if (faces[pieceFaces[k]].pairing == kPairingNone)
                    faces[pieceFaces[k]] = { -1, kPairingAmbiguous };
            }
        }
    }
    RecountPolyMatch(uv, match);
    return meter.Report(1.0);
}
