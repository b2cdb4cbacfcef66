/*
 * Packs many meshes into one vertex and one index buffer and draws any of them by id with
 * instancing. Add stages meshes on the CPU, and Upload then creates the GL objects and fills the
 * buffers. Each frame, SetInstances replaces the instance data, Bind selects the vertex array, and
 * Draw picks a mesh range and an instance range. Everything except Add needs a current GL context,
 * the destructor included.
 */
#include "platform/services/render/mesh_atlas.h"

#include <cassert>
#include <cstddef>

namespace eng {

namespace {

// With a buffer bound, GL reads these pointer arguments as byte offsets into it.
void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Attributes 3 to 6 take the matrix columns and 7 the tint. For firstInstance 2 the base is 160
// bytes, and the tint starts at 160 + 64 = 224. glVertexAttribPointer records the buffer bound to
// GL_ARRAY_BUFFER, so that must be instanceVbo_.
void PointInstanceAttributes(size_t firstInstance) {
    const size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + i * 16));
}

}  // namespace

MeshAtlas::~MeshAtlas() {
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    // glDeleteBuffers ignores zero names, so these need no check.
    const GLuint buffers[3] = {vbo_, ibo_, instanceVbo_};
    glDeleteBuffers(3, buffers);
}

uint32_t MeshAtlas::Add(const MeshData& mesh) {
    assert(vao_ == 0 && "MeshAtlas::Add after Upload: stage every mesh first");
    Range r;
    // Indices are stored unchanged, counting from the mesh's own first vertex, and Draw adds
    // baseVertex. After one box (24 vertices, 36 indices), the next mesh gets baseVertex 24,
    // firstIndex 36 and id 1.
    r.baseVertex = static_cast<GLint>(stagedVertices_.size());
    r.firstIndex = static_cast<GLsizei>(stagedIndices_.size());
    r.indexCount = static_cast<GLsizei>(mesh.indices.size());
    Vec3 lo, hi;
    mesh.Bounds(lo, hi);
    r.bounds.center = (lo + hi) * 0.5f;
    // Half the box diagonal, so the sphere encloses every vertex but may be loose: a unit cube
    // gets about 0.866.
    r.bounds.radius = Length(hi - lo) * 0.5f;
    stagedVertices_.insert(stagedVertices_.end(), mesh.vertices.begin(), mesh.vertices.end());
    stagedIndices_.insert(stagedIndices_.end(), mesh.indices.begin(), mesh.indices.end());
    ranges_.push_back(r);
    return static_cast<uint32_t>(ranges_.size() - 1);
}

void MeshAtlas::SetVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    // Normalized, so byte 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, color)));
}

// These constants apply where attribute arrays 3 to 7 are disabled. They belong to the context,
// not to a vertex array.
void MeshAtlas::SetDefaultInstance() {
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttrib4f(3 + i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, i == 3 ? 1.0f : 0.0f);
    glVertexAttrib4f(7, 1, 1, 1, 1);
}

void MeshAtlas::Upload() {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stagedVertices_.size() * sizeof(MeshVertex)),
                 stagedVertices_.data(), GL_STATIC_DRAW);
    // Must run while vbo_ is still bound, before instanceVbo_ replaces it.
    SetVertexLayout();
    glGenBuffers(1, &ibo_);
    // The vertex array remembers this binding, so it has to happen while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(stagedIndices_.size() * sizeof(uint32_t)),
                 stagedIndices_.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(3 + i);
        // Advances once per instance instead of once per vertex.
        glVertexAttribDivisor(3 + i, 1);
    }
    instanceCapacity_ = 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)), nullptr,
                 GL_STREAM_DRAW);
    PointInstanceAttributes(0);
    glBindVertexArray(0);
    stagedVertices_ = {};
    stagedIndices_ = {};
}

// Needs Upload first, which sets the nonzero capacity that doubling starts from: 3000 instances
// take it from 1024 to 4096. The buffer name stays the same, so the vertex array remains valid.
void MeshAtlas::SetInstances(std::span<const InstanceData> instances) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (instances.size() > instanceCapacity_) {
        while (instanceCapacity_ < instances.size()) instanceCapacity_ *= 2;
    }
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size_bytes()), instances.data());
}

void MeshAtlas::Bind() const {
    glBindVertexArray(vao_);
    // The GL_ARRAY_BUFFER binding is not part of the vertex array, and Draw needs it to repoint
    // the attributes.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
}

void MeshAtlas::Draw(uint32_t mesh, uint32_t first, uint32_t count) const {
    const Range& r = ranges_[mesh];
    // The draw call has no first-instance argument, so the attributes are moved to start at
    // `first` instead.
    PointInstanceAttributes(first);
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, r.indexCount, GL_UNSIGNED_INT,
                                      Offset(static_cast<size_t>(r.firstIndex) * sizeof(uint32_t)),
                                      static_cast<GLsizei>(count), r.baseVertex);
}

}  // namespace eng
