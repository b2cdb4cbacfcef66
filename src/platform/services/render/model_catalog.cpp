/*
 * Fills the catalog in three passes: it poses, measures and uploads each model of the registry,
 * then links models to their coarser copies, then uploads and measures the generic shapes. The
 * second pass compares part counts across models, so it can start only when the first has handled
 * them all.
 */
#include "platform/services/render/model_catalog.h"

namespace eng {

void ModelCatalog::Build(const ModelRegistry& registry, const AddMesh& addMesh) {
    std::vector<Mat4> rest;
    models_.assign(registry.Count(), CatalogModel{});
    for (size_t k = 0; k < models_.size(); ++k) {
        CatalogModel& model = models_[k];
        model.rig = registry.RigOf(static_cast<ModelId>(k));
        // Sized to this rig before posing, because the vertex loop reads rest[i] for every part i.
        rest.assign(model.rig.parts.size(), Mat4{});
        PoseRig(model.rig, ModelPose{}, rest);  // the idle pose
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        model.partMeshes.clear();
        model.triangles = 0;
        for (size_t i = 0; i < model.rig.parts.size(); ++i) {
            MeshData& mesh = model.rig.parts[i].mesh;
            for (const MeshVertex& v : mesh.vertices) {
                const Vec3 p = rest[i].TransformPoint({v.position[0], v.position[1], v.position[2]});
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
            model.triangles += static_cast<uint32_t>(mesh.indices.size() / 3);
            model.partMeshes.push_back(addMesh(mesh));
            // Dropped only now that its vertices and index count have been read and addMesh has
            // had it. The part itself stays, so part indices still match partMeshes.
            mesh = MeshData{};
        }
        // The radius is half the box's diagonal: a 2 x 2 x 1 box gives 1.5, or 1.95 for an
        // animated rig.
        model.boundsCenter = (lo + hi) * 0.5f;
        // Animated limbs and a fall onto the side reach past the rest bounds.
        model.boundsRadius = Length(hi - lo) * 0.5f * (model.rig.animated ? 1.3f : 1.0f);
        maxParts_ = std::max(maxParts_, model.rig.parts.size());
    }
    for (size_t k = 0; k < models_.size(); ++k) {
        const std::string& name = registry.Name(static_cast<ModelId>(k));
        for (size_t level = 0; level < models_[k].coarser.size(); ++level) {
            const ModelId copy = registry.Find(ModelRegistry::DetailLevelName(name, static_cast<int>(level) + 1));
            if (copy != kNoModel && copy != k && models_[copy].partMeshes.size() == models_[k].partMeshes.size())
                models_[k].coarser[level] = copy;
        }
    }
    for (size_t k = 0; k < primitives_.size(); ++k) {
        const MeshData mesh = BuildPrimitiveMesh(static_cast<MeshKind>(k));
        Vec3 lo, hi;
        mesh.Bounds(lo, hi);
        primitiveRadius_[k] = Length(hi - lo) * 0.5f;
        primitives_[k] = addMesh(mesh);
    }
}

}  // namespace eng
