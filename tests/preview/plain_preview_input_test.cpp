/*
 * Checks the flat preview arrays built from two meshes and a partner list, by saving each sample
 * pair to obtain the partners, merging the same pair separately in memory, and comparing the two
 * face by face.
 */
#include "preview/plain_preview_input.h"

#include "oracle/oracle.h"
#include "support/test_support.h"
#include "transfer/merged_save.h"
#include "transfer/uv_merge.h"

#include <gtest/gtest.h>

namespace {

// Through the save the program runs, against the literal merge: each face's corners are
// the merged file's (a triangle's missing fourth left out), a matched face carries the
// merged texture indices, an unmatched one none.
TEST(BuildPlainPreviewInput, FacesAreTheMergedFilesFaces)
{
    for (const char* name : { "mixed", "rotated", "triangle" }) {
        SCOPED_TRACE(name);
        CObjMesh sculpt;
        CObjMesh uvSource;
        ASSERT_TRUE(sculpt.LoadObjFile(DataPath(std::string("golden/") + name + "/sculpt.obj")));
        ASSERT_TRUE(uvSource.LoadObjFile(DataPath(std::string("golden/") + name + "/uv.obj")));
        ScratchDir dir;
        CArray<int32_t> partners;
        MergeSummary summary;
        // The save hands its pairing back through this pointer, so it must be set before the save
        // and the save must run before the preview input is built.
        summary.partners = &partners;
        ASSERT_TRUE(
            SaveMergedObj(sculpt, uvSource, dir.File("out.obj"), kFaceMatchTolerance, &summary));
        CObjMesh merged;
        const int32_t matchedFaces = MergeUVsLiteral(sculpt, uvSource, merged, kFaceMatchTolerance);

        PreviewInput input;
        BuildPlainPreviewInput(sculpt, uvSource, partners, input);
        // Pointer equality, not equal contents: the input borrows the meshes' arrays, so both
        // meshes must outlive it.
        EXPECT_EQ(input.positions, sculpt.m_vertices.GetData());
        EXPECT_EQ(input.positionCount, sculpt.m_vertices.GetCount());
        EXPECT_EQ(input.uvs, uvSource.m_texCoords.GetData());
        EXPECT_EQ(input.uvCount, uvSource.m_texCoords.GetCount());
        ASSERT_EQ(input.FaceCount(), merged.m_faces.GetCount());
        int32_t matched = 0;
        for (int32_t f = 0; f < input.FaceCount(); ++f) {
            SCOPED_TRACE(testing::Message() << "face " << f);
            matched += input.matched[f];
            const ObjQuad& face = merged.m_faces[f];
            int32_t c = input.faceStart[f];
            for (int k = 0; k < 4; ++k) {
                // Only a slot with neither index is skipped, without advancing c; a triangle
                // starting at 8 therefore ends at 11.
                if (face.Vertex(k) == -1 && face.Tex(k) == -1)
                    continue;
                ASSERT_LT(c, input.faceStart[f + 1]);
                EXPECT_EQ(input.corners[c].vertex, face.Vertex(k));
                EXPECT_EQ(input.corners[c].uv, input.matched[f] ? face.Tex(k) : -1);
                ++c;
            }
            // Catches surplus corners, which the bound inside the loop cannot: a triangle stored
            // with four would leave c one short.
            EXPECT_EQ(c, input.faceStart[f + 1]);
        }
        EXPECT_EQ(matched, matchedFaces);
    }
}

} // namespace
