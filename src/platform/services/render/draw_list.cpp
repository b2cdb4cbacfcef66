#include "platform/services/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

constexpr float kViewModelNear = 0.01f;
constexpr float kViewModelFar = 20;

float MaxAbs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }

// How many pixels a sphere's radius covers on screen.
float ScreenRadius(const FrameViews& views, Vec3 center, float radius) {
    const float d = Length(center - views.eye);
    return d <= radius ? 1e9f : radius * views.pixelsPerUnit / d;
}

// A model bent by the wind: points move along the lean in proportion to
// their height above the model's base, so the foot stays planted. Gusts
// swell and ease on a slow cycle, offset by position so a grove does not
// sway in step.
Mat4 WindBend(const RenderModel& model, const RenderWeather& weather) {
    const float phase = model.position.x * 0.13f + model.position.z * 0.17f;
    const float t = weather.windTime;
    const float gust = 0.75f + 0.2f * std::sin(t * 1.3f + phase) + 0.05f * std::sin(t * 4.1f + phase * 2.0f);
    const Vec3 lean = weather.windLean * (model.sway * gust);
    Mat4 shear;
    shear.m[4] = lean.x;  // x += lean.x * y
    shear.m[6] = lean.z;  // z += lean.z * y
    return Mat4::Translation(model.position) * shear * Mat4::Translation(-model.position);
}

}  // namespace

FrameViews FrameViews::Make(const RenderFrame& frame, float aspect, int shadowMapSize, int viewHeight) {
    FrameViews v;
    const RenderCamera& cam = frame.camera;
    v.eye = cam.position;
    v.pixelsPerUnit = 0.5f * static_cast<float>(std::max(viewHeight, 1)) /
                      std::tan(Clamp(cam.fovYDeg, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f);
    v.view = Mat4::View(cam.position, cam.rotation);
    v.projection = CameraProjection(cam, aspect);
    v.viewProj = v.projection * v.view;
    v.cameraWorld = Mat4::TRS(cam.position, cam.rotation, Vec3::One());
    // Guns keep a steady look whatever the world field of view (zoom, etc.).
    v.viewModelViewProj =
        Mat4::Perspective(Clamp(cam.fovYDeg, 45.0f, 65.0f), aspect, kViewModelNear, kViewModelFar) * v.view;
    v.frustum = Frustum::FromViewProj(v.viewProj);
    const Vec3 sun = Normalize(frame.sunDirection);
    v.shadows = shadowMapSize > 0 && frame.shadowDistance > 0 && sun.y > 0.02f;
    if (v.shadows) v.shadow = ComputeShadowView(cam, sun, frame.shadowDistance, shadowMapSize);
    return v;
}

void DrawList::Clear() {
    for (auto& items : items_) items.clear();
    for (auto& batches : batches_) batches.clear();
    staged_.clear();
    instances_.clear();
    culled_ = 0;
    detail_ = {};
}

void DrawList::Add(DrawPass pass, uint32_t mesh, const Mat4& model, Color tint) {
    InstanceData d;
    std::memcpy(d.model, model.m, sizeof(d.model));
    d.tint[0] = tint.r;
    d.tint[1] = tint.g;
    d.tint[2] = tint.b;
    d.tint[3] = tint.a;
    staged_.push_back(d);
    // Water is blended, so it keeps the order it came in.
    const float depth = pass == DrawPass::Water ? 0.0f : LengthSquared(model.TransformPoint({}) - eye_);
    items_[static_cast<size_t>(pass)].push_back({mesh, static_cast<uint32_t>(staged_.size() - 1), depth});
}

void DrawList::AddShared(uint32_t mesh) {
    const Item& main = items_[static_cast<size_t>(DrawPass::Main)].back();
    items_[static_cast<size_t>(DrawPass::Shadow)].push_back({mesh, main.source, main.depth});
}

void DrawList::AddModel(const RenderModel& model, const ModelCatalog& catalog, const FrameViews& views,
                        std::span<const RenderPartTint> partTints, const RenderWeather& weather) {
    const CatalogModel* found = catalog.Model(model.model);
    if (found == nullptr) return;
    const CatalogModel* drawn = found;  // the full model or one of its coarser copies
    const CatalogModel* shadowDrawn = found;  // the same or coarser: copies share the rig, so one pose serves both
    Mat4 world = Mat4::TRS(model.position, model.rotation, model.scale);
    if (model.sway != 0 && !model.firstPersonViewModel && LengthSquared(weather.windLean) > 0)
        world = WindBend(model, weather) * world;
    bool inMain = true, inShadow = false;
    DrawPass mainPass = DrawPass::Main;
    if (model.firstPersonViewModel) {
        world = views.cameraWorld * world;
        mainPass = DrawPass::ViewModel;
    } else {
        const Vec3 center = world.TransformPoint(found->boundsCenter);
        const float radius = found->boundsRadius * MaxAbs(model.scale);
        const float pixels = ScreenRadius(views, center, radius);
        inMain = pixels >= kCullBelowPixels && views.frustum.IsSphereVisible(center, radius);
        inShadow = views.shadows && pixels >= kShadowCullBelowPixels &&
                   IsInShadowVolume(views.shadow, center, radius);
        if (!inMain && !inShadow) {
            ++culled_;
            return;
        }
        int level = 0;
        for (size_t l = 0; l < found->coarser.size(); ++l) {
            if (found->coarser[l] == kNoModel) continue;
            const CatalogModel* copy = catalog.Model(found->coarser[l]);
            if (pixels < kCoarserBelowPixels[l]) {
                drawn = copy;
                level = static_cast<int>(l) + 1;
            }
            if (pixels * kShadowDetailScale < kCoarserBelowPixels[l]) shadowDrawn = copy;
        }
        if (inMain) ++detail_[static_cast<size_t>(level)];
    }
    const CatalogModel& cm = *drawn;
    pose_.resize(cm.rig.parts.size());
    PoseRig(cm.rig, model.pose, pose_);
    std::span<const RenderPartTint> tints;
    if (model.partTintCount > 0 && size_t{model.partTintFirst} + model.partTintCount <= partTints.size())
        tints = partTints.subspan(model.partTintFirst, model.partTintCount);
    for (size_t i = 0; i < cm.rig.parts.size(); ++i) {
        const Mat4 m = world * pose_[i];
        const uint32_t mesh = cm.partMeshes[i];
        Color tint = model.tint;
        for (const RenderPartTint& pt : tints) {
            if (pt.part != i) continue;
            // The shader reads a negative alpha as "this colour, not a multiplier".
            if (pt.replace) tint = {pt.tint.r, pt.tint.g, pt.tint.b, -std::max(model.tint.a * pt.tint.a, 1e-3f)};
            else tint = {tint.r * pt.tint.r, tint.g * pt.tint.g, tint.b * pt.tint.b, tint.a * pt.tint.a};
        }
        if (inMain) Add(mainPass, mesh, m, tint);
        if (inShadow) {
            const uint32_t shadowMesh = shadowDrawn->partMeshes[i];
            // Share the staged matrix with the main pass when both draw it.
            if (inMain && mainPass == DrawPass::Main) AddShared(shadowMesh);
            else Add(DrawPass::Shadow, shadowMesh, m, tint);
        }
    }
}

void DrawList::Collect(const RenderFrame& frame, const ModelCatalog& catalog, const FrameViews& views) {
    eye_ = views.eye;
    // Room for every part of every model at once, in every list: what is in
    // view changes as the camera turns, and a list that grew on a new view
    // would allocate mid-game. reserve() does nothing once the room is there.
    size_t parts = frame.meshes.size() + frame.water.size();
    for (const RenderModel& model : frame.models)
        if (const CatalogModel* m = catalog.Model(model.model)) parts += m->rig.parts.size();
    staged_.reserve(parts);
    instances_.reserve(2 * parts);  // each part at most once in a view's pass and once in the shadow pass
    for (auto& items : items_) items.reserve(parts);
    for (auto& batches : batches_) batches.reserve(parts);
    for (const RenderModel& model : frame.models) AddModel(model, catalog, views, frame.partTints, frame.weather);
    for (const RenderMesh& mesh : frame.meshes) {
        if (mesh.kind >= MeshKind::Count) continue;
        const Mat4 world = Mat4::TRS(mesh.position, mesh.rotation, mesh.scale);
        const float radius = catalog.PrimitiveRadius(mesh.kind) * MaxAbs(mesh.scale);
        const bool inMain = ScreenRadius(views, mesh.position, radius) >= kCullBelowPixels &&
                            views.frustum.IsSphereVisible(mesh.position, radius);
        const bool inShadow = views.shadows && IsInShadowVolume(views.shadow, mesh.position, radius);
        const uint32_t id = catalog.Primitive(mesh.kind);
        if (inMain) Add(DrawPass::Main, id, world, mesh.color);
        if (inShadow) {
            if (inMain) AddShared(id);
            else Add(DrawPass::Shadow, id, world, mesh.color);
        }
        if (!inMain && !inShadow) ++culled_;
    }
    // The shared plane is 10 x 10 units.
    for (const RenderWater& water : frame.water) {
        const Vec3 scale{water.sizeX / 10, 1, water.sizeZ / 10};
        const float radius = 0.5f * std::sqrt(water.sizeX * water.sizeX + water.sizeZ * water.sizeZ);
        if (!views.frustum.IsSphereVisible(water.center, radius)) continue;
        Add(DrawPass::Water, catalog.Primitive(MeshKind::Plane), Mat4::TRS(water.center, Quat::Identity(), scale),
            Color::White());
    }
}

void DrawList::Finish() {
    instances_.clear();
    for (size_t p = 0; p < items_.size(); ++p) {
        auto& items = items_[p];
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.depth != b.depth ? a.depth < b.depth : a.source < b.source;
        });
        auto& batches = batches_[p];
        batches.clear();
        for (const Item& item : items) {
            if (batches.empty() || batches.back().mesh != item.mesh)
                batches.push_back({item.mesh, static_cast<uint32_t>(instances_.size()), 0, item.depth});
            instances_.push_back(staged_[item.source]);
            ++batches.back().count;
        }
        if (static_cast<DrawPass>(p) != DrawPass::Water)
            std::sort(batches.begin(), batches.end(), [](const DrawBatch& a, const DrawBatch& b) {
                return a.nearest != b.nearest ? a.nearest < b.nearest : a.mesh < b.mesh;
            });
    }
}

}  // namespace eng
