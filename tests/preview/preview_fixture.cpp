/*
 * Builds small preview inputs and counts pixels in the pictures drawn from them. Square appends
 * corners but only returns the face, so the caller must add it to the fixture before Fill flattens
 * the faces into the input.
 */
#include "preview_fixture.h"

#include "preview/preview_palette.h"

void PreviewFixture::Fill(PreviewInput& input) const
{
    // Positions and UVs are lent by pointer, while the face lists below are rebuilt, so one input
    // can be filled again.
    input.positions = positions.data();
    input.positionCount = static_cast<int32_t>(positions.size());
    input.uvs = uvs.data();
    input.uvCount = static_cast<int32_t>(uvs.size());
    input.faceStart.RemoveAll();
    input.corners.RemoveAll();
    input.matched.RemoveAll();
    for (const FixtureFace& face : faces) {
        input.faceStart.Add(input.corners.GetCount());
        // A non-empty uvs needs an entry for each vertex; -1 marks a corner without one.
        for (std::size_t k = 0; k < face.vertices.size(); ++k)
            input.corners.Add({ face.vertices[k], face.uvs.empty() ? -1 : face.uvs[k] });
        input.matched.Add(face.matched ? (face.byMesh ? kPreviewMatchedByMesh : kPreviewMatched)
                                       : kPreviewUnmatched);
    }
    // The closing entry ends the last face: a quad and a triangle give 0, 4, 7. Without faces the
    // list stays empty.
    if (!faces.empty())
        input.faceStart.Add(input.corners.GetCount());
}

FixtureFace Square(PreviewFixture& fixture, float x, float y, float z, float size, bool matched)
{
    // Taken before the corners are appended: with four positions present, the face gets 4 to 7.
    const auto first = static_cast<int32_t>(fixture.positions.size());
    const float h = size / 2;
    fixture.positions.push_back({ x - h, y - h, z });
    fixture.positions.push_back({ x + h, y - h, z });
    fixture.positions.push_back({ x + h, y + h, z });
    fixture.positions.push_back({ x - h, y + h, z });
    return { { first, first + 1, first + 2, first + 3 }, {}, matched };
}

int32_t CountPixels(const PreviewImage& image, PixelRect rect, bool (*test)(Rgb))
{
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        for (int32_t x = rect.left; x < rect.left + rect.width; ++x)
            count += test(image.Get(x, y)) ? 1 : 0;
    }
    return count;
}

bool IsRed(Rgb c)
{
    return IsUnmatchedRed(c);
}
