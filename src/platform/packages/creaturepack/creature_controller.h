// CreatureController: the creature pack's controller, on the root of a
// showcase creature (the object whose first child, "Comp", carries the
// Model). It owns the creature's look and its idle life:
//   - `bodySkin` (0 to 2) multiplies the Model's colours, and bands every
//     other bone of `patternParts`; `eyeTexture` (0 to 15) paints the bones
//     of `eyeParts` in one of 16 eye colours (bone names come from the
//     model's description: assets/models/*.json);
//   - `levelOfDetail` (-1 automatic by camera distance, else 0 to 2) picks
//     one of `lodKinds`, the model names drawn at each level (a description
//     with "lods" registers "<name>_lod1" and "<name>_lod2");
//   - `modelScale` is the creature's uniform local scale;
//   - `ai` makes it wander round where it stood, on its own;
//   - `infoText` describes the creature for a viewer panel.
// Everything is reasserted every frame, so a viewer may write the values at
// any time. Skins and eyes are colour tables in creature_controller.cpp.
// docs/creature-pack.md describes the pack.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/model.h"

namespace creaturepack {

enum class BodySkin : int32_t { Natural = 0, Banded = 1, Albino = 2 };
enum class EyeTexture : int32_t {
    Amber,
    Gold,
    Emerald,
    Ice,
    Crimson,
    Violet,
    Jade,
    Ember,
    Frost,
    Onyx,
    Sunset,
    Moss,
    Azure,
    Blood,
    Pearl,
    Toxic
};
enum class LevelOfDetail : int32_t { Auto = -1, High = 0, Medium = 1, Low = 2 };

}  // namespace creaturepack

template <>
struct eng::EnumNames<creaturepack::BodySkin> {
    static constexpr std::pair<const char*, creaturepack::BodySkin> items[] = {
        {"Natural", creaturepack::BodySkin::Natural},
        {"Banded", creaturepack::BodySkin::Banded},
        {"Albino", creaturepack::BodySkin::Albino}};
};
template <>
struct eng::EnumNames<creaturepack::EyeTexture> {
    using E = creaturepack::EyeTexture;
    static constexpr std::pair<const char*, E> items[] = {
        {"Amber", E::Amber},     {"Gold", E::Gold},     {"Emerald", E::Emerald}, {"Ice", E::Ice},
        {"Crimson", E::Crimson}, {"Violet", E::Violet}, {"Jade", E::Jade},       {"Ember", E::Ember},
        {"Frost", E::Frost},     {"Onyx", E::Onyx},     {"Sunset", E::Sunset},   {"Moss", E::Moss},
        {"Azure", E::Azure},     {"Blood", E::Blood},   {"Pearl", E::Pearl},     {"Toxic", E::Toxic}};
};
template <>
struct eng::EnumNames<creaturepack::LevelOfDetail> {
    using E = creaturepack::LevelOfDetail;
    static constexpr std::pair<const char*, E> items[] = {
        {"Auto", E::Auto}, {"High", E::High}, {"Medium", E::Medium}, {"Low", E::Low}};
};

namespace creaturepack {

class CreatureController : public eng::Component {
public:
    static constexpr int kSkinCount = 3;
    static constexpr int kEyeCount = 16;
    static constexpr float kSmallestScale = 0.01f;

    // ---- Look
    std::string displayName;  // shown by viewers
    std::string infoText;     // a line or two about the creature
    BodySkin bodySkin = BodySkin::Natural;
    EyeTexture eyeTexture = EyeTexture::Amber;
    LevelOfDetail levelOfDetail = LevelOfDetail::Auto;
    float modelScale = 1;                   // uniform local scale, > 0
    std::vector<std::string> patternParts;  // bones the skin's pattern bands (every other one)
    std::vector<std::string> eyeParts;      // bones the eye texture colours
    std::vector<std::string> lodKinds;      // model drawn at levels 0, 1, 2; empty: the Model's own
    // Automatic level: beyond these camera distances (in multiples of
    // `modelScale`), level 1, then 2.
    std::vector<float> lodDistances{12, 20};

    // ---- Life
    bool ai = false;         // wanders on its own
    float wanderRadius = 4;  // units round `home`
    float walkSpeed = 1;     // units per second at scale 1
    float turnSpeed = 90;    // degrees per second

    // ---- Run-time state
    eng::Vec3 home;  // where it stood when it started
    eng::Vec3 wanderTarget;
    float restTimer = 0;   // seconds left standing before the next stroll
    int32_t lodShown = 0;  // the level drawn now
    bool walking = false;

    static void Describe(eng::TypeBuilder<CreatureController>& t);
    void Start() override;
    void Update() override;

    // The skin and eye colours, for documents and tests.
    static eng::Color SkinTint(BodySkin skin);
    static eng::Color EyeColor(EyeTexture eye);
    // The automatic level of detail at a camera distance.
    int LevelFor(float cameraDistance) const;

private:
    void ApplyLook();
    void Wander(float dt);
    eng::Model* model_ = nullptr;
    std::string ownKind_;
    eng::Color ownTint_ = eng::Color::White();
};

}  // namespace creaturepack
