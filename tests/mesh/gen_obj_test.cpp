// The benchmark pairs are only worth their figures if the UV source really is the sculpt
// in another package's clothes; this checks a small pair the way the product will use it.
#include "bench/gen_obj.h"

#include "mesh/obj_mesh.h"
#include "oracle/oracle.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "support/test_support.h"
#include "transfer/uv_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

namespace {

// Keeps the corners in file order, so two rotations of one face compare as different here while
// Canonical makes them equal.
std::array<int32_t, 4> Vertices(const ObjQuad& q)
{
    return { q.Vertex(0), q.Vertex(1), q.Vertex(2), q.Vertex(3) };
}

// The face's corners started at its lowest vertex index: equal for rotations of a face.
std::array<int32_t, 4> Canonical(const ObjQuad& q)
{
    // Corners 7 2 9 4 have their lowest index at position 1 and come out as 2 9 4 7, and so does
    // the rotation 9 4 7 2. The reversed face 4 9 2 7 becomes 2 7 4 9, so a flipped winding is
    // still told apart. The start is unambiguous only if no vertex occurs twice in the face, which
    // ExpectWellFormed checks.
    int first = 0;
    for (int c = 1; c < 4; ++c) {
        if (q.Vertex(c) < q.Vertex(first))
            first = c;
    }
    std::array<int32_t, 4> out {};
    for (int c = 0; c < 4; ++c)
        out[static_cast<std::size_t>(c)] = q.Vertex((first + c) % 4);
    return out;
}

// Checks that all indices are in range and that no face uses a vertex twice. The vertex count is a
// parameter because the UV file's faces are held against the sculpt's count, while texture indices
// are held against the mesh's own list. A failed assertion ends this helper, not the calling test.
void ExpectWellFormed(const CObjMesh& mesh, int32_t vertexCount)
{
    for (int32_t i = 0; i < mesh.m_faces.GetCount(); ++i) {
        const ObjQuad& q = mesh.m_faces[i];
        for (int c = 0; c < 4; ++c) {
            ASSERT_GE(q.Vertex(c), 0) << "face " << i;
            ASSERT_LT(q.Vertex(c), vertexCount) << "face " << i;
            ASSERT_GE(q.Tex(c), 0) << "face " << i;
            ASSERT_LT(q.Tex(c), mesh.m_texCoords.GetCount()) << "face " << i;
            for (int d = 0; d < c; ++d)
                ASSERT_NE(q.Vertex(c), q.Vertex(d)) << "face " << i;
        }
    }
}

TEST(GenObjTest, SameSeedSameBytesOtherSeedOtherSurface)
{
    ScratchDir dir;
    // The first argument is the number of faces asked for and the second the seed. The first two
    // pairs share both, and the third changes the seed alone, so any difference in its bytes comes
    // from the seed.
    ASSERT_TRUE(GenerateObjPair(384, 7, dir.File("a.obj").c_str(), dir.File("a_uv.obj").c_str()));
    ASSERT_TRUE(GenerateObjPair(384, 7, dir.File("b.obj").c_str(), dir.File("b_uv.obj").c_str()));
    ASSERT_TRUE(GenerateObjPair(384, 8, dir.File("c.obj").c_str(), dir.File("c_uv.obj").c_str()));
    EXPECT_TRUE(BytesEqual(ReadBytes(dir.File("a.obj")), ReadBytes(dir.File("b.obj"))));
    EXPECT_TRUE(BytesEqual(ReadBytes(dir.File("a_uv.obj")), ReadBytes(dir.File("b_uv.obj"))));
    EXPECT_NE(ReadBytes(dir.File("a.obj")), ReadBytes(dir.File("c.obj")));
    EXPECT_NE(ReadBytes(dir.File("a_uv.obj")), ReadBytes(dir.File("c_uv.obj")));
}

TEST(GenObjTest, UvSourceIsTheSculptReorderedAndEveryFaceFindsItsTwin)
{
    ScratchDir dir;
    const std::string sculptPath = dir.File("sculpt.obj");
    const std::string uvPath = dir.File("uv.obj");
    ASSERT_TRUE(GenerateObjPair(384, 1, sculptPath.c_str(), uvPath.c_str()));

    const std::string sculptBytes = ReadBytes(sculptPath);
    const std::string uvBytes = ReadBytes(uvPath);
    EXPECT_EQ(sculptBytes.find('\r'), std::string::npos);
    // The first line feed must sit right behind the first carriage return, so the first line ends
    // in CRLF. Without any CRLF the right side wraps from npos to 0, which fails unless the file
    // begins with a line feed.
    EXPECT_EQ(uvBytes.find("\n"), uvBytes.find("\r\n") + 1);
    // The line break in front of each keyword ties it to the start of a line, so a match inside a
    // name or a number does not count.
    for (const char* skipped : { "\r\nvn ", "\r\ns 1\r\n", "\r\nusemtl ", "\r\no ", "\r\ng " })
        EXPECT_NE(uvBytes.find(skipped), std::string::npos) << skipped;

    CObjMesh sculpt;
    CObjMesh uv;
    ASSERT_TRUE(LoadObjFileSscanf(sculpt, sculptPath));
    ASSERT_TRUE(LoadObjFileSscanf(uv, uvPath));
    ASSERT_EQ(sculpt.m_faces.GetCount(), 384);
    ASSERT_EQ(uv.m_faces.GetCount(), 384);
    ASSERT_EQ(uv.m_vertices.GetCount(), sculpt.m_vertices.GetCount());
    // In this form the UV file reorders faces but not vertices, so the positions are compared
    // index by index and exactly, without a tolerance.
    for (int32_t i = 0; i < sculpt.m_vertices.GetCount(); ++i) {
        const ObjVec3& s = sculpt.m_vertices[i];
        const ObjVec3& u = uv.m_vertices[i];
        ASSERT_TRUE(s.x == u.x && s.y == u.y && s.z == u.z) << "vertex " << i;
    }
    ExpectWellFormed(sculpt, sculpt.m_vertices.GetCount());
    ExpectWellFormed(uv, sculpt.m_vertices.GetCount());

    std::map<std::array<int32_t, 4>, int32_t> sculptFaces;
    bool reordered = false;
    int rotated = 0;
    // emplace reports false for a key already present, so this also proves that no two sculpt
    // faces are rotations of each other. Without that, the twin found below could be the wrong
    // one.
    for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i)
        ASSERT_TRUE(sculptFaces.emplace(Canonical(sculpt.m_faces[i]), i).second) << "face " << i;
    for (int32_t j = 0; j < uv.m_faces.GetCount(); ++j) {
        const auto twin = sculptFaces.find(Canonical(uv.m_faces[j]));
        ASSERT_NE(twin, sculptFaces.end()) << "UV face " << j << " is no rotation of a sculpt face";
        reordered = reordered || twin->second != j;
        // The twin has the same corners up to rotation, so a different file order means that the
        // UV face starts at another corner.
        rotated += Vertices(uv.m_faces[j]) != Vertices(sculpt.m_faces[twin->second]) ? 1 : 0;
        // Each sculpt face may be claimed once. With 384 faces on both sides and a twin for every
        // UV face, the pairing is one to one.
        sculptFaces.erase(twin);
    }
    EXPECT_TRUE(reordered);
    EXPECT_GT(rotated, 0);

    // The product's own matching finds a partner for every face and keeps the sculpt's
    // corners: the pair exercises the whole conversion, not a corner of it.
    CObjMesh merged;
    EXPECT_EQ(MergeUVsLiteral(sculpt, uv, merged, kFaceMatchTolerance), 384);
    for (int32_t i = 0; i < merged.m_faces.GetCount(); ++i)
        ASSERT_EQ(Vertices(merged.m_faces[i]), Vertices(sculpt.m_faces[i])) << "face " << i;
}

// The UV-package form: what the keep-everything mode is for, and what it must see in it.
TEST(GenObjTest, PackageFormIsTheSculptAsAnotherPackageWritesIt)
{
    ScratchDir dir;
    const std::string sculptPath = dir.File("sculpt.obj");
    const std::string uvPath = dir.File("uv.obj");
    GenOptions options;
    options.package = true;
    ASSERT_TRUE(GenerateObjPair(2400, 5, sculptPath.c_str(), uvPath.c_str(), options));

    const std::string uvBytes = ReadBytes(uvPath);
    EXPECT_NE(uvBytes.find("\r\nv 0.0"), std::string::npos);
    // Four decimals leave at most four zeros between the point and the following space, as in
    // "1.0000 ", so five in a row would point to a longer fraction.
    EXPECT_EQ(uvBytes.find("00000 "), std::string::npos) << "positions with four decimals";

    CPolyMesh sculpt;
    CPolyMesh uv;
    PolyReadError error;
    ASSERT_EQ(ReadPolyObjFile(sculptPath, sculpt, {}, error), PolyRead::kRead) << error.message;
    ASSERT_EQ(ReadPolyObjFile(uvPath, uv, {}, error), PolyRead::kRead) << error.message;
    // Counts the sculpt's faces by their number of corners. Reading sizes[3], sizes[4] and
    // sizes[6] below inserts those keys even if they were missing, so the size of 3 afterwards
    // says that no other corner count occurs, and the checks above zero say that these three do.
    std::map<int32_t, int32_t> sizes;
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f)
        ++sizes[sculpt.CornerCount(f)];
    EXPECT_GT(sizes[3], 0);
    EXPECT_GT(sizes[4], 0);
    EXPECT_GT(sizes[6], 0);
    EXPECT_EQ(sizes.size(), 3u);
    // The package form writes as many normals as positions.
    EXPECT_EQ(uv.m_normalCount, uv.m_positions.GetCount());
    EXPECT_LT(uv.FaceCount(), sculpt.FaceCount()) << "a few faces left out";

    int32_t renumbered = 0;
    for (int32_t v = 0; v < sculpt.m_positions.GetCount(); ++v) {
        const ObjPoint s = sculpt.m_positions[v];
        const ObjPoint u = uv.m_positions[v];
        renumbered += s.x != u.x || s.y != u.y || s.z != u.z ? 1 : 0;
    }
    EXPECT_GT(renumbered, sculpt.m_positions.GetCount() / 2);

    // Every face the UV file kept is found, and only those.
    CPolyMatch match;
    MatchPolyFaces(sculpt, uv, kPreserveTolerance, match);
    // The UV file has fewer faces than the sculpt, so this count means that each UV face found its
    // partner and the sculpt faces left out of the file found none.
    EXPECT_EQ(match.m_matched, uv.FaceCount());
    EXPECT_EQ(match.m_ambiguous, 0);
    EXPECT_EQ(match.m_vertices.one, sculpt.m_positions.GetCount());
}

// The worst cases of the face matching: each shape has what makes it one, and comes as a
// pair in both forms, the UV file holding the sculpt's faces.
TEST(GenObjTest, WorstCaseShapesHaveTheirShapeInBothForms)
{
    // The checks are lambdas without captures, which is what lets them convert to plain function
    // pointers; one that needs a local variable of the test would not compile. An ASSERT inside
    // one ends only that check.
    struct Row {
        GenShape shape;
        // Checks the sculpt; `faces` counts the quads asked for.
        void (*check)(const CObjMesh& sculpt);
    };
    const Row rows[] = {
        { GenShape::kPole,
            [](const CObjMesh& sculpt) {
                // All 600 quads have vertex 0 as their first corner, so one vertex is shared by
                // the whole mesh.
                EXPECT_EQ(sculpt.m_faces.GetCount(), 600);
                for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i)
                    ASSERT_EQ(sculpt.m_faces[i].Vertex(0), 0) << "face " << i;
            } },
        { GenShape::kOneSpot,
            [](const CObjMesh& sculpt) {
                for (int32_t v = 0; v < sculpt.m_vertices.GetCount(); ++v) {
                    const ObjVec3& p = sculpt.m_vertices[v];
                    ASSERT_TRUE(p.x == 0 && p.y == 0 && p.z == 0) << "vertex " << v;
                }
            } },
        { GenShape::kLoose,
            [](const CObjMesh& sculpt) {
                // The faces use the surface's vertices; one in ten more follow, unused.
                const int32_t count = sculpt.m_vertices.GetCount();
                // Becomes the highest index in use plus one, which is the number of surface
                // vertices when the indices start at 0 and the unused ones come last. With 660
                // vertices and a highest index of 599, used is 600 and loose is 60, which equals
                // 600 / 10.
                int32_t used = 0;
                for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i) {
                    for (int c = 0; c < 4; ++c)
                        used = std::max(used, sculpt.m_faces[i].Vertex(c) + 1);
                }
                const int32_t loose = count - used;
                EXPECT_EQ(loose, used / 10);
                for (int32_t v = count - loose; v < count; ++v) {
                    const ObjVec3& p = sculpt.m_vertices[v];
                    ASSERT_TRUE(p.x == 0 && p.y == 0 && p.z == 0) << "vertex " << v;
                }
            } },
        { GenShape::kLattice,
            [](const CObjMesh& sculpt) {
                for (int32_t v = 0; v < sculpt.m_vertices.GetCount(); ++v) {
                    const ObjVec3& p = sculpt.m_vertices[v];
                    // Multiplying by 4 must give a whole number, so each coordinate is a multiple
                    // of a quarter: 0.75 gives 3 and passes, 0.3 gives about 1.2 and fails.
                    for (const float c : { p.x, p.y, p.z })
                        ASSERT_EQ(c * 4, std::round(c * 4)) << "vertex " << v;
                }
            } },
        { GenShape::kFlat,
            [](const CObjMesh& sculpt) {
                for (int32_t v = 0; v < sculpt.m_vertices.GetCount(); ++v)
                    ASSERT_EQ(sculpt.m_vertices[v].z, 0.0f) << "vertex " << v;
            } },
    };
    ScratchDir dir;
    const std::string sculptPath = dir.File("sculpt.obj");
    const std::string uvPath = dir.File("uv.obj");
    // Each round writes its files over those of the round before, and the package form over the
    // plain form, so a pair must be loaded and checked before the next call to GenerateObjPair.
    for (const Row& row : rows) {
        SCOPED_TRACE(GenShapeName(row.shape));
        GenOptions options;
        options.shape = row.shape;
        options.spacing = 250000;
        ASSERT_TRUE(GenerateObjPair(600, 3, sculptPath.c_str(), uvPath.c_str(), options));
        CObjMesh sculpt;
        CObjMesh uv;
        ASSERT_TRUE(LoadObjFileSscanf(sculpt, sculptPath));
        ASSERT_TRUE(LoadObjFileSscanf(uv, uvPath));
        ASSERT_EQ(uv.m_vertices.GetCount(), sculpt.m_vertices.GetCount());
        ExpectWellFormed(sculpt, sculpt.m_vertices.GetCount());
        ExpectWellFormed(uv, sculpt.m_vertices.GetCount());
        row.check(sculpt);
        // Counts faces up with the sculpt and down with the UV file, so unlike a map from face to
        // index it allows the same face to occur several times. A face that only the sculpt has
        // ends at 1, and one that only the UV file has is inserted and ends at -1.
        std::map<std::array<int32_t, 4>, int32_t> sculptFaces;
        for (int32_t i = 0; i < sculpt.m_faces.GetCount(); ++i)
            ++sculptFaces[Canonical(sculpt.m_faces[i])];
        for (int32_t j = 0; j < uv.m_faces.GetCount(); ++j)
            --sculptFaces[Canonical(uv.m_faces[j])];
        for (const auto& [face, surplus] : sculptFaces)
            ASSERT_EQ(surplus, 0) << "a face of one file is no rotation of one of the other";
        CObjMesh merged;
        // The return value is the number of faces that found a partner; even in these shapes none
        // may be left over.
        EXPECT_EQ(MergeUVs(sculpt, uv, merged, kFaceMatchTolerance), sculpt.m_faces.GetCount());

        options.package = true;
        ASSERT_TRUE(GenerateObjPair(600, 3, sculptPath.c_str(), uvPath.c_str(), options));
        CPolyMesh polySculpt;
        CPolyMesh polyUv;
        PolyReadError error;
        ASSERT_EQ(ReadPolyObjFile(sculptPath, polySculpt, {}, error), PolyRead::kRead)
            << error.message;
        ASSERT_EQ(ReadPolyObjFile(uvPath, polyUv, {}, error), PolyRead::kRead) << error.message;
        EXPECT_EQ(polyUv.m_positions.GetCount(), polySculpt.m_positions.GetCount());
        EXPECT_LE(polyUv.FaceCount(), polySculpt.FaceCount());
        // The package form may leave out faces, but fewer than one in ten: of 600 sculpt faces, at
        // least 541 must remain.
        EXPECT_GT(polyUv.FaceCount(), polySculpt.FaceCount() * 9 / 10);
    }
}

} // namespace

// A moved sculpt: the UV file stays the unmoved pair's byte for byte, the sculpt keeps its
// faces, and every vertex lies where its move says.
TEST(GenObjTest, MovedSculptKeepsTheUvFileAndMovesEveryVertexAsItsMoveSays)
{
    ScratchDir dir;
    const std::string unmovedPath = dir.File("unmoved.obj");
    const std::string unmovedUvPath = dir.File("unmoved_uv.obj");
    // This pair is the reference for all the moves, so the calls in the loop must keep the same
    // face count and seed.
    ASSERT_TRUE(GenerateObjPair(600, 3, unmovedPath.c_str(), unmovedUvPath.c_str()));
    // Only positions and corner vertices are compared, so texture data is not kept. A failed
    // assertion ends the lambda, not the test.
    const auto read = [](const std::string& path, CPolyMesh& mesh) {
        PolyReadOptions options;
        options.keepTexture = false;
        PolyReadError error;
        ASSERT_EQ(ReadPolyObjFile(path, mesh, options, error), PolyRead::kRead) << error.message;
    };
    CPolyMesh unmoved;
    read(unmovedPath, unmoved);
    for (const GenMove move : { GenMove::kWhole, GenMove::kNudge, GenMove::kHalf }) {
        SCOPED_TRACE(GenMoveName(move));
        GenOptions options;
        options.move = move;
        const std::string sculptPath = dir.File(std::string(GenMoveName(move)) + ".obj");
        const std::string uvPath = dir.File(std::string(GenMoveName(move)) + "_uv.obj");
        ASSERT_TRUE(GenerateObjPair(600, 3, sculptPath.c_str(), uvPath.c_str(), options));
        EXPECT_TRUE(BytesEqual(ReadBytes(unmovedUvPath), ReadBytes(uvPath)));
        CPolyMesh sculpt;
        read(sculptPath, sculpt);
        ASSERT_EQ(sculpt.m_positions.GetCount(), unmoved.m_positions.GetCount());
        ASSERT_EQ(sculpt.m_cornerVertices.GetCount(), unmoved.m_cornerVertices.GetCount());
        // The corner list runs through all faces in one sequence, so equal entries show that the
        // faces use the same vertices in the same order and that the move did not renumber
        // anything.
        for (int32_t c = 0; c < sculpt.m_cornerVertices.GetCount(); ++c)
            ASSERT_EQ(sculpt.m_cornerVertices[c], unmoved.m_cornerVertices[c]) << "corner " << c;
        int32_t movedVertices = 0;
        for (int32_t v = 0; v < sculpt.m_positions.GetCount(); ++v) {
            const ObjPoint p = unmoved.m_positions[v];
            const ObjPoint q = sculpt.m_positions[v];
            ObjPoint expected = p;
            // Leaves room for the rounding of coordinates written as decimal text.
            double slack = 1e-6;
            if (move == GenMove::kWhole) {
                // Scales by 2.54, makes a quarter turn about the x axis, which takes (y, z) to
                // (-z, y), and then shifts. The point (1, 2, 3) ends at (3.04, -8.87, 7.08).
                expected = { 2.54 * p.x + 0.5, -2.54 * p.z - 1.25, 2.54 * p.y + 2.0 };
            } else if (move == GenMove::kHalf && p.x > 0) {
                // Vertices with x at or below 0 skip this branch, so they are still expected at
                // their old place.
                expected.y += 0.003;
            } else if (move == GenMove::kNudge) {
                // The direction and size of a nudge are not known here, so the old position stays
                // the expected one and the slack widens to 0.001 on each axis.
                slack = 0.001 + 1e-9;
            }
            ASSERT_NEAR(q.x, expected.x, slack) << "vertex " << v;
            ASSERT_NEAR(q.y, expected.y, slack) << "vertex " << v;
            ASSERT_NEAR(q.z, expected.z, slack) << "vertex " << v;
            // Compares exactly, so even the smallest change counts as a move.
            movedVertices += q.x != p.x || q.y != p.y || q.z != p.z ? 1 : 0;
        }
        // Half the model, or all of it but the few a nudge draws as none.
        const int32_t vertices = sculpt.m_positions.GetCount();
        // With 600 vertices, the half move must shift more than 200 and, by the check below, fewer
        // than 400; the other moves must shift more than 594.
        EXPECT_GT(movedVertices, move == GenMove::kHalf ? vertices / 3 : vertices * 99 / 100);
        if (move == GenMove::kHalf) {
            EXPECT_LT(movedVertices, vertices * 2 / 3);
        }
    }
}
