#include "platform/packages/creaturepack/creature_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace creaturepack {

namespace {

// Skins multiply the model's own colours (on top of its designer tint): the
// described colours; a forest green with dark bands; a pale albino with
// pink bands (blue lifted most, since the hides are warm browns and greens). `band` multiplies every other pattern bone
// on top of `body`.
struct SkinLook {
    eng::Color body;
    eng::Color band;
};
constexpr std::array<SkinLook, CreatureController::kSkinCount> kSkins{{
    {{1, 1, 1, 1}, {1, 1, 1, 1}},
    {{0.55f, 0.95f, 0.45f, 1}, {0.35f, 0.35f, 0.3f, 1}},
    {{1.8f, 1.9f, 2.6f, 1}, {1.0f, 0.72f, 0.75f, 1}},
}};

// Eye colours replace the eye bones' own colour outright: each a distinct
// hue or shade, the first close to the models' natural amber.
constexpr std::array<eng::Color, CreatureController::kEyeCount> kEyes{{
    {1.0f, 0.75f, 0.1f, 1},
    {1.0f, 0.9f, 0.3f, 1},
    {0.1f, 0.9f, 0.3f, 1},
    {0.7f, 0.9f, 1.0f, 1},
    {0.95f, 0.05f, 0.05f, 1},
    {0.6f, 0.2f, 0.95f, 1},
    {0.2f, 0.6f, 0.45f, 1},
    {1.0f, 0.4f, 0.05f, 1},
    {0.9f, 0.95f, 1.0f, 1},
    {0.08f, 0.08f, 0.1f, 1},
    {1.0f, 0.5f, 0.4f, 1},
    {0.4f, 0.5f, 0.15f, 1},
    {0.1f, 0.45f, 1.0f, 1},
    {0.55f, 0.0f, 0.05f, 1},
    {0.95f, 0.92f, 0.85f, 1},
    {0.6f, 1.0f, 0.0f, 1},
}};

template <class E>
int Index(E e, int count) {
    return std::clamp(static_cast<int>(e), 0, count - 1);
}

}  // namespace

eng::Color CreatureController::SkinTint(BodySkin skin) {
    return kSkins[static_cast<size_t>(Index(skin, kSkinCount))].body;
}
eng::Color CreatureController::EyeColor(EyeTexture eye) { return kEyes[static_cast<size_t>(Index(eye, kEyeCount))]; }

void CreatureController::Describe(eng::TypeBuilder<CreatureController>& t) {
    t.field("displayName", &CreatureController::displayName);
    t.field("infoText", &CreatureController::infoText);
    t.field("bodySkin", &CreatureController::bodySkin);
    t.field("eyeTexture", &CreatureController::eyeTexture);
    t.field("levelOfDetail", &CreatureController::levelOfDetail);
    t.field("modelScale", &CreatureController::modelScale);
    t.field("patternParts", &CreatureController::patternParts);
    t.field("eyeParts", &CreatureController::eyeParts);
    t.field("lodKinds", &CreatureController::lodKinds);
    t.field("lodDistances", &CreatureController::lodDistances);
    t.field("ai", &CreatureController::ai);
    t.field("wanderRadius", &CreatureController::wanderRadius);
    t.field("walkSpeed", &CreatureController::walkSpeed);
    t.field("turnSpeed", &CreatureController::turnSpeed);
    t.state("home", &CreatureController::home);
    t.state("wanderTarget", &CreatureController::wanderTarget);
    t.state("restTimer", &CreatureController::restTimer);
    t.state("lodShown", &CreatureController::lodShown);
    t.state("walking", &CreatureController::walking);
}

void CreatureController::Start() {
    home = transform().position();
    wanderTarget = home;
    model_ = gameObject().GetComponentInChildren<eng::Model>();
    if (!model_) {
        engine().log().Warning("CreatureController on '" + gameObject().name() + "': no Model below it");
        return;
    }
    ownKind_ = model_->kind;
    ownTint_ = model_->tint;
    model_->partTints.reserve(patternParts.size() + eyeParts.size());
}

void CreatureController::Update() {
    // A scale of 0 or below would flip or flatten the model; keep it visible.
    const float s = std::max(modelScale, kSmallestScale);
    transform().SetLocalScale({s, s, s});
    ApplyLook();
    const float dt = static_cast<float>(engine().time().deltaTime);
    if (ai) Wander(dt);
    else walking = false;
}

int CreatureController::LevelFor(float cameraDistance) const {
    // Distances are in multiples of the creature's scale, so a viewer that
    // keeps its distance in step with the scale sees the same level.
    const float relative = cameraDistance / std::max(modelScale, kSmallestScale);
    int level = 0;
    for (float limit : lodDistances)
        if (relative > limit) ++level;
    return std::min(level, 2);
}

void CreatureController::ApplyLook() {
    if (!model_) return;
    const SkinLook& skin = kSkins[static_cast<size_t>(Index(bodySkin, kSkinCount))];
    model_->tint = {ownTint_.r * skin.body.r, ownTint_.g * skin.body.g, ownTint_.b * skin.body.b, ownTint_.a};
    const eng::Color eye = EyeColor(eyeTexture);
    model_->partTints.resize(patternParts.size() + eyeParts.size());  // steady in size: no allocation once set
    size_t i = 0;
    for (size_t p = 0; p < patternParts.size(); ++p)
        model_->partTints[i++] = {patternParts[p], p % 2 == 1 ? skin.band : eng::Color::White(), false};
    for (const std::string& part : eyeParts) model_->partTints[i++] = {part, eye, true};

    int level = static_cast<int>(levelOfDetail);
    if (level < 0) {
        level = 0;
        if (const eng::GameObject* cam = engine().objects().FindWithTag("MainCamera"))
            level = LevelFor(eng::Length(cam->transform().position() - transform().position()));
    }
    lodShown = std::clamp(level, 0, 2);
    const std::string& kind =
        static_cast<size_t>(lodShown) < lodKinds.size() && !lodKinds[static_cast<size_t>(lodShown)].empty()
            ? lodKinds[static_cast<size_t>(lodShown)]
            : ownKind_;
    if (model_->kind != kind) model_->kind = kind;
}

void CreatureController::Wander(float dt) {
    eng::Transform& t = transform();
    if (restTimer > 0) {
        restTimer -= dt;
        walking = false;
        return;
    }
    eng::Vec3 to = wanderTarget - t.position();
    to.y = 0;
    const float scale = std::max(modelScale, kSmallestScale);
    if (eng::Length(to) < 0.2f * scale + 0.05f) {
        // Arrived: rest a moment, then pick another point round home.
        eng::Random& rnd = engine().random();
        const float angle = rnd.Range(0.0f, 360.0f) * 3.14159265f / 180.0f;
        const float r = rnd.Range(0.3f, 1.0f) * wanderRadius;
        wanderTarget = home + eng::Vec3{std::sin(angle) * r, 0, std::cos(angle) * r};
        restTimer = rnd.Range(0.5f, 2.0f);
        walking = false;
        return;
    }
    walking = true;
    const float wantYaw = std::atan2(to.x, to.z) * 180.0f / 3.14159265f;
    const float yaw = t.eulerAngles().y;
    float diff = std::fmod(wantYaw - yaw + 540.0f, 360.0f) - 180.0f;
    const float step = turnSpeed * dt;
    diff = std::clamp(diff, -step, step);
    t.SetRotation(eng::Quat::Euler(0, yaw + diff, 0));
    const float speed = walkSpeed * scale;
    const float move = std::min(speed * dt, eng::Length(to));
    t.SetPosition(t.position() + t.forward() * move);
}

}  // namespace creaturepack
