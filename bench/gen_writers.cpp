/*
 * Prints one mesh as two OBJ texts through a block buffer that goes to disk when nearly full. Both
 * writers thread a cursor p through the printers, ask Room for space before a line, and hand the
 * last cursor to Finish, whose result tells whether the bytes were taken. The UV source is built
 * from permutations: an order table says which item stands at a slot, and its inverse turns a
 * face's indices into slots. The order of draws from the two generators fixes the output, so
 * adding or moving a draw changes the file.
 */
#include "bench/gen_writers.h"

#include "number/millionths_print.h"
#include "number/number_print.h"
#include "number/put_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lines are made at a cursor that each printer moves on (it returns the position after its
// text): a local cursor stays in a register, where a member would be reloaded after every
// byte stored through a char*.

class Output {
public:
    // Every line we write is far shorter.
    static constexpr std::size_t kMaxLine = 256;

    // Binary mode keeps the line ends as written on platforms that would translate them. A failed
    // open leaves m_file null, so IsOpen must be checked before anything is written.
    explicit Output(const char* path)
        : m_file(std::fopen(path, "wb"))
        , m_block(kBlockSize)
    {
    }
    ~Output()
    {
        // Still open only when Finish was not reached; bytes waiting in the block are then
        // dropped.
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // A copy would close the same FILE a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    char* Begin() { return m_block.data(); }

    // A cursor with room for one more line: `p` itself, or the block's start once the
    // bytes before `p` went to the file.
    char* Room(char* p)
    {
        // The printers check no bounds, so this is the guard against running past the block: it
        // drains once fewer than 256 bytes are left.
        if (p + kMaxLine <= m_block.data() + m_block.size())
            return p;
        Drain(p);
        return m_block.data();
    }

    // Writes the bytes before `p` and closes; false when the file did not take them all.
    bool Finish(char* p)
    {
        Drain(p);
        // Closing can fail too, when stdio still holds bytes it cannot write, so its result
        // counts. Clearing m_file keeps the destructor from closing again.
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed && !m_failed;
    }

private:
    static constexpr std::size_t kBlockSize = 1u << 22;

    void Drain(const char* p)
    {
        const std::size_t used = static_cast<std::size_t>(p - m_block.data());
        // A short write is remembered rather than reported here; writing goes on and Finish
        // returns false.
        if (used > 0 && std::fwrite(m_block.data(), 1, used, m_file) != used)
            m_failed = true;
    }

    std::FILE* m_file;
    std::vector<char> m_block;
    bool m_failed = false;
};

// One "v x y z" line per position (in millionths), numbers in the form `put` writes.
char* PutPositions(Output& out, char* p, const int32_t* pos, int32_t count,
    char* (*put)(int32_t, char*), const char* lineEnd)
{
    // One Room call covers the whole line, three numbers and the line end; pos must hold 3 * count
    // values.
    for (int32_t i = 0; i < count; ++i) {
        p = out.Room(p);
        p = PutText("v ", p);
        p = put(pos[3 * i], p);
        *p++ = ' ';
        p = put(pos[3 * i + 1], p);
        *p++ = ' ';
        p = put(pos[3 * i + 2], p);
        p = PutText(lineEnd, p);
    }
    return p;
}

// A random permutation of 0 to count - 1, taking count - 1 draws; a count of 0 or 1 draws nothing.
std::vector<int32_t> Shuffled(int32_t count, SplitMix64& rng)
{
    std::vector<int32_t> order(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // Fisher-Yates from the end: j may equal i, leaving the entry in place, and positions above i
    // are final.
    for (int32_t i = count - 1; i > 0; --i) {
        const uint32_t j = rng.Below(static_cast<uint32_t>(i) + 1);
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
    }
    return order;
}

} // namespace

bool WriteSculpt(const char* path, const GenMesh& mesh, uint64_t seed)
{
    Output out(path);
    if (!out.IsOpen())
        return false;
    const GenSurface& surface = mesh.surface;
    const int32_t vertices = mesh.VertexCount();
    char* p = out.Begin();
    // The header goes in without Room because the block is still empty and far larger than these
    // lines.
    p += std::snprintf(p, Output::kMaxLine, "# veltrano-gen sculpt, seed %" PRIu64 "%s%s\n", seed,
        mesh.shapeName != nullptr ? ", shape " : "",
        mesh.shapeName != nullptr ? mesh.shapeName : "");
    p += std::snprintf(p, Output::kMaxLine,
        "#Vertex Count %" PRId32 "\n#UV Vertex Count %" PRId32 "\n#Face Count %" PRId32 "\n",
        vertices, surface.SculptUVCount(), static_cast<int32_t>(mesh.faces.size()));
    p = PutPositions(out, p, mesh.positions.data(), vertices, FormatMillionths6, "\n");
    for (int32_t i = 0; i < surface.SculptUVCount(); ++i) {
        int32_t u;
        int32_t v;
        surface.SculptUVValue(i, u, v);
        p = out.Room(p);
        p = PutText("vt ", p);
        p = FormatMillionths6(u, p);
        *p++ = ' ';
        p = FormatMillionths6(v, p);
        *p++ = '\n';
    }
    p = out.Room(p);
    p = PutText("g sculpt\n", p);
    for (const GenFace& face : mesh.faces) {
        const ShapeCorners& shape = kShapes[face.shape];
        p = out.Room(p);
        *p++ = 'f';
        for (int c = 0; c < shape.count; ++c) {
            *p++ = ' ';
            // OBJ indices start at 1, those of the surface at 0.
            p = FormatUnsigned(static_cast<uint32_t>(surface.CornerVertex(face, c)) + 1, p);
            *p++ = '/';
            p = FormatUnsigned(static_cast<uint32_t>(surface.SculptUV(face, c)) + 1, p);
        }
        *p++ = '\n';
    }
    p = out.Room(p);
    p = PutText("# end of sculpt\n", p);
    return out.Finish(p);
}

bool WriteSource(const char* path, const GenMesh& mesh, uint64_t seed, SplitMix64& rng,
    bool package, SplitMix64& packageRng, bool triangulated)
{
    Output out(path);
    if (!out.IsOpen())
        return false;
    const GenSurface& surface = mesh.surface;
    const int32_t vertices = mesh.VertexCount();
    // The rng is drawn for the texture order, then the face order, then one rotation per face;
    // packageRng is touched only when package is set.
    const std::vector<int32_t> uvOrder = Shuffled(surface.SourceUVCount(), rng);
    // The inverse of uvOrder: for uvOrder {2, 0, 1} it is {1, 2, 0}, so coordinate 2 is written
    // first and faces name it as slot 0.
    std::vector<int32_t> uvSlot(uvOrder.size());
    for (std::size_t s = 0; s < uvOrder.size(); ++s)
        uvSlot[static_cast<std::size_t>(uvOrder[s])] = static_cast<int32_t>(s);
    const std::vector<int32_t> faceOrder = Shuffled(static_cast<int32_t>(mesh.faces.size()), rng);
    // The package's own vertex numbering: vertexOrder[slot] is the vertex written there.
    std::vector<int32_t> vertexOrder(static_cast<std::size_t>(vertices));
    for (int32_t v = 0; v < vertices; ++v)
        vertexOrder[static_cast<std::size_t>(v)] = v;
    if (package)
        vertexOrder = Shuffled(vertices, packageRng);
    // Without package this stays the identity, so the face loop below needs no separate case.
    std::vector<int32_t> vertexSlot(vertexOrder.size());
    for (std::size_t s = 0; s < vertexOrder.size(); ++s)
        vertexSlot[static_cast<std::size_t>(vertexOrder[s])] = static_cast<int32_t>(s);

    char* p = out.Begin();
    p += std::snprintf(p, Output::kMaxLine,
        "# veltrano-gen UV source, seed %" PRIu64 "%s%s\r\n# File units: meters\r\n"
        "mtllib uv_source.mtl\r\no uv_source\r\ng default\r\n",
        seed, mesh.shapeName != nullptr ? ", shape " : "",
        mesh.shapeName != nullptr ? mesh.shapeName : "");
    const int32_t* pos = mesh.positions.data();
    if (package) {
        // Positions are copied into slot order so that line s holds the vertex that vertexSlot
        // maps to s.
        std::vector<int32_t> renumbered(3 * static_cast<std::size_t>(vertices));
        for (std::size_t s = 0; s < vertexOrder.size(); ++s)
            std::copy_n(pos + 3 * static_cast<std::size_t>(vertexOrder[s]), 3, &renumbered[3 * s]);
        p = PutPositions(out, p, renumbered.data(), vertices, FormatMillionths4, "\r\n");
    } else {
        p = PutPositions(out, p, pos, vertices, FormatMillionthsShort, "\r\n");
    }
    for (int32_t s = 0; s < surface.SourceUVCount(); ++s) {
        int32_t u;
        int32_t v;
        surface.SourceUVValue(uvOrder[static_cast<std::size_t>(s)], u, v);
        p = out.Room(p);
        p = PutText("vt ", p);
        p = FormatMillionthsShort(u, p);
        *p++ = ' ';
        p = FormatMillionthsShort(v, p);
        p = PutText("\r\n", p);
    }
    // Normals are the radial directions to four decimals (up for a vertex at the origin):
    // the reader skips them, only their bytes matter.
    for (int32_t s = 0; s < vertices; ++s) {
        // Normals follow the vertex slots, which lets a face corner use its vertex number for the
        // normal as well.
        const std::size_t i = static_cast<std::size_t>(vertexOrder[static_cast<std::size_t>(s)]);
        const bool atOrigin = pos[3 * i] == 0 && pos[3 * i + 1] == 0 && pos[3 * i + 2] == 0;
        const double x = pos[3 * i];
        const double y = pos[3 * i + 1];
        // Also keeps the square root below from being zero.
        const double z = atOrigin ? 1.0 : pos[3 * i + 2];
        // Rounding to ten-thousandths and then multiplying by 100 gives millionths: (3, 0, 4) has
        // scale 2000 and becomes 600000, 0, 800000.
        const double scale = 1e4 / std::sqrt(x * x + y * y + z * z);
        p = out.Room(p);
        p = PutText("vn ", p);
        p = FormatMillionthsShort(static_cast<int32_t>(std::llround(x * scale)) * 100, p);
        *p++ = ' ';
        p = FormatMillionthsShort(static_cast<int32_t>(std::llround(y * scale)) * 100, p);
        *p++ = ' ';
        p = FormatMillionthsShort(static_cast<int32_t>(std::llround(z * scale)) * 100, p);
        p = PutText("\r\n", p);
    }
    p = out.Room(p);
    p = PutText("s 1\r\ng uv_source\r\nusemtl initialShadingGroup\r\n", p);
    // The texture slots of a batch of faces are gathered in a loop of their own: the loads
    // are random over the whole slot table, and only there can the processor overlap them.
    constexpr int32_t kBatch = 4096;
    struct Corner {
        int32_t vertex;
        int32_t uv;
    };
    const auto faceCount = static_cast<int32_t>(mesh.faces.size());
    // Six entries per face, the corner count of a hexagon, the largest shape; smaller shapes leave
    // the rest unused.
    std::vector<Corner> corners(6 * static_cast<std::size_t>(kBatch));
    std::vector<int> cornerCounts(static_cast<std::size_t>(kBatch));
    for (int32_t first = 0; first < faceCount; first += kBatch) {
        const int32_t count = std::min(kBatch, faceCount - first);
        for (int32_t k = 0; k < count; ++k) {
            const GenFace& face = mesh.faces[static_cast<std::size_t>(
                faceOrder[static_cast<std::size_t>(first + k)])];
            const ShapeCorners& shape = kShapes[face.shape];
            // Drawn even for a face that is then left out, so each face takes one draw from rng.
            const uint32_t rotation = rng.Below(static_cast<uint32_t>(shape.count));
            const bool reversed = package && packageRng.Below(64) == 0;
            // Left out of the UV file: its sculpt face finds no partner.
            const bool missing = package && packageRng.Below(1024) == 0;
            // A count of zero marks the face as left out for the printing loop.
            cornerCounts[static_cast<std::size_t>(k)] = missing ? 0 : shape.count;
            for (int r = 0; r < shape.count; ++r) {
                // Reversal walks down from count, which the modulo wraps to the starting corner. A
                // quad with rotation 1 gives 1, 2, 3, 0 forwards and 1, 0, 3, 2 reversed.
                const int step = reversed ? shape.count - r : r;
                const int c = static_cast<int>(
                    (static_cast<uint32_t>(step) + rotation) % static_cast<uint32_t>(shape.count));
                Corner& corner
                    = corners[6 * static_cast<std::size_t>(k) + static_cast<std::size_t>(r)];
                corner.vertex = vertexSlot[static_cast<std::size_t>(surface.CornerVertex(face, c))];
                corner.uv = uvSlot[static_cast<std::size_t>(surface.SourceUV(face, c))];
            }
        }
        for (int32_t k = 0; k < count; ++k) {
            const int32_t s = first + k;
            // Covers the switch lines and an untriangulated face together: at ten digits a number,
            // a hexagon takes 201 bytes and the longer switch text 33.
            p = out.Room(p);
            // Smoothing and material switches now and then, as exporters emit per group.
            if (s > 0 && s % 65536 == 0) {
                // Odd multiples of 65536 turn smoothing off and even ones restore it. This
                // precedes the check for a left-out face, so a switch is not lost with it.
                p = PutText((s / 65536) % 2 == 1 ? "s off\r\nusemtl lambert2SG\r\n"
                                                 : "s 1\r\nusemtl initialShadingGroup\r\n",
                    p);
            }
            const int cornerCount = cornerCounts[static_cast<std::size_t>(k)];
            if (cornerCount == 0)
                continue;
            // Captures p by reference, so each call moves the writer's own cursor; the caller must
            // already have made room.
            const auto putCorner = [&](int r) {
                const Corner& corner
                    = corners[6 * static_cast<std::size_t>(k) + static_cast<std::size_t>(r)];
                *p++ = ' ';
                p = FormatUnsigned(static_cast<uint32_t>(corner.vertex) + 1, p);
                *p++ = '/';
                p = FormatUnsigned(static_cast<uint32_t>(corner.uv) + 1, p);
                if (package) {
                    *p++ = '/';
                    p = FormatUnsigned(static_cast<uint32_t>(corner.vertex) + 1, p);
                }
            };
            if (triangulated) {
                // A fan from corner 0: a quad becomes (0, 1, 2) and (0, 2, 3), a hexagon four
                // triangles, and a triangle stays one.
                for (int t = 1; t + 1 < cornerCount; ++t) {
                    // Each triangle is a line of its own, so the room asked for above does not
                    // cover the whole fan.
                    p = out.Room(p);
                    *p++ = 'f';
                    putCorner(0);
                    putCorner(t);
                    putCorner(t + 1);
                    p = PutText("\r\n", p);
                }
                continue;
            }
            *p++ = 'f';
            for (int r = 0; r < cornerCount; ++r)
                putCorner(r);
            p = PutText("\r\n", p);
        }
    }
    // The last partial block reaches the file here, so write errors from the whole run show in
    // this result.
    return out.Finish(p);
}
