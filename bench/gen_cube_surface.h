// The cube-sphere as veltrano-gen's writers see a surface: its lattice, its faces and the
// texture coordinates each corner takes in the two layouts.
#pragma once

#include "bench/gen_geometry.h"
#include "bench/gen_surface.h"
#include "bench/gen_uv_layouts.h"

#include <cstdint>
#include <vector>

// The cube-sphere's faces: an n x n grid on each of the cube's six faces.
class GenCubeSurface final : public GenSurface {
public:
    explicit GenCubeSurface(int32_t n)
        : m_lattice { n }
        , m_sculpt { n }
        , m_source { n }
    {
    }

    const GenLattice& Points() const { return m_lattice; }

    int32_t VertexCount() const override { return m_lattice.VertexCount(); }
    std::vector<GenFace> Faces(bool mixed, SplitMix64& rng) const override
    {
        return MakeGridFaces(6, m_lattice.n, m_lattice.n, m_lattice.n / 2, mixed, rng);
    }
    int32_t CornerVertex(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        const GenPoint q
            = CubePoint(m_lattice.n, face.patch, face.a + shape.da[c], face.b + shape.db[c]);
        return m_lattice.Index(q.x, q.y, q.z);
    }
    int32_t SculptUVCount() const override { return m_sculpt.Count(); }
    int32_t SculptUV(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        return m_sculpt.Index(face.patch, face.a + shape.da[c], face.b + shape.db[c]);
    }
    void SculptUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        m_sculpt.Value(index, u, v);
    }
    int32_t SourceUVCount() const override { return m_source.Count(); }
    int32_t SourceUV(const GenFace& face, int c) const override
    {
        const ShapeCorners& shape = kShapes[face.shape];
        return m_source.Index(face.patch, face.a + shape.da[c], face.b + shape.db[c], face.a);
    }
    void SourceUVValue(int32_t index, int32_t& u, int32_t& v) const override
    {
        m_source.Value(index, u, v);
    }

private:
    GenLattice m_lattice;
    GenSculptUVs m_sculpt;
    GenSourceUVs m_source;
};
