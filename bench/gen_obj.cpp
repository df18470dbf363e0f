// veltrano-gen: seeded test data for the reader, the matcher and the writer.
//
//   veltrano-gen --quads N [--seed S] [--package] [--shape SHAPE [--spacing D]] SCULPT.obj UV.obj
//
// The surface is a cube-sphere: each cube face is an n x n grid of quads (n even, chosen so
// that 6 n^2 is closest to N), welded along the cube's edges into one closed quad mesh,
// pushed onto the unit sphere and displaced along the radius by smooth value noise.
//
// SCULPT.obj is written the way a sculpting program exports: fixed six-decimal numbers,
// LF line ends, faces in grid order, texture coordinates in a 3 x 2 atlas of the six cube
// faces. UV.obj is the same vertex list written the way another package would: the same
// decimal values spelt differently (trailing zeros dropped, exponent form for small ones),
// CR LF line ends, normals, smoothing, object and material lines that the reader skips,
// another UV layout (every cube face cut into two islands, so more texture coordinates),
// those coordinates listed in shuffled order, faces shuffled and each face's corners
// rotated by a random amount.
//
// With --package, the pair is what artists get from UV packages other than the plain
// path expects: both files mix triangles and hexagons (two quads merged) among the quads,
// and the UV file numbers its vertices in another order, prints positions with four
// decimals, writes every corner as "v/vt/vn", reverses the corner order of a few faces
// and leaves a few faces out.
//
// --shape writes one of the worst cases of the face matching instead of the cube-sphere,
// in the same two forms: a pole (N quads around one vertex, each written from it), the
// cube-sphere's faces with every vertex at the origin (one-spot), the cube-sphere with one
// unused vertex at the origin for every ten (loose), the cube-sphere's faces on the cube
// itself with its vertices D units apart (lattice), or a square grid with every z 0 (flat).
//
// Output is a function of N, S, the shape and the form alone: topology, texture coordinates and
// shuffles are integer arithmetic on our own PRNG; positions use only correctly rounded operations
// (+ - * / sqrt floor, no library transcendentals) before being rounded to whole millionths.
//
// The pieces: the cube-sphere's lattice, noise and positions (gen_geometry), its two texture
// layouts (gen_uv_layouts), the surface they make (gen_cube_surface), the worst-case surfaces
// (gen_shapes), the two writers (gen_writers, numbers printed by number/); here only the
// choice of surface.

#include "bench/gen_obj.h"

#include "bench/gen_cube_surface.h"
#include "bench/gen_geometry.h"
#include "bench/gen_shapes.h"
#include "bench/gen_surface.h"
#include "bench/gen_writers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

const char* GenShapeName(GenShape shape)
{
    switch (shape) {
    case GenShape::kPole:
        return "pole";
    case GenShape::kOneSpot:
        return "one-spot";
    case GenShape::kLoose:
        return "loose";
    case GenShape::kLattice:
        return "lattice";
    case GenShape::kFlat:
        return "flat";
    default:
        return "ordinary";
    }
}

bool GenerateObjPair(uint64_t quads, uint64_t seed, const char* sculptPath, const char* uvPath,
    const GenOptions& options)
{
    SplitMix64 rng(seed);
    // The package form's choices come from a stream of their own, so that the plain form's
    // bytes stay what they always were.
    SplitMix64 packageRng(seed ^ 0xA5A5A5A55A5A5A5Aull);
    const GenNoise noise(rng);
    std::unique_ptr<GenSurface> surface;
    std::vector<int32_t> positions;
    if (options.shape == GenShape::kPole) {
        const auto count = static_cast<int32_t>(std::max<uint64_t>(quads, 3));
        surface = MakePole(count);
        positions = PolePositions(count);
    } else if (options.shape == GenShape::kFlat) {
        uint64_t width = 2;
        while ((width + 2) * (width + 2) <= quads)
            width += 2;
        // At least the quads asked for.
        const uint64_t height = (quads + width - 1) / width;
        surface = MakeFlatGrid(static_cast<int32_t>(width), static_cast<int32_t>(height));
        positions = FlatGridPositions(static_cast<int32_t>(width), static_cast<int32_t>(height));
    } else {
        auto cube = std::make_unique<GenCubeSurface>(GridSize(static_cast<int64_t>(quads)));
        if (options.shape == GenShape::kLattice) {
            if (!MakeLatticePositions(cube->Points(), options.spacing, positions)) {
                std::fprintf(stderr, "veltrano-gen: a lattice that wide does not fit\n");
                return false;
            }
        } else if (options.shape == GenShape::kOneSpot) {
            positions.assign(3 * static_cast<std::size_t>(cube->VertexCount()), 0);
        } else {
            positions = MakePositions(cube->Points(), noise);
        }
        // Loose vertices, one in ten, after those of the surface: "v 0 0 0" lines no face
        // uses, as some exporters leave behind.
        if (options.shape == GenShape::kLoose)
            positions.resize(
                positions.size() + 3 * static_cast<std::size_t>(cube->VertexCount() / 10), 0);
        surface = std::move(cube);
    }
    const GenMesh mesh { *surface, std::move(positions),
        surface->Faces(options.package, packageRng),
        options.shape == GenShape::kOrdinary ? nullptr : GenShapeName(options.shape) };

    if (!WriteSculpt(sculptPath, mesh, seed)) {
        std::fprintf(stderr, "veltrano-gen: cannot write %s\n", sculptPath);
        return false;
    }
    if (!WriteSource(uvPath, mesh, seed, rng, options.package, packageRng, options.triangulated)) {
        std::fprintf(stderr, "veltrano-gen: cannot write %s\n", uvPath);
        return false;
    }
    return true;
}
