#include "preserve/split_faces.h"

#include "framework/prefetch.h"
#include "framework/side_task.h"
#include "preserve/vertex_search.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A list that keeps its storage from face to face, indexed as the meshes are.
template <class T> class CScratchList {
public:
    T& operator[](int32_t i) { return m_items[static_cast<std::size_t>(i)]; }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    void Add(const T& item) { m_items.push_back(item); }
    void Resize(int32_t count) { m_items.resize(static_cast<std::size_t>(count)); }
    void Assign(int32_t count, const T& item)
    {
        m_items.assign(static_cast<std::size_t>(count), item);
    }
    void Clear() { m_items.clear(); }
    T* begin() { return m_items.data(); }
    T* end() { return m_items.data() + m_items.size(); }

private:
    std::vector<T> m_items;
};

} // namespace

// What one face's look uses.
struct SplitScratch {
    // The face's spots with the corner each stands for, by spot.
    CScratchList<std::pair<int32_t, int32_t>> spots;
    // The pieces, by face number, and their corners as corners of the sculpt face.
    CScratchList<int32_t> pieces;
    CScratchList<int32_t> pieceRecords;
    CScratchList<int32_t> pieceStarts;
    CScratchList<int32_t> pieceCorners;
    // Per piece, which ways round it runs along the face's edges (1 forwards, 2 back).
    CScratchList<uint8_t> pieceWays;
    // Edges of the pieces (from corner times n plus to corner), and
    // undirected edges of UV faces outside them between two of the face's corners.
    CScratchList<int64_t> edges;
    CScratchList<std::pair<int32_t, int32_t>> outside;
    // The edges of the faces on the face's corners that run the other way round.
    CScratchList<std::pair<int32_t, int32_t>> away;
    // Per corner: the reference it takes, its spot, whether a piece already has it (while
    // the pieces' corners are checked), whether the faces around its spot are looked at.
    CScratchList<int32_t> tex;
    CScratchList<int32_t> cornerSpots;
    CScratchList<uint8_t> mark;
    CScratchList<uint8_t> scanned;
    // The pieces of the way round found, by face number.
    CScratchList<int32_t> order;
};

namespace {

// Faces of up to this many corners look for a piece on a run of their corners (their
// square in table lookups) before the UV faces are indexed by spot; longer ones go
// straight to that index.
constexpr int32_t kRunLookups = 16;
// Ranges are shared with another core for each this many open faces, on at most this many.
constexpr int32_t kOpenPerCore = 2048;
constexpr int32_t kMostCores = 4;
// How many faces around a spot ahead their records are asked for.
constexpr int32_t kRecordsAhead = 4;

// The corner of the face that stands on `spot`, or -1.
int32_t CornerOnSpot(CScratchList<std::pair<int32_t, int32_t>>& spots, int32_t spot)
{
    const auto it
        = std::lower_bound(spots.begin(), spots.end(), std::pair<int32_t, int32_t> { spot, -1 });
    return it != spots.end() && it->first == spot ? it->second : -1;
}

std::pair<int32_t, int32_t> Undirected(int32_t a, int32_t b)
{
    return a < b ? std::pair { a, b } : std::pair { b, a };
}

} // namespace

CSplitFaces::CSplitFaces(const SplitInputs& in, CPolyMatch& match)
    : m_in(in)
    , m_match(match)
{
    assert(match.m_faces.GetCount() == in.sculpt.FaceCount());
    m_match.m_splitTex.RemoveAll();
    m_match.m_splitPieces.RemoveAll();
    m_match.m_splitEdge.RemoveAll();
    m_match.m_splitOn.RemoveAll();
    m_match.m_splitPieceUsed.RemoveAll();
    m_match.m_splitFaces = 0;
}

void CSplitFaces::Prepare()
{
    std::call_once(m_prepared, [&] {
        const CPolyMesh& uv = m_in.uv;
        m_index.Build(uv, m_in.spotOf);
        const int32_t corners = m_in.sculpt.m_cornerVertices.GetCount();
        m_match.m_splitPieces.SetSizeForOverwrite(corners);
        std::fill_n(m_match.m_splitPieces.GetData(), corners, -1);
        m_match.m_splitEdge.SetSize(corners);
        m_match.m_splitOn.SetSize(corners);
        m_match.m_splitTex.SetSize(corners);
        m_ready.store(true, std::memory_order_release);
    });
}

bool CSplitFaces::AnyPieceOnRun(const int32_t* spots, int32_t n) const
{
    const CPolyMesh& uv = m_in.uv;
    for (int32_t start = 0; start < n; ++start) {
        uint64_t terms = 0;
        for (int32_t m = 1; m < n; ++m) {
            terms += CUvFaceTable::KeyTerm(spots[(start + m - 1) % n]);
            if (m < 3)
                continue;
            const uint64_t key = CUvFaceTable::KeyStart(m) + terms;
            bool found = false;
            const auto onRun = [&](int32_t f) {
                found = uv.CornerCount(f) == m;
                return !found;
            };
            m_in.table.ForEachCandidate(key, onRun);
            if (!found)
                m_in.spotTable.ForEachCandidate(key, onRun);
            if (found)
                return true;
        }
    }
    return false;
}

void CSplitFaces::MatchRange(int32_t begin, int32_t end)
{
    assert(begin >= 0 && begin <= end && end <= m_in.sculpt.FaceCount());
    // Where many faces are open (a UV file triangulated throughout), they are shared with
    // up to three more cores: each costs some scattered loads, and the writer is waiting.
    const PolyFaceMatch* faces = m_match.m_faces.GetData();
    int32_t open = 0;
    for (int32_t f = begin; f < end; ++f)
        open += faces[f].pairing == kPairingNone ? 1 : 0;
    const int32_t parts = std::min(kMostCores, 1 + open / kOpenPerCore);
    if (parts == 1) {
        MatchOpen(begin, end);
        return;
    }
    const auto bound = [&](int32_t part) {
        return begin + static_cast<int32_t>(int64_t { end - begin } * part / parts);
    };
    std::optional<CSideTask> others[kMostCores - 1];
    for (int32_t part = 1; part < parts; ++part)
        others[part - 1].emplace([&, part] { MatchOpen(bound(part), bound(part + 1)); });
    MatchOpen(begin, bound(1));
    for (int32_t part = 1; part < parts; ++part)
        others[part - 1]->Rethrow();
}

void CSplitFaces::MatchOpen(int32_t begin, int32_t end)
{
    SplitScratch scratch;
    const PolyFaceMatch* faces = m_match.m_faces.GetData();
    const int32_t* near = m_in.near;
    const int32_t* vertices = m_in.sculpt.m_cornerVertices.GetData();
    // Where the lists of an open face's spots start, then where they are, are asked for a
    // few faces ahead: the loads are scattered over the index.
    constexpr int32_t kStartsAhead = 12;
    constexpr int32_t kListsAhead = 6;
    constexpr int32_t kFacesAhead = 2;
    const auto ahead = [&](int32_t g, int stage) {
        if (g >= end || faces[g].pairing != kPairingNone)
            return;
        for (int32_t c = m_in.sculpt.FirstCorner(g), last = m_in.sculpt.FirstCorner(g + 1);
             c < last; ++c) {
            const int32_t spot = near[vertices[c]];
            if (spot < 0)
                return;
            if (stage == 0) {
                Prefetch(m_index.StartAddress(spot));
            } else if (stage == 1) {
                Prefetch(m_index.AroundAddress(m_index.Begin(spot)));
            } else {
                // The first few of each list: the walk over it asks for the rest ahead.
                const int32_t from = m_index.Begin(spot);
                for (int32_t j = from, e = std::min(m_index.End(spot), from + kRecordsAhead); j < e;
                     ++j)
                    Prefetch(m_index.Record(m_index.Around(j)));
            }
        }
    };
    for (int32_t f = begin; f < end; ++f) {
        if (m_ready.load(std::memory_order_acquire)) {
            ahead(f + kStartsAhead, 0);
            ahead(f + kListsAhead, 1);
            ahead(f + kFacesAhead, 2);
        }
        const int32_t n = m_in.sculpt.CornerCount(f);
        if (faces[f].pairing != kPairingNone || n < 4)
            continue;
        const int32_t* corners
            = m_in.sculpt.m_cornerVertices.GetData() + m_in.sculpt.FirstCorner(f);
        scratch.cornerSpots.Resize(n);
        bool single = true;
        for (int32_t i = 0; i < n && single; ++i) {
            scratch.cornerSpots[i] = near[corners[i]];
            single = near[corners[i]] >= 0;
        }
        // Once the index is there, a face is looked at through it alone.
        if (!single
            || (n <= kRunLookups && !m_ready.load(std::memory_order_acquire)
                && !AnyPieceOnRun(scratch.cornerSpots.begin(), n)))
            continue;
        Prepare();
        MatchFace(f, scratch);
    }
}

void CSplitFaces::MatchFace(int32_t face, SplitScratch& s)
{
    const CPolyMesh& uv = m_in.uv;
    const int32_t n = m_in.sculpt.CornerCount(face);
    s.spots.Clear();
    for (int32_t i = 0; i < n; ++i)
        s.spots.Add({ s.cornerSpots[i], i });
    std::sort(s.spots.begin(), s.spots.end());
    for (int32_t i = 1; i < n; ++i) {
        if (s.spots[i].first == s.spots[i - 1].first)
            return;
    }
    s.pieces.Clear();
    s.pieceRecords.Clear();
    s.pieceStarts.Clear();
    s.pieceCorners.Clear();
    s.pieceWays.Clear();
    s.outside.Clear();
    // Both ways round together need at most twice the corners of a disk on the face's.
    const int32_t cornerBudget = n - 2;
    int32_t budget = 0;
    // The faces around every corner's spot but the longest list and the longer one beside
    // it: a piece has three corners, so one of them is looked at, and so is an end of every
    // edge between corners that are not neighbours. A pole on a corner (a fan of thousands
    // of faces) then costs the faces around it nothing.
    const auto listLength = [&](int32_t i) {
        return m_index.End(s.cornerSpots[i]) - m_index.Begin(s.cornerSpots[i]);
    };
    int32_t longest = 0;
    for (int32_t i = 1; i < n; ++i)
        longest = listLength(i) > listLength(longest) ? i : longest;
    const int32_t left = longest == 0 ? n - 1 : longest - 1;
    const int32_t right = longest + 1 == n ? 0 : longest + 1;
    s.scanned.Assign(n, 1);
    s.scanned[longest] = 0;
    s.scanned[listLength(left) >= listLength(right) ? left : right] = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (s.scanned[i] == 0)
            continue;
        const int32_t spotEnd = m_index.End(s.cornerSpots[i]);
        for (int32_t j = m_index.Begin(s.cornerSpots[i]); j < spotEnd; ++j) {
            if (j + kRecordsAhead < spotEnd)
                Prefetch(m_index.Record(m_index.Around(j + kRecordsAhead)));
            const int32_t* record = m_index.Record(m_index.Around(j));
            const int32_t g = CSplitIndex::Face(record);
            const int32_t m = CSplitIndex::Corners(record);
            const int32_t* gs = CSplitIndex::Spots(record);
            const int32_t start = s.pieceCorners.Count();
            int32_t lowest = n;
            bool on = m < n;
            for (int32_t k = 0; k < m; ++k) {
                const int32_t c = gs[k] >= 0 ? CornerOnSpot(s.spots, gs[k]) : -1;
                s.pieceCorners.Add(c);
                on = on && c >= 0;
                lowest = c >= 0 && s.scanned[c] != 0 ? std::min(lowest, c) : lowest;
            }
            if (!on) {
                // Not a piece: its edges between two of the face's corners may not be
                // inner ones.
                for (int32_t k = 0; k < m; ++k) {
                    const int32_t a = s.pieceCorners[start + k];
                    const int32_t b = s.pieceCorners[start + (k + 1) % m];
                    if (a >= 0 && b >= 0)
                        s.outside.Add(Undirected(a, b));
                }
                s.pieceCorners.Resize(start);
                continue;
            }
            // A piece is seen from each of its corners looked at: it is taken from its lowest.
            if (lowest != i) {
                s.pieceCorners.Resize(start);
                continue;
            }
            // Which ways round it runs along the face's edges: 1 forwards, 2 backwards.
            uint8_t ways = 0;
            for (int32_t k = 0; k < m; ++k) {
                const int32_t a = s.pieceCorners[start + k];
                const int32_t b = s.pieceCorners[start + (k + 1) % m];
                if (b == (a + 1) % n)
                    ways |= 1;
                else if (a == (b + 1) % n)
                    ways |= 2;
            }
            s.pieces.Add(g);
            s.pieceRecords.Add(m_index.Around(j));
            s.pieceStarts.Add(start);
            s.pieceWays.Add(ways);
            budget += m - 2;
            if (budget > 2 * cornerBudget)
                return;
        }
    }
    s.pieceStarts.Add(s.pieceCorners.Count());
    std::sort(s.outside.begin(), s.outside.end());
    // A face that runs along an edge of the sculpt face the other way round from the pieces
    // lies beside it, across that edge: a neighbour's, not a piece. So the pieces are sought
    // each way round, and must be found one way only.
    const bool forwards = CoverOneWay(s, n, 1);
    const bool backwards = CoverOneWay(s, n, 2);
    if (!forwards && !backwards)
        return;
    const uint8_t way = forwards ? 1 : 2;
    // Corner by corner, the lowest-numbered piece's reference, held to every other's.
    s.tex.Assign(n, -1);
    CScratchList<int32_t>& tex = s.tex;
    CScratchList<int32_t>& order = s.order;
    order.Clear();
    for (int32_t p = 0; p < s.pieces.Count(); ++p) {
        if ((s.pieceWays[p] & (3 - way)) == 0)
            order.Add(p);
    }
    std::sort(order.begin(), order.end(),
        [&](int32_t a, int32_t b) { return s.pieces[a] < s.pieces[b]; });
    bool differ = forwards && backwards;
    for (const int32_t p : order) {
        const int32_t* record = m_index.Record(s.pieceRecords[p]);
        const int32_t m = CSplitIndex::Corners(record);
        const int32_t* gt = uv.m_cornerTex.GetData() + CSplitIndex::FirstCorner(record);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t c = s.pieceCorners[s.pieceStarts[p] + j];
            if (tex[c] < 0) {
                tex[c] = gt[j];
            } else if (tex[c] != gt[j]) {
                const ObjUV a = uv.m_texCoords[tex[c]];
                const ObjUV b = uv.m_texCoords[gt[j]];
                differ = differ || a.u != b.u || a.v != b.v;
            }
        }
    }
    const int32_t lowestPiece = s.pieces[order[0]];
    PolyFaceMatch& out = m_match.m_faces.GetData()[face];
    if (differ) {
        out = { lowestPiece, kPairingAmbiguous };
        return;
    }
    const int32_t first = m_in.sculpt.FirstCorner(face);
    int32_t* splitTex = m_match.m_splitTex.GetData() + first;
    int32_t* pieceOf = m_match.m_splitPieces.GetData() + first;
    const int32_t k = order.Count();
    for (int32_t i = 0; i < n; ++i) {
        splitTex[i] = tex[i];
        pieceOf[i] = i < k ? s.pieces[order[i]] : -1;
    }
    // Each of the face's edges is an edge of one piece, run `way` round.
    int32_t* edge = m_match.m_splitEdge.GetData() + first;
    int32_t* on = m_match.m_splitOn.GetData() + first;
    for (const int32_t p : order) {
        const int32_t* record = m_index.Record(s.pieceRecords[p]);
        const int32_t m = CSplitIndex::Corners(record);
        const int32_t gFirst = CSplitIndex::FirstCorner(record);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t j1 = j + 1 == m ? 0 : j + 1;
            const int32_t a = s.pieceCorners[s.pieceStarts[p] + j];
            const int32_t b = s.pieceCorners[s.pieceStarts[p] + j1];
            if (way == 1 && b == (a + 1) % n) {
                edge[a] = gFirst + j;
                on[a] = gFirst + j;
            } else if (way == 2 && a == (b + 1) % n) {
                edge[b] = gFirst + j;
                on[b] = gFirst + j1;
            }
        }
    }
    out = { lowestPiece, kPairingSplit };
}

bool CSplitFaces::CoverOneWay(SplitScratch& s, int32_t n, uint8_t way)
{
    // The faces running the other way are outside, their edges too.
    int32_t budget = 0;
    s.edges.Clear();
    s.mark.Assign(n, 0);
    s.away.Clear();
    const auto key = [n](int32_t a, int32_t b) { return int64_t { a } * n + b; };
    for (int32_t p = 0; p < s.pieces.Count(); ++p) {
        const int32_t first = s.pieceStarts[p];
        const int32_t m = s.pieceStarts[p + 1] - first;
        const bool away = (s.pieceWays[p] & (3 - way)) != 0;
        for (int32_t j = 0; j < m; ++j) {
            const int32_t a = s.pieceCorners[first + j];
            const int32_t b = s.pieceCorners[first + (j + 1) % m];
            if (away) {
                s.away.Add(Undirected(a, b));
                continue;
            }
            if (s.mark[a] == 1)
                return false;
            s.mark[a] = 1;
            s.edges.Add(key(a, b));
        }
        if (away)
            continue;
        for (int32_t j = 0; j < m; ++j)
            s.mark[s.pieceCorners[first + j]] = 0;
        budget += m - 2;
    }
    if (budget != n - 2)
        return false;
    // Every piece's edges, sorted so that an edge and its reverse are found by a search.
    std::sort(s.edges.begin(), s.edges.end());
    std::sort(s.away.begin(), s.away.end());
    int32_t boundary = 0;
    for (int32_t e = 0; e < s.edges.Count(); ++e) {
        const auto a = static_cast<int32_t>(s.edges[e] / n);
        const auto b = static_cast<int32_t>(s.edges[e] % n);
        if (e + 1 < s.edges.Count() && s.edges[e + 1] == s.edges[e])
            return false;
        if (b == (a + 1) % n || a == (b + 1) % n) {
            ++boundary;
            continue;
        }
        if (!std::binary_search(s.edges.begin(), s.edges.end(), key(b, a))
            || std::binary_search(s.outside.begin(), s.outside.end(), Undirected(a, b))
            || std::binary_search(s.away.begin(), s.away.end(), Undirected(a, b)))
            return false;
    }
    // With every inner edge paired, the pieces' outline is made of the face's edges, so it
    // is all of them or none (pieces closed on themselves). That the pieces hang together
    // needs no look of its own: a disk on the face's corners alone has corners less two
    // that add up to the face's, so a further part would have nothing left.
    return boundary == n;
}

void CSplitFaces::Count()
{
    MarkSplitPieces(m_match, m_in.sculpt, m_in.uv.FaceCount());
    if (m_match.m_splitFaces == 0)
        return;
    m_match.m_matched += m_match.m_splitFaces;
    m_match.m_unusedUvFaces = CountUnusedUvFaces(m_match, m_in.uv);
}
