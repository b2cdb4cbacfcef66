// Hit volumes posed on demand answer every query as volumes posed every
// frame do: the same game run twice, once with the BonePoser posing each
// creature's volumes every frame and once posing them only when physics asks,
// gives the same hits (point, normal, distance, collider) for rays, ray walks
// and sphere casts fired from a behaviour's Update right after it changed an
// animator's state (where the world's last copy is older than the animator),
// and from between frames (after the frame's poses were noted, before the
// next copy), over frames with and without a physics step, through a walk,
// an attack and a fall. And nothing is posed while nothing looks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/game_setup.h"
#include "platform/engine/engine.h"
#include "platform/packages/creaturepack/bone_colliders.h"
#include "platform/packages/creaturepack/bone_poser.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/physics/physics_service.h"
#include "support/temp_dir.h"

namespace ondemandtest {

using app::Json;

// Runs the test's code in the middle of the frame, among the behaviours.
class FrameProbe : public eng::Component {
public:
    std::function<void()> onUpdate;
    static void Describe(eng::TypeBuilder<FrameProbe>&) {}
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

struct Hit {
    bool hit = false;
    eng::Vec3 point, normal;
    float distance = 0;
    const eng::GameObject* object = nullptr;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(eng::Vec3 a, eng::Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// One run of the game: a row of raptors, no player (their behaviours stand
// still), the view looking away from them.
struct GameRun {
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::Console> console;
    FrameProbe* probe = nullptr;
    std::vector<eng::GameObject*> raptors;

    // `crates`: a dynamic box dropped onto the back and one onto the tail of
    // each raptor but the walker, and one that waits far above.
    explicit GameRun(bool onDemand, bool crates = false) {
        static const bool registered = [] {
            eng::RegisterKind<FrameProbe>("FrameProbe");
            return true;
        }();
        (void)registered;
        app::GameOptions o;
        o.assetsRoot = PRIMEVAL_ASSETS;
        o.prefsPath = (dir.path / "prefs.json").string();
        o.echoLog = false;
        o.seed = 42;
        engine = app::CreateGameEngine(o);
        console = std::make_unique<app::Console>(*engine, 1.0 / 60.0);
        engine->service<creaturepack::BonePoser>()->SetOnDemand(onDemand);
        Json objects = Json::array();
        for (int i = 0; i < 4; ++i)
            objects.push_back({{"template", "raptor"}, {"name", "R" + std::to_string(i)}, {"position", {0, 0, 6 * i}}});
        for (int i = 0; crates && i < 4; ++i)
            for (float z : {0.0f, -1.2f})
                if (i != 1)  // the walker's comes later
                    objects.push_back(
                        {{"name", "Crate" + std::to_string(i) + (z < 0 ? "t" : "b")},
                         {"position", {0.05f * static_cast<float>(i), 2.4f, 6.0f * static_cast<float>(i) + z}},
                         {"rotation", {10, 20 * i, 5}},
                         {"components", Json::array({{{"kind", "BoxCollider"}, {"fields", {{"size", {0.3, 0.3, 0.3}}}}},
                                                     {{"kind", "Rigidbody"}, {"fields", {{"mass", 2}}}}})}});
        if (crates)  // far above, until the script drops it by the walker's legs
            objects.push_back(
                {{"name", "Dropped"},
                 {"position", {0, 60, 0}},
                 {"components", Json::array({{{"kind", "BoxCollider"}, {"fields", {{"size", {0.3, 0.3, 0.3}}}}},
                                             {{"kind", "Rigidbody"}, {"fields", {{"mass", 2}}}}})}});
        objects.push_back({{"name", "Eye"},
                           {"tag", "MainCamera"},
                           {"position", {-40, 1.5, 0}},
                           {"rotation", {0, -90, 0}},
                           {"components", Json::array({{{"kind", "Camera"}}, {{"kind", "FrameProbe"}}})}});
        const std::string path = (dir.path / "scene.json").string();
        std::ofstream(path) << Json{{"name", "OnDemand"}, {"objects", objects}}.dump();
        std::string err;
        EXPECT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
        console->RunFrames(1);
        probe = engine->objects().Find("Eye")->GetComponent<FrameProbe>();
        for (int i = 0; i < 4; ++i) raptors.push_back(engine->objects().Find("R" + std::to_string(i)));
    }

    eng::PhysicsService& physics() { return *engine->service<eng::PhysicsService>(); }

    // What changes, frame by frame, the same in both runs: R1 walks along +Z
    // at 1.2 units a second (moved here), R2 attacks from frame 10, R3 dies
    // at frame 20.
    void Script(int frame) {
        eng::GameObject* walker = raptors[1];
        walker->transform().SetPosition(walker->transform().position() + eng::Vec3{0, 0, 0.02f});
        if (frame == 2) walker->GetComponent<eng::AnimatorComponent>()->SetInteger("AnimState", 1);
        if (frame == 10) raptors[2]->GetComponent<eng::AnimatorComponent>()->SetInteger("AnimState", 3);
        if (frame == 20) raptors[3]->GetComponent<eng::AnimatorComponent>()->SetBool("die", true);
        if (frame == 75)  // nothing has reached the walker before
            if (eng::GameObject* box = engine->objects().Find("Dropped"))
                box->transform().SetPosition(walker->transform().position() + eng::Vec3{0.3f, 0.75f, 0.1f});
    }

    // Rays from the creatures' left across their whole length at several
    // heights, a walk along the row, and a sphere cast at each one.
    void Shoot(std::vector<Hit>& out) {
        auto note = [&](const std::optional<eng::RaycastHit>& h) {
            Hit r;
            if (h) r = {true, h->point, h->normal, h->distance, h->object};
            out.push_back(r);
        };
        for (const eng::GameObject* r : raptors) {
            const eng::Vec3 at = r->transform().position();
            for (float y : {0.35f, 0.7f, 1.0f, 1.2f, 1.45f})
                for (float z = -2.2f; z <= 1.4f; z += 0.15f)
                    note(physics().Raycast(at + eng::Vec3{-6, y, z}, {1, 0, 0}, 12));
            note(physics().SphereCast(at + eng::Vec3{-6, 1.0f, 0.3f}, 0.2f, {1, 0, 0}, 12));
            note(physics().Raycast(at + eng::Vec3{0.05f, 3, -1.3f}, {0, -1, 0}, 4));  // down onto the tail
        }
        std::vector<eng::RaycastHit> all;
        physics().RaycastAll({0.02f, 1.0f, -3}, {0, 0, 1}, 26, all);
        for (const eng::RaycastHit& h : all) note(h);
        out.push_back({});  // the end of this volley
    }
};

void ExpectSame(const std::vector<Hit>& every, const std::vector<Hit>& onDemand, const std::string& where) {
    ASSERT_EQ(every.size(), onDemand.size()) << where;
    int hits = 0;
    for (size_t i = 0; i < every.size(); ++i) {
        const Hit& a = every[i];
        const Hit& b = onDemand[i];
        ASSERT_EQ(a.hit, b.hit) << where << ", shot " << i;
        if (!a.hit) continue;
        ++hits;
        ASSERT_EQ(a.object->name(), b.object->name()) << where << ", shot " << i;
        const eng::Transform* ra = a.object->transform().parent();
        const eng::Transform* rb = b.object->transform().parent();
        ASSERT_EQ(ra ? ra->gameObject().name() : "", rb ? rb->gameObject().name() : "") << where << ", shot " << i;
        ASSERT_TRUE(SameBits(a.point, b.point) && SameBits(a.normal, b.normal) && SameBits(a.distance, b.distance))
            << where << ", shot " << i << " at " << a.object->name();
    }
    if (!every.empty()) {
        EXPECT_GT(hits, 0) << where;
    }
}

}  // namespace ondemandtest

using ondemandtest::ExpectSame;
using ondemandtest::GameRun;
using ondemandtest::Hit;
using ondemandtest::SameBits;

TEST(VolumesOnDemand, QueriesAnywhereInTheFrameHitWhatVolumesPosedEveryFrameHit) {
    GameRun every(false), onDemand(true);
    ASSERT_FALSE(every.raptors.front()->GetComponent<creaturepack::BoneColliders>()->posedOnDemand());
    ASSERT_TRUE(onDemand.raptors.front()->GetComponent<creaturepack::BoneColliders>()->posedOnDemand());

    int frame = 0;
    auto script = [&frame](GameRun& run) { run.Script(frame); };
    std::vector<Hit> a, b;
    for (GameRun* run : {&every, &onDemand}) {
        std::vector<Hit>* out = run == &every ? &a : &b;
        run->probe->onUpdate = [&frame, &script, run, out] {
            script(*run);
            // Every third frame the shots come from Update, right after the change.
            if (frame % 3 == 0) run->Shoot(*out);
        };
    }
    const uint64_t posedBefore = onDemand.physics().world().GroupsPosed();
    for (frame = 0; frame < 150; ++frame) {
        a.clear();
        b.clear();
        every.console->RunFrames(1);
        onDemand.console->RunFrames(1);
        // Between frames: noted for this frame, not yet copied.
        if (frame % 4 == 1) {
            every.Shoot(a);
            onDemand.Shoot(b);
        }
        ExpectSame(a, b, "frame " + std::to_string(frame));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(onDemand.physics().world().GroupsPosed(), posedBefore);
    // The fall was followed to the ground.
    const auto* dead = onDemand.raptors[3]->GetComponent<creaturepack::BoneColliders>();
    EXPECT_EQ(eng::MotionOf(*onDemand.engine->service<creaturepack::BonePoser>()->RigFor("raptor"), dead->lastPose()),
              eng::PoseMotion::Fall);
}

TEST(VolumesOnDemand, NothingIsPosedWhileNothingLooksAndTheFirstQueryPosesAsTheLastCopySaw) {
    GameRun run(true);
    auto& physics = run.physics();
    auto* poser = run.engine->service<creaturepack::BonePoser>();
    auto* volumes = run.raptors[0]->GetComponent<creaturepack::BoneColliders>();
    run.console->RunFrames(30);
    const uint64_t posed = physics.world().GroupsPosed();
    const float posedTime = volumes->posedTime;
    run.console->RunFrames(30);
    EXPECT_EQ(physics.world().GroupsPosed(), posed) << "posed while nothing looked";
    EXPECT_EQ(poser->posedLastFrame(), 0u);
    EXPECT_EQ(volumes->posedTime, posedTime);

    // A ray at one creature poses that one alone, once per copy.
    const eng::Vec3 at = run.raptors[0]->transform().position();
    ASSERT_TRUE(physics.Raycast(at + eng::Vec3{-6, 1.0f, 0}, {1, 0, 0}, 12));
    EXPECT_EQ(physics.world().GroupsPosed(), posed + 1);
    ASSERT_TRUE(physics.Raycast(at + eng::Vec3{-6, 1.1f, 0}, {1, 0, 0}, 12));
    EXPECT_EQ(physics.world().GroupsPosed(), posed + 1);
    // As of the frame the last copy saw: the one before the frame just run.
    EXPECT_LT(volumes->posedTime, static_cast<float>(run.engine->time().time));
    EXPECT_GT(volumes->posedTime, posedTime);
}

TEST(VolumesOnDemand, CratesFallingOnTheCreaturesBounceOffVolumesPosedOnDemandAsOffVolumesPosedEveryFrame) {
    // A dynamic body reaching a creature has its volumes posed, and pushed by
    // as they move over the step, exactly as when they are posed every frame.
    GameRun every(false, true), onDemand(true, true);
    int frame = 0;
    for (GameRun* run : {&every, &onDemand}) run->probe->onUpdate = [&frame, run] { run->Script(frame); };
    int touched = 0;
    for (frame = 0; frame < 110; ++frame) {
        every.console->RunFrames(1);
        onDemand.console->RunFrames(1);
        for (int i = 0; i < 4; ++i)
            for (const char* end : {"b", "t", ""}) {
                if (i == 1 && *end) continue;
                const std::string name = *end ? "Crate" + std::to_string(i) + end : "Dropped";
                const eng::Transform& a = every.engine->objects().Find(name)->transform();
                const eng::Transform& b = onDemand.engine->objects().Find(name)->transform();
                ASSERT_TRUE(SameBits(a.position(), b.position()) && SameBits(a.rotation().x, b.rotation().x) &&
                            SameBits(a.rotation().w, b.rotation().w))
                    << name << " at frame " << frame << ": " << a.position().y << " vs " << b.position().y;
                // Fallen free it would be at 2.4 - g t^2 / 2; a crate held up
                // or knocked aside by a volume is elsewhere.
                const float t = static_cast<float>(frame + 2) / 60.0f;
                if (frame == 40 && std::fabs(a.position().y - (2.4f - 4.905f * t * t)) > 0.05f) ++touched;
            }
    }
    EXPECT_GE(touched, 3) << "the crates missed the creatures";
}
