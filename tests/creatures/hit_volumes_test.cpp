// The creatures' hit volumes match what is drawn: a shot from the side at the
// head, neck, tail or body of the model (placed from the model description
// at rest) registers one hit and names the part; the air above the back is
// not the creature. The volumes follow the animated pose the view draws (an
// attack's lunge, a fall), in view or not; volumes_on_demand_test.cpp shows
// they are posed only when something asks, with the same answers.
#include "../level/level_fixture.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>

#include "app/scene_view.h"
#include "creatures/dino_ai.h"
#include "platform/engine/model.h"
#include "platform/packages/creaturepack/bone_colliders.h"
#include "platform/services/anim/animator_component.h"
#include "platform/services/physics/physics_service.h"
#include "platform/services/render/model_registry.h"
#include "platform/packages/shooter/hit_delivery.h"
#include "platform/packages/shooter/view_ray.h"

using namespace leveltest;
using app::Json;

namespace {

class HitVolumeTest : public LevelTest {
protected:
    eng::ModelRegistry models;
    std::unique_ptr<app::SceneView> view;
    eng::RenderFrame frame;
    eng::GameObject* creature = nullptr;
    float modelScale = 1;

    enum class Eye { None, Watching, LookingAway };
    // The creature at the origin facing +Z; the view (when there is one) 12
    // units to its left looking at it, or 30 units off looking the other way.
    void Place(const std::string& tpl, Eye eye = Eye::None) {
        Boot(PRIMEVAL_ASSETS);
        std::string err;
        if (models.Count() == 0) {
            ASSERT_TRUE(models.LoadFolder(std::string(PRIMEVAL_ASSETS) + "/models", err)) << err;
        }
        view = std::make_unique<app::SceneView>(*engine, models);
        Json objects = Json::array({{{"template", tpl}, {"name", "Creature"}}});
        if (eye != Eye::None)
            objects.push_back({{"name", "Eye"},
                               {"tag", "MainCamera"},
                               {"position", eye == Eye::Watching ? Json{-12, 1.5, 0} : Json{-30, 1.5, 0}},
                               {"rotation", {0, eye == Eye::Watching ? 90 : -90, 0}},
                               {"components", Json::array({{{"kind", "Camera"}}})}});
        const std::string path = (dir.path / "scene.json").string();
        std::ofstream(path) << Json{{"name", "HitVolumes"}, {"objects", objects}}.dump();
        ASSERT_TRUE(engine->loader().LoadSceneFileNow(path, err)) << err;
        Step(2);
        creature = engine->objects().Find("Creature");
        ASSERT_NE(creature, nullptr);
        modelScale = creature->GetComponent<eng::Model>()->size.y;
    }

    // Frames as the windowed game runs them: each one is drawn.
    void Step(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            view->Fill(frame);
        }
    }

    // How the view drew the creature in the last frame.
    const eng::RenderModel& Drawn(const std::string& model) {
        const eng::ModelId id = models.Find(model);
        for (const eng::RenderModel& m : frame.models)
            if (m.model == id) return m;
        ADD_FAILURE() << model << " is not drawn";
        static const eng::RenderModel none;
        return none;
    }

    // The world box of a bone's shapes at rest, or as drawn.
    void BoneBox(const std::string& model, const std::string& bone, eng::Vec3& lo, eng::Vec3& hi,
                 const eng::RenderModel* drawn = nullptr) {
        const eng::ModelId id = models.Find(model);
        eng::Rig rest = models.RigOf(id);
        rest.animated = drawn != nullptr;
        std::vector<eng::Mat4> m(rest.parts.size());
        eng::PoseRig(rest, drawn ? drawn->pose : eng::ModelPose{}, m);
        const eng::Mat4 place = drawn ? eng::Mat4::TRS(drawn->position, drawn->rotation, drawn->scale)
                                      : eng::Mat4::Scaling(eng::Vec3::One() * modelScale);
        const std::vector<std::string>& names = BoneNames(model);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != bone) continue;
            eng::Vec3 a, b;
            rest.parts[i].mesh.Bounds(a, b);
            lo = {1e9f, 1e9f, 1e9f};
            hi = {-1e9f, -1e9f, -1e9f};
            for (int c = 0; c < 8; ++c) {
                const eng::Vec3 corner{c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z};
                const eng::Vec3 w = place.TransformPoint(m[i].TransformPoint(corner));
                lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
                hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
            }
            return;
        }
        ADD_FAILURE() << model << " has no bone " << bone;
    }

    // Bone names in part order, as the description lists them (twins follow
    // their originals).
    const std::vector<std::string>& BoneNames(const std::string& model) {
        static std::map<std::string, std::vector<std::string>> cache;
        auto& names = cache[model];
        if (!names.empty()) return names;
        std::ifstream in(std::string(PRIMEVAL_ASSETS) + "/models/" + model + ".json");
        const Json doc = Json::parse(in);
        for (const Json& b : doc["bones"]) {
            names.push_back(b["name"]);
            if (b.contains("mirror")) names.push_back(b["mirror"]);
        }
        return names;
    }

    struct Shot {
        int hits = 0;
        std::string part;
    };
    eng::Vec3 Centre(const std::string& model, const std::string& bone, const eng::RenderModel* drawn = nullptr) {
        eng::Vec3 lo, hi;
        BoneBox(model, bone, lo, hi, drawn);
        return (lo + hi) * 0.5f;
    }

    // One shot along +X (from the creature's left side) through `at`.
    Shot FireFromTheSideAt(eng::Vec3 at) {
        auto* dino = creature->GetComponent<creatures::DinoAi>();
        dino->BulletHit = 1;
        const int before = dino->BulletHit;
        Shot s;
        shooter::HitBatch batch(nullptr, 2);
        if (auto hit = shooter::RaycastIgnoring(*engine, at - eng::Vec3{12, 0, 0}, {1, 0, 0}, 24, nullptr)) {
            s.part = std::string(hit->part);
            batch.Add(*hit, 25);
        }
        batch.Deliver();
        s.hits = dino->BulletHit - before;
        return s;
    }
};

}  // namespace

TEST_F(HitVolumeTest, HeadNeckTailAndBodyEachTakeOneHitAndTheAirAboveTheBackNone) {
    struct Case {
        const char* tpl;
        const char* model;
        const char* bone;
        float up;  // of the bone box's half height, from its centre
    };
    static const Case kCases[] = {
        {"raptor", "raptor", "head", 0},    {"raptor", "raptor", "neck", 0}, {"raptor", "raptor", "tail2", 0},
        {"raptor", "raptor", "body", 0.6f}, {"trex", "trex", "head", 0},     {"trex", "trex", "neck", 0.3f},
        {"trex", "trex", "tail1", 0},       {"trex", "trex", "body", 0.6f},
    };
    std::string placed;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.tpl) + " " + c.bone);
        if (placed != c.tpl) {
            Place(c.tpl);
            placed = c.tpl;
        }
        eng::Vec3 lo, hi;
        BoneBox(c.model, c.bone, lo, hi);
        const eng::Vec3 centre = (lo + hi) * 0.5f;
        const Shot shot = FireFromTheSideAt(centre + eng::Vec3{0, (hi.y - lo.y) * 0.5f * c.up, 0});
        EXPECT_EQ(shot.hits, 1);
        EXPECT_EQ(shot.part, c.bone);

        if (std::string(c.bone) == "body") {
            // A hand's breadth above the highest point of the back.
            const Shot above = FireFromTheSideAt({centre.x, hi.y + 0.15f * modelScale, centre.z});
            EXPECT_EQ(above.hits, 0) << above.part;
        }
    }
}

TEST_F(HitVolumeTest, AHeadHitCountsDoubleDamageButStillOneCreatureHit) {
    Place("raptor");
    eng::Vec3 lo, hi;
    BoneBox("raptor", "head", lo, hi);
    auto hit = shooter::RaycastIgnoring(*engine, (lo + hi) * 0.5f - eng::Vec3{12, 0, 0}, {1, 0, 0}, 24, nullptr);
    ASSERT_TRUE(hit);
    // Three pellets of one shot: two in the head, one in the neck.
    shooter::HitBatch batch(nullptr, 2);
    batch.Add(*hit, 10);
    batch.Add(*hit, 10);
    eng::RaycastHit neck = *hit;
    neck.part = "neck";
    batch.Add(neck, 10);
    auto* dino = creature->GetComponent<creatures::DinoAi>();
    const int before = dino->BulletHit;
    EXPECT_EQ(batch.Deliver(), 1);
    EXPECT_TRUE(batch.deliveredHeadHit());
    EXPECT_EQ(dino->BulletHit, before + 1);
}

TEST_F(HitVolumeTest, TheVolumesFollowTheDrawnAttackAndFallNotTheRestPose) {
    struct Case {
        const char* tpl;
        bool dies;  // else it attacks
        Eye eye;
    };
    // A fall is followed to the end out of view too: it is a change of pose.
    static const Case kCases[] = {
        {"raptor", false, Eye::Watching},
        {"raptor", true, Eye::LookingAway},
        {"trex", true, Eye::Watching},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.tpl) + (c.dies ? " falling" : " attacking"));
        Place(c.tpl, c.eye);
        auto* anim = creature->GetComponent<eng::AnimatorComponent>();
        ASSERT_NE(anim, nullptr);
        if (c.dies) {
            anim->SetBool("die", true);
            Step(200);  // the fall takes 2.2 s here
        } else {
            anim->SetInteger("AnimState", 3);
            // Up to the height of a lunge (the attack's phase runs with the clock).
            Step(20);
            for (int i = 0; i < 120; ++i) {
                const float t = Drawn(c.tpl).pose.time;
                if (std::sin(3.14159265f * (t - std::floor(t))) > 0.97f) break;
                Step(1);
            }
        }
        const eng::RenderModel drawn = Drawn(c.tpl);
        const auto* volumes = creature->GetComponent<creaturepack::BoneColliders>();
        ASSERT_NE(volumes, nullptr);
        EXPECT_EQ(volumes->lastPose().pose, drawn.pose.pose);
        const eng::Rig& rig = models.RigOf(models.Find(c.tpl));
        if (c.eye == Eye::Watching) {
            EXPECT_FLOAT_EQ(volumes->lastPose().poseTime, drawn.pose.poseTime);
        } else {  // posed until it lay flat, and left there
            EXPECT_FLOAT_EQ(eng::DeathProgress(rig, volumes->lastPose()), 1.0f);
        }
        if (c.dies) {
            EXPECT_FLOAT_EQ(eng::DeathProgress(rig, drawn.pose), 1.0f);
        }

        const eng::Vec3 head = Centre(c.tpl, "head", &drawn);
        const eng::Vec3 restHead = Centre(c.tpl, "head");
        ASSERT_GT(eng::Length(head - restHead), 0.12f * modelScale) << "the pose does not move the head";
        const Shot posed = FireFromTheSideAt(head);
        EXPECT_EQ(posed.hits, 1);
        EXPECT_EQ(posed.part, "head");
        const Shot rest = FireFromTheSideAt(restHead);
        EXPECT_NE(rest.part, "head");
        if (c.dies) {
            // Lying down, nothing stands where the head, neck and back were.
            EXPECT_EQ(rest.hits, 0) << rest.part;
            for (const char* bone : {"neck", "body"}) {
                const Shot air = FireFromTheSideAt(Centre(c.tpl, bone) + eng::Vec3{0, 0.1f * modelScale, 0});
                EXPECT_EQ(air.hits, 0) << bone << " still stands: " << air.part;
            }
        }
    }
}
