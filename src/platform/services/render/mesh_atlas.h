// GPU storage for every static mesh the renderer draws (model parts and the
// generic shapes) in one vertex and one index buffer, plus one streamed
// buffer of per-instance data. A batch draws N instances of one mesh with a
// single instanced call, so a forest of identical trees costs one draw.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/render/gl.h"
#include "platform/services/render/mesh_builder.h"

namespace eng {

struct InstanceData {
    float model[16];
    float tint[4];
};
static_assert(sizeof(InstanceData) == 80, "instance attribute strides in mesh_atlas.cpp rely on this");

struct MeshBounds {
    Vec3 center;
    float radius = 0;
};

class MeshAtlas {
public:
    MeshAtlas() = default;
    MeshAtlas(const MeshAtlas&) = delete;
    MeshAtlas& operator=(const MeshAtlas&) = delete;
    ~MeshAtlas();

    // Stage a mesh; valid until Upload. Returns its id.
    uint32_t Add(const MeshData& mesh);
    // Moves the staged meshes to the GPU once and frees the CPU copies.
    void Upload();
    const MeshBounds& Bounds(uint32_t mesh) const { return ranges_[mesh].bounds; }
    uint32_t TriangleCount(uint32_t mesh) const { return static_cast<uint32_t>(ranges_[mesh].indexCount / 3); }

    // Replaces the frame's instance data; the buffer only grows.
    void SetInstances(std::span<const InstanceData> instances);
    void Bind() const;
    // Draws `count` instances of `mesh` starting at instance `first` of the
    // data given to SetInstances. Requires Bind().
    void Draw(uint32_t mesh, uint32_t first, uint32_t count) const;

    // Shared by other vertex arrays using the same layout (terrain): sets up
    // attributes 0-2 from the bound GL_ARRAY_BUFFER.
    static void SetVertexLayout();
    // Constant identity matrix and white tint for arrays without instances.
    static void SetDefaultInstance();

private:
    struct Range {
        GLint baseVertex = 0;
        GLsizei firstIndex = 0, indexCount = 0;
        MeshBounds bounds;
    };
    std::vector<Range> ranges_;
    std::vector<MeshVertex> stagedVertices_;
    std::vector<uint32_t> stagedIndices_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
};

}  // namespace eng
