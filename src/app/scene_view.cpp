/*
 * Turns the running scene into a render frame: camera, sky, weather, terrain, water, trails,
 * models and muzzle flash. The look is parsed once by an engine service while a scene loads, and
 * Fill then combines it with the user's graphics settings. Fill rebuilds its lists on each call,
 * but keeps a Track per object serial with the looked-up model, part indices, speed and pose.
 * AddModel resolves that track first, and the tint and pose helpers then rely on its model index
 * and caches. Tracks of objects no longer seen are swept out now and then.
 */
#include "app/scene_view.h"

#include <algorithm>
#include <cmath>

#include "platform/services/anim/animator_component.h"
#include "platform/services/anim/clip_animation.h"
#include "platform/engine/prop_scatter.h"
#include "platform/engine/settings_reader.h"
#include "platform/engine/camera.h"
#include "platform/engine/model.h"
#include "platform/engine/terrain.h"
#include "platform/engine/water.h"
#include "platform/engine/weather.h"
#include "platform/services/nav/nav_agent.h"
#include "platform/packages/shooter/shot_feedback.h"

namespace app {

namespace {

// A colour a scene may leave out, keeping the renderer's own.
struct OptionalColor {
    eng::Color color;
    bool given = false;
};

}  // namespace
}  // namespace app

// Lets the settings reader treat this as a plain colour while recording that one was read. Shade
// tests the flag, since no colour value could itself stand for "left out".
template <>
struct eng::Codec<app::OptionalColor> {
    static constexpr const char* kType = "color";
    static Json Save(const app::OptionalColor& c) { return Codec<Color>::Save(c.color); }
    static bool Load(const Json& j, app::OptionalColor& out, CodecContext& ctx, std::string& err) {
        out.given = Codec<Color>::Load(j, out.color, ctx, err);
        return out.given;
    }
};

namespace app {
namespace {

// One colour each; the ground's grain varies it a little either way.
struct GroundColorSettings {
    OptionalColor sand, grass, dry, rock, dirt;
    static void Describe(eng::RecordBuilder<GroundColorSettings>& r) {
        r.field("sand", &GroundColorSettings::sand);
        r.field("grass", &GroundColorSettings::grass);
        r.field("dry", &GroundColorSettings::dry);
        r.field("rock", &GroundColorSettings::rock);
        r.field("dirt", &GroundColorSettings::dirt);
    }
};

// "settings.render" as level files write it: the look itself, ground colours
// by name, and the sun's direction the way its light travels.
struct RenderSettings : SceneLook {
    GroundColorSettings groundColors;
    static void Describe(eng::RecordBuilder<RenderSettings>& r) {
        // Both ends are allowed. A NaN fails both comparisons and is rejected too.
        auto unit = [](const float& v, std::string& err) {
            if (v >= 0 && v <= 1) return true;
            err = "must be from 0 to 1";
            return false;
        };
        r.field("skyTop", &SceneLook::skyTop);
        r.field("skyHorizon", &SceneLook::skyHorizon);
        r.field("fog", &SceneLook::fog);
        r.field("fogStart", &SceneLook::fogStart);
        r.field("fogEnd", &SceneLook::fogEnd);
        // The squared length is compared, so a direction shorter than about 0.001 is refused: it
        // is too close to zero to point anywhere.
        r.field("sunDirection", &SceneLook::sunDirection, [](const eng::Vec3& v, std::string& err) {
            if (LengthSquared(v) > 1e-6f) return true;
            err = "must not be zero";
            return false;
        });
        r.field("sunColor", &SceneLook::sunColor);
        r.field("clouds", &SceneLook::clouds, unit);
        r.field("cloudColor", &SceneLook::cloudColor);
        r.field("undergrowth", &SceneLook::undergrowth, unit);
        r.field("groundColors", &RenderSettings::groundColors);
    }
};

// Reads the sky and sun of each scene from its settings as the scene loads,
// so SceneView never has to parse files itself. A bad value stops the load.
class SceneLookService : public eng::EngineService {
public:
    SceneLook look;

    std::vector<std::string_view> SettingsSections() const override { return {"render"}; }
    bool OnSceneLoading(const eng::Json& settings, const std::string& file, std::string& err) override {
        // Parsing into a fresh local does two things: a failed load leaves the previous look
        // untouched, and a setting this scene omits takes its default instead of the last scene's
        // value.
        RenderSettings next;
        if (!eng::ReadSettingsSection(settings, "render", file, next, err)) return false;
        // This assignment copies just the SceneLook base. The named ground colours stay behind in
        // next and reach look.ground through the Shade calls below.
        look = next;
        // Level files write the direction the light travels (downwards); the
        // renderer wants the direction towards the sun.
        if (look.sunDirection.y < 0) look.sunDirection = -look.sunDirection;
        Shade(next.groundColors.sand, look.ground.sandLow, look.ground.sandHigh);
        Shade(next.groundColors.grass, look.ground.grassLow, look.ground.grassHigh);
        Shade(next.groundColors.dry, look.ground.dryLow, look.ground.dryHigh);
        Shade(next.groundColors.rock, look.ground.rockLow, look.ground.rockHigh);
        Shade(next.groundColors.dirt, look.ground.dirtLow, look.ground.dirtHigh);
        return true;
    }

private:
    // Spreads one colour into the low and high ends of the grain, clamped per channel: 0.5 gives
    // 0.46 and 0.54, 0.98 gives 0.94 and 1. A colour that was not given leaves both ends at their
    // defaults.
    static void Shade(const OptionalColor& c, eng::Color& low, eng::Color& high) {
        if (!c.given) return;
        auto shift = [](float v, float d) { return std::clamp(v + d, 0.0f, 1.0f); };
        low = {shift(c.color.r, -0.04f), shift(c.color.g, -0.04f), shift(c.color.b, -0.04f), 1};
        high = {shift(c.color.r, 0.04f), shift(c.color.g, 0.04f), shift(c.color.b, 0.04f), 1};
    }
};

// A stable spread of clock offsets, so neighbours start their cycles apart.
float ClockOffsetFor(uint64_t serial) { return eng::AnimationClockOffset(serial); }

}  // namespace

// Can be called repeatedly: a second call finds the service and keeps the look it already holds.
void InstallSceneLook(eng::Engine& engine) {
    if (!engine.service<SceneLookService>()) engine.AddService(std::make_unique<SceneLookService>());
}

SceneView::SceneView(eng::Engine& engine, const eng::ModelRegistry& models) : engine_(engine), registry_(models) {
    InstallSceneLook(engine_);
}

void SceneView::Fill(eng::RenderFrame& frame) {
    // This count is the clock for tracks: AddModel stamps it into each one it visits, and the
    // sweep at the end of Fill measures age by it.
    ++fillCount_;
    FillCamera();
    frame.camera = camera_;

    const SceneLookService* looks = engine_.service<SceneLookService>();
    const SceneLook look = looks ? looks->look : SceneLook{};
    frame.skyTop = look.skyTop;
    frame.skyHorizon = look.skyHorizon;
    frame.fog = look.fog;
    // The player's graphics settings: the fog closes in at the draw distance
    // so the cut-off is not a hard edge.
    const eng::UserSettings& user = engine_.settings();
    frame.fogEnd = std::min(look.fogEnd, user.drawDistance);
    // The start is held to half the end, after the end has been cut. With a draw distance of 150,
    // a scene's fog from 200 to 400 runs from 75 to 150.
    frame.fogStart = std::min(look.fogStart, frame.fogEnd * 0.5f);
    // The normal distance is read from a new RenderFrame, not from the one being filled, so a
    // reused frame gets it back after shadows were switched off with 0.
    frame.shadowDistance = user.shadows ? eng::RenderFrame{}.shadowDistance : 0.0f;
    frame.renderScale = user.renderScale;
    frame.sunDirection = look.sunDirection;
    frame.sunColor = look.sunColor;
    frame.clouds = look.clouds;
    frame.cloudColor = look.cloudColor;
    frame.undergrowth = look.undergrowth;
    frame.ground = look.ground;
    FillWeather(frame);

    FillTerrain(frame);

    water_.clear();
    if (const eng::TypeInfo* kind = eng::KindInfo<eng::Water>::info) {
        engine_.objects().ForEachComponent(*kind, [&](eng::Component* c) {
            if (!c->enabled()) return;
            const auto* w = static_cast<const eng::Water*>(c);
            water_.push_back({w->transform().position(), w->size.x, w->size.y});
        });
    }
    frame.water = water_;

    // The scatters' paths are the level's trails: worn into the ground and
    // kept clear of undergrowth, as they are of props.
    trails_.clear();
    // Each path becomes one segment per neighbouring pair of points, so four points give three
    // segments and a path of one or none gives nothing.
    if (const eng::TypeInfo* kind = eng::KindInfo<eng::PropScatter>::info) {
        engine_.objects().ForEachComponent(*kind, [&](eng::Component* c) {
            if (!c->enabled()) return;
            for (const auto& path : static_cast<const eng::PropScatter*>(c)->paths)
                for (size_t i = 0; i + 1 < path.points.size(); ++i)
                    trails_.push_back({path.points[i], path.points[i + 1], path.width});
        });
    }
    frame.trails = trails_;

    models_.clear();
    meshes_.clear();
    // Cleared together with the models, because each model refers to its tints by a start index
    // and count into this list.
    partTints_.clear();
    // Looked up once for all models. Without a camera object the pointer is null and AddModel
    // places everything in world space.
    const eng::GameObject* camObj = engine_.objects().FindWithTag("MainCamera");
    const eng::Transform* camT = camObj ? &camObj->transform() : nullptr;
    if (const eng::TypeInfo* kind = eng::KindInfo<eng::Model>::info)
        engine_.objects().ForEachComponent(*kind, [&](eng::Component* c) { AddModel(*c, camT); });
    frame.models = models_;
    frame.meshes = meshes_;
    frame.partTints = partTints_;
    FillFlash(frame);

    if (fillCount_ % 256 == 0) ForgetGoneObjects();
}

// The frame's flash is reset before the early return, so a light from an earlier fill cannot
// linger once the shot is over.
void SceneView::FillFlash(eng::RenderFrame& frame) {
    frame.flash = eng::RenderPointLight{};
    const shooter::ShotFeedback* shot = engine_.objects().FindFirst<shooter::ShotFeedback>();
    if (!shot || !shot->enabled() || !shot->flashing) return;
    frame.flash.position = shot->flashPosition;
    frame.flash.intensity = shot->flashIntensity();
    frame.flash.range = shot->flashLightRange;
}

void SceneView::FillCamera() {
    const eng::GameObject* obj = engine_.objects().FindWithTag("MainCamera");
    hasSceneCamera_ = obj != nullptr;
    if (obj) {
        camera_.position = obj->transform().position();
        camera_.rotation = obj->transform().rotation();
        if (const auto* cam = obj->GetComponent<eng::Camera>()) {
            const eng::UserSettings& user = engine_.settings();
            // The user's scaling could push the angle out of range; at 0 or 180 degrees a
            // perspective projection breaks down.
            camera_.fovYDeg = std::clamp(user.ScaledFov(cam->fieldOfView), 1.0f, 179.0f);
            camera_.nearClip = std::max(cam->nearClip, 1e-3f);
            // Uses the near plane set just above, so that order matters. A camera far plane of
            // 1000 with a draw distance of 150 gives 150, and the depth range cannot collapse, as
            // far stays at least twice near.
            camera_.farClip = std::max(std::min(cam->farClip, user.drawDistance), camera_.nearClip * 2);
        }
        return;
    }
    // No camera in the scene (a bare test scene, a menu): look over the
    // middle of the terrain from above so there is still something to see.
    camera_ = eng::RenderCamera{};
    eng::Vec3 centre{};
    if (const auto* t = engine_.objects().FindFirst<eng::Terrain>()) centre = t->transform().position();
    // Forty up and eighty back makes the view slope down by about 27 degrees. The offset is never
    // zero, so the look direction below is always defined.
    camera_.position = centre + eng::Vec3{0, 40, -80};
    camera_.rotation = eng::Quat::LookRotation(centre - camera_.position);
}

// Starts from a default RenderWeather, so a scene with no enabled weather clears whatever the
// frame held before.
void SceneView::FillWeather(eng::RenderFrame& frame) {
    frame.weather = eng::RenderWeather{};
    const eng::Weather* w = engine_.objects().FindFirst<eng::Weather>();
    if (!w || !w->enabled()) return;
    eng::RenderWeather& out = frame.weather;
    out.rainDrops = std::max(0, w->rainDrops);
    out.rainSpeed = w->rainSpeed;
    out.rainLength = w->rainLength;
    out.rainColor = w->rainColor;
    out.windLean = w->windLean();
    out.windTime = static_cast<float>(engine_.time().time);
    out.flash = w->flash();
    out.wetness = eng::Clamp01(w->wetness);
}

// The frame gets a pointer to the member terrain_, which in turn points at the terrain's own
// heights. Both must stay alive and in place until the frame has been drawn.
void SceneView::FillTerrain(eng::RenderFrame& frame) {
    const auto* t = engine_.objects().FindFirst<eng::Terrain>();
    if (!t || !t->enabled() || t->heights().empty()) {
        frame.terrain = nullptr;
        return;
    }
    terrain_.resolution = t->resolution;
    terrain_.sizeX = t->size.x;
    terrain_.sizeZ = t->size.y;
    terrain_.origin = t->origin();
    terrain_.heights = t->heights().data();
    terrain_.version = t->version();
    frame.terrain = &terrain_;
}

// Looks for a registered model first, then a built-in mesh, and falls back to a box.
// MeshKind::Count means "no mesh", so AddModel can choose between the two by testing the model
// index alone. The motion history in the track is left alone, so swapping the model does not reset
// its speed.
void SceneView::Resolve(const eng::Model& model, const eng::GameObject& obj, Track& track) {
    track.kind = model.kind;
    track.model = registry_.Find(model.kind);
    track.mesh = track.model == eng::kNoModel ? eng::MeshKindNamed(model.kind) : eng::MeshKind::Count;
    if (track.model == eng::kNoModel && track.mesh == eng::MeshKind::Count) {
        track.mesh = eng::MeshKind::Box;
        // Remembering the kind limits the warning to one per unknown name, whichever object showed
        // it first, instead of one per object.
        if (std::find(unknownKinds_.begin(), unknownKinds_.end(), model.kind) == unknownKinds_.end()) {
            unknownKinds_.push_back(model.kind);
            engine_.log().Warning("Model kind '" + model.kind + "' on '" + obj.name() + "' is unknown; drawn as a box");
        }
    }
    // Scattered props (children of a PropScatter) thin out with the
    // vegetation density; each keeps a fixed share from its name, so the
    // same ones stay at every setting and none flickers.
    const eng::Transform* parent = obj.transform().parent();
    // -1 marks a model that is not scattered, which AddModel exempts from the density test.
    track.scatterShare = -1;
    if (parent && parent->gameObject().GetComponent<eng::PropScatter>())
        track.scatterShare = ClockOffsetFor(std::hash<std::string>{}(obj.name())) * 0.1f;
    // A new model has other poses and bones: look them up again.
    track.tintNames.clear();
    track.tintParts.clear();
    track.controller = nullptr;
    // This value matches no state index, parameter value or clip key, so the next pose request has
    // to look its pose up.
    track.poseKey = INT64_MIN;
}

void SceneView::AddModel(eng::Component& c, const eng::Transform* camT) {
    if (!c.enabled()) return;
    const auto& model = static_cast<const eng::Model&>(c);
    const eng::GameObject& obj = c.gameObject();
    const double now = engine_.time().time;
    // The serial identifies the object across frames. A first sight creates an empty track, which
    // Resolve fills before anything reads it.
    auto [it, added] = tracks_.try_emplace(obj.serial());
    Track& track = it->second;
    // Stamped before the density test, so a prop that is thinned out keeps its track and is not
    // resolved again each frame. A disabled model has already returned above, so its track ages
    // and is eventually dropped.
    track.seenFrame = fillCount_;
    if (added || track.kind != model.kind) Resolve(model, obj, track);

    // A share equal to the density is hidden as well: a prop with share 0.7 shows at density 0.8
    // but not at 0.7, and density 0 hides all scattered props.
    if (track.scatterShare >= 0 && track.scatterShare >= engine_.settings().vegetationDensity) return;
    const eng::Transform& t = obj.transform();
    const eng::Vec3 scale = Scale(model.size, t.lossyScale());
    if (track.model == eng::kNoModel) {
        meshes_.push_back({track.mesh, t.position(), t.rotation(), scale, model.tint});
        return;
    }
    eng::RenderModel m;
    m.model = track.model;
    m.scale = scale;
    m.tint = model.tint;
    m.sway = model.sway;
    // The camera's own model is excluded. Models taken through this branch return early and so get
    // neither part tints nor a pose.
    if (camT && &obj.transform() != camT && obj.transform().IsChildOf(*camT)) {
        // Held by the camera: a first-person gun, placed in camera space.
        const eng::Quat inv = camT->rotation().Inverse();
        // Undoes the camera's position, then its rotation. With an unrotated camera at (0, 2, 0),
        // a gun at (0.2, 1.8, 0.5) lands at (0.2, -0.2, 0.5).
        m.position = inv * (t.position() - camT->position());
        m.rotation = inv * t.rotation();
        m.firstPersonViewModel = true;
        models_.push_back(m);
        return;
    }
    m.position = t.position();
    m.rotation = t.rotation();
    if (!model.partTints.empty()) AddPartTints(model, track, m);
    if (registry_.RigOf(track.model).animated) {
        // Seeding the position and time here makes the first elapsed time 0, so an object does not
        // start with a burst of speed measured from an unset position.
        if (!track.started) {
            track.started = true;
            track.lastPosition = m.position;
            track.lastTime = now;
            track.clockOffset = ClockOffsetFor(obj.serial());
        }
        m.pose = PoseFor(obj, model, track, now);
    }
    models_.push_back(m);
}

void SceneView::AddPartTints(const eng::Model& model, Track& track, eng::RenderModel& m) {
    // Names are matched once per change, not every frame.
    bool same = track.tintNames.size() == model.partTints.size();
    for (size_t i = 0; same && i < model.partTints.size(); ++i) same = track.tintNames[i] == model.partTints[i].part;
    // The tints themselves are not cached, so changing a colour takes effect without a new lookup.
    // Adding, removing, renaming or reordering parts does cause one.
    if (!same) {
        const eng::Rig& rig = registry_.RigOf(track.model);
        track.tintNames.clear();
        track.tintParts.clear();
        for (const eng::ModelPartTint& pt : model.partTints) {
            track.tintNames.push_back(pt.part);
            // A name the rig lacks is stored as -1, which keeps tintParts in step with partTints;
            // the loop below then skips it.
            int found = -1;
            for (size_t p = 0; p < rig.parts.size() && found < 0; ++p)
                if (rig.parts[p].name == pt.part) found = static_cast<int>(p);
            track.tintParts.push_back(found);
        }
    }
    m.partTintFirst = static_cast<uint32_t>(partTints_.size());
    for (size_t i = 0; i < model.partTints.size(); ++i)
        if (track.tintParts[i] >= 0)
            partTints_.push_back(
                {static_cast<uint32_t>(track.tintParts[i]), model.partTints[i].tint, model.partTints[i].replace});
    // Counts what was really added: three tints of which one names an unknown part give a count of
    // 2.
    m.partTintCount = static_cast<uint32_t>(partTints_.size()) - m.partTintFirst;
}

eng::ModelPose SceneView::PoseFor(const eng::GameObject& obj, const eng::Model& model, Track& track, double now) {
    eng::ModelPose pose;
    pose.time = static_cast<float>(now) + track.clockOffset;

    // Speed from how far the body moved in game time: it works the same for
    // agents, scripted movers and physics bodies, and reads 0 while paused.
    const double dt = now - track.lastTime;
    // Too small a step would divide by nearly zero. The last speed is kept then, and the time and
    // position are not advanced, so tiny steps add up until they can be measured.
    if (dt > 1e-4) {
        const eng::Vec3 p = obj.transform().position();
        eng::Vec3 step = p - track.lastPosition;
        step.y = 0;
        // A gap of half a second or more, as after the model was disabled for a while, counts as
        // standing still. The blend is then 1, so the speed drops straight to 0.
        const float measured = dt < 0.5 ? Length(step) / static_cast<float>(dt) : 0.0f;
        // Smooths jitter at a rate tied to game time. A step of 0.02 s moves the speed 16% of the
        // way, so going from 0 to a measured 5 gives 0.8; from 0.125 s on it is taken whole.
        const float blend = static_cast<float>(std::min(1.0, dt * 8.0));
        track.speed += (measured - track.speed) * blend;
        track.lastPosition = p;
        track.lastTime = now;
    }
    pose.speed = track.speed;
    // An agent knows its own speed even on a frame where it was warped.
    if (const auto* agent = obj.GetComponent<eng::NavAgent>(); agent && agent->enabled()) {
        eng::Vec3 v = agent->velocity();
        v.y = 0;
        pose.speed = Length(v);
    }

    const eng::AnimatorComponent* animComp = obj.GetComponent<eng::AnimatorComponent>();
    // The model may sit on a child of the object that carries the animator.
    if (!animComp) animComp = obj.GetComponentInParent<eng::AnimatorComponent>();
    const eng::Animator* anim = animComp ? animComp->animator() : nullptr;
    // Without a state machine the legacy clip player names the pose, and
    // without either, gait follows speed alone.
    int shown = eng::ModelPose::kByGait;
    if (anim) shown = PoseFromAnimator(*anim, model, track);
    else if (const auto* clips = obj.GetComponent<eng::ClipAnimation>(); clips && clips->enabled())
        shown = PoseFromClips(*clips, track);
    // The pose clock restarts when the pose changes, not when the state does, so two states
    // showing the same pose run on without a jump. Both times include the clock offset, which
    // cancels out in poseTime.
    if (shown != track.pose) {
        track.pose = shown;
        track.poseStart = pose.time;
    }
    pose.pose = shown;
    pose.poseTime = pose.time - track.poseStart;
    return pose;
}

// Works in one of two ways: with poseFrom empty, the state's name picks the pose; otherwise the
// named parameter's value is an index into the model's poses. Lookups by name are repeated just
// when the key changes.
int SceneView::PoseFromAnimator(const eng::Animator& anim, const eng::Model& model, Track& track) {
    const eng::AnimatorController& controller = anim.Controller();
    // A parameter index belongs to one controller, so a change of controller or of poseFrom makes
    // both the index and the cached pose stale.
    if (track.controller != &controller || track.poseFrom != model.poseFrom) {
        track.controller = &controller;
        track.poseFrom = model.poseFrom;
        track.param = model.poseFrom.empty() ? -1 : controller.ParamIndex(model.poseFrom);
        track.poseKey = INT64_MIN;
    }
    if (model.poseFrom.empty()) {
        // The state being entered shows at once, not when its blend ends.
        const eng::AnimStateInfo state = anim.IsInTransition() ? anim.NextState() : anim.CurrentState();
        if (state.index != track.poseKey) {
            track.poseKey = state.index;
            track.lookedUpPose = registry_.PoseIndex(track.model, state.name);
        }
        return track.lookedUpPose;
    }
    // The controller has no parameter of that name, so movement speed decides the pose.
    if (track.param < 0) return eng::ModelPose::kByGait;
    // A type not handled below, such as a float, leaves the value at -1 and ends in gait.
    const eng::AnimParamType type = controller.Parameters()[static_cast<size_t>(track.param)].type;
    int value = -1;
    if (type == eng::AnimParamType::Int) value = anim.GetInt(track.param);
    else if (type == eng::AnimParamType::Bool || type == eng::AnimParamType::Trigger)
        value = anim.GetBool(track.param) ? 1 : 0;
    if (value != track.poseKey) {
        track.poseKey = value;
        // With poses "idle" and "aim", a false bool picks "idle" and a true one "aim"; an integer
        // of 2 or -1 is out of range and falls back to gait.
        track.lookedUpPose = value >= 0 && static_cast<size_t>(value) < model.poses.size()
                                 ? registry_.PoseIndex(track.model, model.poses[static_cast<size_t>(value)])
                                 : eng::ModelPose::kByGait;
    }
    return track.lookedUpPose;
}

int SceneView::PoseFromClips(const eng::ClipAnimation& clips, Track& track) {
    // A clip "shoot" shows the model's pose "shoot".
    const auto& states = clips.player().Clips();
    const int lead = clips.player().LeadIndex();
    if (lead < 0) return eng::ModelPose::kByGait;
    // Clip indices are kept apart from Animator state indices in the cache.
    const int64_t key = -2 - lead;
    // A set controller means the animator filled the cache last. Clearing it here also makes
    // PoseFromAnimator start afresh if the animator comes back.
    if (track.controller != nullptr || track.poseKey != key) {
        track.controller = nullptr;
        track.poseKey = key;
        track.lookedUpPose = registry_.PoseIndex(track.model, states[static_cast<size_t>(lead)].def.name);
    }
    return track.lookedUpPose;
}

void SceneView::ForgetGoneObjects() {
    // At fill 512 a track last seen at 255 goes and one seen at 256 stays. As sweeps come every
    // 256 fills, a track outlives its object by 257 to 512 fills.
    std::erase_if(tracks_, [&](const auto& entry) { return entry.second.seenFrame + 256 < fillCount_; });
}

}  // namespace app
