// SceneView: turns the engine's active scene into the renderer's RenderFrame,
// once per drawn frame.
//
// What it reads: the camera of the object tagged "MainCamera" (its Camera
// component's field of view and clip planes); the first active Terrain; every
// active Water; every active, enabled Model. A Model's kind names a model of
// the ModelRegistry or a plain shape ("box", "sphere", ...); unknown kinds
// draw as a box and are logged once each. A Model under the main camera's
// object is the first-person view model. Animated models show the pose the
// Model's pose source names (the Animator's current state by default, see
// eng::Model; without an Animator, the clip a ClipAnimation is fading in
// names the pose) and stride with how fast they move (a NavAgent's velocity, else
// the distance moved over game time); each object keeps its own animation
// clock so a pack of raptors does not stride in step.
//
// Sky, fog and sun come from the scene file's "settings.render" block, which
// SceneView reads through a small engine service it installs; rain, wind,
// lightning and wet ground from the first active Weather.
//
// All lists are kept between frames, so a steady scene fills its frame
// without touching the heap; only a newly seen object adds a clock entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/camera.h"
#include "platform/engine/model.h"
#include "platform/engine/terrain.h"
#include "platform/engine/water.h"
#include "platform/services/render/model_registry.h"
#include "platform/services/render/render_types.h"

namespace eng {
class Animator;
class AnimatorController;
class ClipAnimation;
}  // namespace eng

namespace app {

// The sky and lighting of a scene, from "settings.render".
struct SceneLook {
    eng::Color skyTop{0.30f, 0.52f, 0.86f, 1};
    eng::Color skyHorizon{0.72f, 0.83f, 0.93f, 1};
    eng::Color fog{0.70f, 0.80f, 0.88f, 1};
    float fogStart = 60, fogEnd = 400;
    eng::Vec3 sunDirection{0.4f, 0.8f, 0.3f};  // towards the sun
    eng::Color sunColor{1.0f, 0.95f, 0.85f, 1};
    float clouds = 0;  // 0 clear .. 1 overcast
    eng::Color cloudColor{0.97f, 0.97f, 1.0f, 1};
    float undergrowth = 0;  // 0 bare .. 1 dense grass tufts round the eye
    eng::GroundColors ground;
};

// Reads each scene's "settings.render" as it loads, so a bad value stops the
// load even in a run that draws nothing. Once per engine; SceneView installs
// it too.
void InstallSceneLook(eng::Engine& engine);

class SceneView {
public:
    // Installs the scene-look reader on the engine (once per engine); call
    // before the first scene loads so its settings are seen.
    // `models` must outlive the view; it is the registry the renderer drew
    // its models from, so ids agree.
    SceneView(eng::Engine& engine, const eng::ModelRegistry& models);

    // Fills `frame` from the scene. The spans in `frame` point into this view
    // and stay valid until the next Fill. `drawUi` and `wireframe` are left
    // for the caller.
    void Fill(eng::RenderFrame& frame);

    // The placement drawn for the main camera (or the overview used when the
    // scene has none); the debug view projects with it.
    const eng::RenderCamera& camera() const { return camera_; }
    bool hasSceneCamera() const { return hasSceneCamera_; }

private:
    // What SceneView keeps per modelled object between frames, so that the
    // name and pose lookups run only when what they depend on changes.
    struct Track {
        std::string kind;                    // the Model kind `model`/`mesh` were found for
        eng::ModelId model = eng::kNoModel;  // or a plain shape:
        eng::MeshKind mesh = eng::MeshKind::Count;
        bool started = false;
        eng::Vec3 lastPosition;
        double lastTime = 0;
        float speed = 0;                                      // smoothed units per second
        float clockOffset = 0;                                // seconds added to game time
        const eng::AnimatorController* controller = nullptr;  // the pose lookups below were made for
        std::string poseFrom;                                 // the Model's poseFrom the parameter index is for
        int param = -1;                                       // index of that parameter
        int64_t poseKey = INT64_MIN;                          // state index or parameter value last looked up
        int lookedUpPose = eng::ModelPose::kByGait;           // what that lookup found
        int pose = eng::ModelPose::kByGait - 1;               // pose shown; starts as none at all
        float poseStart = 0;                                  // clock value when `pose` began
        uint64_t seenFrame = 0;
        std::vector<std::string> tintNames;  // the part names `tintParts` was resolved for
        std::vector<int> tintParts;          // rig part index per Model part tint, -1 unknown
        float scatterShare = -1;             // 0..1 for a scattered prop: drawn while below the vegetation density
    };
    void FillCamera();
    void FillTerrain(eng::RenderFrame& frame);
    void FillWeather(eng::RenderFrame& frame);
    void FillFlash(eng::RenderFrame& frame);
    void AddModel(eng::Component& modelComponent, const eng::Transform* cameraTransform);
    void Resolve(const eng::Model& model, const eng::GameObject& obj, Track& track);
    void AddPartTints(const eng::Model& model, Track& track, eng::RenderModel& m);
    eng::ModelPose PoseFor(const eng::GameObject& obj, const eng::Model& model, Track& track, double now);
    int PoseFromAnimator(const eng::Animator& anim, const eng::Model& model, Track& track);
    int PoseFromClips(const eng::ClipAnimation& clips, Track& track);
    void ForgetGoneObjects();

    eng::Engine& engine_;
    const eng::ModelRegistry& registry_;
    eng::RenderCamera camera_;
    bool hasSceneCamera_ = false;
    eng::RenderTerrain terrain_;
    std::vector<eng::RenderWater> water_;
    std::vector<eng::RenderTrail> trails_;
    std::vector<eng::RenderModel> models_;
    std::vector<eng::RenderMesh> meshes_;
    std::vector<eng::RenderPartTint> partTints_;
    std::unordered_map<uint64_t, Track> tracks_;  // by object serial, for every modelled object
    std::vector<std::string> unknownKinds_;
    uint64_t fillCount_ = 0;
};

}  // namespace app
