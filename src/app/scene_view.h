// SceneView: turns the engine's active scene into the renderer's RenderFrame,
// once per drawn frame.
//
// What it reads: the camera of the object tagged "MainCamera" (its Camera
// component's field of view and clip planes); the first active Terrain; every
// active Water; every active, enabled Model. A Model's kind text picks a
// procedural model ("raptor", "tree", "rifle", ...) or a plain shape ("box",
// "sphere", ...); unknown kinds draw as a box and are logged once each. A
// Model under the main camera's object is the first-person view model.
// Creatures are posed from their "Animator" ("AnimState" and "die") and from
// how fast they move (a NavAgent's velocity, else the distance moved over game
// time); each object keeps its own animation clock so a pack of
// raptors does not stride in step.
//
// Sky, fog and sun come from the scene file's "settings.render" block, which
// SceneView reads through a small engine service it installs.
//
// All lists are kept between frames, so a steady scene fills its frame
// without touching the heap; only a newly seen object adds a clock entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/services/render/render_types.h"

namespace app {

// What a Model's kind text names: a procedural model or a plain shape.
struct ModelKindMatch {
    bool isMesh = false;
    eng::ModelKind model = eng::ModelKind::Crate;
    eng::MeshKind mesh = eng::MeshKind::Box;
};
// Case-sensitive, as scene data writes them; nullopt for an unknown kind.
std::optional<ModelKindMatch> MatchModelKind(std::string_view kind);

// True for the kinds whose pose comes from the creature's animation state.
bool IsCreatureKind(eng::ModelKind kind);

// The sky and lighting of a scene, from "settings.render".
struct SceneLook {
    eng::Color skyTop{0.30f, 0.52f, 0.86f, 1};
    eng::Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    eng::Color fog{0.70f, 0.80f, 0.88f, 1};
    float fogStart = 60, fogEnd = 400;
    eng::Vec3 sunDirection{0.4f, 0.8f, 0.3f};  // towards the sun
};

class SceneView {
public:
    // Installs the scene-look reader on the engine (once per engine); call
    // before the first scene loads so its settings are seen.
    explicit SceneView(eng::Engine& engine);

    // Fills `frame` from the scene. The spans in `frame` point into this view
    // and stay valid until the next Fill. `drawUi` and `wireframe` are left
    // for the caller.
    void Fill(eng::RenderFrame& frame);

    // The placement drawn for the main camera (or the overview used when the
    // scene has none); the debug view projects with it.
    const eng::RenderCamera& camera() const { return camera_; }
    bool hasSceneCamera() const { return hasSceneCamera_; }

private:
    struct Track {
        eng::Vec3 lastPosition;
        double lastTime = 0;
        float speed = 0;        // smoothed units per second
        float clockOffset = 0;  // seconds added to game time
        float deathTime = -1;   // clock value when it was first seen dead
        uint64_t seenFrame = 0;
    };
    void FillCamera();
    void FillTerrain(eng::RenderFrame& frame);
    void AddModel(eng::Component& modelComponent, const eng::Transform* cameraTransform);
    eng::ModelPose PoseFor(const eng::GameObject& obj, eng::ModelKind kind, Track& track, double now);
    void ForgetGoneObjects();

    eng::Engine& engine_;
    eng::RenderCamera camera_;
    bool hasSceneCamera_ = false;
    eng::RenderTerrain terrain_;
    std::vector<eng::RenderWater> water_;
    std::vector<eng::RenderModel> models_;
    std::vector<eng::RenderMesh> meshes_;
    std::unordered_map<uint64_t, Track> tracks_;  // by object serial
    std::vector<std::string> unknownKinds_;
    uint64_t fillCount_ = 0;
};

}  // namespace app
