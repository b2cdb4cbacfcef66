// One frame's instances sorted into per-mesh batches for each pass. Built on
// the CPU from a RenderFrame; reused frame to frame so that a steady scene
// allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/services/render/mesh_atlas.h"
#include "platform/services/render/model_catalog.h"
#include "platform/services/render/view_volume.h"

namespace eng {

enum class DrawPass : uint8_t { Main, Shadow, ViewModel, Water, Count };

struct DrawBatch {
    uint32_t mesh = 0;
    uint32_t first = 0;  // index into Instances()
    uint32_t count = 0;
    float nearest = 0;   // the squared distance from the eye of its nearest instance
};

// The camera and light volumes of a frame.
struct FrameViews {
    Mat4 view, projection, viewProj;
    Mat4 cameraWorld;        // camera space to world, for first-person models
    Mat4 viewModelViewProj;  // its own near plane and field of view
    Frustum frustum;
    ShadowView shadow;
    bool shadows = false;
    Vec3 eye;
    // Screen pixels one unit spans at one unit from the eye (half the view's
    // height over the tangent of half the field of view): a sphere of radius
    // r at distance d covers about r * pixelsPerUnit / d pixels.
    float pixelsPerUnit = 0;

    // `viewHeight`: the height in pixels the world is drawn at.
    static FrameViews Make(const RenderFrame& frame, float aspect, int shadowMapSize, int viewHeight = 720);
};

// What covers too little of the screen to be seen is left out, and what
// covers little is drawn from its coarser copies (ModelCatalog): radii in
// pixels on screen.
inline constexpr float kCullBelowPixels = 1.5f;
inline constexpr float kCoarserBelowPixels[2] = {60.0f, 25.0f};
// A shadow is a dark blot seen through a 1024-texel map: casters pick their
// copy as if they covered this share of their pixels, and those under
// kShadowCullBelowPixels (a fern past about 45 m) cast none at all.
inline constexpr float kShadowDetailScale = 0.5f;
inline constexpr float kShadowCullBelowPixels = 8.0f;

class DrawList {
public:
    void Clear();
    // Appends every model and mesh of the frame, culled per pass.
    void Collect(const RenderFrame& frame, const ModelCatalog& catalog, const FrameViews& views);
    // Sorts by mesh and lays the instances out batch by batch, each batch's
    // instances and the opaque passes' batches nearest first, so that the
    // depth test spares what is hidden behind them (water keeps its order:
    // it is blended).
    void Finish();

    std::span<const InstanceData> Instances() const { return instances_; }
    std::span<const DrawBatch> Batches(DrawPass pass) const { return batches_[static_cast<size_t>(pass)]; }
    int CulledModels() const { return culled_; }
    // Models drawn in the main pass at full detail and at each coarser level.
    const std::array<int, 3>& DetailCounts() const { return detail_; }

private:
    struct Item {
        uint32_t mesh;
        uint32_t source;  // index into staged_
        float depth;      // squared distance from the eye
    };
    void Add(DrawPass pass, uint32_t mesh, const Mat4& model, Color tint);
    // The shadow pass draws the instance just added to the main pass.
    void AddShared(uint32_t mesh);
    void AddModel(const RenderModel& model, const ModelCatalog& catalog, const FrameViews& views,
                  std::span<const RenderPartTint> partTints, const RenderWeather& weather);

    std::array<std::vector<Item>, static_cast<size_t>(DrawPass::Count)> items_;
    std::array<std::vector<DrawBatch>, static_cast<size_t>(DrawPass::Count)> batches_;
    std::vector<InstanceData> staged_;
    std::vector<InstanceData> instances_;
    std::vector<Mat4> pose_;
    Vec3 eye_;
    int culled_ = 0;
    std::array<int, 3> detail_{};
};

}  // namespace eng
