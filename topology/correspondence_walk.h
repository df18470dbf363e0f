// A correspondence of two meshes' faces by connectivity alone: from one sculpt face laid
// on one UV face with a pairing of their corners, the faces across each shared edge are
// laid on the faces across the corresponding UV edges, breadth first, with the pairings
// those edges imply. The walk holds when, over every face it reaches,
//  - each edge that can be crossed in one file can be crossed in the other, and an edge
//    that cannot is of the same kind in both (open, or tangled: see edge_table.h),
//  - the faces across have as many corners,
//  - each sculpt face is laid on one UV face one way, each UV face takes one sculpt face,
//  - and each sculpt vertex stands for one UV vertex, and each UV vertex for one sculpt
//    vertex, with as many corners of its file on it (so that the keys of faces and pieces
//    that correspond are equal, even where other pieces touch them at a vertex).
// With no limit, a walk that holds has laid the whole connected piece of the seed on the
// whole piece of the UV seed. Positions play no part, save in the mean distance of the
// corners laid on each other, which a walk may be asked to keep below a bound.
#pragma once

#include "framework/array.h"
#include "preserve/match.h"
#include "preserve/mesh.h"
#include "topology/piece_tables.h"
#include "topology/similarity_transform.h"

#include <cstdint>

class CCorrespondenceWalk {
public:
    enum class End : uint8_t {
        kHolds,
        // The connectivity of the two files differs somewhere on the way.
        kBroken,
        // The corners' distances passed the bound asked for.
        kFar,
    };

    // Both tables must have been built from the mesh beside them. `uvToSculpt`, when not
    // null, is applied to UV positions before any distance is taken.
    CCorrespondenceWalk(const CPolyMesh& sculpt, const CPieceTables& sculptTables,
        const CPolyMesh& uv, const CPieceTables& uvTables, const SimilarityTransform* uvToSculpt);

    // Walks from sculpt face `seed` laid on `with` over at most `limit` faces (the faces
    // beyond are left unwalked, and edges to them unchecked). With `distances`, the sum of
    // the corners' distances is kept, and the walk ends kFar once it passes `farAbove`. What
    // it walked stays readable until the next walk.
    End Walk(int32_t seed, PolyFaceMatch with, int32_t limit, bool distances = false,
        double farAbove = 0.0);

    // Whether an edge one file crosses and the other does not ends the walk (the rule
    // above) or is only not crossed: a patch looked at for where it lies, not for whether
    // the whole corresponds, may hold a face one file lacks.
    void SetLenient(bool lenient) { m_lenient = lenient; }

    // The sculpt faces walked, in order, and what each was laid on.
    int32_t WalkedCount() const { return m_walked.GetCount(); }
    int32_t Walked(int32_t n) const { return m_walked.GetData()[n]; }
    PolyFaceMatch PartnerOf(int32_t face) const { return m_partner.GetData()[face]; }
    // The sum of the distances of the corners walked, and how many corners they are.
    double DistanceSum() const { return m_distanceSum; }
    int64_t CornersWalked() const { return m_corners; }

private:
    // Lays `face` on `with`; false where that breaks a rule above.
    bool Lay(int32_t face, PolyFaceMatch with);
    void Reset();

    const CPolyMesh& m_sculpt;
    const CPieceTables& m_sculptTables;
    const CPolyMesh& m_uv;
    const CPieceTables& m_uvTables;
    const SimilarityTransform* m_transform;
    bool m_distances = false;
    bool m_lenient = false;
    double m_distanceSum = 0.0;
    int64_t m_corners = 0;
    CArray<PolyFaceMatch> m_partner;
    CArray<uint8_t> m_uvTaken;
    CArray<int32_t> m_toUv;
    CArray<int32_t> m_toSculpt;
    CArray<int32_t> m_walked;
    // Vertices of either file given a partner, to put back.
    CArray<int32_t> m_mappedSculpt;
    CArray<int32_t> m_mappedUv;
};
