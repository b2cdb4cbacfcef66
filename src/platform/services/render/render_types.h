// The plain-data description of one frame that the scene hands to the
// renderer. Nothing here owns GPU state, so the object model can fill it from
// scene objects every frame without knowing about SDL or OpenGL.
//
// Units are scene units (metres) and degrees; coordinates are the engine's
// left-handed Y-up, Z-forward frame. Models are authored with their origin at
// ground level under the body, facing +Z; `scale` multiplies those sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/core/math.h"

namespace eng {

struct RenderCamera {
    Vec3 position;
    Quat rotation;  // forward is rotation * (0, 0, 1)
    float fovYDeg = 60;
    float nearClip = 0.1f;
    float farClip = 1000;
};

// A square height field: `heights` holds resolution x resolution samples,
// row-major with rows along +Z and columns along +X, in scene units above
// `origin.y`. The renderer keeps its mesh until `version` or the pointer
// changes, so bump `version` whenever the heights are edited in place.
struct RenderTerrain {
    int resolution = 0;
    float sizeX = 0, sizeZ = 0;
    Vec3 origin;  // the corner at sample (0, 0)
    const float* heights = nullptr;
    uint64_t version = 0;
};

// One straight piece of a trail on the ground, in world x and z: bare earth
// along it and no undergrowth, `width` across.
struct RenderTrail {
    Vec2 from, to;
    float width = 4;
};

// A flat translucent water rectangle centred on `center`.
struct RenderWater {
    Vec3 center;
    float sizeX = 0, sizeZ = 0;
};

// A model from the ModelRegistry (model_registry.h), by the id it gave when
// the model was added. Ids are dense from 0, so the renderer indexes by them.
using ModelId = uint32_t;
constexpr ModelId kNoModel = 0xFFFFFFFFu;

// Which of a model's poses to show, and the clocks that animate it. Ignored
// by models without motion (props, guns).
struct ModelPose {
    static constexpr int kByGait = -1;
    int pose = kByGait;      // index into the model's poses; kByGait: idle, walk or run by `speed`
    float poseTime = 0;      // seconds since this pose began (a fall lies flat after its `seconds`)
    float speed = 0;         // units per second; scales stride and cadence
    float time = 0;          // seconds; the animation clock of this object (breathing, sway, gait)
    float attackPhase = -1;  // 0..1 through one lunge; < 0 derives it from `time`
};

// A colour one part of one model instance is multiplied by, on top of the
// model's tint: skins and eye colours without a model per variant.
struct RenderPartTint {
    uint32_t part = 0;  // index into the model's rig parts
    Color tint = Color::White();
    bool replace = false;  // the part shows `tint` itself (times the model's alpha), not its colours times it
};

struct RenderModel {
    ModelId model = kNoModel;  // kNoModel (or an id the renderer was not given) draws nothing
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();
    Color tint = Color::White();  // multiplies the model's own colours
    ModelPose pose;
    // This instance's part tints: RenderFrame::partTints[first, first + count).
    uint32_t partTintFirst = 0, partTintCount = 0;
    // A first-person gun: position and rotation are in camera space (X right,
    // Y up, Z forward); it is drawn after the world with its own depth range
    // so it never sinks into walls. See ViewModelRestOffset().
    bool firstPersonViewModel = false;
    // How far the frame's wind bends it: 0 stands rigid; 1 leans by the
    // wind's full lean per unit of height (a palm). The base stays put.
    float sway = 0;
};

// Generic shapes for scene objects that carry a plain mesh reference. The
// standard shapes are those of the usual engine primitives, scaled by `scale`:
// Box 1 m cube, Sphere 1 m across, Capsule and Cylinder 1 m across and 2 m
// tall along Y, Plane 10 x 10 m facing +Y. All are centred on `position`.
enum class MeshKind : uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Count };

// "box", "sphere", "capsule", "cylinder", "plane" (case-sensitive); Count for
// any other name.
MeshKind MeshKindNamed(std::string_view name);

struct RenderMesh {
    MeshKind kind = MeshKind::Box;
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();
    Color color = Color::White();
};

// Terrain colours, each a pair the ground's grain varies between: sand near
// the highest water plane, grass above it, dry grass higher up, rock on steep
// slopes, bare earth in patches and along trails. A desert sets them all to
// sands and reddish stone.
struct GroundColors {
    Color sandLow{0.76f, 0.70f, 0.50f, 1}, sandHigh{0.84f, 0.78f, 0.58f, 1};
    Color grassLow{0.26f, 0.46f, 0.16f, 1}, grassHigh{0.36f, 0.54f, 0.20f, 1};
    Color dryLow{0.45f, 0.50f, 0.24f, 1}, dryHigh{0.52f, 0.48f, 0.30f, 1};
    Color rockLow{0.42f, 0.39f, 0.35f, 1}, rockHigh{0.55f, 0.52f, 0.48f, 1};
    Color dirtLow{0.36f, 0.27f, 0.18f, 1}, dirtHigh{0.46f, 0.36f, 0.25f, 1};  // bare patches and trails
};

// Weather drawn over a scene: rain streaks round the eye, wind that bends
// swaying models, a lightning flash lighting everything, and ground darkened
// and glossy with wet. All zero is a dry, still day.
struct RenderWeather {
    int rainDrops = 0;                          // streaks drawn in a box round the eye; 0 no rain
    float rainSpeed = 14;                       // units per second, downwards
    float rainLength = 0.7f;                    // streak length, units
    Color rainColor{0.75f, 0.8f, 0.9f, 0.35f};  // alpha is the streaks' opacity
    Vec3 windLean;       // x and z: lean per unit of height of a sway-1 model; rain slants with it
    float windTime = 0;  // seconds; the clock gusts follow
    float flash = 0;     // 0..1: a lightning flash this frame
    float wetness = 0;   // 0..1: darker ground with a sheen
};

// A short-lived point light (a muzzle flash): it lights what lies within
// `range` of `position`, fading to nothing at the edge, the first-person gun
// included. Off while `intensity` is 0.
struct RenderPointLight {
    Vec3 position;
    Color color{1.0f, 0.78f, 0.45f, 1};
    float intensity = 0;
    float range = 6;
};

struct RenderFrame {
    RenderCamera camera;
    Color skyTop{0.30f, 0.52f, 0.86f, 1};
    Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    Color fog{0.70f, 0.80f, 0.88f, 1};
    float fogStart = 60, fogEnd = 400;    // linear fog, in distance from the eye
    Vec3 sunDirection{0.4f, 0.8f, 0.3f};  // towards the sun; need not be unit
    Color sunColor{1.0f, 0.95f, 0.85f, 1};
    float clouds = 0;                         // 0 a clear sky .. 1 overcast
    Color cloudColor{0.97f, 0.97f, 1.0f, 1};  // the lit side; thick cloud is darker underneath
    float undergrowth = 0;                    // 0 bare .. 1 dense: grass tufts round the eye, on grass only
    float shadowDistance = 60;                // shadows cover this radius around the eye
    GroundColors ground;
    RenderWeather weather;
    const RenderTerrain* terrain = nullptr;
    std::span<const RenderWater> water;
    // Worn paths on the terrain; with none, the ground draws winding trails
    // of its own from noise.
    std::span<const RenderTrail> trails;
    std::span<const RenderModel> models;
    std::span<const RenderMesh> meshes;
    std::span<const RenderPartTint> partTints;  // indexed by RenderModel::partTintFirst
    RenderPointLight flash;
    bool wireframe = false;
    // The 3-D view is drawn at this share of the window's size (0.5..1) and
    // scaled up; the immediate-mode UI stays at full size.
    float renderScale = 1;
    // Immediate-mode UI: called between ImGui::NewFrame and ImGui::Render, so
    // it may issue any Dear ImGui calls (include platform/services/render/ui_draw.h).
    std::function<void()> drawUi;
};

// Camera-space placement that puts a gun in the lower right of the view.
constexpr Vec3 ViewModelRestOffset() { return {0.2f, -0.24f, 0.62f}; }

}  // namespace eng
