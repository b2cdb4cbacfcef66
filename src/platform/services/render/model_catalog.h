// Every model of a ModelRegistry and every generic shape, with the GPU mesh
// id of each part, indexed by ModelId. The renderer fills it at start-up through a callback
// that uploads a mesh and returns its id, which keeps this class free of GL.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/services/render/model_registry.h"
#include "platform/services/render/rig.h"

namespace eng {

struct CatalogModel {
    Rig rig;                           // part meshes are released after upload
    std::vector<uint32_t> partMeshes;  // one GPU mesh per rig part
    Vec3 boundsCenter;                 // model space, rest pose
    float boundsRadius = 0;            // padded for animation
    uint32_t triangles = 0;
    // Its coarser copies ("<name>_lod1", "<name>_lod2" of the registry, when
    // they have the same parts, so part tints still fit); kNoModel where
    // there is none. Drawn when the model covers little of the screen.
    std::array<ModelId, 2> coarser{kNoModel, kNoModel};
};

class ModelCatalog {
public:
    using AddMesh = std::function<uint32_t(const MeshData&)>;

    void Build(const ModelRegistry& registry, const AddMesh& addMesh);
    // nullptr for kNoModel or an id the registry did not have.
    const CatalogModel* Model(ModelId id) const { return id < models_.size() ? &models_[id] : nullptr; }
    uint32_t Primitive(MeshKind kind) const { return primitives_[static_cast<size_t>(kind)]; }
    float PrimitiveRadius(MeshKind kind) const { return primitiveRadius_[static_cast<size_t>(kind)]; }
    size_t MaxParts() const { return maxParts_; }

private:
    std::vector<CatalogModel> models_;
    std::array<uint32_t, static_cast<size_t>(MeshKind::Count)> primitives_{};
    std::array<float, static_cast<size_t>(MeshKind::Count)> primitiveRadius_{};
    size_t maxParts_ = 0;
};

}  // namespace eng
